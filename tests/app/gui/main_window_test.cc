// The main window's workflow: states Start, Loaded, Chosen and
// Saved, failed and cancelled steps, the help button and the preview button.
#include "app/gui/main_window.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QScreen>
#include <QTest>
#include <ostream>

#include "app/gui/help_window.h"
#include "app/gui/preview_window.h"
#include "app/pages/manufacturers.h"
#include "app/workbook/template_writer.h"
#include "app/workbook/workbook_import.h"
#include "tests/app/gui/gui_fakes.h"
#include "tests/support/test_support.h"

namespace certfill {
namespace {

using testing::FakeDialogs;
using testing::FakeSave;
using testing::ReadFile;
using testing::TempDir;

// These are the guidance texts for Start, Loaded, Chosen and Saved; kTextFailed replaces the line
// after an import fails.
const QString kTextLoad = "Загрузите файл с данными учащихся";
const QString kTextChoose = "Выберите производителя бланков аттестатов";
const QString kTextFolder = "Выберите папку для сохранения заполненных бланков";
const QString kTextSaved = "Бланки аттестатов заполнены и сохранены!";
const QString kTextFailed = "Ошибка загрузки данных";

// The button face colour of the application palette is the plain background that groups have when
// they are not the current step.
QColor Face() {
  return QApplication::palette().color(QPalette::Button);
}
// The highlight colour marks the load group at start.
QColor Caption() {
  return QApplication::palette().color(QPalette::Highlight);
}
QColor WindowText() {
  return QApplication::palette().color(QPalette::WindowText);
}
// This reads the widget's own palette, so it shows the colour the window set on that group and not
// the application default.
QColor Background(const QWidget& w) {
  return w.palette().color(QPalette::Window);
}
QColor TextColor(const QWidget& w) {
  return w.palette().color(QPalette::WindowText);
}

// Everything the workflow shows, to compare before and after a step that must change nothing.
struct Snapshot {
  QString guidance;
  QColor guidance_color;
  QColor load_group, manufacturer_group, save_group;
  // The enabled flags are kept apart for groups and controls, because a group can be enabled while
  // its button is not, as after a failed import.
  bool manufacturer_group_enabled, list_enabled, save_group_enabled, save_enabled, preview_visible;
  QString pupils_panel, manufacturer_panel;
  int progress;
  std::string book_name;
  int pupil_count;
  // The defaulted comparison checks every field, so any visible change between two snapshots fails
  // the test.
  bool operator==(const Snapshot&) const = default;
};

// gtest finds PrintTo by name and uses it to print a Snapshot when an EXPECT_EQ fails; the bool
// flags print as a run of 0/1 digits.
void PrintTo(const Snapshot& s, std::ostream* os) {
  *os << "{guidance " << s.guidance.toStdString() << ", colour "
      << s.guidance_color.name().toStdString() << ", groups " << s.load_group.name().toStdString()
      << " " << s.manufacturer_group.name().toStdString() << " "
      << s.save_group.name().toStdString() << ", enabled " << s.manufacturer_group_enabled
      << s.list_enabled << s.save_group_enabled << s.save_enabled << ", preview "
      << s.preview_visible << ", panels «" << s.pupils_panel.toStdString() << "» «"
      << s.manufacturer_panel.toStdString() << "», progress " << s.progress << ", book_name "
      << s.book_name << ", pupil_count " << s.pupil_count << "}";
}

Snapshot Take(const MainWindow& window) {
  // The braced values must follow the field order of Snapshot, because this is aggregate
  // initialisation.
  return {window.GuidanceLine.text(),
          TextColor(window.GuidanceLine),
          Background(window.LoadGroup),
          Background(window.ManufacturerGroup),
          Background(window.SaveGroup),
          window.ManufacturerGroup.isEnabled(),
          window.ManufacturerList.isEnabled(),
          window.SaveGroup.isEnabled(),
          window.SaveButton.isEnabled(),
          window.PreviewButton.isVisible(),
          window.PupilsPanelText(),
          window.ManufacturerPanelText(),
          window.ImportProgress.value(),
          window.state().book_name,
          window.state().pupil_count};
}

std::filesystem::path Example() {
  return testing::SourceDir() / "examples" / "attestaty-11a.xlsx";
}

class MainWindowTest : public ::testing::Test {
 protected:
  // The save callback captures this, so the window calls the fixture's FakeSave; dialogs and save
  // are declared before window, so they exist when it is built and outlive it.
  MainWindowTest()
      : window(dialogs, [this](AppState& state, const std::filesystem::path& folder) {
          save(state, folder);
        }) {
    // The help window is set before show, so the help button has a window to open from the start.
    window.SetHelpWindow(&help);
    window.show();
  }

  void Load(const std::optional<std::filesystem::path>& file) {
    // The answer is queued before the click; std::nullopt makes the dialog answer "cancelled".
    dialogs.workbooks.push_back(file);
    QTest::mouseClick(&window.OpenButton, Qt::LeftButton);
  }

  // The user picks entry `index` from the list with the keyboard.
  void Choose(int index) {
    // The list takes the focus, then the arrow keys move it one entry at a time toward index, as a
    // user would.
    window.ManufacturerList.setFocus();
    while (window.ManufacturerList.currentIndex() > index)
      QTest::keyClick(&window.ManufacturerList, Qt::Key_Up);
    while (window.ManufacturerList.currentIndex() < index)
      QTest::keyClick(&window.ManufacturerList, Qt::Key_Down);
  }

  void Save(const std::optional<std::filesystem::path>& folder) {
    dialogs.folders.push_back(folder);
    QTest::mouseClick(&window.SaveButton, Qt::LeftButton);
  }

  void LoadChooseSave() {
    // This is the shortest path from Start to Saved, with the first manufacturer and the temporary
    // folder.
    Load(Example());
    Choose(0);
    Save(dir.path());
  }

  FakeDialogs dialogs;
  FakeSave save;
  TempDir dir;
  HelpWindow help;
  MainWindow window;
};

TEST_F(MainWindowTest, StartState) {
  EXPECT_EQ(window.windowTitle(), "Заполнение бланков аттестатов");
  EXPECT_EQ(window.size(), QSize(497, 152));
  EXPECT_EQ(window.minimumSize(), window.maximumSize());
  // Only the close button is offered; maximise and minimise are not.
  EXPECT_TRUE(window.windowFlags() & Qt::WindowCloseButtonHint);
  EXPECT_FALSE(window.windowFlags() & Qt::WindowMaximizeButtonHint);
  EXPECT_FALSE(window.windowFlags() & Qt::WindowMinimizeButtonHint);
  EXPECT_EQ(window.font().pixelSize(), 11);
  EXPECT_EQ(Background(window), Face());

  struct Place {
    const QWidget& widget;
    QRect rect;
  };
  // Each geometry is relative to the widget's parent, which is why OpenButton and SaveButton share
  // the same rectangle inside their own groups.
  for (const Place& p :
       {Place{window.LoadGroup, {8, 8, 121, 65}}, Place{window.OpenButton, {24, 22, 75, 25}},
        Place{window.ManufacturerGroup, {135, 8, 225, 65}},
        Place{window.ManufacturerList, {16, 24, 193, 21}},
        Place{window.SaveGroup, {366, 8, 123, 65}}, Place{window.SaveButton, {24, 22, 75, 25}},
        Place{window.ImportProgress, {8, 79, 481, 17}},
        Place{window.HelpButton, {432, 102, 25, 25}}, Place{window.StatusBar, {0, 133, 497, 19}}}) {
    EXPECT_EQ(p.widget.geometry(), p.rect) << p.widget.objectName().toStdString();
  }
  // Only the guidance line's position is fixed here; its size is not checked.
  EXPECT_EQ(window.GuidanceLine.pos(), QPoint(8, 102));

  EXPECT_EQ(window.LoadGroup.title(), "Загрузите данные");
  EXPECT_EQ(window.ManufacturerGroup.title(), "Выберите производителя бланков");
  EXPECT_EQ(window.SaveGroup.title(), "Сохраните бланки");
  EXPECT_EQ(window.OpenButton.text(), "Открыть");
  EXPECT_EQ(window.OpenButton.toolTip(), "Загрузить данные");
  EXPECT_EQ(window.ManufacturerList.toolTip(), "Выбрать производителя бланков");
  EXPECT_EQ(window.SaveButton.text(), "Сохранить");
  EXPECT_EQ(window.SaveButton.toolTip(), "Сохранить заполненные бланки");
  EXPECT_EQ(window.HelpButton.text(), "П");
  EXPECT_EQ(window.HelpButton.toolTip(), "Помощь");

  // The list holds exactly the twelve names and accepts nothing else.
  ASSERT_EQ(window.ManufacturerList.count(), kManufacturers);
  // Each entry is compared with Manufacturers() in order, so the list order is the index order
  // used by Choose.
  for (int i = 0; i < kManufacturers; ++i)
    EXPECT_EQ(window.ManufacturerList.itemText(i).toStdString(), Manufacturers()[i].name);
  EXPECT_FALSE(window.ManufacturerList.isEditable());
  EXPECT_EQ(window.ManufacturerList.currentIndex(), -1);

  // The bar's maximum is the real number of cells.
  EXPECT_EQ(window.ImportProgress.minimum(), 0);
  EXPECT_EQ(window.ImportProgress.maximum(), 3820);
  EXPECT_EQ(window.ImportProgress.value(), 0);

  EXPECT_EQ(window.GuidanceLine.text(), kTextLoad);
  // At start the line is pure black; after the first step it takes the palette's WindowText
  // colour.
  EXPECT_EQ(TextColor(window.GuidanceLine), QColor(0, 0, 0));
  EXPECT_EQ(window.GuidanceLine.font().pixelSize(), 16);

  // The load group is the current step, and autoFillBackground makes its highlight colour actually
  // paint.
  EXPECT_EQ(Background(window.LoadGroup), Caption());
  EXPECT_TRUE(window.LoadGroup.autoFillBackground());
  EXPECT_EQ(Background(window.ManufacturerGroup), Face());
  EXPECT_EQ(Background(window.SaveGroup), Face());
  EXPECT_TRUE(window.OpenButton.isEnabled());
  EXPECT_TRUE(window.HelpButton.isEnabled());
  EXPECT_FALSE(window.ManufacturerGroup.isEnabled());
  EXPECT_FALSE(window.ManufacturerList.isEnabled());
  EXPECT_FALSE(window.SaveGroup.isEnabled());
  EXPECT_FALSE(window.SaveButton.isEnabled());
  EXPECT_EQ(window.PupilsPanelText(), "");
  EXPECT_EQ(window.ManufacturerPanelText(), "");
  EXPECT_FALSE(window.PreviewButton.isVisible());
  EXPECT_FALSE(help.isVisible());
  EXPECT_EQ(window.state().pupil_count, 0);

  // Only «Открыть» and «П» can be used: the disabled controls ignore the user.
  QTest::mouseClick(&window.SaveButton, Qt::LeftButton);
  // Both the click and the key go to disabled controls; no folder dialog opens and the index stays
  // -1.
  QTest::keyClick(&window.ManufacturerList, Qt::Key_Down);
  EXPECT_TRUE(dialogs.folder_captions.empty());
  EXPECT_EQ(window.ManufacturerList.currentIndex(), -1);
}

// The client rectangle is centred, whatever frame a window manager puts around it.
TEST_F(MainWindowTest, CentredOnTheScreen) {
  QRect screen = window.screen()->geometry();
  // Centring uses integer division; for example, a 1920-pixel screen at x 0 and a width of 497
  // give a left edge of (1920 - 497) / 2 = 711.
  EXPECT_EQ(window.geometry().left(), screen.x() + (screen.width() - window.width()) / 2);
  EXPECT_EQ(window.geometry().top(), screen.y() + (screen.height() - window.height()) / 2);
}

TEST_F(MainWindowTest, SuccessfulImportGoesToLoaded) {
  Load(Example());
  EXPECT_EQ(dialogs.open_calls, 1);
  EXPECT_EQ(window.state().pupil_count, 25);
  EXPECT_EQ(window.state().book_name, "attestaty-11a");
  EXPECT_EQ(window.PupilsPanelText(), "Загружены данные для 25 бланков(а)");
  EXPECT_EQ(window.ManufacturerPanelText(), "");
  EXPECT_EQ(window.GuidanceLine.text(), kTextChoose);
  // After a successful step the line changes from pure black to the palette's WindowText colour.
  EXPECT_EQ(TextColor(window.GuidanceLine), WindowText());
  EXPECT_EQ(Background(window.LoadGroup), Face());
  // In Loaded the highlight moves to the manufacturer group, painted light blue.
  EXPECT_EQ(Background(window.ManufacturerGroup), QColor(166, 202, 240));
  EXPECT_EQ(Background(window.SaveGroup), Face());
  EXPECT_TRUE(window.ManufacturerGroup.isEnabled());
  EXPECT_TRUE(window.ManufacturerList.isEnabled());
  EXPECT_FALSE(window.SaveGroup.isEnabled());
  EXPECT_FALSE(window.SaveButton.isEnabled());
  // A finished import leaves the bar at the full cell count.
  EXPECT_EQ(window.ImportProgress.value(), kImportCells);
}

TEST_F(MainWindowTest, WorkbookWithoutPupilsShowsZero) {
  // A template with no pupils still imports and reaches Loaded, with a count of 0.
  WriteTemplateWorkbook(dir / "пустая.xlsx", false);
  Load(dir / "пустая.xlsx");
  EXPECT_EQ(window.PupilsPanelText(), "Загружены данные для 0 бланков(а)");
  EXPECT_EQ(window.GuidanceLine.text(), kTextChoose);
}

TEST_F(MainWindowTest, FailedImportKeepsTheDataButNotTheSave) {
  testing::WriteFile(dir / "не книга.xlsx", "это не книга");
  // Round 0 fails from Start, and round 1 fails from Chosen after a good workbook.
  for (int round = 0; round < 2; ++round) {
    if (round == 1) {  // after a good workbook and a choice: the data stay, the save waits
      Load(Example());
      Choose(2);
      EXPECT_TRUE(window.SaveButton.isEnabled());
    }
    // The expected state is the current one with only the guidance text, its colour and the save
    // flag changed; data already loaded must stay.
    Snapshot expected = Take(window);
    expected.guidance = kTextFailed;
    expected.guidance_color = WindowText();
    expected.save_enabled = false;
    Load(dir / "не книга.xlsx");
    EXPECT_EQ(Take(window), expected) << "round " << round;
    EXPECT_FALSE(window.GuidanceLine.toolTip().isEmpty());
    // The reason stands in the window itself.
    EXPECT_TRUE(window.BookText().startsWith("Не загружено: ")) << window.BookText().toStdString();
    EXPECT_TRUE(window.BookText().contains("не является книгой"))
        << window.BookText().toStdString();
  }
  // The book name is still that of the last good workbook, not of the failed file.
  EXPECT_EQ(window.state().book_name, "attestaty-11a");
  Save(dir.path());  // a click on the disabled button writes nothing
  Choose(3);         // nor does choosing the manufacturer again enable it
  EXPECT_FALSE(window.SaveButton.isEnabled());
  EXPECT_FALSE(window.PupilsButton.isEnabled());
  EXPECT_EQ(window.GuidanceLine.text(), kTextFailed);
  Save(dir.path());
  // Neither Save call reached the save, because the button stayed disabled after the failure.
  EXPECT_EQ(save.calls, 0);
  Load(Example());
  EXPECT_TRUE(window.SaveButton.isEnabled());
  // A good import replaces the failure reason with the read report.
  EXPECT_TRUE(window.BookText().startsWith("Книга attestaty-11a.xlsx, прочитана в "));
}

TEST_F(MainWindowTest, TheCheckListsFindingsAndStopsTheSave) {
  // An empty template has no pupils: an error on each pupils' sheet.
  const auto book = dir / "класс.xlsx";
  // A template with 0 pupils makes the check report an error on each pupils' sheet, and the
  // findings window opens by itself.
  WriteTemplateWorkbook(book, 0);
  Load(book);
  ASSERT_NE(window.findings(), nullptr);
  FindingsWindow& list = *window.findings();
  EXPECT_TRUE(list.isVisible());
  ASSERT_GE(list.List.topLevelItemCount(), 2);
  // The findings columns are kind, place and message, in that order.
  EXPECT_EQ(list.List.topLevelItem(0)->text(0), "ошибка");
  EXPECT_EQ(list.List.topLevelItem(0)->text(1), "лист 1, B3");
  EXPECT_TRUE(list.List.topLevelItem(0)->text(2).contains("нет ни одного ученика"));
  EXPECT_TRUE(list.Book.text().startsWith("Книга класс.xlsx, прочитана в "));

  Choose(0);
  // Errors from the check block the save: one error box, the save is not called, and the findings
  // stay open.
  Save(dir.path());  // errors again, nothing written
  EXPECT_EQ(save.calls, 0);
  ASSERT_EQ(dialogs.errors.size(), 1u);
  EXPECT_TRUE(dialogs.errors[0].contains("бланки не сохранены"));
  EXPECT_TRUE(list.isVisible());

  // The clerk fixes the workbook: the file changes on disk, the window says so; a re-read
  // checks the new content.
  std::filesystem::copy_file(Example(), book, std::filesystem::copy_options::overwrite_existing);
  // The file's time is moved 5 seconds forward, so it clearly differs from the time it was read.
  std::filesystem::last_write_time(
      book, std::filesystem::last_write_time(book) + std::chrono::seconds(5));
  // QTRY_VERIFY keeps the event loop running and retries until the window notices the change, or
  // the wait times out.
  QTRY_VERIFY(window.BookText().contains("изменилась после чтения"));
  // Recheck reads the file again, so the fixed example clears every finding and brings 25 pupils.
  QTest::mouseClick(&list.Recheck, Qt::LeftButton);
  EXPECT_EQ(list.List.topLevelItemCount(), 0);
  EXPECT_EQ(list.Summary.text(), "Ошибок и предупреждений нет.");
  EXPECT_EQ(window.state().pupil_count, 25);
  Save(dir.path());
  EXPECT_EQ(save.calls, 1);
}

// A workbook changed on disk since it was read is read and checked again before the save: the
// blanks hold what the file holds now, and the window says so.
TEST_F(MainWindowTest, WorkbookChangedOnDiskIsReadAgainBeforeTheSave) {
  const auto book = dir / "класс.xlsx";
  // The workbook is read with 3 pupils, then rewritten with 5 before the save.
  WriteTemplateWorkbook(book, 3);
  Load(book);
  Choose(0);
  EXPECT_EQ(window.state().pupil_count, 3);
  WriteTemplateWorkbook(book, 5);
  std::filesystem::last_write_time(
      book, std::filesystem::last_write_time(book) + std::chrono::seconds(5));
  Save(dir.path());
  ASSERT_EQ(save.calls, 1);
  // The save read the changed file first, so the state now holds 5 pupils.
  EXPECT_EQ(window.state().pupil_count, 5);
  EXPECT_TRUE(window.BookText().contains("прочитана заново")) << window.BookText().toStdString();

  // Changed into something that is no workbook: nothing is saved, the failure is shown.
  testing::WriteFile(book, "это не книга");
  // The time moves 10 seconds forward, past the earlier +5, so this change is also detected.
  std::filesystem::last_write_time(
      book, std::filesystem::last_write_time(book) + std::chrono::seconds(10));
  Save(dir.path());
  // The re-read failed, so no save happens and the count stays at 1.
  EXPECT_EQ(save.calls, 1);
  EXPECT_EQ(window.GuidanceLine.text(), kTextFailed);
  EXPECT_FALSE(window.SaveButton.isEnabled());
}

TEST_F(MainWindowTest, CancelledFileDialogChangesNothing) {
  Snapshot start = Take(window);
  Load(std::nullopt);
  // A cancelled dialog leaves the Start state exactly as it was.
  EXPECT_EQ(Take(window), start);

  Load(Example());
  Snapshot loaded = Take(window);
  Load(std::nullopt);
  EXPECT_EQ(Take(window), loaded);
  // Cancelled dialogs count as calls too: two cancels and one load make 3.
  EXPECT_EQ(dialogs.open_calls, 3);
}

TEST_F(MainWindowTest, FifthManufacturerGoesToChosen) {
  Load(Example());
  Choose(4);
  EXPECT_EQ(window.ManufacturerPanelText(), "Выбраны бланки ООО \"ББС\"");
  // The expected profile starts value-initialised and is filled by SelectProfile for entry 4, the
  // same choice the window made.
  LayoutProfile expected{};
  SelectProfile(expected, 4);
  EXPECT_EQ(window.state().profile, expected);
  EXPECT_EQ(window.GuidanceLine.text(), kTextFolder);
  EXPECT_EQ(TextColor(window.GuidanceLine), WindowText());
  EXPECT_EQ(Background(window.LoadGroup), Face());
  EXPECT_EQ(Background(window.ManufacturerGroup), Face());
  // In Chosen the save group is painted light green, and the manufacturer group returns to the
  // face colour.
  EXPECT_EQ(Background(window.SaveGroup), QColor(192, 220, 192));
  EXPECT_TRUE(window.ManufacturerList.isEnabled());
  EXPECT_TRUE(window.SaveGroup.isEnabled());
  EXPECT_TRUE(window.SaveButton.isEnabled());
  EXPECT_EQ(window.PupilsPanelText(), "Загружены данные для 25 бланков(а)");
}

TEST_F(MainWindowTest, NewImportAfterAChoiceKeepsTheProfile) {
  Load(Example());
  Choose(7);
  LayoutProfile chosen = window.state().profile;
  Load(Example());
  // A new import with a manufacturer already chosen goes straight to Chosen, so both groups keep
  // their colours.
  EXPECT_EQ(window.GuidanceLine.text(), kTextFolder);  // the manufacturer is chosen already
  EXPECT_EQ(Background(window.ManufacturerGroup), QColor(166, 202, 240));
  EXPECT_EQ(Background(window.SaveGroup), QColor(192, 220, 192));
  EXPECT_TRUE(window.SaveButton.isEnabled());
  // The re-import leaves the chosen profile unchanged.
  EXPECT_EQ(window.state().profile, chosen);
}

TEST_F(MainWindowTest, SaveWritesThreeFilesAndGoesToSaved) {
  LoadChooseSave();
  ASSERT_EQ(save.calls, 1);
  EXPECT_EQ(save.folders[0], dir.path());
  // The folder dialog was asked once, with the guidance text as its caption.
  EXPECT_EQ(dialogs.folder_captions,
            std::vector<QString>{"Выберите папку для сохранения заполненных бланков"});
  for (const char* suffix : {"_Titul.pdf", "_Blank_1.pdf", "_Blank_2.pdf"})
    EXPECT_TRUE(std::filesystem::exists(dir / (std::string("attestaty-11a") + suffix))) << suffix;
  EXPECT_TRUE(dialogs.errors.empty());
  EXPECT_EQ(window.GuidanceLine.text(), kTextSaved);
  // The Saved state shows its guidance text in green.
  EXPECT_EQ(TextColor(window.GuidanceLine), QColor(0, 128, 0));
  EXPECT_EQ(Background(window.SaveGroup), Face());
  EXPECT_EQ(Background(window.ManufacturerGroup), Face());
  EXPECT_TRUE(window.SaveButton.isEnabled());
  EXPECT_TRUE(window.PreviewButton.isVisible());
  // The preview button appears in the help button's row, to its right.
  EXPECT_EQ(window.PreviewButton.geometry(), QRect(464, 102, 25, 25));
  EXPECT_EQ(window.PreviewButton.toolTip(), "Просмотр");
}

TEST_F(MainWindowTest, SecondSaveOverwritesTheSameFiles) {
  LoadChooseSave();
  auto titul = dir / "attestaty-11a_Titul.pdf";
  // "save titul" comes from FakeSave's default label; switching the label to "again" proves that
  // the second save rewrote the same file.
  EXPECT_NE(ReadFile(titul).find("save titul"), std::string::npos);
  save.label = "again";
  Save(dir.path());
  EXPECT_EQ(save.calls, 2);
  EXPECT_NE(ReadFile(titul).find("again titul"), std::string::npos);
  EXPECT_EQ(window.GuidanceLine.text(), kTextSaved);
  EXPECT_EQ(TextColor(window.GuidanceLine), QColor(0, 128, 0));
}

TEST_F(MainWindowTest, SaveErrorIsShownAndTheStateKept) {
  // The save's exception message must reach the error box unchanged.
  const std::string message = "Лист 3, ячейка C12: «2,5» — нужно целое число";
  Load(Example());
  Choose(0);
  save.error = message;
  // The snapshot is taken after the failure is armed; a failing save must leave Chosen exactly as
  // it was.
  Snapshot chosen = Take(window);
  Save(dir.path());
  ASSERT_EQ(dialogs.errors.size(), 1u);
  EXPECT_EQ(dialogs.errors[0].toStdString(), message);
  // Only the dialog shows the failure; no visible state changes.
  EXPECT_EQ(Take(window), chosen);

  save.error.reset();  // in state Saved, a failing save keeps Saved
  Save(dir.path());
  Snapshot saved = Take(window);
  save.error = message;
  Save(dir.path());
  EXPECT_EQ(dialogs.errors.size(), 2u);
  EXPECT_EQ(Take(window), saved);
}

TEST_F(MainWindowTest, CancelledFolderDialogChangesNothing) {
  Load(Example());
  Choose(0);
  Snapshot chosen = Take(window);
  Save(std::nullopt);
  // The folder dialog was asked once even though it was cancelled.
  EXPECT_EQ(dialogs.folder_captions.size(), 1u);
  EXPECT_EQ(save.calls, 0);
  EXPECT_EQ(Take(window), chosen);
}

TEST_F(MainWindowTest, ChoiceAfterSaveGoesBackToChosen) {
  LoadChooseSave();
  // Any new choice after a save returns to Chosen, with folder guidance and a green save group.
  Choose(3);
  EXPECT_EQ(window.GuidanceLine.text(), kTextFolder);
  EXPECT_EQ(TextColor(window.GuidanceLine), WindowText());
  EXPECT_EQ(Background(window.SaveGroup), QColor(192, 220, 192));
}

TEST_F(MainWindowTest, HelpButtonTwiceLeavesOneVisibleHelpWindow) {
  QTest::mouseClick(&window.HelpButton, Qt::LeftButton);
  QTest::mouseClick(&window.HelpButton, Qt::LeftButton);
  int visible = 0;
  // This counts visible HelpWindow top-levels; a second click must reuse the same window, not open
  // another.
  for (QWidget* w : QApplication::topLevelWidgets())
    if (qobject_cast<HelpWindow*>(w) && w->isVisible()) ++visible;
  EXPECT_EQ(visible, 1);
  EXPECT_TRUE(help.isVisible());
  EXPECT_TRUE(window.isVisible());  // non-modal: the main window stays usable
  // No modal widget is active, so the main window still takes input while help is open.
  EXPECT_FALSE(QApplication::activeModalWidget());
}

TEST_F(MainWindowTest, PreviewOpensTheWrittenFiles) {
  LoadChooseSave();
  QTest::mouseClick(&window.PreviewButton, Qt::LeftButton);
  PreviewWindow* preview = window.preview();
  ASSERT_NE(preview, nullptr);
  EXPECT_TRUE(preview->isVisible());
  ASSERT_EQ(preview->FileCount(), 3);
  // The title file has one page per pupil (25), and FakeSave always writes 2 and 3 pages to the
  // two blank files.
  const int pages[] = {25, 2, 3};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(preview->Document(i).status(), QPdfDocument::Status::Ready) << i;
    EXPECT_EQ(preview->Document(i).pageCount(), pages[i]) << i;
  }
  EXPECT_EQ(preview->Files.tabText(0), "Титульный лист");
  EXPECT_EQ(preview->CurrentFile(), 0);
  EXPECT_EQ(preview->CurrentPage(), 0);

  // A new save while the preview is open shows the new files.
  save.label = "again";
  // A save while the preview is open reloads the new files into it and goes back to the first
  // page.
  Save(dir.path());
  EXPECT_TRUE(preview->isVisible());
  EXPECT_EQ(preview->Document(0).status(), QPdfDocument::Status::Ready);
  EXPECT_EQ(preview->CurrentPage(), 0);
}

}  // namespace
}  // namespace certfill
