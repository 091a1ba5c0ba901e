// Interrupts at the worst moments, forced by a preloaded library (interrupt_shim.c): a signal
// that comes while a temporary file is being made leaves no temporary file and the earlier set as
// it was; one that comes between the renames of a set leaves the whole new set.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>

#include "tests/support/test_support.h"

namespace certfill {
namespace {

namespace fs = std::filesystem;
using testing::ReadFile;
using testing::RunCommand;
using testing::ShellQuote;
using testing::TempDir;

using Files = std::map<std::string, std::string>;

Files Contents(const fs::path& dir) {
  Files files;
  for (const auto& e : fs::directory_iterator(dir))
    files[e.path().filename().string()] = ReadFile(e.path());
  return files;
}

// The names of a listing, for a readable failure.
std::string Names(const Files& files) {
  std::string names;
  for (const auto& [name, bytes] : files) names += name + " ";
  return names;
}

class Interrupt : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::copy_file(testing::SourceDir() / "examples/attestaty-11a.xlsx", book_);
    fs::create_directory(out_);
  }

  // Fills the example for `maker` into `out`; `shim` sets when the preloaded library interrupts.
  // Returns what the shell saw as the exit status.
  std::string Fill(int maker, const fs::path& out, const std::string& shim = "") {
    const std::string preload =
        shim.empty() ? ""
                     : shim + " LD_PRELOAD=" + ShellQuote(CERTFILL_SHIM) +
                           " ASAN_OPTIONS=verify_asan_link_order=0 ";
    const auto r = RunCommand(preload + ShellQuote(CERTFILL_BIN) + " fill " +
                              ShellQuote(book_.string()) + " --maker " + std::to_string(maker) +
                              " --out " + ShellQuote(out.string()) + " >/dev/null; echo $?");
    return r.output.substr(0, r.output.find_last_not_of('\n') + 1);
  }

  TempDir dir_;
  fs::path book_ = dir_ / "klass.xlsx";
  fs::path out_ = dir_ / "out";
};

TEST_F(Interrupt, WhileATemporaryFileIsMadeNothingIsLeft) {
  ASSERT_EQ(Fill(2, out_), "0");
  const Files earlier = Contents(out_);
  ASSERT_EQ(earlier.size(), 3u);
  for (int round = 0; round < 4; ++round) {
    for (int nth = 1; nth <= 3; ++nth) {
      SCOPED_TRACE("open " + std::to_string(nth));
      EXPECT_EQ(Fill(1, out_, "CERTFILL_SHIM_OPEN=" + std::to_string(nth)), "130");
      const Files now = Contents(out_);
      EXPECT_TRUE(now == earlier) << Names(now);
    }
  }
}

TEST_F(Interrupt, BetweenTheRenamesOfASetTheSetIsWhole) {
  ASSERT_EQ(Fill(2, out_), "0");
  fs::create_directory(dir_ / "new");
  ASSERT_EQ(Fill(1, dir_ / "new"), "0");
  const Files renewed = Contents(dir_ / "new");
  ASSERT_EQ(renewed.size(), 3u);
  for (int nth = 1; nth <= 3; ++nth) {
    SCOPED_TRACE("rename " + std::to_string(nth));
    ASSERT_EQ(Fill(2, out_), "0");
    EXPECT_EQ(Fill(1, out_, "CERTFILL_SHIM_RENAME=" + std::to_string(nth)), "130");
    const Files now = Contents(out_);
    EXPECT_TRUE(now == renewed) << Names(now);
  }
}

}  // namespace
}  // namespace certfill
