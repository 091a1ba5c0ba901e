// The preview of written files: a file at a time, a page at a time, and files that do not open.
#include "app/gui/preview_window.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPdfPageNavigator>
#include <QTest>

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

}  // namespace
}  // namespace certfill
