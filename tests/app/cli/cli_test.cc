// The certfill command as a script sees it: output, messages and exit statuses.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xlsxwriter.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "app/pages/state.h"
#include "app/workbook/workbook_format.h"
#include "app/workbook/workbook_import.h"
#include "tests/support/test_support.h"

namespace certfill {
namespace {

using testing::RunCommand;
using testing::ShellQuote;
using testing::TempDir;

// Only the binary's path is quoted here. `args` reaches the shell as written, so every caller
// quotes the paths it puts into it.
std::string Certfill(const std::string& args) {
  return ShellQuote(CERTFILL_BIN) + " " + args;
}

// Pins the whole listing byte for byte: one line per maker, with its number, a space and its name,
// numbered 1 to 12 in this order.
TEST(Cli, MakersListsTheTwelveNames) {
  auto r = RunCommand(Certfill("makers"));
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.output,
            "1 ЗАО \"Лит\"\n2 ЗАО \"Сибпро\"\n3 ОАО \"Киржачская типография\"\n4 ОАО \"Кострома\"\n"
            "5 ООО \"ББС\"\n6 ООО \"Знак\"\n7 ООО \"Неопринт\"\n8 ООО \"Полиграфзащита+\"\n"
            "9 ООО \"Спецбланк Москва\"\n10 ООО \"Спецзнак\"\n11 ФГУП \"Гознак\"\n"
            "12 ФГУП \"Типография №12\"\n");
}

TEST(Cli, InspectJsonOfTheExample) {
  auto r = RunCommand(
      Certfill("inspect --json " +
               ShellQuote((testing::SourceDir() / "examples/attestaty-11a.xlsx").string())));
  ASSERT_EQ(r.status, 0) << r.output;
  // rfind with a start of 0 can only match at position 0, so comparing its result with 0 checks
  // that the output begins with this prefix: the name without extension, 25 certificates and two
  // rows of ten zero shifts.
  EXPECT_EQ(r.output.rfind(
                "{\"Fname\":\"attestaty-11a\",\"attcount\":25,\"delta\":[[0,0,0,0,0,0,0,0,0,0],"
                "[0,0,0,0,0,0,0,0,0,0]],\"sheets\":[[[",
                0),
            0u)
      << r.output.substr(0, 200);
  // The first pupil's row, all as strings: number, surname, name, patronymic, birth date, then the
  // first mark.
  EXPECT_NE(r.output.find("[\"1\",\"Александрова\",\"Анна\",\"Сергеевна\",\"05.03.2003\",\"5\""),
            std::string::npos);
  // An empty patronymic stays in place as an empty string, so the columns after it keep their
  // positions.
  EXPECT_NE(r.output.find("\"Ким\",\"Виктор\",\"\","), std::string::npos);  // no patronymic
}

// Every way a command can end, as {arguments, exit status, a fragment of what it prints}.
// In the arguments, {dir} is a scratch folder holding text.xlsx (not a workbook) and
// {example} is the example workbook.
TEST(Cli, ExitStatusesAndMessages) {
  // One run of the command and a fragment that must occur in its output. A command listed twice
  // runs twice, so two fragments of one message can be checked.
  struct Case {
    std::string args;
    int status;
    std::string message;
  };
  // The statuses pinned here are 1 for a file that is not a workbook, 2 for a wrong command line
  // (command, option, maker, missing or extra argument, bad number) and 3 for a file that cannot
  // be written. An unknown maker name prints the known makers, hence the fragment "1 ЗАО \"Лит\"".
  const std::vector<Case> cases = {
      {"inspect {dir}/text.xlsx", 1, "не является книгой Excel (.xlsx)"},
      {"", 2, "не указана команда"},
      {"inspect", 2, "не указан обязательный аргумент КНИГА"},
      {"inspect", 2, "Подробнее: certfill inspect --help"},
      {"frobnicate", 2, "неизвестная команда «frobnicate»"},
      {"frobnicate", 2, "Подробнее: certfill --help"},
      {"fill {example} --maker 1 --frob", 2, "неизвестный параметр «--frob»"},
      {"inspect {example} {example}", 2, "лишний аргумент"},
      {"fill {example} --maker 1 --jobs 0", 2, "недопустимое значение «0» параметра --jobs"},
      {"fill {example} --maker 1 --jobs x", 2, "параметра --jobs: нужно целое число"},
      {"fill {example} --maker", 2, "у параметра --maker не указано значение"},
      {"template {dir}/no/such/dir/t.xlsx", 3, "Не удалось записать книгу"},
      {"template {dir}/text.xlsx", 3, "добавьте --force, чтобы заменить файл"},
      {"fill {example} --maker Печатник --out {dir}", 2, "1 ЗАО \"Лит\""},
      {"fill {example} --maker 1 --out {dir}/нет", 3, "Не удалось записать файл"},
      {"calibrate --maker 13 --out {dir}", 2, "Нет изготовителя бланков «13»"},
      {"calibrate --out {dir}", 2, "не указан обязательный параметр --maker"},
      {"calibrate --maker 1 --book {dir}/text.xlsx", 1, "не является книгой Excel (.xlsx)"},
      {"calibrate --maker 1 --out {dir}/нет", 3, "Не удалось записать файл"},
      {"proof {dir}/text.xlsx", 1, "не является книгой Excel (.xlsx)"},
      {"proof {example} --maker 13 --out {dir}", 2, "Нет изготовителя бланков «13»"},
      {"proof {example} --rows 2 --out {dir}", 2, "ученики записаны в строках 3–42"},
      {"proof {example} --out {dir}/нет", 3, "Не удалось записать файл"},
  };
  // One scratch folder serves every case, so the check after the loop sees whatever any of them
  // left behind.
  TempDir dir;
  // Plain text under an .xlsx name, which is not a zip: the commands must judge the content, not
  // the extension.
  testing::WriteFile(dir / "text.xlsx", "not a workbook");
  // Replaces the placeholders with shell-quoted paths. For example, "inspect {example} {example}"
  // gets the example's quoted path twice.
  const auto expand = [&](std::string args) {
    for (const auto& [key, value] :
         {std::pair<std::string, std::string>{"{dir}", dir.path().string()},
          {"{example}", (testing::SourceDir() / "examples/attestaty-11a.xlsx").string()}}) {
      // Each pass searches from the start and replaces one occurrence, so the loop ends only when
      // no copy of the placeholder is left.
      for (size_t at; (at = args.find(key)) != std::string::npos;)
        args.replace(at, key.size(), ShellQuote(value));
    }
    return args;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    auto r = RunCommand(Certfill(expand(c.args)));
    EXPECT_EQ(r.status, c.status) << r.output;
    EXPECT_NE(r.output.find(c.message), std::string::npos) << r.output;
  }
  // Nothing was made on the way: no folders, no files besides the one put there.
  std::vector<std::string> left;
  // Only names directly in the folder are listed. A folder made by a failing case, such as "нет",
  // would show up here beside text.xlsx.
  for (const auto& e : std::filesystem::directory_iterator(dir.path()))
    left.push_back(e.path().filename().string());
  EXPECT_EQ(left, std::vector<std::string>{"text.xlsx"});
  // The refused template (status 3 without --force) must leave the existing file's bytes
  // untouched.
  EXPECT_EQ(testing::ReadFile(dir / "text.xlsx"), "not a workbook");
  // --force replaces it.
  auto forced = RunCommand(Certfill("template --force " + expand("{dir}/text.xlsx")));
  EXPECT_EQ(forced.status, 0) << forced.output;
  // A zip file begins with the letters PK, so the first two bytes show that a workbook replaced
  // the text.
  EXPECT_EQ(testing::ReadFile(dir / "text.xlsx").substr(0, 2), "PK");
}

// Two fills at the same SOURCE_DATE_EPOCH write the same bytes, whatever the clock says.
TEST(Cli, FillsAtTheSameSourceDateEpochAreIdentical) {
  TempDir dir;
  const std::string book =
      ShellQuote((testing::SourceDir() / "examples/attestaty-11a.xlsx").string());
  for (const char* out : {"a", "b"}) {
    std::filesystem::create_directory(dir / out);
    auto r =
        RunCommand("SOURCE_DATE_EPOCH=1234567890 " + Certfill("fill " + book + " --maker 4 --out " +
                                                              ShellQuote((dir / out).string())));
    ASSERT_EQ(r.status, 0) << r.output;
  }
  for (const char* name :
       {"attestaty-11a_Titul.pdf", "attestaty-11a_Blank_1.pdf", "attestaty-11a_Blank_2.pdf"}) {
    const std::string a = testing::ReadFile(dir / "a" / name);
    EXPECT_FALSE(a.empty()) << name;
    EXPECT_TRUE(a == testing::ReadFile(dir / "b" / name)) << name;
    // A PDF date string starts with "(D:" followed by digits for date and time. This checks that
    // the given epoch, not the current time, is written into each file.
    EXPECT_NE(a.find("(D:20090213233130"), std::string::npos) << name;  // 1234567890 in UTC
  }
}

// The maker is given as a lowercase word from its name instead of its number. The calibrate test
// below shows "гознак" resolving to maker 11.
TEST(Cli, FillWritesTheThreeFilesAndPrintsTheirPaths) {
  TempDir dir;
  const std::string book =
      ShellQuote((testing::SourceDir() / "examples/attestaty-11a.xlsx").string());
  const std::string out = ShellQuote(dir.path().string());
  auto r = RunCommand(Certfill("fill " + book + " --maker гознак --out " + out));
  ASSERT_EQ(r.status, 0) << r.output;
  const std::string base = (dir.path() / "attestaty-11a").string();
  // The paths come in a fixed order: title page, blank 1, blank 2. Each is joined from the out
  // folder and the workbook's name without extension.
  EXPECT_EQ(r.output, base + "_Titul.pdf\n" + base + "_Blank_1.pdf\n" + base + "_Blank_2.pdf\n");
}

// The proof sheet of chosen rows is named like their reprint; the findings go to stderr.
TEST(Cli, ProofWritesTheSheetAndPrintsItsPath) {
  TempDir dir;
  const std::string book =
      ShellQuote((testing::SourceDir() / "examples/attestaty-11a.xlsx").string());
  // stderr is thrown away so that the captured output holds stdout alone, which must be exactly
  // the sheet's path.
  auto r = RunCommand(Certfill("proof " + book + " --maker 1 --rows 5,7-9 --out " +
                               ShellQuote(dir.path().string())) +
                      " 2>/dev/null");
  ASSERT_EQ(r.status, 0) << r.output;
  // The row list goes into the file name as it was typed, with the range "7-9" kept.
  const auto file = dir / "attestaty-11a_строки_5,7-9_Сверка.pdf";
  EXPECT_EQ(r.output, file.string() + "\n");
  // An empty report from qpdf means the written file passed its structure check.
  EXPECT_EQ(testing::QpdfProblems(file), "");
}

// The help of the command and of each sub-command speaks Russian: none of the library's English
// labels is left.
TEST(Cli, HelpIsInRussian) {
  // The empty string runs the bare "certfill --help", so the top-level help is checked along with
  // each sub-command's.
  for (const char* command :
       {"", "makers", "inspect", "fill", "check", "template", "calibrate", "print", "proof"}) {
    auto r = RunCommand(Certfill(std::string(command) + " --help"));
    EXPECT_EQ(r.status, 0) << command;
    EXPECT_NE(r.output.find("Запуск:"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("Показать эту справку и выйти"), std::string::npos) << r.output;
    // Section and type labels of an English command-line parser; none may remain on any help page.
    for (const char* english : {"Usage", "Options", "OPTIONS", "Positionals", "REQUIRED", "TEXT",
                                "Subcommands", "Print this", "UINT"})
      EXPECT_EQ(r.output.find(english), std::string::npos) << command << ": " << english;
  }
}

// certfill print hands the files to lp with scaling off; a stand-in lp records what it was given.
TEST(Cli, PrintHandsTheFilesToLpAtActualSize) {
  TempDir dir;
  testing::WriteFile(dir / "lp", "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"$(dirname \"$0\")/args\"\n");
  // owner_all includes execute permission, without which the shell could not run the script.
  std::filesystem::permissions(dir / "lp", std::filesystem::perms::owner_all);
  testing::WriteFile(dir / "a.pdf", "%PDF-1.4\n");
  const std::string path = "PATH=" + ShellQuote(dir.path().string()) + ":\"$PATH\" ";
  auto r = RunCommand(path + Certfill("print " + ShellQuote((dir / "a.pdf").string()) +
                                      " --printer Кабинет_12 --copies 2 --pages 3-4 --reverse"));
  ASSERT_EQ(r.status, 0) << r.output;
  // Expected order: copies, printer and pages; then four options that turn scaling off and one for
  // reverse order; then "--", so a file name starting with a dash is not read as an option; then
  // the file.
  EXPECT_EQ(testing::ReadFile(dir / "args"),
            "-n\n2\n-d\nКабинет_12\n-P\n3-4\n-o\nprint-scaling=none\n-o\nfit-to-page=false\n"
            "-o\nscaling=100\n-o\noutputorder=reverse\n--\n" +
                (dir / "a.pdf").string() + "\n");

  testing::WriteFile(dir / "b.txt", "not a pdf");
  // A file whose content is not a PDF is refused with status 1.
  auto not_pdf = RunCommand(path + Certfill("print " + ShellQuote((dir / "b.txt").string())));
  EXPECT_EQ(not_pdf.status, 1);
  EXPECT_NE(not_pdf.output.find("не файл PDF"), std::string::npos) << not_pdf.output;
  auto no_lp =
      RunCommand("PATH=/nonexistent " + Certfill("print " + ShellQuote((dir / "a.pdf").string())));
  EXPECT_EQ(no_lp.status, 3);
  EXPECT_NE(no_lp.output.find("cups-client"), std::string::npos) << no_lp.output;
}

// A reprint of chosen rows writes those pupils only, under a name of its own beside the class's
// set; a chosen row without a pupil or a list that cannot be read writes nothing.
TEST(Cli, FillRowsWritesOnlyThoseUnderTheirOwnName) {
  TempDir dir;
  const std::string book =
      ShellQuote((testing::SourceDir() / "examples/attestaty-11a.xlsx").string());
  const std::string out = ShellQuote(dir.path().string());
  auto r = RunCommand(Certfill("fill " + book + " --maker 1 --rows 5,7-8 --out " + out));
  ASSERT_EQ(r.status, 0) << r.output;
  // The name carries the expanded list "5,7,8", while the proof test above kept "7-9" as a range;
  // these tests pin both forms.
  const std::string base = (dir.path() / "attestaty-11a_строки_5,7,8").string();
  EXPECT_EQ(r.output, base + "_Titul.pdf\n" + base + "_Blank_1.pdf\n" + base + "_Blank_2.pdf\n");
  for (const char* suffix : {"_Titul.pdf", "_Blank_1.pdf", "_Blank_2.pdf"}) {
    // pdfinfo prints a "Pages:" line and awk keeps its number; three chosen rows give three pages
    // in each file.
    auto pages =
        RunCommand("pdfinfo " + ShellQuote(base + suffix) + " | awk '/^Pages:/{print $2}'");
    EXPECT_EQ(pages.output, "3\n") << suffix;
  }
  // Rows 5, 7 and 8 of the example hold its 3rd, 5th and 6th pupils.
  auto text = RunCommand("pdftotext " + ShellQuote(base + "_Titul.pdf") + " -");
  ASSERT_EQ(text.status, 0);
  AppState state;
  ImportWorkbook(state, testing::SourceDir() / "examples/attestaty-11a.xlsx");
  // Table indices start at 0, so index 2 is spreadsheet row 3 (the first pupil row) and 41 is row
  // 42. Rows 5, 7 and 8 are indices 4, 6 and 7, and column index 1 is the surname.
  for (int y = 2; y < 42; ++y) {
    const std::string& surname = state.tables[0][y][1];
    if (surname.empty()) continue;
    const bool chosen = y == 4 || y == 6 || y == 7;
    // Each surname must appear in the title page's text exactly when its row was chosen, so a
    // pupil left out or one too many both fail.
    EXPECT_EQ(text.output.find(surname) != std::string::npos, chosen) << surname;
  }

  // Row 40 lies within the pupil rows but is empty in the example, giving status 1 and a message
  // naming the row.
  auto empty_row = RunCommand(Certfill("fill " + book + " --maker 1 --rows 40 --out " + out));
  EXPECT_EQ(empty_row.status, 1);
  EXPECT_NE(empty_row.output.find("Строка 40: нет ученика"), std::string::npos) << empty_row.output;
  // Rows 1 to 4 reach outside 3–42, which is a usage error with status 2, not a content error.
  auto bad = RunCommand(Certfill("fill " + book + " --maker 1 --rows 1-4 --out " + out));
  EXPECT_EQ(bad.status, 2);
  EXPECT_NE(bad.output.find("строках 3–42"), std::string::npos) << bad.output;
  // Every run here was a reprint or a refusal, so the class's full set must not exist.
  EXPECT_FALSE(std::filesystem::exists(dir / "attestaty-11a_Titul.pdf"));
}

TEST(Cli, CalibrateWritesThreePagesWithTheBooksSettings) {
  TempDir dir;
  const std::string out = ShellQuote(dir.path().string());
  auto r = RunCommand(Certfill("calibrate --maker гознак --out " + out));
  ASSERT_EQ(r.status, 0) << r.output;
  // The base name joins "Калибровка_" with the maker's number, so "гознак" (maker 11) gives
  // Калибровка_11.
  const std::string base = (dir.path() / "Калибровка_11").string();
  EXPECT_EQ(r.output, base + "_Titul.pdf\n" + base + "_Blank_1.pdf\n" + base + "_Blank_2.pdf\n");

  // With a workbook its page shift is in the heading; its folder is the default.
  ASSERT_EQ(RunCommand(Certfill("template " + ShellQuote((dir / "t.xlsx").string()))).status, 0);
  // With --book and no --out, the files go to the workbook's folder, named after the --maker
  // number.
  auto with_book =
      RunCommand(Certfill("calibrate --maker 2 --book " + ShellQuote((dir / "t.xlsx").string())));
  ASSERT_EQ(with_book.status, 0) << with_book.output;
  const auto titul = dir / "Калибровка_2_Titul.pdf";
  EXPECT_EQ(with_book.output.rfind(titul.string() + "\n", 0), 0u) << with_book.output;
  // The template's page shifts are zero, and the title page states them as text that pdftotext can
  // read.
  EXPECT_NE(RunCommand("pdftotext " + ShellQuote(titul.string()) + " -")
                .output.find("Сдвиг страницы C12 вправо 0 мм, D12 вниз 0 мм"),
            std::string::npos);
}

// A workbook of one pupil, with sheet 3's settings; `cells` ("3!E3" -> text) change it.
void WriteBook(const std::filesystem::path& file, const std::map<std::string, std::string>& cells) {
  // Defaults for one pupil in row 3. Each key is the sheet's digit, "!", then an A1 cell
  // reference.
  std::map<std::string, std::string> all = {
      {"1!B3", "Иванова"},  {"1!C3", "Анна"}, {"1!D3", "Сергеевна"},   {"1!E3", "05.03.2004"},
      {"1!F2", "Физика"},   {"1!F3", "5"},    {"1!AV3", "69 0012345"}, {"2!B3", "Иванова"},
      {"3!A3", "Школа"},    {"3!C3", "25"},   {"3!D3", "июня"},        {"3!E3", "26"},
      {"3!F3", "Директор"}, {"3!C12", "0"},   {"3!D12", "0"},          {"3!C13", "0"},
      {"3!D13", "0"},       {"3!C14", "0"},   {"3!D14", "0"}};
  // A given cell replaces its default. An empty text writes an empty string cell, which is how a
  // test blanks a default.
  for (const auto& [cell, text] : cells) all[cell] = text;
  lxw_workbook* book = workbook_new(file.c_str());
  lxw_worksheet* sheets[3];
  for (int s = 0; s < 3; ++s) sheets[s] = workbook_add_worksheet(book, nullptr);
  for (const auto& [cell, text] : all) {
    // The first character is the sheet's digit, so only sheets 1 to 9 can be named; '1' maps to
    // index 0.
    const int sheet = cell[0] - '1';
    // Skipping the digit and the '!' leaves the A1 reference, which libxlsxwriter turns into a
    // zero-based row and column.
    const lxw_row_t row = lxw_name_to_row(cell.c_str() + 2);
    const lxw_col_t col = lxw_name_to_col(cell.c_str() + 2);
    worksheet_write_string(sheets[sheet], row, col, text.c_str(), nullptr);
  }
  // The workbook is written only on close, so a failed write shows up here and stops the test.
  ASSERT_EQ(workbook_close(book), LXW_NO_ERROR);
}

TEST(Cli, CheckListsEveryFindingErrorsFirst) {
  TempDir dir;
  const std::string example =
      ShellQuote((testing::SourceDir() / "examples/attestaty-11a.xlsx").string());
  auto clean = RunCommand(Certfill("check " + example));
  EXPECT_EQ(clean.status, 0);
  EXPECT_EQ(clean.output, "Ошибок и предупреждений нет.\n");
  auto clean_json = RunCommand(Certfill("check --json " + example + " --maker 3"));
  EXPECT_EQ(clean_json.status, 0);
  EXPECT_EQ(clean_json.output, "{\"findings\":[]}\n");

  // A year of 2150 is an error, and a month differing from the default "июня" is a warning.
  WriteBook(dir / "b.xlsx", {{"3!D3", "июнь"}, {"3!E3", "2150"}});
  const std::string book = ShellQuote((dir / "b.xlsx").string());
  auto plain = RunCommand(Certfill("check " + book + " --maker 1"));
  EXPECT_EQ(plain.status, 1);
  // The output must begin with the E3 error, though D3 comes first in cell order: errors are
  // listed before warnings.
  EXPECT_EQ(plain.output.rfind("ошибка: лист 3, ячейка E3: «2150» — год выдачи", 0), 0u)
      << plain.output;
  EXPECT_NE(plain.output.find("\nпредупреждение: лист 3, ячейка D3: месяц выдачи «июнь»"),
            std::string::npos)
      << plain.output;
  // The count line closes the listing; one error makes the status 1.
  EXPECT_NE(plain.output.find("\nОшибок: 1, предупреждений: 1.\n"), std::string::npos)
      << plain.output;
  auto json = RunCommand(Certfill("check --json " + book));
  EXPECT_EQ(json.status, 1);
  EXPECT_EQ(json.output.rfind("{\"findings\":[{\"level\":\"error\",\"sheet\":3,\"cell\":\"E3\","
                              "\"message\":\"«2150» — год выдачи",
                              0),
            0u)
      << json.output;
  EXPECT_NE(json.output.find("},{\"level\":\"warning\",\"sheet\":3,\"cell\":\"D3\",\"message\":"),
            std::string::npos);
  EXPECT_TRUE(json.output.ends_with("\"}]}\n")) << json.output;
}

TEST(Cli, FillChecksFirst) {
  TempDir dir;
  // Two errors on two sheets plus one warning. No --out is given, so files would go beside the
  // book.
  WriteBook(dir / "bad.xlsx", {{"3!E3", "2150"}, {"1!E3", "31.02.2004"}, {"3!D3", "июнь"}});
  auto bad = RunCommand(Certfill("fill " + ShellQuote((dir / "bad.xlsx").string()) + " --maker 1"));
  EXPECT_EQ(bad.status, 1);
  // Every error at once, and nothing written.
  EXPECT_NE(bad.output.find("ошибка: лист 1, ячейка E3:"), std::string::npos) << bad.output;
  EXPECT_NE(bad.output.find("ошибка: лист 3, ячейка E3:"), std::string::npos) << bad.output;
  // All errors come in one run, followed by the notice that no files were made.
  EXPECT_NE(bad.output.find("Файлы не созданы"), std::string::npos) << bad.output;
  EXPECT_FALSE(std::filesystem::exists(dir / "bad_Titul.pdf"));

  // Warnings go to stderr and the fill goes on.
  WriteBook(dir / "warn.xlsx", {{"3!D3", "июнь"}});
  const std::string warn = ShellQuote((dir / "warn.xlsx").string());
  // The subshell drops stderr, so the output holds stdout alone, which must not mention the
  // warning.
  auto out = RunCommand("(" + Certfill("fill " + warn + " --maker 1") + " 2>/dev/null)");
  EXPECT_EQ(out.status, 0);
  EXPECT_EQ(out.output.find("предупреждение"), std::string::npos) << out.output;
  // Redirections apply left to right: stderr first goes to the captured pipe, then stdout to
  // /dev/null, so only stderr is captured.
  auto err = RunCommand("(" + Certfill("fill " + warn + " --maker 1") + " 2>&1 >/dev/null)");
  EXPECT_NE(err.output.find("предупреждение: лист 3, ячейка D3:"), std::string::npos) << err.output;
  // The last of the three files exists, so the fill ran to its end despite the warning.
  EXPECT_TRUE(std::filesystem::exists(dir / "warn_Blank_2.pdf"));
}

// A reprint is not stopped by a pupil it does not print; the whole class is.
TEST(Cli, ReprintOfOnePupilPassesAnotherPupilsError) {
  TempDir dir;
  // Adds a second pupil in row 4 whose birth date names a day that February does not have.
  WriteBook(dir / "two.xlsx", {{"1!B4", "Петров"},
                               {"1!C4", "Пётр"},
                               {"1!D4", "Ильич"},
                               {"1!E4", "31.02.2004"},
                               {"1!F4", "4"},
                               {"1!AV4", "69 0012346"},
                               {"2!B4", "Петров"}});
  const std::string book = ShellQuote((dir / "two.xlsx").string());
  auto whole = RunCommand(Certfill("fill " + book + " --maker 1"));
  EXPECT_EQ(whole.status, 1) << whole.output;
  EXPECT_NE(whole.output.find("ошибка: лист 1, ячейка E4:"), std::string::npos) << whole.output;
  // Reprinting only row 3 leaves row 4 out. Its error becomes a warning saying the reprint is not
  // stopped, and the files get the reprint's name.
  auto reprint = RunCommand(Certfill("fill " + book + " --maker 1 --rows 3"));
  EXPECT_EQ(reprint.status, 0) << reprint.output;
  EXPECT_NE(reprint.output.find("предупреждение: лист 1, ячейка E4:"), std::string::npos)
      << reprint.output;
  EXPECT_NE(reprint.output.find("перепечатку строк 3 она не останавливает"), std::string::npos)
      << reprint.output;
  EXPECT_TRUE(std::filesystem::exists(dir / "two_строки_3_Blank_2.pdf"));

  // The hint row deleted: one error that says so, not a warning per mark.
  WriteBook(dir / "moved.xlsx", {{"1!B2", "Иванова"},
                                 {"1!E2", "05.03.2004"},
                                 {"1!F1", "Физика"},
                                 {"1!F2", "5"},
                                 {"1!B3", ""},
                                 {"1!C3", ""},
                                 {"1!D3", ""},
                                 {"1!E3", ""},
                                 {"1!F3", ""},
                                 {"1!AV3", ""}});
  auto moved = RunCommand(Certfill("check " + ShellQuote((dir / "moved.xlsx").string())));
  EXPECT_EQ(moved.status, 1);
  // The report must start with this one error at B2, and the count line shows no warning for each
  // shifted mark.
  EXPECT_EQ(moved.output.rfind("ошибка: лист 1, ячейка B2: в строке 2 стоят данные ученика", 0), 0u)
      << moved.output;
  EXPECT_NE(moved.output.find("\nОшибок: 1, предупреждений: 0.\n"), std::string::npos)
      << moved.output;
}

TEST(Cli, WithoutATimesFaceNothingIsWritten) {
  // A font configuration with no face at all, and one with only a sans-serif face.
  TempDir dir;
  // Only "fonts" is made. "empty", named by the first configuration, never exists, so that
  // configuration finds no face at all.
  std::filesystem::create_directory(dir / "fonts");
  const std::string sans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
  // Without DejaVu Sans on the host, the second configuration also has no face, and the
  // expectations below still hold.
  if (std::filesystem::exists(sans)) std::filesystem::copy_file(sans, dir / "fonts/DejaVuSans.ttf");
  for (bool with_sans : {false, true}) {
    const std::filesystem::path conf = dir / (with_sans ? "sans.conf" : "none.conf");
    // A minimal fontconfig file with one font folder and a cache inside the scratch folder, so the
    // user's fonts and cache play no part.
    testing::WriteFile(conf,
                       "<?xml version=\"1.0\"?><!DOCTYPE fontconfig SYSTEM \"fonts.dtd\">"
                       "<fontconfig><dir>" +
                           (dir / (with_sans ? "fonts" : "empty")).string() + "</dir><cachedir>" +
                           (dir / "cache").string() + "</cachedir></fontconfig>");
    WriteBook(dir / "b.xlsx", {});
    const std::string env = "FONTCONFIG_FILE=" + ShellQuote(conf.string()) + " ";
    // Both check and fill must refuse with status 1, naming the missing Times New Roman face and
    // the package fonts-liberation2.
    for (const char* command : {"check ", "fill --maker 1 "}) {
      auto r = RunCommand(env + Certfill(command + ShellQuote((dir / "b.xlsx").string())));
      EXPECT_EQ(r.status, 1) << command << r.output;
      EXPECT_NE(r.output.find("Нет шрифта Times New Roman"), std::string::npos) << r.output;
      EXPECT_NE(r.output.find("fonts-liberation2"), std::string::npos) << r.output;
    }
    EXPECT_FALSE(std::filesystem::exists(dir / "b_Titul.pdf"));
  }
}

// The empty template carries labels only where the pages never look, and the zero shifts and
// corrections the pages need; the example fills the pupils' cells.
TEST(Cli, TemplateLabelsStayOutOfPrintedCells) {
  TempDir dir;
  ASSERT_EQ(RunCommand(Certfill("template " + ShellQuote((dir / "t.xlsx").string()))).status, 0);
  AppState state;
  ImportWorkbook(state, dir / "t.xlsx");
  EXPECT_EQ(state.pupil_count, 0);
  for (int s = 0; s < kSheets; ++s) {
    for (int r = 0; r < kTableRows; ++r) {
      for (int c = 0; c < kTableColumns; ++c) {
        const std::string& text = state.tables[s][r][c];
        if (text.empty()) continue;
        // Allowed labels, with zero-based indices: on sheets 1 and 2, the first row and column A;
        // on sheet 3, the first two rows, column B, and column A from row 9 down.
        bool label = s < 2 ? (r == 0 || c == 0) : (r <= 1 || c == 1 || (c == 0 && r >= 8));
        // The only other allowed text is "0" in columns C and D of sheet 3, rows 12–14 and 17–26.
        // For example, 3!C12 is s 2, r 11, c 2 and passes.
        bool zero_setting =
            s == 2 && (c == 2 || c == 3) && ((r >= 11 && r <= 13) || (r >= 16 && r <= 25));
        EXPECT_TRUE(label || (zero_setting && text == "0"))
            << "sheet " << s + 1 << " row " << r + 1 << " column " << c + 1 << ": " << text;
      }
    }
  }
  ASSERT_EQ(
      RunCommand(Certfill("template --example " + ShellQuote((dir / "e.xlsx").string()))).status,
      0);
  ImportWorkbook(state, dir / "e.xlsx");
  EXPECT_EQ(state.pupil_count, 25);
  EXPECT_EQ(state.tables[0][2][4], "05.03.2003");

  // The same as OpenDocument, chosen by --format or by the name.
  for (const std::string& args : {"--format ods " + ShellQuote((dir / "o.xlsx").string()),
                                  ShellQuote((dir / "o.ods").string())}) {
    ASSERT_EQ(RunCommand(Certfill("template --example " + args)).status, 0) << args;
  }
  // o.xlsx is recognised as OpenDocument despite its name, so the format is detected from the
  // content.
  EXPECT_EQ(DetectWorkbookFormat(dir / "o.xlsx"), WorkbookFormat::kOds);
  EXPECT_EQ(DetectWorkbookFormat(dir / "o.ods"), WorkbookFormat::kOds);
  AppState ods;
  ImportWorkbook(ods, dir / "o.ods");
  // state still holds the tables read from e.xlsx, so the OpenDocument example must read back to
  // the same cells.
  EXPECT_EQ(ods.tables, state.tables);
}

}  // namespace
}  // namespace certfill

namespace certfill {
namespace {

namespace fs = std::filesystem;

std::string Example() {
  return testing::ReadFile(testing::SourceDir() / "examples/attestaty-11a.xlsx");
}

TEST(Cli, FillSeveralWorkbooksOneBroken) {
  TempDir dir;
  const std::string example = Example();
  testing::WriteFile(dir / "a.xlsx", example);
  // The middle book is not a workbook; the batch must go on past it to the third.
  testing::WriteFile(dir / "b.xlsx", "not a workbook");
  testing::WriteFile(dir / "c.xlsx", example);
  fs::create_directory(dir / "out");
  std::string args = "fill";
  for (const char* name : {"a.xlsx", "b.xlsx", "c.xlsx"})
    args += " " + ShellQuote((dir / name).string());
  auto r = RunCommand(
      Certfill(args + " --maker 1 --jobs 2 --out " + ShellQuote((dir / "out").string())));
  // One broken book makes the whole batch's status 1, even though the other two are filled.
  EXPECT_EQ(r.status, 1) << r.output;
  // Each report line is prefixed with its workbook's path, so a message can be traced to its book.
  EXPECT_NE(r.output.find((dir / "b.xlsx").string() + ": ошибка: "), std::string::npos) << r.output;
  EXPECT_NE(r.output.find("не является книгой Excel"), std::string::npos) << r.output;
  EXPECT_NE(r.output.find((dir / "a.xlsx").string() + ": записаны " +
                          (dir / "out" / "a_Titul.pdf").string()),
            std::string::npos)
      << r.output;
  // The summary counts books, filled ones and failed ones: 3, 2 and 1 here.
  EXPECT_NE(r.output.find("Книг: 3, заполнено: 2, с ошибками: 1"), std::string::npos) << r.output;
  int files = 0;
  // Six files, three for each good book, and each passes qpdf; none comes from b.xlsx.
  for (const auto& e : fs::directory_iterator(dir / "out")) {
    ++files;
    EXPECT_EQ(testing::QpdfProblems(e.path()), "") << e.path();
  }
  EXPECT_EQ(files, 6);
}

// Without --out each workbook's files go beside it, whatever the working folder; --rows names
// rows of one workbook and is refused with several.
TEST(Cli, BatchWritesBesideEachWorkbook) {
  TempDir dir;
  for (const char* folder : {"a", "b", "elsewhere"}) fs::create_directory(dir / folder);
  testing::WriteFile(dir / "a/one.xlsx", Example());
  testing::WriteFile(dir / "b/two.xlsx", Example());
  // Relative paths resolve against "elsewhere", yet each book's files must land next to it,
  // leaving "elsewhere" empty.
  const std::string cd = "cd " + ShellQuote((dir / "elsewhere").string()) + " && ";
  auto r = RunCommand(cd + Certfill("fill ../a/one.xlsx ../b/two.xlsx --maker 3"));
  EXPECT_EQ(r.status, 0) << r.output;
  for (const auto& [folder, stem] : {std::pair{"a", "one"}, std::pair{"b", "two"}})
    for (const char* suffix : {"_Titul.pdf", "_Blank_1.pdf", "_Blank_2.pdf"})
      EXPECT_TRUE(fs::exists(dir / folder / (std::string(stem) + suffix))) << stem << suffix;
  EXPECT_TRUE(fs::is_empty(dir / "elsewhere"));
  // --rows with two books is a usage error with status 2.
  auto rows = RunCommand(cd + Certfill("fill ../a/one.xlsx ../b/two.xlsx --maker 3 --rows 5"));
  EXPECT_EQ(rows.status, 2) << rows.output;
  EXPECT_NE(rows.output.find("--rows выбирает строки одной книги"), std::string::npos)
      << rows.output;
}

// A fill stopped by Ctrl+C, SIGTERM, a closed terminal or SIGQUIT leaves no temporary file, and
// the files of a workbook it did not reach as they were; the shell sees the signal. A SIGINT the
// fill was started with ignored (`certfill … &` from a script) does not stop it.
TEST(Cli, InterruptedFillLeavesNothingBehind) {
  TempDir dir;
  const std::string example = Example();
  std::vector<std::string> args = {CERTFILL_BIN, "fill"};
  // Forty copies of the example keep the fill running long enough to be caught while writing.
  for (int i = 0; i < 40; ++i) {
    const fs::path book = dir / ("k" + std::to_string(i) + ".xlsx");
    testing::WriteFile(book, example);
    args.push_back(book.string());
  }
  const fs::path out = dir / "out";
  fs::create_directory(out);
  // A first run fills only the last copy, k39, so the out folder holds three files to compare
  // afterwards.
  ASSERT_EQ(RunCommand(Certfill("fill " + ShellQuote(args.back()) + " --maker 2 --out " +
                                ShellQuote(out.string())))
                .status,
            0);
  std::map<std::string, std::string> earlier;
  for (const auto& e : fs::directory_iterator(out))
    earlier[e.path().filename().string()] = testing::ReadFile(e.path());
  ASSERT_EQ(earlier.size(), 3u);
  for (const char* a : {"--maker", "1", "--jobs", "1", "--out"}) args.push_back(a);
  args.push_back(out.string());

  // 0 is never sent. It marks a fifth run, in which SIGINT is ignored from the start.
  for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, 0}) {
    SCOPED_TRACE(sig);
    const bool ignored = sig == 0;  // SIGINT, ignored from the start
    if (ignored) sig = SIGINT;
    std::vector<char*> argv;
    // execv takes non-const char pointers, so these point into the strings of args, which outlive
    // the call.
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    // Opened before fork so the child can send both of its streams there; the parent closes its
    // copy right after.
    const int null = ::open("/dev/null", O_WRONLY);
    const pid_t pid = fork();
    if (pid == 0) {
      ::dup2(null, STDOUT_FILENO);
      ::dup2(null, STDERR_FILENO);
      // An ignored signal stays ignored across exec, so certfill starts with SIGINT ignored, as it
      // does when a script starts it in the background.
      if (ignored) ::signal(SIGINT, SIG_IGN);
      ::execv(argv[0], argv.data());
      ::_exit(127);
    }
    ::close(null);
    // Wait until a file is being written, then interrupt.
    bool seen = false;
    int status = 0;
    // Polls the folder without sleeping until a name holding ".tmp-" appears or the child has
    // ended; with WNOHANG, waitpid returns 0 while the child still runs.
    while (!seen && ::waitpid(pid, &status, WNOHANG) == 0) {
      for (const auto& e : fs::directory_iterator(out))
        if (e.path().filename().string().find(".tmp-") != std::string::npos) seen = true;
    }
    // If the child ended first, there was no write in progress to interrupt, so the run proves
    // nothing.
    ASSERT_TRUE(seen) << "the fill ended before a temporary file was seen";
    ::kill(pid, sig);
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    // With SIGINT ignored, the fill must finish all forty books and exit 0. Otherwise it must end
    // by the very signal it was sent.
    if (ignored)
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    else
      EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == sig) << status;
    for (const auto& e : fs::directory_iterator(out)) {
      const std::string name = e.path().filename().string();
      EXPECT_EQ(name.find(".tmp-"), std::string::npos) << name;
      // An interrupted run must leave k39's files as the first run wrote them. The run that
      // ignores SIGINT goes on to the end and may write them again, so their bytes are not
      // compared.
      if (earlier.count(name) && !ignored) {
        EXPECT_TRUE(testing::ReadFile(e.path()) == earlier[name]) << name;
      }
    }
  }
}

}  // namespace
}  // namespace certfill
