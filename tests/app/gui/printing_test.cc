// Printing at actual size: the files the save writes, printed through Qt's PDF printer, put
// every mark where the written file has it; the printable-area check; printing from the window.
#include "app/gui/printing.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPdfDocument>
#include <QPrinter>

#include "app/gui/dialogs.h"
#include "app/gui/main_window.h"
#include "app/pages/manufacturers.h"
#include "app/save.h"
#include "app/workbook/workbook_import.h"
#include "tests/app/gui/gui_fakes.h"
#include "tests/support/test_support.h"

namespace certfill {
namespace {

using testing::TempDir;

std::filesystem::path Example() {
  return testing::SourceDir() / "examples" / "attestaty-11a.xlsx";
}

// The three files of the example class for the first manufacturer, written once.
const std::array<std::filesystem::path, 3>& ExampleFiles() {
  static TempDir dir;
  static const std::array<std::filesystem::path, 3> files = [] {
    AppState state;
    ImportWorkbook(state, Example());
    SelectProfile(state.profile, 0);
    SaveCertificates(state, dir.path());
    return OutputFiles(dir.path(), state.book_name);
  }();
  return files;
}

// Where the dark marks of a page are: their bounds and their centre of mass, in points.
struct Marks {
  QRectF bounds;
  QPointF centre;
};

Marks MarksOf(QPdfDocument& doc, int page) {
  const QSizeF points = doc.pagePointSize(page);
  const QImage image =
      doc.render(page, (points * 2).toSize()).convertToFormat(QImage::Format_RGB32);
  double sx = 0, sy = 0, n = 0;
  for (int y = 0; y < image.height(); ++y) {
    const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
    for (int x = 0; x < image.width(); ++x) {
      if (qGray(line[x]) > 128) continue;
      sx += x;
      sy += y;
      ++n;
    }
  }
  return {ContentBounds(doc, page), n > 0 ? QPointF(sx / n / 2, sy / n / 2) : QPointF()};
}

TEST(Printing, PdfPrinterPutsEveryMarkWhereTheFileHasIt) {
  TempDir out;
  for (int file = 0; file < 3; ++file) {
    QPdfDocument written;
    ASSERT_EQ(written.load(FromPath(ExampleFiles()[file])), QPdfDocument::Error::None);
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(FromPath(out / "printed.pdf"));
    printer.setResolution(150);
    PrepareActualSize(printer, written);
    printer.setPrintRange(QPrinter::PageRange);
    printer.setFromTo(2, 3);
    ASSERT_EQ(PrintDocument(printer, written), 2);

    QPdfDocument printed;
    ASSERT_EQ(printed.load(FromPath(out / "printed.pdf")), QPdfDocument::Error::None);
    ASSERT_EQ(printed.pageCount(), 2);
    for (int page = 0; page < 2; ++page) {
      SCOPED_TRACE("file " + std::to_string(file) + " page " + std::to_string(page + 2));
      EXPECT_NEAR(printed.pagePointSize(page).width(), written.pagePointSize(page + 1).width(),
                  0.5);
      EXPECT_NEAR(printed.pagePointSize(page).height(), written.pagePointSize(page + 1).height(),
                  0.5);
      const Marks want = MarksOf(written, page + 1), got = MarksOf(printed, page);
      ASSERT_FALSE(want.bounds.isEmpty());
      // Scale 1: the marks' extent and their centre agree to about a pixel of 150 dpi.
      EXPECT_NEAR(got.bounds.left(), want.bounds.left(), 1.0);
      EXPECT_NEAR(got.bounds.top(), want.bounds.top(), 1.0);
      EXPECT_NEAR(got.bounds.width(), want.bounds.width(), 1.5);
      EXPECT_NEAR(got.bounds.height(), want.bounds.height(), 1.5);
      EXPECT_NEAR(got.centre.x(), want.centre.x(), 0.5);
      EXPECT_NEAR(got.centre.y(), want.centre.y(), 0.5);
    }
  }
}

TEST(Printing, PrintableAreaThatCutsABoxIsFound) {
  QPdfDocument doc;
  ASSERT_EQ(doc.load(FromPath(ExampleFiles()[0])), QPdfDocument::Error::None);
  const QRectF sheet(QPointF(0, 0), doc.pagePointSize(0));
  EXPECT_TRUE(CutPages(doc, sheet).empty());
  const QRectF content = ContentBounds(doc, 0);
  ASSERT_TRUE(sheet.contains(content));
  const std::vector<int> cut = CutPages(doc, content.adjusted(0, 0, 0, -3));
  ASSERT_FALSE(cut.empty());
  EXPECT_EQ(cut[0], 0);
  EXPECT_TRUE(CutWarning({0, 2}).contains("на страницах 1, 3"));
  EXPECT_TRUE(CutWarning({}).isEmpty());

  QPrinter printer;
  PrepareActualSize(printer, doc);
  EXPECT_EQ(printer.pageLayout().orientation(), QPageLayout::Landscape);
  EXPECT_NEAR(PrintableArea(printer).width(), sheet.width(), 1.0);
}

TEST(Printing, WindowPrintsTheChosenFileAfterASave) {
  TempDir dir;
  testing::FakeDialogs dialogs;
  MainWindow window(dialogs,
                    [](AppState& s, const std::filesystem::path& f) { SaveCertificates(s, f); });
  window.PrintFile(0);  // nothing saved yet: nothing asked
  EXPECT_EQ(dialogs.printer_pages, 0);
  window.LoadWorkbook(Example());
  window.ChooseManufacturer(0);
  dialogs.folders.push_back(dir.path());
  window.Save();
  EXPECT_TRUE(window.PrintButton.isVisibleTo(&window));

  window.PrintFile(1);  // cancelled
  EXPECT_EQ(dialogs.printer_pages, 25);
  dialogs.print_to = dir / "printer.pdf";
  dialogs.from_page = 4;
  dialogs.to_page = 5;
  window.PrintFile(1);
  EXPECT_TRUE(dialogs.errors.empty());
  QPdfDocument printed;
  ASSERT_EQ(printed.load(FromPath(dir / "printer.pdf")), QPdfDocument::Error::None);
  EXPECT_EQ(printed.pageCount(), 2);
}

}  // namespace
}  // namespace certfill
