// The help window: loading the guide once, errors for a missing or foreign file, showing and
// hiding, and the delivered guide itself.
#include "app/gui/help_window.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>

#include "tests/app/gui/gui_fakes.h"
#include "tests/support/test_support.h"

namespace certfill {
namespace {

using testing::FakeDialogs;
using testing::Rtf;
using testing::TempDir;
using testing::WriteFile;

class HelpWindowTest : public ::testing::Test {
 protected:
  TempDir dir;
  FakeDialogs dialogs;
  HelpWindow help;
};

TEST_F(HelpWindowTest, Layout) {
  EXPECT_EQ(help.windowTitle(), "О программе");
  // Equal minimum and maximum sizes mean the window cannot be resized.
  EXPECT_EQ(help.size(), QSize(645, 315));
  EXPECT_EQ(help.minimumSize(), help.maximumSize());
  EXPECT_EQ(help.Guide.geometry(), QRect(8, 8, 619, 258));
  EXPECT_EQ(help.OkButton.geometry(), QRect(552, 272, 75, 25));
  EXPECT_EQ(help.OkButton.text(), "OK");
  EXPECT_EQ(help.Guide.verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
  EXPECT_FALSE(help.isVisible());
}

TEST_F(HelpWindowTest, LoadsTheFirstFileThatExists) {
  WriteFile(dir / "second.rtf", Rtf("{\\rtf1 \\b Справка\\b0  вторая\\par}"));
  WriteFile(dir / "third.rtf", Rtf("{\\rtf1 третья}"));
  // The missing first candidate is passed over without an error, and the third file is never read
  // because the second exists.
  help.LoadGuide(dialogs, {dir / "missing.rtf", dir / "second.rtf", dir / "third.rtf"});
  EXPECT_TRUE(dialogs.errors.empty());
  // The \b and \b0 control words only switch bold, and the closing \par leaves no trailing line
  // break in the plain text.
  EXPECT_EQ(help.Guide.toPlainText(), "Справка вторая");
  EXPECT_FALSE(help.isVisible());  // loading does not show it
}

TEST_F(HelpWindowTest, MissingFileIsReportedAndTheViewStaysEmpty) {
  // Neither candidate exists, so exactly one error is expected, naming the file and the folders
  // that were tried.
  help.LoadGuide(dialogs, {dir / "help.rtf", dir / "share" / "help.rtf"});
  ASSERT_EQ(dialogs.errors.size(), 1u);
  EXPECT_TRUE(dialogs.errors[0].contains("help.rtf"));
  EXPECT_TRUE(dialogs.errors[0].contains(QString::fromStdString((dir / "share").string())));
  EXPECT_TRUE(help.Guide.toPlainText().isEmpty());
}

TEST_F(HelpWindowTest, UnreadableFilesAreReported) {
  // Three files that cannot serve as a guide: a directory with the file's name, plain text with no
  // RTF header, and an RTF file holding 5 MiB of text.
  std::filesystem::create_directory(dir / "folder.rtf");
  WriteFile(dir / "plain.rtf", "Это обычный текст, а не RTF");
  WriteFile(dir / "huge.rtf", "{\\rtf1 " + std::string(5 * 1024 * 1024, 'x') + "}");
  for (const char* name : {"folder.rtf", "plain.rtf", "huge.rtf"}) {
    // Errors are cleared on each round, so the size check counts only this file's report.
    dialogs.errors.clear();
    help.LoadGuide(dialogs, {dir / name});
    ASSERT_EQ(dialogs.errors.size(), 1u) << name;
    EXPECT_TRUE(dialogs.errors[0].contains(name)) << name;
    EXPECT_TRUE(help.Guide.toPlainText().isEmpty()) << name;
  }
}

TEST_F(HelpWindowTest, DamagedRtfShowsWhatCouldBeRead) {
  // The group opened by "{\b" is never closed; the text read up to that point is still shown and
  // no error is raised.
  WriteFile(dir / "cut.rtf",
            Rtf("{\\rtf1{\\fonttbl{\\f0 Tahoma;}}\\f0 Первая строка\\par {\\b вторая"));
  help.LoadGuide(dialogs, {dir / "cut.rtf"});
  EXPECT_TRUE(dialogs.errors.empty());
  EXPECT_EQ(help.Guide.toPlainText(), "Первая строка\nвторая");
}

TEST_F(HelpWindowTest, OkAndCloseOnlyHide) {
  WriteFile(dir / "help.rtf", Rtf("{\\rtf1 Текст справки}"));
  help.LoadGuide(dialogs, {dir / "help.rtf"});
  help.show();
  QTest::mouseClick(&help.OkButton, Qt::LeftButton);
  EXPECT_FALSE(help.isVisible());
  help.show();
  // close() returns true because the close is accepted, yet the window is only hidden, as the text
  // kept afterwards shows.
  EXPECT_TRUE(help.close());
  EXPECT_FALSE(help.isVisible());
  help.show();
  // The guide loaded before the hides is still there, so hiding does not reset the view.
  EXPECT_EQ(help.Guide.toPlainText(), "Текст справки");
}

TEST_F(HelpWindowTest, CandidatesStartBesideTheProgram) {
  auto paths = HelpFileCandidates();
  ASSERT_GE(paths.size(), 2u);
  // The first candidate sits in the program's own folder; the later ones only have to end in
  // help.rtf.
  EXPECT_EQ(paths[0], ToPath(QApplication::applicationDirPath()) / "help.rtf");
  EXPECT_EQ(paths.back().filename(), "help.rtf");
}

// The delivered guide reads cleanly and covers what the clerk needs.
TEST(HelpDocument, DeliveredGuideIsComplete) {
  RtfDocument doc = LoadHelpFile(testing::SourceDir() / "data" / "help.rtf");
  // An empty damage string means the parser reported nothing wrong in the delivered file.
  EXPECT_EQ(doc.damage, "");
  std::string text = PlainText(doc);
  EXPECT_EQ(text.find("\xEF\xBF\xBD"), std::string::npos);  // no replacement characters
  for (const char* needle :
       {"certfill template", "Открыть", "Сохранить", "_Titul.pdf", "_Blank_1.pdf", "_Blank_2.pdf",
        "A4", "альбомн", "Да", "Ошибка загрузки данных", "C12", "C17",
        "Бланки аттестатов заполнены и сохранены!", "Просмотр"}) {
    // Each missing phrase is named in the failure message, so one run lists every gap.
    EXPECT_NE(text.find(needle), std::string::npos) << needle;
  }
}

// Start-up's error box belongs to the program: it carries the main window's caption.
TEST_F(HelpWindowTest, StartUpErrorCarriesTheMainWindowsCaption) {
  QWidget main_window;
  main_window.setWindowTitle(QStringLiteral("Главное окно"));
  // The help window's parent decides the caption, because ShowError in FakeDialogs records the
  // title of parent->window().
  HelpWindow owned(&main_window);
  owned.LoadGuide(dialogs, {dir / "missing.rtf"});
  ASSERT_EQ(dialogs.error_titles.size(), 1u);
  // The caption comes from the main window even though the error arose in the help window.
  EXPECT_EQ(dialogs.error_titles[0], "Главное окно");
}

}  // namespace
}  // namespace certfill
