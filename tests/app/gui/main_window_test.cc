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

const QString kTextLoad = "Загрузите файл с данными учащихся";
const QString kTextChoose = "Выберите производителя блаков аттестатов";
const QString kTextFolder = "Выберите папку для сохранения заполненных бланков";
const QString kTextSaved = "Бланки аттестатов заполнены и сохранены!";
const QString kTextFailed = "Ошибка загрузки данных";

QColor Face() {
  return QApplication::palette().color(QPalette::Button);
}
QColor Caption() {
  return QApplication::palette().color(QPalette::Highlight);
}
QColor WindowText() {
  return QApplication::palette().color(QPalette::WindowText);
}
QColor Background(const QWidget& w) {
  return w.palette().color(QPalette::Window);
}
QColor TextColor(const QWidget& w) {
  return w.palette().color(QPalette::WindowText);
}

// Everything the workflow shows, to compare before and after a step that must change nothing.
struct Snapshot {
  QString label;
  QColor label_color;
  QColor group1, group2, group3;
  bool group2_enabled, combo_enabled, group3_enabled, save_enabled, preview_visible;
  QString panel0, panel1;
  int progress;
  std::string book_name;
  int pupil_count;
  bool operator==(const Snapshot&) const = default;
};

void PrintTo(const Snapshot& s, std::ostream* os) {
  *os << "{label " << s.label.toStdString() << ", colour " << s.label_color.name().toStdString()
      << ", groups " << s.group1.name().toStdString() << " " << s.group2.name().toStdString() << " "
      << s.group3.name().toStdString() << ", enabled " << s.group2_enabled << s.combo_enabled
      << s.group3_enabled << s.save_enabled << ", preview " << s.preview_visible << ", panels «"
      << s.panel0.toStdString() << "» «" << s.panel1.toStdString() << "», progress " << s.progress
      << ", book_name " << s.book_name << ", pupil_count " << s.pupil_count << "}";
}

Snapshot Take(const TForm1& f) {
  return {f.Label1.text(),         TextColor(f.Label1),     Background(f.GroupBox1),
          Background(f.GroupBox2), Background(f.GroupBox3), f.GroupBox2.isEnabled(),
          f.ComboBox1.isEnabled(), f.GroupBox3.isEnabled(), f.Button2.isEnabled(),
          f.Button4.isVisible(),   f.StatusPanelText(0),    f.StatusPanelText(1),
          f.ProgressBar1.value(),  f.state().book_name,         f.state().pupil_count};
}

std::filesystem::path Example() {
  return testing::SourceDir() / "examples" / "attestaty-11a.xlsx";
}

class MainWindowTest : public ::testing::Test {
 protected:
  MainWindowTest()
      : form(dialogs, [this](AppState& state, const std::filesystem::path& folder) {
          save(state, folder);
        }) {
    form.SetHelpWindow(&help);
    form.show();
  }

  void Load(const std::optional<std::filesystem::path>& file) {
    dialogs.workbooks.push_back(file);
    QTest::mouseClick(&form.Button1, Qt::LeftButton);
  }

  // The user picks entry `index` from the list with the keyboard.
  void Choose(int index) {
    form.ComboBox1.setFocus();
    while (form.ComboBox1.currentIndex() > index) QTest::keyClick(&form.ComboBox1, Qt::Key_Up);
    while (form.ComboBox1.currentIndex() < index) QTest::keyClick(&form.ComboBox1, Qt::Key_Down);
  }

  void Save(const std::optional<std::filesystem::path>& folder) {
    dialogs.folders.push_back(folder);
    QTest::mouseClick(&form.Button2, Qt::LeftButton);
  }

  void LoadChooseSave() {
    Load(Example());
    Choose(0);
    Save(dir.path());
  }

  FakeDialogs dialogs;
  FakeSave save;
  TempDir dir;
  TForm2 help;
  TForm1 form;
};

TEST_F(MainWindowTest, StartState) {
  EXPECT_EQ(form.windowTitle(), "Dizezurizede dovodu vevevuzode zerizedire v IZ aruri");
  EXPECT_EQ(form.size(), QSize(497, 152));
  EXPECT_EQ(form.minimumSize(), form.maximumSize());
  EXPECT_TRUE(form.windowFlags() & Qt::WindowCloseButtonHint);
  EXPECT_FALSE(form.windowFlags() & Qt::WindowMaximizeButtonHint);
  EXPECT_FALSE(form.windowFlags() & Qt::WindowMinimizeButtonHint);
  EXPECT_EQ(form.font().pixelSize(), 11);
  EXPECT_EQ(Background(form), Face());

  struct Place {
    const QWidget& widget;
    QRect rect;
  };
  for (const Place& p :
       {Place{form.GroupBox1, {8, 8, 121, 65}}, Place{form.Button1, {24, 22, 75, 25}},
        Place{form.GroupBox2, {135, 8, 225, 65}}, Place{form.ComboBox1, {16, 24, 193, 21}},
        Place{form.GroupBox3, {366, 8, 123, 65}}, Place{form.Button2, {24, 22, 75, 25}},
        Place{form.ProgressBar1, {8, 79, 481, 17}}, Place{form.Button3, {432, 102, 25, 25}},
        Place{form.StatusBar1, {0, 133, 497, 19}}}) {
    EXPECT_EQ(p.widget.geometry(), p.rect) << p.widget.objectName().toStdString();
  }
  EXPECT_EQ(form.Label1.pos(), QPoint(8, 102));

  EXPECT_EQ(form.GroupBox1.title(), "Загрузите данные");
  EXPECT_EQ(form.GroupBox2.title(), "Выберите производителя бланков");
  EXPECT_EQ(form.GroupBox3.title(), "Сохраните бланки");
  EXPECT_EQ(form.Button1.text(), "Открыть");
  EXPECT_EQ(form.Button1.toolTip(), "Загрузить данные");
  EXPECT_EQ(form.ComboBox1.toolTip(), "Выбрать производителя бланков");
  EXPECT_EQ(form.Button2.text(), "Сохранить");
  EXPECT_EQ(form.Button2.toolTip(), "Сохранить заполненные бланки");
  EXPECT_EQ(form.Button3.text(), "П");
  EXPECT_EQ(form.Button3.toolTip(), "Помощь");

  // The list holds exactly the twelve names and accepts nothing else.
  ASSERT_EQ(form.ComboBox1.count(), kManufacturers);
  for (int i = 0; i < kManufacturers; ++i)
    EXPECT_EQ(form.ComboBox1.itemText(i).toStdString(), Manufacturers()[i].name);
  EXPECT_FALSE(form.ComboBox1.isEditable());
  EXPECT_EQ(form.ComboBox1.currentIndex(), -1);

  // The bar's maximum is the real number of cells.
  EXPECT_EQ(form.ProgressBar1.minimum(), 0);
  EXPECT_EQ(form.ProgressBar1.maximum(), 3820);
  EXPECT_EQ(form.ProgressBar1.value(), 0);

  EXPECT_EQ(form.Label1.text(), kTextLoad);
  EXPECT_EQ(TextColor(form.Label1), QColor(0, 0, 0));
  EXPECT_EQ(form.Label1.font().pixelSize(), 16);

  EXPECT_EQ(Background(form.GroupBox1), Caption());
  EXPECT_TRUE(form.GroupBox1.autoFillBackground());
  EXPECT_EQ(Background(form.GroupBox2), Face());
  EXPECT_EQ(Background(form.GroupBox3), Face());
  EXPECT_TRUE(form.Button1.isEnabled());
  EXPECT_TRUE(form.Button3.isEnabled());
  EXPECT_FALSE(form.GroupBox2.isEnabled());
  EXPECT_FALSE(form.ComboBox1.isEnabled());
  EXPECT_FALSE(form.GroupBox3.isEnabled());
  EXPECT_FALSE(form.Button2.isEnabled());
  EXPECT_EQ(form.StatusPanelText(0), "");
  EXPECT_EQ(form.StatusPanelText(1), "");
  EXPECT_FALSE(form.Button4.isVisible());
  EXPECT_FALSE(help.isVisible());
  EXPECT_EQ(form.state().pupil_count, 0);

  // Only «Открыть» and «П» can be used: the disabled controls ignore the user.
  QTest::mouseClick(&form.Button2, Qt::LeftButton);
  QTest::keyClick(&form.ComboBox1, Qt::Key_Down);
  EXPECT_TRUE(dialogs.folder_captions.empty());
  EXPECT_EQ(form.ComboBox1.currentIndex(), -1);
}

// The client rectangle is centred, whatever frame a window manager puts around it.
TEST_F(MainWindowTest, CentredOnTheScreen) {
  QRect screen = form.screen()->geometry();
  EXPECT_EQ(form.geometry().left(), screen.x() + (screen.width() - form.width()) / 2);
  EXPECT_EQ(form.geometry().top(), screen.y() + (screen.height() - form.height()) / 2);
}

TEST_F(MainWindowTest, SuccessfulImportGoesToLoaded) {
  Load(Example());
  EXPECT_EQ(dialogs.open_calls, 1);
  EXPECT_EQ(form.state().pupil_count, 25);
  EXPECT_EQ(form.state().book_name, "attestaty-11a");
  EXPECT_EQ(form.StatusPanelText(0), "Загружены данные для 25 бланков(а)");
  EXPECT_EQ(form.StatusPanelText(1), "");
  EXPECT_EQ(form.Label1.text(), kTextChoose);
  EXPECT_EQ(TextColor(form.Label1), WindowText());
  EXPECT_EQ(Background(form.GroupBox1), Face());
  EXPECT_EQ(Background(form.GroupBox2), QColor(166, 202, 240));
  EXPECT_EQ(Background(form.GroupBox3), Face());
  EXPECT_TRUE(form.GroupBox2.isEnabled());
  EXPECT_TRUE(form.ComboBox1.isEnabled());
  EXPECT_FALSE(form.GroupBox3.isEnabled());
  EXPECT_FALSE(form.Button2.isEnabled());
  EXPECT_EQ(form.ProgressBar1.value(), kImportCells);
}

TEST_F(MainWindowTest, WorkbookWithoutPupilsShowsZero) {
  WriteTemplateWorkbook(dir / "пустая.xlsx", false);
  Load(dir / "пустая.xlsx");
  EXPECT_EQ(form.StatusPanelText(0), "Загружены данные для 0 бланков(а)");
  EXPECT_EQ(form.Label1.text(), kTextChoose);
}

TEST_F(MainWindowTest, FailedImportKeepsTheDataButNotTheSave) {
  testing::WriteFile(dir / "не книга.xlsx", "это не книга");
  for (int round = 0; round < 2; ++round) {
    if (round == 1) {  // after a good workbook and a choice: the data stay, the save waits
      Load(Example());
      Choose(2);
      EXPECT_TRUE(form.Button2.isEnabled());
    }
    Snapshot expected = Take(form);
    expected.label = kTextFailed;
    expected.label_color = WindowText();
    expected.save_enabled = false;
    Load(dir / "не книга.xlsx");
    EXPECT_EQ(Take(form), expected) << "round " << round;
    EXPECT_FALSE(form.Label1.toolTip().isEmpty());
    // The reason stands in the window itself.
    EXPECT_TRUE(form.BookText().startsWith("Не загружено: ")) << form.BookText().toStdString();
    EXPECT_TRUE(form.BookText().contains("не является книгой")) << form.BookText().toStdString();
  }
  EXPECT_EQ(form.state().book_name, "attestaty-11a");
  Save(dir.path());  // a click on the disabled button writes nothing
  EXPECT_EQ(save.calls, 0);
  Load(Example());
  EXPECT_TRUE(form.Button2.isEnabled());
  EXPECT_TRUE(form.BookText().startsWith("Книга attestaty-11a.xlsx, прочитана в "));
}

TEST_F(MainWindowTest, TheCheckListsFindingsAndStopsTheSave) {
  // An empty template has no pupils: an error on each pupils' sheet.
  const auto book = dir / "класс.xlsx";
  WriteTemplateWorkbook(book, 0);
  Load(book);
  ASSERT_NE(form.findings(), nullptr);
  FindingsWindow& list = *form.findings();
  EXPECT_TRUE(list.isVisible());
  ASSERT_GE(list.List.topLevelItemCount(), 2);
  EXPECT_EQ(list.List.topLevelItem(0)->text(0), "ошибка");
  EXPECT_EQ(list.List.topLevelItem(0)->text(1), "лист 1, B3");
  EXPECT_TRUE(list.List.topLevelItem(0)->text(2).contains("нет ни одного ученика"));
  EXPECT_TRUE(list.Book.text().startsWith("Книга класс.xlsx, прочитана в "));

  Choose(0);
  Save(dir.path());  // errors again, nothing written
  EXPECT_EQ(save.calls, 0);
  ASSERT_EQ(dialogs.errors.size(), 1u);
  EXPECT_TRUE(dialogs.errors[0].contains("бланки не сохранены"));
  EXPECT_TRUE(list.isVisible());

  // The clerk fixes the workbook: the file changes on disk, the window says so; a re-read
  // checks the new content.
  std::filesystem::copy_file(Example(), book, std::filesystem::copy_options::overwrite_existing);
  std::filesystem::last_write_time(
      book, std::filesystem::last_write_time(book) + std::chrono::seconds(5));
  QTest::qWait(50);
  Save(dir.path());
  EXPECT_EQ(save.calls, 0);
  EXPECT_TRUE(form.BookText().contains("изменилась после чтения")) << form.BookText().toStdString();
  QTest::mouseClick(&list.Recheck, Qt::LeftButton);
  EXPECT_EQ(list.List.topLevelItemCount(), 0);
  EXPECT_EQ(list.Summary.text(), "Ошибок и предупреждений нет.");
  EXPECT_EQ(form.state().pupil_count, 25);
  Save(dir.path());
  EXPECT_EQ(save.calls, 1);
}

TEST_F(MainWindowTest, CancelledFileDialogChangesNothing) {
  Snapshot start = Take(form);
  Load(std::nullopt);
  EXPECT_EQ(Take(form), start);

  Load(Example());
  Snapshot loaded = Take(form);
  Load(std::nullopt);
  EXPECT_EQ(Take(form), loaded);
  EXPECT_EQ(dialogs.open_calls, 3);
}

TEST_F(MainWindowTest, FifthManufacturerGoesToChosen) {
  Load(Example());
  Choose(4);
  EXPECT_EQ(form.StatusPanelText(1), "Выбраны бланки ООО \"ББС\"");
  LayoutProfile expected{};
  SelectProfile(expected, 4);
  EXPECT_EQ(form.state().profile, expected);
  EXPECT_EQ(form.Label1.text(), kTextFolder);
  EXPECT_EQ(TextColor(form.Label1), WindowText());
  EXPECT_EQ(Background(form.GroupBox1), Face());
  EXPECT_EQ(Background(form.GroupBox2), Face());
  EXPECT_EQ(Background(form.GroupBox3), QColor(192, 220, 192));
  EXPECT_TRUE(form.ComboBox1.isEnabled());
  EXPECT_TRUE(form.GroupBox3.isEnabled());
  EXPECT_TRUE(form.Button2.isEnabled());
  EXPECT_EQ(form.StatusPanelText(0), "Загружены данные для 25 бланков(а)");
}

TEST_F(MainWindowTest, NewImportAfterAChoiceKeepsTheProfile) {
  Load(Example());
  Choose(7);
  LayoutProfile chosen = form.state().profile;
  Load(Example());
  EXPECT_EQ(form.Label1.text(), kTextChoose);
  EXPECT_EQ(Background(form.GroupBox2), QColor(166, 202, 240));
  EXPECT_EQ(Background(form.GroupBox3), QColor(192, 220, 192));
  EXPECT_TRUE(form.Button2.isEnabled());
  EXPECT_EQ(form.state().profile, chosen);
}

TEST_F(MainWindowTest, SaveWritesThreeFilesAndGoesToSaved) {
  LoadChooseSave();
  ASSERT_EQ(save.calls, 1);
  EXPECT_EQ(save.folders[0], dir.path());
  EXPECT_EQ(dialogs.folder_captions,
            std::vector<QString>{"Выберите папку для сохранения заполненных бланков"});
  for (const char* suffix : {"_Titul.pdf", "_Blank_1.pdf", "_Blank_2.pdf"})
    EXPECT_TRUE(std::filesystem::exists(dir / (std::string("attestaty-11a") + suffix))) << suffix;
  EXPECT_TRUE(dialogs.errors.empty());
  EXPECT_EQ(form.Label1.text(), kTextSaved);
  EXPECT_EQ(TextColor(form.Label1), QColor(0, 128, 0));
  EXPECT_EQ(Background(form.GroupBox3), Face());
  EXPECT_EQ(Background(form.GroupBox2), Face());
  EXPECT_TRUE(form.Button2.isEnabled());
  EXPECT_TRUE(form.Button4.isVisible());
  EXPECT_EQ(form.Button4.geometry(), QRect(464, 102, 25, 25));
  EXPECT_EQ(form.Button4.toolTip(), "Просмотр");
}

TEST_F(MainWindowTest, SecondSaveOverwritesTheSameFiles) {
  LoadChooseSave();
  auto titul = dir / "attestaty-11a_Titul.pdf";
  EXPECT_NE(ReadFile(titul).find("save titul"), std::string::npos);
  save.label = "again";
  Save(dir.path());
  EXPECT_EQ(save.calls, 2);
  EXPECT_NE(ReadFile(titul).find("again titul"), std::string::npos);
  EXPECT_EQ(form.Label1.text(), kTextSaved);
  EXPECT_EQ(TextColor(form.Label1), QColor(0, 128, 0));
}

TEST_F(MainWindowTest, SaveErrorIsShownAndTheStateKept) {
  const std::string message = "Лист 3, ячейка C12: «2,5» — нужно целое число";
  Load(Example());
  Choose(0);
  save.error = message;
  Snapshot chosen = Take(form);
  Save(dir.path());
  ASSERT_EQ(dialogs.errors.size(), 1u);
  EXPECT_EQ(dialogs.errors[0].toStdString(), message);
  EXPECT_EQ(Take(form), chosen);

  save.error.reset();  // in state Saved, a failing save keeps Saved
  Save(dir.path());
  Snapshot saved = Take(form);
  save.error = message;
  Save(dir.path());
  EXPECT_EQ(dialogs.errors.size(), 2u);
  EXPECT_EQ(Take(form), saved);
}

TEST_F(MainWindowTest, CancelledFolderDialogChangesNothing) {
  Load(Example());
  Choose(0);
  Snapshot chosen = Take(form);
  Save(std::nullopt);
  EXPECT_EQ(dialogs.folder_captions.size(), 1u);
  EXPECT_EQ(save.calls, 0);
  EXPECT_EQ(Take(form), chosen);
}

TEST_F(MainWindowTest, ChoiceAfterSaveGoesBackToChosen) {
  LoadChooseSave();
  Choose(3);
  EXPECT_EQ(form.Label1.text(), kTextFolder);
  EXPECT_EQ(TextColor(form.Label1), WindowText());
  EXPECT_EQ(Background(form.GroupBox3), QColor(192, 220, 192));
}

TEST_F(MainWindowTest, HelpButtonTwiceLeavesOneVisibleHelpWindow) {
  QTest::mouseClick(&form.Button3, Qt::LeftButton);
  QTest::mouseClick(&form.Button3, Qt::LeftButton);
  int visible = 0;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (qobject_cast<TForm2*>(w) && w->isVisible()) ++visible;
  EXPECT_EQ(visible, 1);
  EXPECT_TRUE(help.isVisible());
  EXPECT_TRUE(form.isVisible());  // non-modal: the main window stays usable
  EXPECT_FALSE(QApplication::activeModalWidget());
}

TEST_F(MainWindowTest, PreviewOpensTheWrittenFiles) {
  LoadChooseSave();
  QTest::mouseClick(&form.Button4, Qt::LeftButton);
  PreviewWindow* preview = form.preview();
  ASSERT_NE(preview, nullptr);
  EXPECT_TRUE(preview->isVisible());
  ASSERT_EQ(preview->FileCount(), 3);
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
  Save(dir.path());
  EXPECT_TRUE(preview->isVisible());
  EXPECT_EQ(preview->Document(0).status(), QPdfDocument::Status::Ready);
  EXPECT_EQ(preview->CurrentPage(), 0);
}

}  // namespace
}  // namespace certfill
