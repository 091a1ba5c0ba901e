// The certfill command as a script sees it: output, messages and exit statuses.
#include <gtest/gtest.h>

#include "app/pages/state.h"
#include "app/workbook/workbook_import.h"
#include "tests/support/test_support.h"

namespace certfill {
namespace {

using testing::RunCommand;
using testing::ShellQuote;
using testing::TempDir;

std::string Certfill(const std::string& args) {
  return ShellQuote(CERTFILL_BIN) + " " + args;
}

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
  EXPECT_EQ(r.output.rfind(
                "{\"Fname\":\"attestaty-11a\",\"attcount\":25,\"delta\":[[0,0,0,0,0,0,0,0,0,0],"
                "[0,0,0,0,0,0,0,0,0,0]],\"sheets\":[[[",
                0),
            0u)
      << r.output.substr(0, 200);
  EXPECT_NE(r.output.find("[\"1\",\"Александрова\",\"Анна\",\"Сергеевна\",\"05.03.2003\",\"5\""),
            std::string::npos);
  EXPECT_NE(r.output.find("\"Ким\",\"Виктор\",\"\","), std::string::npos);  // no patronymic
}

TEST(Cli, ExitStatuses) {
  TempDir dir;
  testing::WriteFile(dir / "text.xlsx", "not a workbook");
  auto bad = RunCommand(Certfill("inspect " + ShellQuote((dir / "text.xlsx").string())));
  EXPECT_EQ(bad.status, 1);
  EXPECT_NE(bad.output.find("не является книгой Excel (.xlsx)"), std::string::npos) << bad.output;

  EXPECT_EQ(RunCommand(Certfill("")).status, 2);
  EXPECT_EQ(RunCommand(Certfill("inspect")).status, 2);
  EXPECT_EQ(RunCommand(Certfill("frobnicate")).status, 2);

  auto unwritable =
      RunCommand(Certfill("template " + ShellQuote((dir / "no/such/dir/t.xlsx").string())));
  EXPECT_EQ(unwritable.status, 3);
  EXPECT_NE(unwritable.output.find("Не удалось записать книгу"), std::string::npos)
      << unwritable.output;
  EXPECT_TRUE(std::filesystem::is_empty(dir.path() / "") || !std::filesystem::exists(dir / "no"));
}

TEST(Cli, FillWritesTheThreeFilesAndPrintsTheirPaths) {
  TempDir dir;
  const std::string book =
      ShellQuote((testing::SourceDir() / "examples/attestaty-11a.xlsx").string());
  const std::string out = ShellQuote(dir.path().string());
  auto r = RunCommand(Certfill("fill " + book + " --maker гознак --out " + out));
  ASSERT_EQ(r.status, 0) << r.output;
  const std::string base = (dir.path() / "attestaty-11a").string();
  EXPECT_EQ(r.output, base + "_Titul.pdf\n" + base + "_Blank_1.pdf\n" + base + "_Blank_2.pdf\n");

  auto unknown = RunCommand(Certfill("fill " + book + " --maker Печатник --out " + out));
  EXPECT_EQ(unknown.status, 2);
  EXPECT_NE(unknown.output.find("1 ЗАО \"Лит\""), std::string::npos) << unknown.output;
  auto no_folder = RunCommand(Certfill("fill " + book + " --maker 1 --out " + out + "/нет"));
  EXPECT_EQ(no_folder.status, 3);
  EXPECT_NE(no_folder.output.find("Не удалось записать файл"), std::string::npos)
      << no_folder.output;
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
  const std::string base = (dir.path() / "attestaty-11a_строки_5,7,8").string();
  EXPECT_EQ(r.output, base + "_Titul.pdf\n" + base + "_Blank_1.pdf\n" + base + "_Blank_2.pdf\n");
  for (const char* suffix : {"_Titul.pdf", "_Blank_1.pdf", "_Blank_2.pdf"}) {
    auto pages =
        RunCommand("pdfinfo " + ShellQuote(base + suffix) + " | awk '/^Pages:/{print $2}'");
    EXPECT_EQ(pages.output, "3\n") << suffix;
  }
  // Rows 5, 7 and 8 of the example hold its 3rd, 5th and 6th pupils.
  auto text = RunCommand("pdftotext " + ShellQuote(base + "_Titul.pdf") + " -");
  ASSERT_EQ(text.status, 0);
  AppState state;
  ImportWorkbook(state, testing::SourceDir() / "examples/attestaty-11a.xlsx");
  for (int y = 2; y < 42; ++y) {
    const std::string& surname = state.tables[0][y][1];
    if (surname.empty()) continue;
    const bool chosen = y == 4 || y == 6 || y == 7;
    EXPECT_EQ(text.output.find(surname) != std::string::npos, chosen) << surname;
  }

  auto empty_row = RunCommand(Certfill("fill " + book + " --maker 1 --rows 40 --out " + out));
  EXPECT_EQ(empty_row.status, 1);
  EXPECT_NE(empty_row.output.find("Строка 40: нет ученика"), std::string::npos) << empty_row.output;
  auto bad = RunCommand(Certfill("fill " + book + " --maker 1 --rows 1-4 --out " + out));
  EXPECT_EQ(bad.status, 2);
  EXPECT_NE(bad.output.find("строках 3–42"), std::string::npos) << bad.output;
  EXPECT_FALSE(std::filesystem::exists(dir / "attestaty-11a_Titul.pdf"));
}

// The empty template carries labels only where the pages never look, and the zero shifts and
// corrections the pages need; the example fills the pupils' cells.
TEST(Cli, TemplateLabelsStayOutOfPrintedCells) {
  TempDir dir;
  ASSERT_EQ(RunCommand(Certfill("template " + ShellQuote((dir / "t.xlsx").string()))).status, 0);
  AppState state;
  ImportWorkbook(state, dir / "t.xlsx");
  EXPECT_EQ(state.attcount, 0);
  for (int s = 0; s < kSheets; ++s) {
    for (int r = 0; r < kTableRows; ++r) {
      for (int c = 0; c < kTableColumns; ++c) {
        const std::string& text = state.tables[s][r][c];
        if (text.empty()) continue;
        bool label = s < 2 ? (r == 0 || c == 0) : (r <= 1 || c == 1 || (c == 0 && r >= 8));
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
  EXPECT_EQ(state.attcount, 25);
  EXPECT_EQ(state.tables[0][2][4], "05.03.2003");
}

}  // namespace
}  // namespace certfill
