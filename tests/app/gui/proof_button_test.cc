// The button beside «Сохранить» writes the proof sheet of the loaded workbook.
#include "app/gui/proof_button.h"

#include <gtest/gtest.h>

#include "app/gui/main_window.h"
#include "tests/app/gui/gui_fakes.h"
#include "tests/support/test_support.h"

namespace certfill {
namespace {

using testing::FakeDialogs;
using testing::TempDir;

TEST(ProofButton, WritesTheSheetOfTheChosenPupilsWhenSavingIsPossible) {
  TempDir dir;
  FakeDialogs dialogs;
  MainWindow window(dialogs, {});
  ProofButton button(window, dialogs);
  EXPECT_FALSE(button.isEnabled());

  dialogs.workbooks.push_back(testing::SourceDir() / "examples/attestaty-11a.xlsx");
  window.OpenWorkbook();
  EXPECT_FALSE(button.isEnabled());
  window.ManufacturerList.setCurrentIndex(10);
  window.ChooseManufacturer(10);
  ASSERT_TRUE(button.isEnabled());
  dialogs.pupil_choices.push_back(std::vector<int>{4});
  window.ChoosePupils();

  EXPECT_EQ(button.WriteProof(), std::nullopt);  // the folder dialog is cancelled
  dialogs.folders.push_back(dir.path());
  button.click();
  const auto file = dir / "attestaty-11a_строки_5_Сверка.pdf";
  ASSERT_TRUE(std::filesystem::exists(file)) << window.StatusBar.currentMessage().toStdString();
  EXPECT_EQ(dialogs.errors, std::vector<QString>{});
  EXPECT_TRUE(window.StatusBar.currentMessage().startsWith("Лист сверки записан"));

  dialogs.folders.push_back(dir / "нет");  // a folder that cannot be written: said, not hidden
  EXPECT_EQ(button.WriteProof(), std::nullopt);
  ASSERT_EQ(dialogs.errors.size(), 1u);
  EXPECT_TRUE(dialogs.errors[0].contains("Не удалось записать файл"));

  // A workbook that did not import: no sheet of the one read before.
  testing::WriteFile(dir / "text.xlsx", "not a workbook");
  dialogs.workbooks.push_back(dir / "text.xlsx");
  window.OpenWorkbook();
  EXPECT_FALSE(button.isEnabled());
}

}  // namespace
}  // namespace certfill
