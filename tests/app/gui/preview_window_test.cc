// The preview of written files: a file at a time, a page at a time, and files that do not open.
#include "app/gui/preview_window.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPdfPageNavigator>
#include <QTest>

#include "app/pages/calibration.h"
#include "app/pages/pdf_certificate_document.h"
#include "app/workbook/cells.h"
#include "tests/app/gui/gui_fakes.h"
#include "tests/support/test_support.h"

namespace certfill {
namespace {

using testing::TempDir;
using testing::TinyPdf;
using testing::WriteFile;

class PreviewWindowTest : public ::testing::Test {
 protected:
  PreviewWindowTest() {
    WriteFile(dir / "a.pdf", TinyPdf(4, "A"));
    WriteFile(dir / "b.pdf", TinyPdf(1, "B"));
    WriteFile(dir / "c.pdf", TinyPdf(3, "C"));
  }
  void Open() {
    preview.Open("класс", {{"A", dir / "a.pdf"}, {"B", dir / "b.pdf"}, {"C", dir / "c.pdf"}});
    preview.show();
  }

  TempDir dir;
  PreviewWindow preview;
};

// Dark pixels of a rendered page: the page's text is there.
int DarkPixels(const QImage& image) {
  int dark = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) dark += qGray(image.pixel(x, y)) < 128;
  return dark;
}

TEST_F(PreviewWindowTest, ShowsEveryFileWithItsPages) {
  Open();
  EXPECT_EQ(preview.windowTitle(), "Просмотр бланков — класс");
  ASSERT_EQ(preview.FileCount(), 3);
  EXPECT_EQ(preview.Files.count(), 3);
  EXPECT_EQ(preview.Files.tabText(2), "C");
  EXPECT_EQ(preview.View.document(), &preview.Document(0));
  EXPECT_EQ(preview.View.pageMode(), QPdfView::PageMode::SinglePage);
  EXPECT_EQ(preview.PageCount(), 4);
  EXPECT_EQ(preview.PageLabel.text(), "Страница 1 из 4");
  EXPECT_FALSE(preview.Previous.isEnabled());
  EXPECT_TRUE(preview.Next.isEnabled());
  EXPECT_GT(DarkPixels(preview.Document(0).render(0, QSize(420, 297))), 50);

  QTest::mouseClick(&preview.Next, Qt::LeftButton);
  QTest::mouseClick(&preview.Next, Qt::LeftButton);
  EXPECT_EQ(preview.CurrentPage(), 2);
  EXPECT_EQ(preview.PageLabel.text(), "Страница 3 из 4");
  QTest::mouseClick(&preview.Last, Qt::LeftButton);
  EXPECT_EQ(preview.CurrentPage(), 3);
  EXPECT_FALSE(preview.Next.isEnabled());
  QTest::mouseClick(&preview.Previous, Qt::LeftButton);
  EXPECT_EQ(preview.CurrentPage(), 2);

  preview.Files.setCurrentIndex(2);  // as a click on the tab does
  EXPECT_EQ(preview.View.document(), &preview.Document(2));
  EXPECT_EQ(preview.PageCount(), 3);
  EXPECT_EQ(preview.CurrentPage(), 0);
  preview.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&preview));
  QTest::keyClick(&preview, Qt::Key_PageDown);
  EXPECT_EQ(preview.CurrentPage(), 1);

  preview.ShowFile(0);  // each file keeps its page
  EXPECT_EQ(preview.CurrentPage(), 2);
  preview.ShowPage(99);
  EXPECT_EQ(preview.CurrentPage(), 3);
  QTest::mouseClick(&preview.First, Qt::LeftButton);
  EXPECT_EQ(preview.CurrentPage(), 0);

  preview.ShowFile(1);
  EXPECT_EQ(preview.PageLabel.text(), "Страница 1 из 1");
  EXPECT_FALSE(preview.Next.isEnabled());
  EXPECT_FALSE(preview.Previous.isEnabled());
}

TEST_F(PreviewWindowTest, NamesAFileThatDoesNotOpen) {
  std::filesystem::remove(dir / "b.pdf");
  WriteFile(dir / "c.pdf", "not a pdf");
  Open();
  EXPECT_FALSE(preview.Problem.isVisible());
  for (int file : {1, 2}) {
    preview.ShowFile(file);
    EXPECT_TRUE(preview.Problem.isVisible()) << file;
    EXPECT_FALSE(preview.View.isVisible()) << file;
    EXPECT_TRUE(preview.Problem.text().contains(file == 1 ? "b.pdf" : "c.pdf")) << file;
    EXPECT_EQ(preview.PageCount(), 0);
    EXPECT_EQ(preview.PageLabel.text(), "Нет страниц");
    EXPECT_FALSE(preview.Next.isEnabled());
  }
  preview.ShowFile(0);
  EXPECT_TRUE(preview.View.isVisible());
  EXPECT_EQ(preview.PageCount(), 4);
}

TEST_F(PreviewWindowTest, OpeningAgainReloads) {
  Open();
  preview.ShowPage(3);
  WriteFile(dir / "a.pdf", TinyPdf(2, "A2"));
  Open();
  EXPECT_EQ(preview.CurrentFile(), 0);
  EXPECT_EQ(preview.PageCount(), 2);
  EXPECT_EQ(preview.CurrentPage(), 0);
}

TEST_F(PreviewWindowTest, ZoomChoices) {
  Open();
  EXPECT_EQ(preview.View.zoomMode(), QPdfView::ZoomMode::FitInView);
  preview.Zoom.setCurrentIndex(1);
  EXPECT_EQ(preview.View.zoomMode(), QPdfView::ZoomMode::FitToWidth);
  preview.Zoom.setCurrentIndex(3);
  EXPECT_EQ(preview.View.zoomMode(), QPdfView::ZoomMode::Custom);
  EXPECT_DOUBLE_EQ(preview.View.zoomFactor(), 1.5);
}

// «Рамки полей» tints each item's box of the chosen layout, with the page shift, under the
// page: off by default, and where the calibration page frames the item when on.
TEST_F(PreviewWindowTest, FramesOfTheLayoutUnderThePage) {
  AppState state = CalibrationState(4);
  state.tables[cells::kSettingsSheet][cells::kShiftRows[0]][cells::kRightColumn] = "7";
  state.tables[cells::kSettingsSheet][cells::kShiftRows[0]][cells::kDownColumn] = "-3";
  preview.Open("класс", {{"A", dir / "a.pdf", {}, 0}, {"B", dir / "b.pdf", {}, 1}}, &state);
  preview.resize(900, 700);
  preview.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&preview));
  EXPECT_TRUE(preview.Frames.isEnabled());
  EXPECT_FALSE(preview.Frames.isChecked());
  EXPECT_TRUE(preview.FrameRects().empty());
  const QImage plain = preview.View.grab().toImage();

  preview.Frames.setChecked(true);
  const std::vector<QRectF> frames = preview.FrameRects();
  // The calibration page's frames, with the shift of 7 mm right and 3 mm up, tenths of a
  // millimetre in page points.
  PdfCertificateDocument measure;
  const auto calibration = CalibrationFrames(state, 0, measure.AddPage());
  const auto unshifted = CalibrationFrames(CalibrationState(4), 0, measure.AddPage());
  ASSERT_EQ(frames.size(), calibration.size());
  ASSERT_GE(frames.size(), 1u);
  const pdf::TRect surname = calibration[0].rect;
  EXPECT_EQ(surname.Left, unshifted[0].rect.Left + 70);
  EXPECT_EQ(surname.Top, unshifted[0].rect.Top - 30);
  EXPECT_DOUBLE_EQ(frames[0].left(), surname.Left * 72.0 / 254);
  EXPECT_DOUBLE_EQ(frames[0].top(), surname.Top * 72.0 / 254);
  EXPECT_DOUBLE_EQ(frames[0].right(), surname.Right * 72.0 / 254);
  EXPECT_DOUBLE_EQ(frames[0].bottom(), surname.Bottom * 72.0 / 254);
  EXPECT_GT(frames[0].height(), 0);

  // Drawn there on the screen: the middle of the box is tinted now and was white before.
  const QRectF page = preview.PageRectInView();
  const double scale = page.width() / 842;
  const QPoint middle = (page.topLeft() + frames[0].center() * scale).toPoint();
  const QImage framed = preview.View.grab().toImage();
  const QPoint at = middle + preview.View.viewport()->pos();
  EXPECT_EQ(qGray(plain.pixel(at)), 255);
  EXPECT_LT(qBlue(framed.pixel(at)) - qRed(framed.pixel(at)), 255);
  EXPECT_GT(qBlue(framed.pixel(at)), qRed(framed.pixel(at)));
  // The page itself where the view puts it: white just inside its corner, not just outside.
  const QPoint corner = page.topLeft().toPoint() + preview.View.viewport()->pos();
  EXPECT_EQ(qGray(plain.pixel(corner + QPoint(2, 2))), 255);
  EXPECT_NE(plain.pixel(corner - QPoint(2, 2)), plain.pixel(corner + QPoint(2, 2)));

  preview.ShowFile(1);
  EXPECT_EQ(preview.FrameRects().size(), CalibrationFrames(state, 1, measure.AddPage()).size());
  preview.Open("класс", {{"A", dir / "a.pdf"}});  // no state: nothing to frame
  EXPECT_FALSE(preview.Frames.isEnabled());
  EXPECT_TRUE(preview.FrameRects().empty());
}

}  // namespace
}  // namespace certfill
