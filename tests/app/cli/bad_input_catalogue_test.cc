// Broken and hostile workbooks as a clerk or an attacker would hand them to `certfill fill`:
// each is refused with its Russian message and exit status (1, or 3 when the output cannot be
// written), and nothing is written.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "tests/app/workbook/xlsx_fixture.h"
#include "tests/support/test_support.h"

namespace certfill {
namespace {

using testing::RunCommand;
using testing::ShellQuote;
using testing::TempDir;
using testing::WorkbookParts;
using testing::WriteZip;
using testing::ZipEntry;

std::vector<ZipEntry> Stored(std::vector<ZipEntry> parts) {
  for (ZipEntry& p : parts) p.stored = true;
  return parts;
}

// The part named `name` with `text` inserted right after its XML declaration.
std::vector<ZipEntry> WithProlog(std::vector<ZipEntry> parts, const std::string& name,
                                 const std::string& text) {
  for (ZipEntry& p : parts)
    if (p.name == name) p.data.insert(p.data.find("?>") + 2, text);
  return parts;
}

// `n` letters that do not repeat in a pattern a zip would pack away (the files stay small
// because repeat counts and shared strings stand for the copies, not because the text does).
std::string Letters(size_t n, const char* alphabet, size_t letters, size_t width) {
  std::string text;
  uint32_t seed = 1;
  for (size_t i = 0; i < n; ++i) {
    seed = seed * 1103515245 + 12345;
    text.append(alphabet + (seed >> 16) % letters * width, width);
  }
  return text;
}

TEST(BadInputCatalogue, EachIsRefusedAndNothingIsWritten) {
  TempDir dir;
  const std::string example =
      testing::ReadFile(testing::SourceDir() / "examples/attestaty-11a.xlsx");
  const std::string pupil = "<row r=\"3\"><c r=\"B3\" t=\"inlineStr\"><is><t>Орлов</t></is></c>";
  struct Case {
    std::string name;
    std::function<void(const std::filesystem::path&)> make;
    std::string message;
    int status = 1;
    std::string shell_prefix = {};  // run before the command, in the same shell
  };
  const std::vector<Case> cases = {
      {"empty", [](auto& f) { testing::WriteFile(f, ""); }, "не является книгой Excel"},
      {"not-a-zip", [](auto& f) { testing::WriteFile(f, "Фамилия;Имя\n"); },
       "не является книгой Excel"},
      {"truncated", [&](auto& f) { testing::WriteFile(f, example.substr(0, example.size() / 2)); },
       "повреждён"},
      {"two-sheets",
       [](auto& f) {
         WriteZip(f, WorkbookParts({"", ""}));
       },
       "нет третьего листа"},
      {"zip-bomb",
       [](auto& f) {
         WriteZip(f,
                  WorkbookParts({"<row r=\"3\">" + std::string(8u << 20, ' ') + "</row>", "", ""}));
       },
       "сжата более чем в 200 раз"},
      {"million-strings",
       [](auto& f) {
         WriteZip(f, Stored(WorkbookParts({"", "", ""},
                                          std::vector<std::string>(1'000'001, "<t>x</t>"))));
       },
       "больше миллиона общих строк"},
      {"million-empty-cells",
       [&](auto& f) {
         // Read in full and found empty: the check refuses a class without pupils.
         std::string cells;
         for (int i = 0; i < 1'000'000; ++i) cells += "<c/>";
         WriteZip(f, Stored(WorkbookParts({"<row r=\"4\">" + cells + "</row>", "", ""})));
       },
       "нет ни одного ученика"},
      {"far-reference",
       [&](auto& f) {
         WriteZip(f, WorkbookParts({pupil + "<c r=\"XFE3\"><v>1</v></c></row>", "", ""}));
       },
       "неверная ссылка на ячейку «XFE3»"},
      {"billion-laughs",
       [&](auto& f) {
         WriteZip(f,
                  WithProlog(WorkbookParts({pupil + "</row>", "", ""}), "xl/worksheets/sheet1.xml",
                             "<!DOCTYPE worksheet [<!ENTITY a \"aaaaaaaa\">"
                             "<!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;\">]>"));
       },
       "часть «xl/worksheets/sheet1.xml» содержит объявление типа документа"},
      {"external-entity",
       [&](auto& f) {
         WriteZip(f, WithProlog(WorkbookParts({pupil + "</row>", "", ""}), "xl/workbook.xml",
                                "<!DOCTYPE workbook [<!ENTITY x SYSTEM \"/etc/passwd\">]>"));
       },
       "часть «xl/workbook.xml» содержит объявление типа документа"},
      {"encrypted",
       [](auto& f) {
         testing::WriteFile(
             f, testing::CompoundFileWithStreams({"EncryptionInfo", "EncryptedPackage"}));
       },
       "книга защищена паролем"},
      {"long-text-everywhere",
       [](auto& f) {
         // An .ods of 20 KB whose repeat counts spread one text of 15 000 letters over every
         // cell read: 57 MB of text, each cell far more than a blank holds.
         const std::string text = Letters(15000, "абвгдежзиклмнопрстуфхцчшщэюя", 28, 2);
         auto table = [&](int rows, int columns) {
           return "<table:table><table:table-row table:number-rows-repeated=\"" +
                  std::to_string(rows) + "\"><table:table-cell table:number-columns-repeated=\"" +
                  std::to_string(columns) + "\" office:value-type=\"string\"><text:p>" + text +
                  "</text:p></table:table-cell></table:table-row></table:table>";
         };
         testing::WriteOds(f, {table(42, 49), table(42, 37), table(26, 8)});
       },
       "символов — столько не уместит ни один бланк"},
      {"shared-string-everywhere",
       [](auto& f) {
         // An .xls of 60 KB whose every cell of sheet 1 names one shared string of 30 000
         // letters: 62 MB of text.
         using namespace testing::biff;
         const std::string text = Letters(30000, "abcdefghijklmnopqrstuvwxyz", 26, 1);
         std::string sst = Rec(
             0x00FC, U32(2058) + U32(1) + U16(30000) + std::string(1, '\0') + text.substr(0, 8213));
         for (size_t at = 8213; at < text.size(); at += 8223)
           sst += Rec(0x003C, std::string(1, '\0') + text.substr(at, 8223));
         std::string cells;
         for (unsigned r = 0; r < 42; ++r)
           for (unsigned c = 0; c < 49; ++c) cells += Rec(0x00FD, Cell(r, c) + U32(0));
         testing::WriteFile(f, testing::CompoundFileWithStream(
                                   "Workbook", Stream(Xf(0) + sst, {{cells}, {""}, {""}})));
       },
       "символов — столько не уместит ни один бланк"},
      {"writes-fail", [&](auto& f) { testing::WriteFile(f, example); },
       "Не удалось записать файл «", 3,
       // A limit of 8 KiB a file makes the writes fail as on a full disk.
       "trap '' XFSZ; ulimit -f 8; "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::filesystem::path book = dir / (c.name + ".xlsx");
    const std::filesystem::path out = dir / ("out-" + c.name);
    std::filesystem::create_directory(out);
    c.make(book);
    const auto r =
        RunCommand(c.shell_prefix + ShellQuote(CERTFILL_BIN) + " fill " +
                   ShellQuote(book.string()) + " --maker 1 --out " + ShellQuote(out.string()));
    EXPECT_EQ(r.status, c.status) << r.output;
    EXPECT_NE(r.output.find(c.message), std::string::npos) << r.output;
    EXPECT_TRUE(std::filesystem::is_empty(out));
  }
}

}  // namespace
}  // namespace certfill
