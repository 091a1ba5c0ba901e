// Printing at actual size: the printable-area check. Printing through the print system is
// print_system_test.cc.
#include "app/gui/printing.h"

#include <gtest/gtest.h>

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

// Builds the path from the source tree, so the test reads the example workbook in place and does
// not depend on the working directory.
std::filesystem::path Example() {
  return testing::SourceDir() / "examples" / "attestaty-11a.xlsx";
}

// The three files of the example class for the first manufacturer, written once.
const std::array<std::filesystem::path, 3>& ExampleFiles() {
  // The folder is static so it lives for the whole test run, and the returned paths stay valid
  // after this function returns.
  static TempDir dir;
  // A function-local static is initialised once, so the workbook is imported and saved once
  // however many tests call ExampleFiles.
  static const std::array<std::filesystem::path, 3> files = [] {
    AppState state;
    ImportWorkbook(state, Example());
    SelectProfile(state.profile, 0);
    SaveCertificates(state, dir.path());
    return OutputFiles(dir.path(), state.book_name);
  }();
  return files;
}

TEST(Printing, PrintableAreaThatCutsABoxIsFound) {
  QPdfDocument doc;
  ASSERT_EQ(doc.load(FromPath(ExampleFiles()[0])), QPdfDocument::Error::None);
  const QRectF sheet(QPointF(0, 0), doc.pagePointSize(0));
  // A printable area as large as the whole sheet cuts nothing.
  EXPECT_TRUE(CutPages(doc, sheet).empty());
  const QRectF content = ContentBounds(doc, 0);
  ASSERT_TRUE(sheet.contains(content));
  // Moving the bottom edge up by 3 points leaves the content sticking out, so page 0 must be
  // reported.
  const std::vector<int> cut = CutPages(doc, content.adjusted(0, 0, 0, -3));
  ASSERT_FALSE(cut.empty());
  EXPECT_EQ(cut[0], 0);
  // Page indices are zero-based and the warning names them from one: {0, 2} becomes pages 1 and 3.
  EXPECT_TRUE(CutWarning({0, 2}).contains("на страницах 1, 3"));
  EXPECT_TRUE(CutWarning({}).isEmpty());

  QPrinter printer;
  PrepareActualSize(printer, doc);
  EXPECT_EQ(printer.pageLayout().orientation(), QPageLayout::Landscape);
  // With the page laid out at actual size, the printable width matches the sheet width to within
  // one point.
  EXPECT_NEAR(PrintableArea(printer).width(), sheet.width(), 1.0);
}

}  // namespace
}  // namespace certfill
