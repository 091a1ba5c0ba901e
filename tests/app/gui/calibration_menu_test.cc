// The manufacturer list's context menu writes the calibration pages of the chosen manufacturer
// with the loaded workbook's shifts.
#include "app/gui/calibration_menu.h"

#include <gtest/gtest.h>
#include <xlsxwriter.h>

#include <QTest>

#include "app/gui/main_window.h"
#include "app/pages/manufacturers.h"
#include "tests/app/gui/gui_fakes.h"
#include "tests/support/test_support.h"

namespace certfill {
namespace {

using testing::FakeDialogs;
using testing::TempDir;

// A workbook whose only settings are the page shifts, the title page's 7 mm to the right.
void WriteShifts(const std::filesystem::path& file) {
  lxw_workbook* book = workbook_new(file.c_str());
  lxw_worksheet* sheets[3];
  for (auto& sheet : sheets) sheet = workbook_add_worksheet(book, nullptr);
  worksheet_write_string(sheets[0], 2, 1, "Иванова", nullptr);
  for (int row : {11, 12, 13})
    for (int col : {2, 3}) worksheet_write_number(sheets[2], row, col, 0, nullptr);
  worksheet_write_number(sheets[2], 11, 2, 7, nullptr);
  ASSERT_EQ(workbook_close(book), LXW_NO_ERROR);
}

TEST(CalibrationMenu, WritesThePagesOfTheChosenManufacturerWithTheBooksShifts) {
  TempDir dir;
  FakeDialogs dialogs;
  MainWindow window(dialogs, {});
  WriteShifts(dir / "book.xlsx");
  dialogs.workbooks.push_back(dir / "book.xlsx");
  window.OpenWorkbook();
  ASSERT_TRUE(window.ManufacturerList.isEnabled());

  // Before a choice there is nothing to calibrate.
  EXPECT_FALSE(CalibrationMenu(window, dialogs)->actions().at(0)->isEnabled());

  window.ManufacturerList.setCurrentIndex(10);
  window.ChooseManufacturer(10);
  const auto menu = CalibrationMenu(window, dialogs);
  QAction* action = menu->actions().at(0);
  EXPECT_EQ(action->text(), "Калибровочные страницы…");
  ASSERT_TRUE(action->isEnabled());

  action->trigger();  // the folder dialog is cancelled: nothing written
  EXPECT_FALSE(std::filesystem::exists(dir / "Калибровка_11_Titul.pdf"));

  dialogs.folders.push_back(dir.path());
  action->trigger();
  EXPECT_EQ(dialogs.errors, std::vector<QString>{});
  for (const char* suffix : {"_Titul.pdf", "_Blank_1.pdf", "_Blank_2.pdf"})
    EXPECT_TRUE(std::filesystem::exists(dir / (std::string("Калибровка_11") + suffix))) << suffix;
  const auto text = testing::RunCommand(
      "pdftotext " + testing::ShellQuote((dir / "Калибровка_11_Titul.pdf").string()) + " -");
  EXPECT_NE(text.output.find("C12 вправо 7 мм"), std::string::npos) << text.output;
  EXPECT_TRUE(window.StatusBar.currentMessage().startsWith("Калибровочные страницы записаны"));

  // A folder that cannot be written: the error is shown, the window goes on.
  dialogs.folders.push_back(dir / "нет");
  EXPECT_TRUE(WriteCalibrationPages(window, dialogs).empty());
  ASSERT_EQ(dialogs.errors.size(), 1u);
  EXPECT_TRUE(dialogs.errors[0].contains("Калибровка_11_Titul.pdf"))
      << dialogs.errors[0].toStdString();
}

// The print menu writes any manufacturer's calibration pages before a workbook is loaded (no
// shifts then) and offers them for printing from then on.
TEST(CalibrationMenu, PrintMenuWritesCalibrationPagesWithoutAWorkbook) {
  TempDir dir;
  FakeDialogs dialogs;
  MainWindow window(dialogs, {});
  EXPECT_TRUE(window.PrintButton.isEnabled());
  const auto menu = window.PrintMenu();
  EXPECT_FALSE(menu->actions().at(0)->isEnabled());  // no blanks saved
  QMenu* calibration = menu->actions().back()->menu();
  ASSERT_NE(calibration, nullptr);
  ASSERT_EQ(calibration->actions().size(), kManufacturers);
  dialogs.folders.push_back(dir.path());
  calibration->actions().at(2)->trigger();
  EXPECT_EQ(dialogs.errors, std::vector<QString>{});
  ASSERT_TRUE(std::filesystem::exists(dir / "Калибровка_3_Titul.pdf"));
  const auto text = testing::RunCommand(
      "pdftotext " + testing::ShellQuote((dir / "Калибровка_3_Titul.pdf").string()) + " -");
  EXPECT_NE(text.output.find("C12 вправо 0 мм"), std::string::npos) << text.output;
  std::vector<QString> offered;
  const auto again = window.PrintMenu();
  for (QAction* action : again->actions()) offered.push_back(action->text());
  EXPECT_NE(std::find(offered.begin(), offered.end(), "Калибровка_3_Blank_2.pdf"), offered.end());
}

}  // namespace
}  // namespace certfill
