// The proof sheet of the example class, read back by an independent PDF reader: the first
// pupil's page word for word, and every pupil's page saying what the page generators' text
// functions give for that pupil.
#include "app/proof.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>

#include "app/check.h"
#include "app/pages/certificate_pages.h"
#include "app/pages/dates.h"
#include "app/pages/manufacturers.h"
#include "app/pages/page_layout.h"
#include "app/pages/page_texts.h"
#include "app/pages/pdf_certificate_document.h"
#include "app/pages/pupil_choice.h"
#include "app/workbook/workbook_import.h"
#include "pdf/font/font_source.h"
#include "tests/support/test_support.h"

namespace certfill {
namespace {

namespace fs = std::filesystem;
using namespace cells;
using testing::RunCommand;
using testing::ShellQuote;
using testing::TempDir;

AppState Example() {
  AppState state;
  ImportWorkbook(state, testing::SourceDir() / "examples/attestaty-11a.xlsx");
  return state;
}

// The text of each page as pdftotext lays it out, each line trimmed and its runs of spaces
// (the gaps between columns) written as one tab.
std::vector<std::string> Pages(const fs::path& pdf) {
  const auto r = RunCommand("pdftotext -layout " + ShellQuote(pdf.string()) + " -");
  EXPECT_EQ(r.status, 0) << r.output;
  std::string text;
  std::istringstream lines(r.output);
  for (std::string line; std::getline(lines, line);) {
    std::string collapsed;
    for (size_t i = 0; i < line.size(); ++i) {
      size_t run = i;
      while (run < line.size() && line[run] == ' ') ++run;
      if (run - i >= 2) {
        collapsed += '\t';
        i = run - 1;
      } else {
        collapsed += line[i];
      }
    }
    const size_t first = collapsed.find_first_not_of(" \t");
    const size_t last = collapsed.find_last_not_of(" \t");
    text += (first == std::string::npos ? "" : collapsed.substr(first, last - first + 1)) + "\n";
  }
  std::vector<std::string> pages;
  size_t start = 0;
  for (size_t ff; (ff = text.find('\f', start)) != std::string::npos; start = ff + 1)
    pages.push_back(text.substr(start, ff - start));
  return pages;
}

TEST(ProofSheet, FirstPupilOfTheExampleWordForWord) {
  TempDir dir;
  const AppState state = Example();
  EXPECT_TRUE(WriteProofSheet(state, std::nullopt, dir.path()).empty());
  const fs::path file = dir / "attestaty-11a_Сверка.pdf";
  EXPECT_EQ(testing::QpdfProblems(file), "");
  const std::vector<std::string> pages = Pages(file);
  ASSERT_EQ(pages.size(), 25u);  // one page a pupil
  EXPECT_EQ(pages[0],
            "Сверка сведений для аттестата\n"
            "Книга «attestaty-11a», изготовитель бланков не выбран, строка 3.\n"
            "Проверьте каждую букву и цифру: так они будут напечатаны на бланке аттестата.\n"
            "\n"
            "\n"
            "Фамилия\tАлександрова\n"
            "Имя и отчество\tАнна Сергеевна\n"
            "Дата рождения\t5 марта 2003 года\n"
            "Номер (столбец AV)\t69 0012345\n"
            "Дубликат\tнет\n"
            "Дата выдачи\t25 июня 2021 года\n"
            "\n"
            "Страница 1 бланка, список предметов:\n"
            "Практикум по математике\n"
            "Русское правописание\n"
            "\n"
            "Страница 2 бланка, предметы и отметки:\n"
            "Русский язык\t5 (отлично)\n"
            "Литература\t5 (отлично)\n"
            "Родной язык (русский)\t4 (хорошо)\n"
            "Родная литература (русская)\t4 (хорошо)\n"
            "Иностранный язык (английский)\t3 (удовлетворительно)\n"
            "Алгебра и начала математического анализа\t5 (отлично)\n"
            "Геометрия\t5 (отлично)\n"
            "Информатика\t4 (хорошо)\n"
            "История\t4 (хорошо)\n"
            "Обществознание\t3 (удовлетворительно)\n"
            "География\t5 (отлично)\n"
            "Физика\t5 (отлично)\n"
            "Химия\t4 (хорошо)\n"
            "Биология\t4 (хорошо)\n"
            "Астрономия\t3 (удовлетворительно)\n"
            "Физическая культура\t5 (отлично)\n"
            "Основы безопасности жизнедеятельности\t5 (отлично)\n"
            "Индивидуальный проект\tзачтено\n"
            "Слово при отметке 3 показано полностью; на бланках изготовителей 1, 11 графа "
            "отметок узкая, и там печатается «3 (удовл.)».\n"
            "\n"
            "\n"
            "Замечания проверки книги:\n"
            "замечаний нет\n"
            "\n"
            "\n"
            "\n"
            "Сведения проверены: ________ (подпись выпускника) ________ (дата)\n");
}

// Each pupil's page holds what the pages print, made by their text functions; a subject and
// its mark stand on one line. The marks' words follow the manufacturer when one is chosen.
TEST(ProofSheet, EveryPupilInTheWordsOfThePages) {
  for (const std::optional<int> maker : {std::optional<int>(), std::optional<int>(0)}) {
    SCOPED_TRACE(maker ? "изготовитель 1" : "без изготовителя");
    TempDir dir;
    AppState state = Example();
    WriteProofSheet(state, maker, dir.path());
    const std::vector<std::string> pages = Pages(ProofFile(state, dir.path()));
    const std::vector<int> rows = ProofRows(state);
    ASSERT_EQ(pages.size(), rows.size());
    const Tables& t = state.tables;
    SelectProfile(state.profile, maker.value_or(1));  // manufacturer 2 prints the whole word
    const bool short_words = ComputeBlank2Layout(state).short_mark_words;
    EXPECT_EQ(short_words, maker.has_value());
    for (size_t i = 0; i < rows.size(); ++i) {
      const int row = rows[i];
      const auto& pupil = t[kMarksSheet][row];
      const std::string& page = pages[i];
      SCOPED_TRACE(pupil[kSurname]);
      // A line as a reader sees it: the blank after a first name without patronymic is not.
      auto has_line = [&](std::string line) {
        line.erase(line.find_last_not_of(' ') + 1);
        EXPECT_NE(("\n" + page + "\n").find("\n" + line + "\n"), std::string::npos) << line;
      };
      has_line("Фамилия\t" + pupil[kSurname]);
      has_line("Имя и отчество\t" + NameAndPatronymic(t, row));
      has_line("Дата рождения\t" + DateInWords(pupil[kBirthDate]));
      has_line("Номер (столбец AV)\t" + pupil[kNumber]);
      has_line(IsDuplicate(pupil[kDuplicate])
                   ? "Дубликат\tда: на всех трёх страницах печатается «ДУБЛИКАТ»"
                   : "Дубликат\tнет");
      has_line("Дата выдачи\t" + IssueDateInWords(t));
      for (const SubjectEntry& e : Page1Subjects(t, row)) has_line(e.subject);
      const std::vector<SubjectEntry> marks = Page2Marks(t, row, short_words);
      ASSERT_FALSE(marks.empty());
      for (const SubjectEntry& e : marks) has_line(e.subject + "\t" + e.mark);
      has_line("Сведения проверены: ________ (подпись выпускника) ________ (дата)");
    }
  }
}

// The findings on a page are that pupil's and those of the data every page uses; the chosen
// rows get a file of their own name, byte for byte the same when written again.
TEST(ProofSheet, ChosenRowsWithTheirFindings) {
  TempDir one, two;
  AppState state = Example();
  state.tables[kMarksSheet][4][kBirthDate] = "31.02.2004";  // row 5
  state.tables[kMarksSheet][6][kBirthDate] = "31.02.2004";  // row 7, not chosen
  state.tables[kSettingsSheet][kIssueMonth.row][kIssueMonth.column] = "июнь";
  state.chosen_rows = ParseRowList("5,8-10");
  const std::vector<Finding> findings = WriteProofSheet(state, 0, one.path());
  ASSERT_TRUE(HasErrors(findings));
  WriteProofSheet(state, 0, two.path());
  const fs::path file = one / "attestaty-11a_строки_5,8-10_Сверка.pdf";
  EXPECT_EQ(ProofFile(state, one.path()), file);
  EXPECT_EQ(testing::QpdfProblems(file), "");
  EXPECT_EQ(testing::ReadFile(file), testing::ReadFile(ProofFile(state, two.path())));

  const std::vector<std::string> pages = Pages(file);
  ASSERT_EQ(pages.size(), 4u);
  for (size_t i = 0; i < pages.size(); ++i) {
    const std::string& page = pages[i];
    EXPECT_NE(page.find("строка " + std::to_string(i == 0 ? 5 : 7 + i) + "."), std::string::npos);
    EXPECT_EQ(page.find("Дата рождения\t—") != std::string::npos, i == 0) << page;
    EXPECT_EQ(page.find("ячейка E5:") != std::string::npos, i == 0) << page;
    EXPECT_EQ(page.find("ячейка E7:"), std::string::npos);
    EXPECT_NE(page.find("ячейка D3:"), std::string::npos);
  }
}

// Lists longer than a page go on to the next one, under the pupil's name: nothing is cut off.
TEST(ProofSheet, ListsTooLongForAPageGoOnToTheNext) {
  TempDir dir;
  AppState state = Example();
  state.chosen_rows = {kFirstPupilRow};
  Tables& t = state.tables;
  for (int x = kFirstListed; x <= kLastListed; ++x) {
    t[kListSheet][kHeadingRow][x] = "Предмет страницы 1 № " + std::to_string(x);
    t[kListSheet][kFirstPupilRow][x] = "+";
  }
  for (int x = kFirstMark; x <= kLastMark; ++x) {
    t[kMarksSheet][kHeadingRow][x] = "Предмет страницы 2 № " + std::to_string(x);
    t[kMarksSheet][kFirstPupilRow][x] = "4";
  }
  WriteProofSheet(state, 0, dir.path());
  const std::vector<std::string> pages = Pages(ProofFile(state, dir.path()));
  ASSERT_EQ(pages.size(), 2u);
  EXPECT_EQ(pages[1].rfind("Сверка: Александрова, строка 3 (продолжение)\n", 0), 0u) << pages[1];
  const std::string both = pages[0] + pages[1];
  for (int x = kFirstListed; x <= kLastListed; ++x)
    EXPECT_NE(both.find("Предмет страницы 1 № " + std::to_string(x) + "\n"), std::string::npos);
  for (int x = kFirstMark; x <= kLastMark; ++x)
    EXPECT_NE(both.find("Предмет страницы 2 № " + std::to_string(x) + "\t4 (хорошо)\n"),
              std::string::npos);
  EXPECT_EQ(pages[0].find("Сведения проверены"), std::string::npos);
  EXPECT_NE(pages[1].find("Сведения проверены"), std::string::npos);
}

TEST(ProofSheet, RefusedWithoutATimesFace) {
  TempDir dir;
  const AppState state = Example();
  {
    testing::NoFontsConfig no_fonts(dir.path());
    pdf::FontSource fonts;  // of that configuration
    EXPECT_THROW(WriteProofSheet(state, std::nullopt, dir.path(), &fonts), EPageFontMissing);
  }
  EXPECT_FALSE(fs::exists(ProofFile(state, dir.path())));
}

}  // namespace
}  // namespace certfill
