// The example class through the whole program: what a PDF reader finds in the three files,
// and what an independent QR reader finds in every title page.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "app/pages/certificate_pages.h"
#include "app/pages/dates.h"
#include "app/pages/manufacturers.h"
#include "app/pages/qr_payload.h"
#include "app/save.h"
#include "app/workbook/workbook_import.h"
#include "tests/support/test_support.h"

namespace certfill {
namespace {

using testing::RunCommand;
using testing::ShellQuote;

// Every test reads the same three files, which are written once per suite into one temporary
// folder; the state and folder are held by static pointers so they outlive each single test.
class EndToEnd : public ::testing::Test {
 protected:
  // Imports the example workbook, picks profile 0, saves all certificates and only then asks for
  // the file names, since the names come from the imported book's name.
  static void SetUpTestSuite() {
    dir_ = new testing::TempDir;
    state_ = new AppState;
    ImportWorkbook(*state_, testing::SourceDir() / "examples/attestaty-11a.xlsx");
    SelectProfile(state_->profile, 0);
    SaveCertificates(*state_, dir_->path());
    files_ = OutputFiles(dir_->path(), state_->book_name);
  }
  // Frees what SetUpTestSuite made, in reverse order of creation.
  static void TearDownTestSuite() {
    delete state_;
    delete dir_;
  }

  // The text of each page of a file, as pdftotext reads it.
  static std::vector<std::string> Pages(const std::filesystem::path& pdf) {
    // With "-" pdftotext writes to its output, ending each page with a form feed.
    auto r = RunCommand("pdftotext -layout " + ShellQuote(pdf.string()) + " -");
    std::vector<std::string> pages;
    size_t start = 0;
    // Each form feed closes one page, so "a\fb\f" gives the pages "a" and "b"; text after the last
    // form feed is dropped, and output without any form feed gives no pages, which the size checks
    // then report.
    for (size_t ff; (ff = r.output.find('\f', start)) != std::string::npos; start = ff + 1)
      pages.push_back(r.output.substr(start, ff - start));
    return pages;
  }

  static testing::TempDir* dir_;
  static AppState* state_;
  static std::array<std::filesystem::path, 3> files_;
};

testing::TempDir* EndToEnd::dir_;
AppState* EndToEnd::state_;
std::array<std::filesystem::path, 3> EndToEnd::files_;

TEST_F(EndToEnd, EveryPupilsTextIsInTheFiles) {
  const Tables& t = state_->tables;
  // Page i of each file belongs to rows[i], so the page counts must equal the number of pupil
  // rows.
  const std::vector<int> rows = PupilRows(t, 0);
  const auto titul = Pages(files_[0]), blank1 = Pages(files_[1]), blank2 = Pages(files_[2]);
  ASSERT_EQ(titul.size(), rows.size());
  ASSERT_EQ(blank1.size(), rows.size());
  ASSERT_EQ(blank2.size(), rows.size());
  for (size_t i = 0; i < rows.size(); ++i) {
    const auto& pupil = t[0][rows[i]];
    SCOPED_TRACE(pupil[1]);
    // With column 3 empty the name is column 2 alone, with no trailing space.
    const std::string name = pupil[3].empty() ? pupil[2] : pupil[2] + " " + pupil[3];
    for (const auto& page : {titul[i], blank1[i]}) {
      EXPECT_NE(page.find(pupil[1]), std::string::npos);
      EXPECT_NE(page.find(name), std::string::npos);
      EXPECT_NE(page.find("25 июня 2021 года"), std::string::npos);
    }
    EXPECT_NE(blank1[i].find(DateInWords(pupil[4])), std::string::npos);
    EXPECT_NE(blank1[i].find(pupil[47]), std::string::npos);
    // A mark of duplicate must show on all three pages, and its absence must mean no mark on any
    // of them.
    const bool duplicate = pupil[48] == "Да";
    for (const auto& page : {titul[i], blank1[i], blank2[i]})
      EXPECT_EQ(page.find("ДУБЛИКАТ") != std::string::npos, duplicate);
    // Columns 5 to 46 pair the subject heading from row 1 of the first table with this pupil's
    // mark; a column is skipped when either is empty.
    for (int x = 5; x <= 46; ++x) {
      if (t[0][1][x].empty() || pupil[x].empty()) continue;
      EXPECT_NE(blank2[i].find(t[0][1][x]), std::string::npos) << t[0][1][x];
      EXPECT_NE(blank2[i].find(MarkText(pupil[x], true)), std::string::npos) << pupil[x];
    }
  }
}

// The first pupil of the example, written out as the pages must show it: the fixture above
// checks every pupil through the program's own helpers; this one does not lean on them.
TEST_F(EndToEnd, FirstPupilReadsAsWrittenOut) {
  const auto titul = Pages(files_[0]), blank1 = Pages(files_[1]), blank2 = Pages(files_[2]);
  ASSERT_FALSE(titul.empty());
  ASSERT_FALSE(blank1.empty());
  ASSERT_FALSE(blank2.empty());
  for (const char* text : {"Александрова", "Анна Сергеевна", "0517", "Муниципальное бюджетное",
                           "школа № 17»", "25 июня 2021 года", "Директор", "Смирнова Н. П."})
    EXPECT_NE(titul[0].find(text), std::string::npos) << text;
  for (const char* text :
       {"Практикум по математике", "Русское правописание", "69 0012345", "Александрова",
        "Анна Сергеевна", "5 марта 2003 года", "25 июня 2021 года"})
    EXPECT_NE(blank1[0].find(text), std::string::npos) << text;
  // These must be absent from the first pupil's blank.
  EXPECT_EQ(blank1[0].find("Финансовая грамотность"), std::string::npos);
  EXPECT_EQ(blank1[0].find("ДУБЛИКАТ"), std::string::npos);
  // Subject and mark on one line, in the order of the columns.
  const std::vector<std::pair<const char*, const char*>> marks = {
      {"Русский язык", "5 (отлично)"},
      {"Литература", "5 (отлично)"},
      {"Родной язык (русский)", "4 (хорошо)"},
      {"Родная литература (русская)", "4 (хорошо)"},
      {"Иностранный язык (английский)", "3 (удовл.)"},
      {"Алгебра и начала математического анализа", "5 (отлично)"},
      {"Геометрия", "5 (отлично)"},
      {"Информатика", "4 (хорошо)"},
      {"История", "4 (хорошо)"},
      {"Обществознание", "3 (удовл.)"},
      {"География", "5 (отлично)"},
      {"Физика", "5 (отлично)"},
      {"Химия", "4 (хорошо)"},
      {"Биология", "4 (хорошо)"},
      {"Астрономия", "3 (удовл.)"},
      {"Физическая культура", "5 (отлично)"},
      {"Основы безопасности жизнедеятельности", "5 (отлично)"},
      {"Индивидуальный проект", "зачтено"}};
  // Each search starts where the previous subject's line ended, so subjects must appear in this
  // order, and the mark is looked for only up to that line's newline.
  size_t at = 0;
  for (const auto& [subject, mark] : marks) {
    const size_t line = blank2[0].find(subject, at);
    ASSERT_NE(line, std::string::npos) << subject;
    const size_t end = blank2[0].find('\n', line);
    EXPECT_NE(blank2[0].substr(line, end - line).find(mark), std::string::npos) << subject;
    at = end;
  }
}

TEST_F(EndToEnd, EveryTitlePageQrCodeReadsBack) {
  // The code's square at 300 dpi for the first printing house, with white around it.
  const std::string prefix = (dir_->path() / "qr").string();
  // Crops a 400 by 400 pixel square starting at x 900, y 1600 of each page rendered at 300 dpi,
  // one PNG per page under the given prefix.
  auto render = RunCommand("pdftoppm -png -r 300 -x 900 -y 1600 -W 400 -H 400 " +
                           ShellQuote(files_[0].string()) + " " + ShellQuote(prefix));
  ASSERT_EQ(render.status, 0) << render.output;
  const std::vector<int> rows = PupilRows(state_->tables, 0);
  for (size_t i = 0; i < rows.size(); ++i) {
    char page[32];
    // For the first page (i 0) this gives "-01.png", the suffix the check expects pdftoppm to use.
    std::snprintf(page, sizeof page, "-%02zu.png", i + 1);
    // zbarimg with --raw prints only the decoded text and a newline; its messages on stderr are
    // discarded.
    auto r = RunCommand("(zbarimg --raw -q " + ShellQuote(prefix + page) + " 2>/dev/null)");
    std::string text = r.output;
    if (text.rfind("\xEF\xBB\xBF", 0) == 0) text.erase(0, 3);  // the UTF-8 mark, if kept
    // Each code must decode to exactly the payload the program builds for that pupil's row.
    EXPECT_EQ(text, QrPayload(state_->tables, rows[i]) + "\n") << "page " << i + 1;
    // The first page is also checked against the literal text, so a wrong payload builder cannot
    // pass both checks.
    if (i == 0) {
      EXPECT_EQ(text, "Александрова|Анна|Сергеевна|6901234567|69 0012345|25.06.2021\n");
    }
  }
}

}  // namespace
}  // namespace certfill
