// Files written whole or not at all, and sets of files replaced together.
#include "file/atomic_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <set>
#include <vector>

#include "tests/support/test_support.h"

namespace certfill {
namespace {

namespace fs = std::filesystem;
using testing::ReadFile;
using testing::TempDir;
using testing::WriteFile;

// Collects the names of every entry in the directory into a sorted set, so a test can compare the
// whole directory at once and any temporary file left behind shows up as an extra name.
std::set<std::string> Listing(const fs::path& dir) {
  std::set<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.insert(e.path().filename().string());
  return names;
}

// The temporary file exists from construction on, beside its target; Position counts every byte
// written (3 + 100000 = 100003); Commit moves the data to the target and the temporary name is
// gone afterwards.
TEST(AtomicFile, ReadBackAndCommit) {
  TempDir dir;
  {
    AtomicFile file(dir / "x.bin");
    const fs::path temp = file.TempPath();
    EXPECT_EQ(temp.parent_path(), dir.path());
    EXPECT_TRUE(fs::exists(temp));
    const std::string big(100000, 'z');
    file.Write("abc", 3);
    file.Write(big.data(), big.size());
    EXPECT_EQ(file.Position(), 100003);
    EXPECT_EQ(file.ReadBack(0, 5), "abczz");
    // Reading 10 bytes from offset 100000 would reach 100010, past the 100003 written, so ReadBack
    // throws instead of returning a short result.
    EXPECT_THROW(file.ReadBack(100000, 10), EFileError);
    file.Commit();
    EXPECT_FALSE(fs::exists(temp));
  }
  EXPECT_EQ(fs::file_size(dir / "x.bin"), 100003u);
  {
    AtomicFile abandoned(dir / "y.bin");
    abandoned.Write("abc", 3);
  }
  // y.bin was never committed: destroying it without Commit leaves neither the target nor its
  // temporary file, so only x.bin is listed.
  EXPECT_EQ(Listing(dir.path()), std::set<std::string>{"x.bin"});
}

// Files of a set replace their targets together; when one cannot, the others are put back.
TEST(AtomicFileSet, AllReplacedOrNone) {
  TempDir dir;
  const std::vector<fs::path> targets = {dir / "a.pdf", dir / "b.pdf", dir / "c.pdf"};
  auto write_set = [&](const std::string& text) {
    std::vector<std::unique_ptr<AtomicFile>> files;
    for (const auto& t : targets) {
      files.push_back(std::make_unique<AtomicFile>(t));
      files.back()->Write(text.data(), text.size());
    }
    return files;
  };
  WriteFile(targets[0], "old a");
  WriteFile(targets[2], "old c");  // b is new
  {
    auto files = write_set("new");
    fs::remove(files[2]->TempPath());  // the last rename cannot happen
    std::vector<AtomicFile*> set = {files[0].get(), files[1].get(), files[2].get()};
    try {
      AtomicFile::CommitAll(set);
      FAIL() << "no error";
    } catch (const EReplaceError& e) {
      // The error names the target whose rename failed, here the third of the set.
      EXPECT_EQ(e.target(), targets[2]);
    }
  }
  // Rollback puts back a.pdf and c.pdf with their old contents, and b.pdf, which had no earlier
  // version, is absent again rather than left with the new text.
  EXPECT_EQ(Listing(dir.path()), (std::set<std::string>{"a.pdf", "c.pdf"}));
  EXPECT_EQ(ReadFile(targets[0]), "old a");
  EXPECT_EQ(ReadFile(targets[2]), "old c");
  {
    auto files = write_set("new");
    std::vector<AtomicFile*> set = {files[0].get(), files[1].get(), files[2].get()};
    // With all temporary files in place, every target now holds the new text, b.pdf included.
    AtomicFile::CommitAll(set);
  }
  EXPECT_EQ(Listing(dir.path()), (std::set<std::string>{"a.pdf", "b.pdf", "c.pdf"}));
  for (const auto& t : targets) EXPECT_EQ(ReadFile(t), "new");
}

}  // namespace
}  // namespace certfill
