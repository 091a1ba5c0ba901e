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

  // Runs certfill with `args`; `shim` sets when the preloaded library interrupts. The files of
  // an earlier set (`earlier`) get another date, so that they differ from the new ones. Returns
  // what the shell saw as the exit status.
  static std::string Run(const std::string& args, const std::string& shim = "",
                         bool earlier = false) {
    std::string env = earlier ? "SOURCE_DATE_EPOCH=1600000000 " : "SOURCE_DATE_EPOCH=1700000000 ";
    if (!shim.empty())
      env += shim + " LD_PRELOAD=" + ShellQuote(CERTFILL_SHIM) +
             " ASAN_OPTIONS=verify_asan_link_order=0 ";
    const auto r = RunCommand(env + ShellQuote(CERTFILL_BIN) + " " + args + " >/dev/null; echo $?");
    return r.output.substr(0, r.output.find_last_not_of('\n') + 1);
  }

  // Fills the example for `maker` into `out`.
  std::string Fill(int maker, const fs::path& out, const std::string& shim = "",
                   bool earlier = false) {
    return Run("fill " + ShellQuote(book_.string()) + " --maker " + std::to_string(maker) +
                   " --out " + ShellQuote(out.string()),
               shim, earlier);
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
  fs::create_directory(dir_ / "new");
  ASSERT_EQ(Fill(1, dir_ / "new"), "0");
  const Files renewed = Contents(dir_ / "new");
  ASSERT_EQ(renewed.size(), 3u);
  for (int nth = 1; nth <= 3; ++nth) {
    SCOPED_TRACE("rename " + std::to_string(nth));
    ASSERT_EQ(Fill(1, out_, "", true), "0");
    EXPECT_EQ(Fill(1, out_, "CERTFILL_SHIM_RENAME=" + std::to_string(nth)), "130");
    const Files now = Contents(out_);
    EXPECT_TRUE(now == renewed) << Names(now);
  }
}

// The calibration pages are a set as well: a new title page never stands beside old blank pages.
TEST_F(Interrupt, CalibrationPagesAreOneSet) {
  const std::string calibrate = "calibrate --maker 4 --out ";
  fs::create_directory(dir_ / "new");
  ASSERT_EQ(Run(calibrate + ShellQuote((dir_ / "new").string())), "0");
  const Files renewed = Contents(dir_ / "new");
  ASSERT_EQ(renewed.size(), 3u);
  for (int nth = 1; nth <= 3; ++nth) {
    SCOPED_TRACE(nth);
    ASSERT_EQ(Run(calibrate + ShellQuote(out_.string()), "", true), "0");
    const Files earlier = Contents(out_);
    ASSERT_TRUE(earlier != renewed);
    EXPECT_EQ(
        Run(calibrate + ShellQuote(out_.string()), "CERTFILL_SHIM_OPEN=" + std::to_string(nth)),
        "130");
    EXPECT_TRUE(Contents(out_) == earlier) << Names(Contents(out_));
    EXPECT_EQ(
        Run(calibrate + ShellQuote(out_.string()), "CERTFILL_SHIM_RENAME=" + std::to_string(nth)),
        "130");
    EXPECT_TRUE(Contents(out_) == renewed) << Names(Contents(out_));
  }
}

}  // namespace
}  // namespace certfill
