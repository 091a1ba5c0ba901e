// What the main window adds to the three steps: remembering between runs, the wheel over the
// list, shortcuts, dropping a workbook, the saved files' paths, the choice of pupils to write,
// the guidance line's tooltip and room, and Qt's own texts in Russian.
#include <gtest/gtest.h>
#include <xlsxwriter.h>

#include <QApplication>
#include <QCoreApplication>
#include <QMimeData>
#include <QSettings>
#include <QTest>
#include <QTranslator>
#include <QUrl>
#include <algorithm>

#include "app/gui/dialogs.h"
#include "app/gui/main_window.h"
#include "app/gui/preview_window.h"
#include "app/save.h"
#include "app/workbook/cells.h"
#include "app/workbook/workbook_import.h"
#include "tests/app/gui/gui_fakes.h"
#include "tests/support/test_support.h"

namespace certfill {
namespace {

using testing::FakeDialogs;
using testing::FakeSave;
using testing::TempDir;

std::filesystem::path Example() {
  return testing::SourceDir() / "examples" / "attestaty-11a.xlsx";
}

// A window with its dialogs and save; `settings` as the program gives it, or none.
struct Window {
  explicit Window(const std::filesystem::path& settings = {}) {
    if (!settings.empty())
      window.UseSettings(std::make_unique<QSettings>(FromPath(settings), QSettings::IniFormat));
    window.show();
  }
  void Load(const std::filesystem::path& file) {
    dialogs.workbooks.push_back(file);
    QTest::mouseClick(&window.OpenButton, Qt::LeftButton);
  }
  void Choose(int index) {
    window.ManufacturerList.setCurrentIndex(index);
    window.ChooseManufacturer(index);
  }
  void Save(const std::filesystem::path& folder) {
    dialogs.folders.push_back(folder);
    QTest::mouseClick(&window.SaveButton, Qt::LeftButton);
  }

  FakeDialogs dialogs;
  FakeSave save;
  MainWindow window{dialogs, [this](AppState& s, const std::filesystem::path& f) { save(s, f); }};
};

TEST(MainWindowExtras, SettingsSurviveARestart) {
  TempDir dir;
  const auto settings = dir / "certfill.conf";
  std::filesystem::create_directories(dir / "книги");
  std::filesystem::copy_file(Example(), dir / "книги" / "11а.xlsx");
  std::filesystem::create_directories(dir / "бланки");
  {
    Window first(settings);
    EXPECT_EQ(first.window.ManufacturerList.currentIndex(), -1);  // nothing remembered yet
    first.Load(dir / "книги" / "11а.xlsx");
    first.Choose(4);
    first.Save(dir / "бланки");
    ASSERT_EQ(first.save.calls, 1);
  }
  Window second(settings);
  ASSERT_FALSE(second.dialogs.start_folders.empty());
  EXPECT_EQ(second.dialogs.start_folders[0].first, FromPath(dir / "книги"));
  EXPECT_EQ(second.dialogs.start_folders[0].second, FromPath(dir / "бланки"));
  // The manufacturer is shown at once and applied to the next workbook.
  EXPECT_EQ(second.window.ManufacturerList.currentIndex(), 4);
  EXPECT_FALSE(second.window.ManufacturerList.isEnabled());
  EXPECT_FALSE(second.window.SaveButton.isEnabled());
  second.Load(Example());
  EXPECT_TRUE(second.window.SaveButton.isEnabled());
  EXPECT_EQ(second.window.ManufacturerPanelText(), "Выбраны бланки ООО \"ББС\"");
  EXPECT_EQ(second.window.GuidanceLine.text(), "Выберите папку для сохранения заполненных бланков");

  // Without settings nothing is remembered or told to the dialogs.
  Window plain;
  EXPECT_TRUE(plain.dialogs.start_folders.empty());
  EXPECT_EQ(plain.window.ManufacturerList.currentIndex(), -1);
}

TEST(MainWindowExtras, TheWheelTurnsTheListOnlyAfterAClick) {
  Window w;
  w.Load(Example());
  w.Choose(3);
  auto wheel = [&] {
    const QPoint at = w.window.ManufacturerList.rect().center();
    QWheelEvent event(at, w.window.ManufacturerList.mapToGlobal(at), QPoint(), QPoint(0, -120),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(&w.window.ManufacturerList, &event);
  };
  w.window.OpenButton.setFocus();
  wheel();
  EXPECT_EQ(w.window.ManufacturerList.currentIndex(), 3);
  EXPECT_EQ(w.window.ManufacturerPanelText().toStdString(), "Выбраны бланки ОАО \"Кострома\"");

  QTest::mousePress(&w.window.ManufacturerList, Qt::LeftButton);  // the clerk means the list
  QTest::keyClick(QApplication::activePopupWidget()
                      ? QApplication::activePopupWidget()
                      : static_cast<QWidget*>(&w.window.ManufacturerList),
                  Qt::Key_Escape);
  wheel();
  EXPECT_EQ(w.window.ManufacturerList.currentIndex(), 4);
}

TEST(MainWindowExtras, ShortcutsAndDroppedOrNamedFiles) {
  TempDir dir;
  Window w;
  w.window.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&w.window));
  // F1 shows help only when a help window is set; Ctrl+O asks for a workbook.
  w.dialogs.workbooks.push_back(Example());
  QTest::keyClick(w.window.windowHandle(), Qt::Key_O, Qt::ControlModifier);
  QTest::qWait(250);  // a shortcut presses the button for a moment
  EXPECT_EQ(w.dialogs.open_calls, 1);
  EXPECT_EQ(w.window.state().pupil_count, 25);
  w.Choose(0);
  w.dialogs.folders.push_back(dir.path());
  QTest::keyClick(w.window.windowHandle(), Qt::Key_S, Qt::ControlModifier);
  QTest::qWait(250);  // a shortcut presses the button for a moment
  EXPECT_EQ(w.save.calls, 1);

  // A workbook dropped onto the window, or named at start-up, is opened without a dialog.
  testing::WriteFile(dir / "не книга.xlsx", "нет");
  QMimeData data;
  data.setUrls({QUrl::fromLocalFile(FromPath(dir / "не книга.xlsx"))});
  QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(&w.window, &enter);
  EXPECT_TRUE(enter.isAccepted());
  QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(&w.window, &drop);
  EXPECT_EQ(w.window.GuidanceLine.text(), "Ошибка загрузки данных");
  EXPECT_EQ(w.dialogs.open_calls, 1);

  QMimeData two;
  two.setUrls({QUrl::fromLocalFile("/a.xlsx"), QUrl::fromLocalFile("/b.xlsx")});
  QDragEnterEvent refused(QPoint(10, 10), Qt::CopyAction, &two, Qt::LeftButton, Qt::NoModifier);
  refused.setAccepted(false);
  QApplication::sendEvent(&w.window, &refused);
  EXPECT_FALSE(refused.isAccepted());

  w.window.LoadWorkbook(Example());  // the files saved are this workbook's again
  EXPECT_EQ(w.window.GuidanceLine.text(), "Бланки аттестатов заполнены и сохранены!");
  EXPECT_EQ(w.window.state().pupil_count, 25);
}

// An old failure's reason never stays as the tooltip of a later line.
TEST(MainWindowExtras, TooltipGoesWithTheLineItExplains) {
  TempDir dir;
  testing::WriteFile(dir / "не книга.xlsx", "нет");
  Window w;
  w.Load(dir / "не книга.xlsx");
  EXPECT_FALSE(w.window.GuidanceLine.toolTip().isEmpty());
  w.Load(Example());
  EXPECT_TRUE(w.window.GuidanceLine.toolTip().isEmpty());
  w.Load(dir / "не книга.xlsx");
  w.Choose(1);  // the failure stands until a workbook imports, and so does its reason
  EXPECT_EQ(w.window.GuidanceLine.text(), "Ошибка загрузки данных");
  EXPECT_FALSE(w.window.GuidanceLine.toolTip().isEmpty());
  w.Load(Example());
  w.Save(dir.path());
  EXPECT_EQ(w.window.GuidanceLine.text(), "Бланки аттестатов заполнены и сохранены!");
  EXPECT_TRUE(w.window.GuidanceLine.toolTip().isEmpty());
}

// Whatever the face, the guidance line ends before the first button to its right.
TEST(MainWindowExtras, GuidanceLineNeverRunsUnderAButton) {
  TempDir dir;
  Window w;
  w.Load(Example());
  w.Choose(0);
  w.Save(dir.path());
  QFont wide = w.window.font();
  wide.setPixelSize(16);
  wide.setLetterSpacing(QFont::AbsoluteSpacing, 4);  // a much wider face than Tahoma
  QApplication::setFont(wide, "QLabel");
  w.Choose(1);
  QApplication::setFont(QFont(), "QLabel");
  const QRect line = w.window.GuidanceLine.geometry();
  const std::vector<const QWidget*> buttons = {&w.window.PupilsButton, &w.window.PrintButton,
                                               &w.window.HelpButton, &w.window.PreviewButton};
  for (const QWidget* button : buttons) {
    if (button->isVisible()) {
      EXPECT_FALSE(line.intersects(button->geometry())) << button->objectName().toStdString();
    }
  }
  EXPECT_TRUE(w.window.GuidanceLine.text() == "Выберите папку для сохранения заполненных бланков" ||
              w.window.GuidanceLine.toolTip() ==
                  "Выберите папку для сохранения заполненных бланков");
}

TEST(MainWindowExtras, SavedPathsAreShownAndChosenPupilsGetTheirOwnFiles) {
  TempDir dir;
  Window w;
  EXPECT_FALSE(w.window.PupilsButton.isEnabled());
  w.Load(Example());
  w.Choose(0);
  EXPECT_TRUE(w.window.PupilsButton.isEnabled());

  // Cancelled: nothing changes; the list shows every loaded pupil ticked.
  w.window.ChoosePupils();
  ASSERT_EQ(w.dialogs.pupils_shown.size(), 25u);
  EXPECT_EQ(w.dialogs.pupils_shown[0].first, 2);
  EXPECT_EQ(w.dialogs.pupils_shown[0].second, "3. Александрова Анна Сергеевна");
  EXPECT_EQ(w.dialogs.pupils_checked.size(), 25u);
  EXPECT_TRUE(w.window.state().chosen_rows.empty());

  w.dialogs.pupil_choices.push_back(std::vector<int>{6, 4, 7});
  w.window.ChoosePupils();
  EXPECT_EQ(w.window.state().chosen_rows, (std::vector<int>{4, 6, 7}));
  EXPECT_EQ(w.window.PupilsPanelText(), "Загружены данные для 25 бланков(а); выбраны строки 5,7,8");
  w.Save(dir.path());
  ASSERT_EQ(w.dialogs.saved.size(), 1u);
  EXPECT_EQ(w.dialogs.saved[0], OutputFiles(dir.path(), "attestaty-11a_строки_5,7,8"));
  for (const auto& file : w.dialogs.saved[0]) EXPECT_TRUE(std::filesystem::exists(file));
  EXPECT_EQ(w.window.PrintMenu()->actions().at(0)->text(),
            "Титульный лист — attestaty-11a_строки_5,7,8_Titul.pdf");
  EXPECT_FALSE(std::filesystem::exists(dir / "attestaty-11a_Titul.pdf"));

  // The list opens with the choice ticked; ticking everyone is the whole class again.
  std::vector<int> all;
  for (const auto& [row, label] : w.dialogs.pupils_shown) all.push_back(row);
  w.dialogs.pupil_choices.push_back(all);
  w.window.ChoosePupils();
  EXPECT_EQ(w.dialogs.pupils_checked, (std::vector<int>{4, 6, 7}));
  EXPECT_TRUE(w.window.state().chosen_rows.empty());
  EXPECT_EQ(w.window.PupilsPanelText(), "Загружены данные для 25 бланков(а)");

  // The same workbook read again keeps the choice; another workbook drops it, and says so.
  w.dialogs.pupil_choices.push_back(std::vector<int>{2});
  w.window.ChoosePupils();
  w.Load(Example());
  EXPECT_EQ(w.window.state().chosen_rows, std::vector<int>{2});
  EXPECT_TRUE(w.dialogs.notices.empty());
  std::filesystem::copy_file(Example(), dir / "другая.xlsx");
  w.Load(dir / "другая.xlsx");
  EXPECT_TRUE(w.window.state().chosen_rows.empty());
  ASSERT_EQ(w.dialogs.notices.size(), 1u);
  EXPECT_TRUE(w.dialogs.notices[0].contains("выбор учеников снят"));
  EXPECT_EQ(w.window.PupilsPanelText(), "Загружены данные для 25 бланков(а)");
}

// The example class written back as text cells, with an empty row inserted before pupil row
// `insert` (from 0) of both pupils' sheets, and pupils `drop` left out.
void WriteShiftedClass(const std::filesystem::path& file, int insert, std::vector<int> drop = {}) {
  AppState example;
  ImportWorkbook(example, Example());
  lxw_workbook* book = workbook_new(file.c_str());
  for (int sheet = 0; sheet < kSheets; ++sheet) {
    lxw_worksheet* ws = workbook_add_worksheet(book, nullptr);
    for (int y = 0; y < kTableRows; ++y) {
      const bool pupils = sheet != cells::kSettingsSheet && y >= cells::kFirstPupilRow;
      if (pupils && std::count(drop.begin(), drop.end(), y)) continue;
      const int row = pupils && y >= insert ? y + 1 : y;
      for (int x = 0; x < kTableColumns; ++x) {
        const std::string& text = example.tables[sheet][y][x];
        if (!text.empty()) worksheet_write_string(ws, row, x, text.c_str(), nullptr);
      }
    }
  }
  ASSERT_EQ(workbook_close(book), LXW_NO_ERROR);
}

// A re-read finds the chosen pupils by surname, names and birth date wherever their rows went;
// when one is gone the choice is dropped with a notice, never moved onto other pupils.
TEST(MainWindowExtras, ReReadKeepsTheChosenPupilsWhereverTheirRowsWent) {
  TempDir dir;
  const auto book = dir / "класс.xlsx";
  WriteShiftedClass(book, cells::kLastPupilRow + 1);  // nothing inserted
  Window w;
  w.Load(book);
  w.Choose(0);
  w.dialogs.pupil_choices.push_back(std::vector<int>{4, 6});
  w.window.ChoosePupils();
  const AppState before = w.window.state();

  WriteShiftedClass(book, 3);  // a pupil row inserted above both
  w.Load(book);
  EXPECT_EQ(w.window.state().chosen_rows, (std::vector<int>{5, 7}));
  EXPECT_EQ(w.window.PupilsPanelText(), "Загружены данные для 25 бланков(а); выбраны строки 6,8");
  for (int k = 0; k < 2; ++k) {
    EXPECT_EQ(w.window.state().tables[0][w.window.state().chosen_rows[k]],
              before.tables[0][before.chosen_rows[k]]);
  }
  EXPECT_TRUE(w.dialogs.notices.empty());
  w.Save(dir.path());
  EXPECT_EQ(w.dialogs.saved.back(), OutputFiles(dir.path(), "класс_строки_6,8"));

  WriteShiftedClass(book, 3, {6});  // one of them gone
  w.Load(book);
  EXPECT_TRUE(w.window.state().chosen_rows.empty());
  ASSERT_EQ(w.dialogs.notices.size(), 1u);
  EXPECT_TRUE(w.dialogs.notices[0].contains("Выбор учеников снят"));
  EXPECT_EQ(w.window.PupilsPanelText(), "Загружены данные для 24 бланков(а)");
  // The files of the choice are not those of the data now: no preview, no print.
  EXPECT_FALSE(w.window.FilesCurrent());
  EXPECT_FALSE(w.window.PrintMenu()->actions().at(0)->isEnabled());
  EXPECT_FALSE(w.window.PreviewButton.isEnabled());
}

// The preview names the pupil whose page is shown.
TEST(MainWindowExtras, PreviewNamesThePupilOfEveryPage) {
  TempDir dir;
  Window w;
  w.Load(Example());
  w.Choose(0);
  w.Save(dir.path());
  w.window.ShowPreview();
  ASSERT_NE(w.window.preview(), nullptr);
  EXPECT_TRUE(w.window.preview()->PageLabel.text().endsWith("— Александрова Анна Сергеевна"))
      << w.window.preview()->PageLabel.text().toStdString();
  w.window.preview()->ShowPage(1);
  EXPECT_TRUE(w.window.preview()->PageLabel.text().startsWith("Страница 2 из 25 — "));
  EXPECT_FALSE(w.window.preview()->PageLabel.text().contains("Александрова"));
}

TEST(MainWindowExtras, QtTextsInRussian) {
  std::unique_ptr<QTranslator> translator = InstallQtTranslations();
  ASSERT_TRUE(translator) << "qtbase_ru.qm is missing (package qt6-translations-l10n)";
  EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), "Отмена");
  QCoreApplication::removeTranslator(translator.get());
}

}  // namespace
}  // namespace certfill
