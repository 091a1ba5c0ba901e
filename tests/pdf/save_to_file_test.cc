// SaveToFile: whole files that qpdf accepts, reproducible bytes, and atomic replacement:
// a failed save leaves nothing behind and an existing file intact.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <set>

#include "pdf/document.h"
#include "pdf/errors.h"
#include "tests/pdf/pdf_test_util.h"
#include "tests/support/test_support.h"

namespace certfill::pdf {
namespace {

namespace fs = std::filesystem;
using certfill::testing::QpdfProblems;
using certfill::testing::ReadFile;
using certfill::testing::TempDir;
using certfill::testing::WriteFile;
using testing::ScopedEnv;

// Lists entry names of one directory, not its subfolders. Comparing sets or counts before and
// after a save is how these tests detect a temporary file left beside the target.
std::set<std::string> Listing(const fs::path& dir) {
  std::set<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.insert(e.path().filename().string());
  return names;
}

// N empty A4 landscape pages, as the page generators set them up.
std::unique_ptr<TPdfDocument> LandscapeDocument(int pages) {
  auto doc = std::make_unique<TPdfDocument>();
  doc->SetScreenLogPixels(254);
  doc->SetDefaultPageLandscape(true);
  doc->Info().SetAuthor("vevuzidivoz");
  // With pages set to 0 the document starts with no pages, which PagesWithContentPassQpdf relies
  // on so it can add each page and draw on it itself.
  for (int i = 0; i < pages; ++i) doc->AddPage();
  return doc;
}

// Two documents built the same way are saved to separate files and must be byte-identical. The
// page tree's /Count must equal the page count, for example "/Count 40>>" for forty pages, with no
// space before the closing brackets.
TEST(PdfSaveToFile, LandscapePagesPassQpdfAndAreReproducible) {
  // The expected CreationDate and ModDate strings below are checked against this fixed
  // SOURCE_DATE_EPOCH, which also keeps the a and b saves comparable byte for byte.
  ScopedEnv epoch("SOURCE_DATE_EPOCH", "1700000000");
  TempDir dir;
  // Three sizes with an a file and a b file each give six files, the count the final listing check
  // expects.
  for (int pages : {1, 3, 40}) {
    const fs::path a = dir / ("a" + std::to_string(pages) + ".pdf");
    const fs::path b = dir / ("b" + std::to_string(pages) + ".pdf");
    ASSERT_TRUE(LandscapeDocument(pages)->SaveToFile(a));
    ASSERT_TRUE(LandscapeDocument(pages)->SaveToFile(b));
    EXPECT_EQ(QpdfProblems(a), "") << pages;
    const std::string bytes = ReadFile(a);
    EXPECT_EQ(bytes, ReadFile(b)) << pages;
    EXPECT_NE(bytes.find("/Count " + std::to_string(pages) + ">>"), std::string::npos);
    EXPECT_NE(bytes.find("/CreationDate(D:20231114221320Z)/Author(vevuzidivoz)"
                         "/ModDate(D:20231114221320Z)>>"),
              std::string::npos);
  }
  // Nothing but the files themselves: no temporary file is left over.
  EXPECT_EQ(Listing(dir.path()).size(), 6u);
}

TEST(PdfSaveToFile, PagesWithContentPassQpdf) {
  TempDir dir;
  // Canvas() is called right after each AddPage, so the loop relies on it addressing the page just
  // added, giving each page a different amount of drawing.
  auto doc = LandscapeDocument(0);
  for (int p = 0; p < 3; ++p) {
    doc->AddPage();
    TPdfWrite& w = doc->Canvas().Contents()->Writer();
    for (int i = 0; i < 30 * p; ++i)  // 0, 540 and 1080 bytes: stored, deflated, deflated
      w.AddWithSpace(i * 10.5).AddWithSpace(595 - i * 3.25).Add("m 100 100 l S\n");
  }
  ASSERT_TRUE(doc->SaveToFile(dir / "content.pdf"));
  EXPECT_EQ(QpdfProblems(dir / "content.pdf"), "");
}

// The save must replace the old content, keep the 0640 mode the file already had rather than a
// default, and leave no temporary file behind.
TEST(PdfSaveToFile, ReplacesAnExistingFileKeepingItsMode) {
  TempDir dir;
  const fs::path target = dir / "out.pdf";
  WriteFile(target, "old content");
  ASSERT_EQ(chmod(target.c_str(), 0640), 0);
  ASSERT_TRUE(LandscapeDocument(1)->SaveToFile(target));
  EXPECT_EQ(ReadFile(target).substr(0, 9), "%PDF-1.3\n");
  struct stat st {};
  ASSERT_EQ(stat(target.c_str(), &st), 0);
  // Masking with 07777 also covers the setuid, setgid and sticky bits, so none of them may be
  // added either.
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  EXPECT_EQ(Listing(dir.path()), std::set<std::string>{"out.pdf"});
}

TEST(PdfSaveToFile, NewFileGetsTheUsualMode) {
  TempDir dir;
  // The umask is set only around the save and restored before any assertion, so a failing ASSERT
  // cannot leave it changed. Under mask 022 the expected mode is 0666 & ~022 = 0644.
  const mode_t old = umask(022);
  const bool ok = LandscapeDocument(1)->SaveToFile(dir / "new.pdf");
  umask(old);
  ASSERT_TRUE(ok);
  struct stat st {};
  ASSERT_EQ(stat((dir / "new.pdf").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0644u);
}

TEST(PdfSaveToFile, RelativePathInTheCurrentFolder) {
  TempDir dir;
  const fs::path old = fs::current_path();
  // The working directory is restored before the assertions. The bare name must resolve against
  // it, and the listing shows that only the target appears there.
  fs::current_path(dir.path());
  const bool ok = LandscapeDocument(1)->SaveToFile("here.pdf");
  fs::current_path(old);
  EXPECT_TRUE(ok);
  EXPECT_EQ(Listing(dir.path()), std::set<std::string>{"here.pdf"});
}

// Each target fails for a different reason. Every attempt must return false, and
// SaveToStreamWriter must be null afterwards, so no save is left in progress.
TEST(PdfSaveToFile, FailuresReturnFalseAndLeaveNothing) {
  TempDir dir;
  fs::create_directory(dir / "folder");
  fs::create_directory(dir / "readonly");
  WriteFile(dir / "plain", "not a folder");
  fs::permissions(dir / "readonly", fs::perms::owner_read | fs::perms::owner_exec);
  // Root gets write access whatever the mode bits say, so the read-only case is added only when
  // access() actually denies writing.
  const bool rootIgnoresModes = access((dir / "readonly").c_str(), W_OK) == 0;

  struct Case {
    std::string what;
    fs::path target;
  };
  std::vector<Case> cases = {{"missing folder", dir / "no" / "such" / "x.pdf"},
                             {"target is a folder", dir / "folder"},
                             {"path ends in a slash", dir.path().string() + "/"},
                             {"empty path", ""},
                             // a file in place of a folder refuses everyone, root too
                             {"folder that is a file", dir / "plain" / "x.pdf"}};
  if (!rootIgnoresModes) cases.push_back({"read-only folder", dir / "readonly" / "x.pdf"});

  // The snapshot is taken after setup, so only entries created by the failed saves could change
  // it.
  const auto before = Listing(dir.path());
  for (const Case& c : cases) {
    auto doc = LandscapeDocument(1);
    EXPECT_FALSE(doc->SaveToFile(c.target)) << c.what;
    EXPECT_EQ(doc->SaveToStreamWriter(), nullptr) << c.what;
  }
  EXPECT_EQ(Listing(dir.path()), before);
  // The inner folders stay empty and the plain file keeps its text, so no attempt created anything
  // below them either.
  EXPECT_TRUE(Listing(dir / "readonly").empty());
  EXPECT_TRUE(Listing(dir / "folder").empty());
  EXPECT_EQ(ReadFile(dir / "plain"), "not a folder");
}

// A document without pages: "GetPage" stops the save; nothing is created, and an existing
// file stays as it was.
TEST(PdfSaveToFile, DocumentWithoutPagesLeavesNoFile) {
  TempDir dir;
  TPdfDocument empty;
  EXPECT_FALSE(empty.SaveToFile(dir / "empty.pdf"));
  EXPECT_TRUE(Listing(dir.path()).empty());

  WriteFile(dir / "kept.pdf", "earlier file");
  // A second failing save on the same document, this time onto an existing name, must not truncate
  // or replace that file.
  EXPECT_FALSE(empty.SaveToFile(dir / "kept.pdf"));
  EXPECT_EQ(ReadFile(dir / "kept.pdf"), "earlier file");
  EXPECT_EQ(Listing(dir.path()), std::set<std::string>{"kept.pdf"});
}

// A write that fails half-way (the file-size limit stands in for a full disk).
TEST(PdfSaveToFile, WriteFailureHalfWayKeepsTheOldFile) {
  TempDir dir;
  WriteFile(dir / "big.pdf", "earlier file");
  // The document is far larger than the 4096-byte limit set below, so the write fails part way
  // rather than at the start.
  auto doc = LandscapeDocument(200);  // about 40 KB

  struct rlimit old {};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
  struct sigaction ignore {
  }, previous{};
  // Passing RLIMIT_FSIZE raises SIGXFSZ, whose default action ends the process. Ignoring it turns
  // the oversized write into an ordinary write error that SaveToFile can report.
  ignore.sa_handler = SIG_IGN;
  sigaction(SIGXFSZ, &ignore, &previous);
  // Only the soft limit is lowered, so the earlier value can be put back without extra privileges.
  struct rlimit small = old;
  small.rlim_cur = 4096;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  const bool ok = doc->SaveToFile(dir / "big.pdf");
  // The limit and the signal handler are restored before any assertion, so later file writes in
  // the test run are unaffected.
  setrlimit(RLIMIT_FSIZE, &old);
  sigaction(SIGXFSZ, &previous, nullptr);

  EXPECT_FALSE(ok);
  EXPECT_EQ(ReadFile(dir / "big.pdf"), "earlier file");
  EXPECT_EQ(Listing(dir.path()), std::set<std::string>{"big.pdf"});
  EXPECT_EQ(doc->SaveToStreamWriter(), nullptr);
}

// A destination that fails after some bytes: its error passes through the writer unchanged,
// and the document's save is over, so a second save can begin.
class FailingStream : public TMemoryByteStream {
 public:
  // A write that would carry the stream past limit_ bytes throws before storing any of that chunk.
  // For example, with 990 bytes written, a 20-byte write throws.
  explicit FailingStream(size_t limit) : limit_(limit) {}
  void Write(const void* data, size_t len) override {
    if (Position() + static_cast<int64_t>(len) > static_cast<int64_t>(limit_))
      throw EPdfStreamError("disk full");
    TMemoryByteStream::Write(data, len);
  }

 private:
  // Total byte count the stream accepts before it throws.
  size_t limit_;
};

TEST(PdfSaveToStream, StreamErrorsPassThrough) {
  auto doc = LandscapeDocument(30);
  // The test relies on 30 pages needing more than 1000 bytes, so the error arrives in the middle
  // of the save.
  FailingStream failing(1000);
  EXPECT_THROW(doc->SaveToStream(failing), EPdfStreamError);
  EXPECT_EQ(doc->SaveToStreamWriter(), nullptr);
  // A fresh stream then receives a complete save from its header on, which shows the failed save
  // left no state behind.
  TMemoryByteStream ok;
  EXPECT_NO_THROW(doc->SaveToStream(ok));
  EXPECT_EQ(ok.Data().substr(0, 9), "%PDF-1.3\n");
}

}  // namespace
}  // namespace certfill::pdf
