// Several workbooks at once: names that would collide, where the files go, and where progress
// is reported.
#include "app/batch.h"

#include <gtest/gtest.h>

#include <mutex>
#include <set>
#include <thread>

#include "app/pages/manufacturers.h"
#include "app/save.h"
#include "app/workbook/template_writer.h"
#include "tests/support/test_support.h"

namespace certfill {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;

std::set<std::string> Pdfs(const fs::path& dir) {
  std::set<std::string> names;
  for (const auto& e : fs::directory_iterator(dir))
    if (e.path().extension() == ".pdf") names.insert(e.path().filename().string());
  return names;
}

// Two workbooks of one stem in one folder, however their paths are written, would write the same
// three files: the first is filled, the later ones fail naming it, and the first's files stay.
TEST(FillWorkbooks, OneStemInOneFolderIsFilledOnce) {
  TempDir dir;
  const fs::path xlsx = dir / "klass.xlsx";
  fs::copy_file(testing::SourceDir() / "examples/attestaty-11a.xlsx", xlsx);
  WriteTemplateWorkbook(dir / "klass.ods", kExamplePupils, TemplateFormat::kOds);
  const std::vector<fs::path> books = {xlsx, dir / "klass.ods", dir.path() / "." / "klass.xlsx"};
  const auto results = FillWorkbooks(books, 0, std::nullopt, 2, ProcessFonts());
  ASSERT_EQ(results.size(), 3u);
  EXPECT_EQ(results[0].status, 0) << results[0].error;
  for (int i : {1, 2}) {
    EXPECT_EQ(results[i].status, 1);
    EXPECT_NE(results[i].error.find("совпали бы с файлами книги «" + xlsx.string() + "»"),
              std::string::npos)
        << results[i].error;
  }
  EXPECT_EQ(Pdfs(dir.path()),
            (std::set<std::string>{"klass_Titul.pdf", "klass_Blank_1.pdf", "klass_Blank_2.pdf"}));
  // In folders of their own they are both written.
  const auto apart = FillWorkbooks({xlsx, dir / "klass.ods"}, 0, dir / "none", 2, ProcessFonts());
  EXPECT_EQ(apart[0].status, 3);  // no such folder
  fs::create_directories(dir / "a");
  fs::create_directories(dir / "b");
  EXPECT_EQ(FillWorkbooks({xlsx}, 0, dir / "a", 1, ProcessFonts())[0].status, 0);
  EXPECT_EQ(FillWorkbooks({dir / "klass.ods"}, 0, dir / "b", 1, ProcessFonts())[0].status, 0);
  EXPECT_EQ(Pdfs(dir / "a").size(), 3u);
  EXPECT_EQ(Pdfs(dir / "b").size(), 3u);
}

// The save reports its pages on the calling thread only, file after file, however many threads
// build the files; the batch reports each workbook once, counting up.
TEST(Progress, SaveOnTheCallingThreadInFileOrder) {
  TempDir dir;
  AppState state;
  ImportWorkbook(state, testing::SourceDir() / "examples/attestaty-11a.xlsx");
  SelectProfile(state.profile, 0);
  for (unsigned threads : {1u, 3u}) {
    SCOPED_TRACE(threads);
    std::vector<std::pair<int, int>> seen;
    std::set<std::thread::id> callers;
    CheckAndSave(
        state, dir.path(),
        [&](int file, int done, int total) {
          callers.insert(std::this_thread::get_id());
          EXPECT_EQ(total, 25);
          seen.emplace_back(file, done);
        },
        nullptr, threads);
    EXPECT_EQ(callers, std::set<std::thread::id>{std::this_thread::get_id()});
    ASSERT_FALSE(seen.empty());
    for (size_t i = 1; i < seen.size(); ++i) EXPECT_LT(seen[i - 1], seen[i]) << i;
    EXPECT_EQ(seen.back(), std::make_pair(2, 25));
  }

  std::vector<fs::path> books;
  for (int i = 0; i < 4; ++i) {
    books.push_back(dir / ("k" + std::to_string(i) + ".xlsx"));
    fs::copy_file(testing::SourceDir() / "examples/attestaty-11a.xlsx", books.back());
  }
  std::vector<int> counted;
  FillWorkbooks(books, 0, std::nullopt, 2, ProcessFonts(), [&](int done, int total) {
    EXPECT_EQ(total, 4);
    counted.push_back(done);
  });
  EXPECT_EQ(counted, (std::vector<int>{1, 2, 3, 4}));
}

}  // namespace
}  // namespace certfill
