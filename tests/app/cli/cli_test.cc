// The certfill command as a script sees it: output, messages and exit statuses.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <map>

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
  testing::WriteFile(dir / "b.xlsx", "not a workbook");
  testing::WriteFile(dir / "c.xlsx", example);
  fs::create_directory(dir / "out");
  std::string args = "fill";
  for (const char* name : {"a.xlsx", "b.xlsx", "c.xlsx"})
    args += " " + ShellQuote((dir / name).string());
  auto r = RunCommand(
      Certfill(args + " --maker 1 --jobs 2 --out " + ShellQuote((dir / "out").string())));
  EXPECT_EQ(r.status, 1) << r.output;
  EXPECT_NE(r.output.find((dir / "b.xlsx").string() + ": ошибка: "), std::string::npos) << r.output;
  EXPECT_NE(r.output.find("не является книгой Excel"), std::string::npos) << r.output;
  EXPECT_NE(r.output.find((dir / "a.xlsx").string() + ": записаны " +
                          (dir / "out" / "a_Titul.pdf").string()),
            std::string::npos)
      << r.output;
  EXPECT_NE(r.output.find("Книг: 3, заполнено: 2, с ошибками: 1"), std::string::npos) << r.output;
  int files = 0;
  for (const auto& e : fs::directory_iterator(dir / "out")) {
    ++files;
    EXPECT_EQ(testing::QpdfProblems(e.path()), "") << e.path();
  }
  EXPECT_EQ(files, 6);
}

// A fill stopped by Ctrl+C or SIGTERM leaves no temporary file, and the files of a workbook it
// did not reach as they were; the shell sees the signal.
TEST(Cli, InterruptedFillLeavesNothingBehind) {
  TempDir dir;
  const std::string example = Example();
  std::vector<std::string> args = {CERTFILL_BIN, "fill"};
  for (int i = 0; i < 40; ++i) {
    const fs::path book = dir / ("k" + std::to_string(i) + ".xlsx");
    testing::WriteFile(book, example);
    args.push_back(book.string());
  }
  const fs::path out = dir / "out";
  fs::create_directory(out);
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

  for (int sig : {SIGINT, SIGTERM}) {
    SCOPED_TRACE(sig);
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    const int null = ::open("/dev/null", O_WRONLY);
    const pid_t pid = fork();
    if (pid == 0) {
      ::dup2(null, STDOUT_FILENO);
      ::dup2(null, STDERR_FILENO);
      ::execv(argv[0], argv.data());
      ::_exit(127);
    }
    ::close(null);
    // Wait until a file is being written, then interrupt.
    bool seen = false;
    int status = 0;
    while (!seen && ::waitpid(pid, &status, WNOHANG) == 0) {
      for (const auto& e : fs::directory_iterator(out))
        if (e.path().filename().string().find(".tmp-") != std::string::npos) seen = true;
    }
    ASSERT_TRUE(seen) << "the fill ended before a temporary file was seen";
    ::kill(pid, sig);
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == sig) << status;
    for (const auto& e : fs::directory_iterator(out)) {
      const std::string name = e.path().filename().string();
      EXPECT_EQ(name.find(".tmp-"), std::string::npos) << name;
      if (earlier.count(name)) {
        EXPECT_TRUE(testing::ReadFile(e.path()) == earlier[name]) << name;
      }
    }
  }
}

}  // namespace
}  // namespace certfill
