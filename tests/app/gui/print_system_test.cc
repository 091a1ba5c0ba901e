// Printing through the real print system: a private cupsd of the test's own (its configuration,
// spool and socket in a scratch folder; the system's CUPS is never touched) with a cups-pdf
// queue. The window's print and `certfill print` hand it the written files; the test checks what
// CUPS received (our PDF itself, scaling off, the pages, copies and order asked for) and what came
// out of the queue (every page's content at actual size and in place, within 0.5 mm).
#include <gtest/gtest.h>
#include <pwd.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QImage>
#include <QPdfDocument>
#include <QTest>
#include <QTransform>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <regex>
#include <set>
#include <thread>

#include "app/gui/dialogs.h"
#include "app/gui/main_window.h"
#include "app/save.h"
#include "tests/app/gui/gui_fakes.h"
#include "tests/support/test_support.h"

namespace certfill {
namespace {

using testing::ReadFile;
using testing::RunCommand;
using testing::ShellQuote;
using testing::TempDir;
using testing::WriteFile;
namespace fs = std::filesystem;

// cupsd in the foreground, for as long as this object lives; it dies with the test process too.
class PrivateCups {
 public:
  PrivateCups() {
    chmod(dir_.path().c_str(), 0755);  // the filters run as user lp
    for (const char* sub : {"etc", "spool/tmp", "cache", "run", "log"})
      fs::create_directories(dir_ / sub);
    const std::string root = dir_.path().string();
    WriteFile(dir_ / "cups-files.conf",
              "ServerRoot " + root + "/etc\nRequestRoot " + root + "/spool\nTempDir " + root +
                  "/spool/tmp\nCacheDir " + root + "/cache\nStateDir " + root + "/run\nAccessLog " +
                  root +
                  "/log/access_log\n"
                  "ErrorLog " +
                  root + "/log/error_log\nPageLog " + root + "/log/page_log\nFileDevice No\n");
    // Debug logging lists every filter's arguments: the job's options as CUPS took them.
    WriteFile(dir_ / "cupsd.conf", "Listen " + Socket() +
                                       "\nLogLevel debug\nPreserveJobFiles Yes\n"
                                       "PreserveJobHistory Yes\nBrowsing No\nWebInterface No\n"
                                       "DefaultAuthType None\n<Location />\n  Order allow,deny\n"
                                       "  Allow all\n</Location>\n<Policy default>\n"
                                       "  <Limit All>\n    Order deny,allow\n  </Limit>\n"
                                       "</Policy>\n");
    const std::string conf = (dir_ / "cupsd.conf").string(),
                      files = (dir_ / "cups-files.conf").string();
    pid_ = fork();
    if (pid_ == 0) {
      prctl(PR_SET_PDEATHSIG, SIGKILL);
      sigset_t none;
      sigemptyset(&none);
      sigprocmask(SIG_SETMASK, &none, nullptr);
      execl("/usr/sbin/cupsd", "cupsd", "-f", "-c", conf.c_str(), "-s", files.c_str(), nullptr);
      _exit(127);
    }
    for (int i = 0; i < 100 && !fs::exists(Socket()); ++i) {
      if (waitpid(pid_, nullptr, WNOHANG) == pid_) {
        pid_ = -1;
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    if (pid_ > 0 && fs::exists(Socket())) setenv("CUPS_SERVER", Socket().c_str(), 1);
  }
  ~PrivateCups() {
    unsetenv("CUPS_SERVER");
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    for (int i = 0; i < 50; ++i) {
      if (waitpid(pid_, nullptr, WNOHANG) == pid_) return;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  PrivateCups(const PrivateCups&) = delete;
  PrivateCups& operator=(const PrivateCups&) = delete;

  bool Started() const { return pid_ > 0 && getenv("CUPS_SERVER") != nullptr; }
  std::string Socket() const { return (dir_ / "cups.sock").string(); }
  std::string Log() const { return ReadFile(dir_ / "log/error_log"); }

  // The spooled document of job `id`, and the options and copies its first filter was given.
  fs::path Document(int id) const {
    char name[32];
    std::snprintf(name, sizeof name, "d%05d-001", id);
    return dir_ / "spool" / name;
  }
  std::string Argument(int id, int index) const {
    const std::regex line("\\[Job " + std::to_string(id) + "\\] argv\\[" + std::to_string(index) +
                          "\\]=\"([^\"]*)\"");
    std::smatch m;
    const std::string log = Log();
    return std::regex_search(log, m, line) ? m[1].str() : std::string();
  }

  // Waits (up to 40 s) until job `id` of `queue` is completed.
  bool WaitCompleted(const std::string& queue, int id) const {
    const std::string job = queue + "-" + std::to_string(id) + " ";
    for (int i = 0; i < 400; ++i) {
      if (RunCommand("lpstat -W completed -o " + queue).output.find(job) != std::string::npos)
        return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
  }

 private:
  TempDir dir_;
  pid_t pid_ = -1;
};

// The bounds of a page's ink in millimetres, rendered at 200 dpi; `turns` quarter turns
// clockwise first.
QRectF InkMillimetres(QPdfDocument& doc, int page, int turns) {
  constexpr double kDpi = 200, kMm = 25.4 / kDpi;
  const QImage image = doc.render(page, (doc.pagePointSize(page) * kDpi / 72).toSize())
                           .transformed(QTransform().rotate(90.0 * turns))
                           .convertToFormat(QImage::Format_Grayscale8);
  int left = image.width(), top = image.height(), right = -1, bottom = -1;
  for (int y = 0; y < image.height(); ++y) {
    const uchar* line = image.constScanLine(y);
    for (int x = 0; x < image.width(); ++x) {
      if (line[x] > 160) continue;
      left = std::min(left, x), right = std::max(right, x);
      top = std::min(top, y), bottom = std::max(bottom, y);
    }
  }
  if (right < 0) return {};
  return QRectF(left * kMm, top * kMm, (right - left + 1) * kMm, (bottom - top + 1) * kMm);
}

// The portrait sheet that came out holds the landscape page turned a quarter: turned back, its
// content stands where the written page has it, at the same size.
void ExpectSamePlace(QPdfDocument& written, int written_page, QPdfDocument& printed,
                     int printed_page) {
  SCOPED_TRACE("written page " + std::to_string(written_page + 1) + ", printed page " +
               std::to_string(printed_page + 1));
  const QRectF want = InkMillimetres(written, written_page, 0);
  ASSERT_FALSE(want.isEmpty());
  QRectF best;
  double best_error = 1e9;
  for (int turns : {1, 3}) {
    const QRectF got = InkMillimetres(printed, printed_page, turns);
    const double error =
        std::max({std::abs(got.left() - want.left()), std::abs(got.top() - want.top()),
                  std::abs(got.right() - want.right()), std::abs(got.bottom() - want.bottom())});
    if (error < best_error) best_error = error, best = got;
  }
  EXPECT_LT(best_error, 0.5) << "written " << want.left() << "," << want.top() << " "
                             << want.width() << "x" << want.height() << " mm; printed "
                             << best.left() << "," << best.top() << " " << best.width() << "x"
                             << best.height() << " mm";
}

// cups-pdf writes into the PDF folder of the job's user; the files of this test are found by
// their unique name and removed.
class QueueOutput {
 public:
  explicit QueueOutput(std::string stem) : stem_(std::move(stem)) {
    const passwd* user = getpwuid(getuid());
    folder_ = fs::path(user ? user->pw_dir : "/root") / "PDF";
  }
  ~QueueOutput() {
    for (const fs::path& file : Files()) fs::remove(file);
  }
  std::set<fs::path> Files() const {
    std::set<fs::path> files;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(folder_, ec)) {
      if (entry.path().filename().string().find(stem_) != std::string::npos)
        files.insert(entry.path());
    }
    return files;
  }
  // The one file that came out since `before`.
  fs::path NewFile(const std::set<fs::path>& before) const {
    for (int i = 0; i < 100; ++i) {
      for (const fs::path& file : Files()) {
        if (!before.count(file)) return file;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return {};
  }

 private:
  std::string stem_;
  fs::path folder_;
};

TEST(PrintSystem, WindowAndCommandHandThePdfItselfToCupsAtActualSize) {
  if (geteuid() != 0) GTEST_SKIP() << "a private cupsd with the cups-pdf backend needs root";
  if (!fs::exists("/usr/sbin/cupsd") || !fs::exists("/usr/lib/cups/backend/cups-pdf"))
    GTEST_SKIP() << "cupsd cannot start: packages cups and printer-driver-cups-pdf are missing";
  PrivateCups cups;
  if (!cups.Started()) GTEST_SKIP() << "cupsd cannot start:\n" << cups.Log();

  // The example class under a name of this run, saved from the window.
  TempDir dir;
  const std::string stem = "cupstest" + std::to_string(getpid());
  fs::copy_file(testing::SourceDir() / "examples" / "attestaty-11a.xlsx", dir / (stem + ".xlsx"));
  QueueOutput output(stem);
  testing::FakeDialogs dialogs;
  MainWindow window(dialogs, [](AppState& s, const fs::path& f) { SaveCertificates(s, f); });
  window.PrintFile(0);  // nothing saved yet: nothing asked
  EXPECT_EQ(dialogs.printer_pages, 0);
  window.LoadWorkbook(dir / (stem + ".xlsx"));
  window.ChooseManufacturer(0);
  dialogs.folders.push_back(dir.path());
  window.Save();
  ASSERT_TRUE(window.FilesCurrent());
  ASSERT_TRUE(window.PrintButton.isEnabled());
  const auto files = OutputFiles(dir.path(), stem);

  // No printer yet: the window says how to add one, and offers no file to print into.
  dialogs.printer_name = "any";
  window.PrintFile(0);
  EXPECT_EQ(dialogs.printer_pages, 0);
  ASSERT_EQ(dialogs.errors.size(), 1u);
  EXPECT_TRUE(dialogs.errors[0].contains("нет ни одного принтера"))
      << dialogs.errors[0].toStdString();
  dialogs.errors.clear();

  const std::string queue = "certfill_pdf";
  auto added = RunCommand("lpadmin -p " + queue +
                          " -v cups-pdf:/ -P /usr/share/ppd/cups-pdf/CUPS-PDF_noopt.ppd -E");
  ASSERT_EQ(added.status, 0) << added.output;

  // A print into a file is refused, most of all into a file of the set.
  const std::string title = ReadFile(files[0]);
  dialogs.print_to = files[0];
  window.PrintFile(0);
  EXPECT_FALSE(window.Printing());
  ASSERT_EQ(dialogs.errors.size(), 1u);
  EXPECT_EQ(ReadFile(files[0]), title);
  dialogs.errors.clear();
  dialogs.print_to.clear();

  // The window: title pages 2-3, two copies, last page first.
  dialogs.printer_name = QString::fromStdString(queue);
  dialogs.from_page = 2;
  dialogs.to_page = 3;
  dialogs.copies = 2;
  dialogs.reverse = true;
  std::set<fs::path> before = output.Files();
  window.PrintFile(0);
  ASSERT_TRUE(window.Printing()) << (dialogs.errors.empty() ? "" : dialogs.errors[0].toStdString());
  EXPECT_FALSE(window.PrintButton.isEnabled());  // no second job while this one goes
  QTRY_VERIFY_WITH_TIMEOUT(!window.Printing(), 30000);
  ASSERT_TRUE(dialogs.errors.empty()) << dialogs.errors.front().toStdString();
  ASSERT_TRUE(cups.WaitCompleted(queue, 1)) << cups.Log();
  EXPECT_EQ(ReadFile(cups.Document(1)), ReadFile(files[0]));  // our PDF, not a raster
  EXPECT_EQ(cups.Argument(1, 4), "2");                        // copies
  const std::string options = cups.Argument(1, 5);
  for (const char* option : {"print-scaling=none", "page-ranges=2-3", "outputorder=reverse"})
    EXPECT_NE(options.find(option), std::string::npos) << option << " in " << options;
  EXPECT_NE(options.find("nofit-to-page"), std::string::npos) << options;

  const fs::path from_window = output.NewFile(before);
  ASSERT_FALSE(from_window.empty()) << "nothing came out of the queue";
  QPdfDocument written, printed;
  ASSERT_EQ(written.load(FromPath(files[0])), QPdfDocument::Error::None);
  ASSERT_EQ(printed.load(FromPath(from_window)), QPdfDocument::Error::None);
  ASSERT_EQ(printed.pageCount(), 2);
  ExpectSamePlace(written, 2, printed, 0);  // last page first
  ExpectSamePlace(written, 1, printed, 1);

  // The command line: page 1 of the blank, in order.
  before = output.Files();
  auto r = RunCommand(std::string(CERTFILL_BIN) + " print " + ShellQuote(files[1].string()) +
                      " --printer " + queue + " --pages 1");
  ASSERT_EQ(r.status, 0) << r.output;
  ASSERT_TRUE(cups.WaitCompleted(queue, 2)) << cups.Log();
  EXPECT_EQ(ReadFile(cups.Document(2)), ReadFile(files[1]));
  EXPECT_EQ(cups.Argument(2, 4), "1");
  EXPECT_EQ(cups.Argument(2, 5).find("outputorder=reverse"), std::string::npos);
  EXPECT_NE(cups.Argument(2, 5).find("print-scaling=none"), std::string::npos);
  const fs::path from_command = output.NewFile(before);
  ASSERT_FALSE(from_command.empty()) << "nothing came out of the queue";
  ASSERT_EQ(written.load(FromPath(files[1])), QPdfDocument::Error::None);
  ASSERT_EQ(printed.load(FromPath(from_command)), QPdfDocument::Error::None);
  ASSERT_EQ(printed.pageCount(), 1);
  ExpectSamePlace(written, 0, printed, 0);
}

}  // namespace
}  // namespace certfill
