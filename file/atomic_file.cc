#include "file/atomic_file.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <random>
#include <set>
#include <thread>
#include <vector>

namespace certfill {

namespace fs = std::filesystem;

namespace {

constexpr size_t kBufferSize = 16 * 1024;

[[noreturn]] void Fail(const std::string& what, const fs::path& path, int err) {
  throw EFileError(what + " " + path.string() + ": " + std::strerror(err));
}

std::string RandomSuffix() {
  static constexpr char kChars[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  std::random_device rd;
  std::string s;
  for (int i = 0; i < 8; ++i) s += kChars[rd() % (sizeof kChars - 1)];
  return s;
}

fs::path FolderOf(const fs::path& file) {
  return file.has_parent_path() ? file.parent_path() : fs::path(".");
}

// The temporary files of the process. One lock covers making and registering a file,
// renaming a set into place and the sweep after an interrupting signal, so the sweep never meets
// a file that is about to appear nor a set that is half renamed.
struct Registry {
  std::mutex mutex;
  std::set<std::string> temps;
  std::atomic<bool> interrupted{false};  // a signal came; its sweep may still wait for the lock
};

Registry& Temporaries() {
  static Registry registry;
  return registry;
}

// The interrupting signals, once RemoveTemporaryFilesOnInterrupt has blocked them.
sigset_t g_interrupts;

// Whether an interrupt came: seen by the signal thread, or still pending because that thread
// has not run yet (a busy machine may hold it back for many milliseconds).
bool Interrupted(const Registry& registry) {
  if (registry.interrupted) return true;
  sigset_t pending;
  if (::sigpending(&pending) != 0) return false;
  for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT})
    if (sigismember(&g_interrupts, sig) && sigismember(&pending, sig)) return true;
  return false;
}

// Leaves the process to the signal thread, which sweeps the temporary files and ends it.
[[noreturn]] void AwaitTheEnd() {
  for (;;) ::pause();
}

// Waits for the interrupting signals (blocked in every thread), then removes the temporary
// files and ends the process with that signal. The lock stays held: nothing is made or renamed
// after the sweep.
[[noreturn]] void AwaitInterrupt(sigset_t signals) {
  int sig = 0;
  while (::sigwait(&signals, &sig) != 0) {
  }
  Registry& registry = Temporaries();
  registry.interrupted = true;
  registry.mutex.lock();
  for (const std::string& temp : registry.temps) ::unlink(temp.c_str());
  ::signal(sig, SIG_DFL);
  sigset_t one;
  sigemptyset(&one);
  sigaddset(&one, sig);
  ::pthread_sigmask(SIG_UNBLOCK, &one, nullptr);
  ::raise(sig);
  ::_exit(128 + sig);
}

// A hidden temporary name beside the target, named after it, so that a leftover after a crash
// is easy to recognise; a long target name is shortened (at a character boundary) to fit.
std::string TempName(const fs::path& target) {
  std::string name = target.filename().string();
  const std::string tail = ".tmp-";
  const size_t room = kFileNameMax - 1 - tail.size() - 8;
  if (name.size() > room) {
    size_t cut = room;
    while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80) --cut;
    name.resize(cut);
  }
  return "." + name + tail;
}

}  // namespace

std::string WhyNotWritable(const fs::path& file) {
  std::error_code ec;
  const fs::path folder = FolderOf(file);
  if (file.filename().native().size() > kFileNameMax)
    return "имя файла длиннее " + std::to_string(kFileNameMax) + " байт — сократите его";
  if (!fs::exists(folder, ec)) return "папки «" + folder.string() + "» нет";
  if (!fs::is_directory(folder, ec)) return "«" + folder.string() + "» — не папка";
  if (fs::is_directory(file, ec)) return "на месте файла находится папка с тем же именем";
  if (::access(folder.c_str(), W_OK) != 0) return "нет прав на запись в папку";
  const fs::space_info space = fs::space(folder, ec);
  if (!ec && space.available < (1u << 20)) return "на диске нет места";
  return "файл занят другой программой или диск недоступен";
}

void RemoveTemporaryFilesOnInterrupt() {
  static std::once_flag once;
  std::call_once(once, [] {
    sigset_t signals;
    sigemptyset(&signals);
    for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
      struct sigaction earlier {};
      // A signal the starting process ignored (a command run with & from a script) stays so.
      if (::sigaction(sig, nullptr, &earlier) == 0 && earlier.sa_handler == SIG_IGN) continue;
      sigaddset(&signals, sig);
    }
    ::pthread_sigmask(SIG_BLOCK, &signals, nullptr);
    g_interrupts = signals;
    std::thread(AwaitInterrupt, signals).detach();
  });
}

AtomicFile::AtomicFile(fs::path target) : target_(std::move(target)) {
  if (target_.empty() || !target_.has_filename()) Fail("Cannot write", target_, EISDIR);
  if (target_.filename().native().size() > kFileNameMax)
    Fail("Cannot write", target_, ENAMETOOLONG);
  struct stat st {};
  const bool exists = ::stat(target_.c_str(), &st) == 0;
  if (exists && S_ISDIR(st.st_mode)) Fail("Cannot write", target_, EISDIR);
  const std::string stem = TempName(target_);
  Registry& registry = Temporaries();
  for (int attempt = 0; fd_ < 0; ++attempt) {
    temp_ = FolderOf(target_) / (stem + RandomSuffix());
    int err = 0;
    {
      // Made and registered under the lock: an interrupt sweeps it or finds it not yet made.
      std::lock_guard lock(registry.mutex);
      registry.temps.insert(temp_.native());
      fd_ = ::open(temp_.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
      if (fd_ < 0) {
        err = errno;
        registry.temps.erase(temp_.native());
      }
    }
    if (fd_ < 0 && (err != EEXIST || attempt >= 100)) {
      temp_.clear();
      Fail("Cannot create a file beside", target_, err);
    }
  }
  if (exists) ::fchmod(fd_, st.st_mode & 07777);  // best effort: keep the replaced file's mode
  buffer_.reserve(kBufferSize);
}

AtomicFile::~AtomicFile() {
  if (fd_ >= 0) ::close(fd_);
  if (committed_ || temp_.empty()) return;
  Registry& registry = Temporaries();
  std::lock_guard lock(registry.mutex);
  ::unlink(temp_.c_str());
  registry.temps.erase(temp_.native());
}

void AtomicFile::WriteAll(const char* p, size_t len) {
  while (len > 0) {
    ssize_t n = ::write(fd_, p, len);
    if (n < 0) {
      if (errno == EINTR) continue;
      Fail("Cannot write", temp_, errno);
    }
    p += n;
    len -= static_cast<size_t>(n);
    written_ += n;
  }
}

void AtomicFile::Flush() {
  WriteAll(buffer_.data(), buffer_.size());
  buffer_.clear();
}

void AtomicFile::Write(const void* data, size_t len) {
  if (fd_ < 0) throw EFileError("Write to a closed file " + target_.string());
  if (buffer_.size() + len > kBufferSize) Flush();
  if (len >= kBufferSize) {
    WriteAll(static_cast<const char*>(data), len);  // large blocks skip the buffer
  } else {
    buffer_.append(static_cast<const char*>(data), len);
  }
}

std::string AtomicFile::ReadBack(int64_t offset, size_t len) {
  if (fd_ < 0) throw EFileError("Read from a closed file " + target_.string());
  Flush();
  if (offset < 0 || offset + static_cast<int64_t>(len) > written_)
    throw EFileError("ReadBack beyond the end of " + temp_.string());
  std::string out(len, '\0');
  size_t done = 0;
  while (done < len) {
    ssize_t n = ::pread(fd_, out.data() + done, len - done, offset + static_cast<off_t>(done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) Fail("Cannot read", temp_, n < 0 ? errno : EIO);
    done += static_cast<size_t>(n);
  }
  return out;
}

void AtomicFile::Close() {
  if (fd_ < 0) {
    if (temp_.empty() || committed_) throw EFileError("Close of a closed file " + target_.string());
    return;
  }
  Flush();
  if (::fsync(fd_) != 0) Fail("Cannot flush", temp_, errno);
  int fd = fd_;
  fd_ = -1;
  if (::close(fd) != 0) Fail("Cannot close", temp_, errno);
}

void AtomicFile::Commit() {
  AtomicFile* self = this;
  CommitAll(std::span<AtomicFile* const>(&self, 1));
}

void AtomicFile::CommitAll(std::span<AtomicFile* const> files) {
  for (AtomicFile* f : files) f->Close();

  // Exchanging the new file with the target keeps the earlier one under the temporary name
  // until the whole set is in place, so a later failure can put it back. An interrupt waits
  // for the lock: it finds the earlier set or the new one, never a mixture.
  enum Done { kExchanged, kMoved, kReplaced };
  std::vector<Done> done;
  Registry& registry = Temporaries();
  std::unique_lock lock(registry.mutex);
  // An interrupt that came before the renames keeps the earlier set.
  if (Interrupted(registry)) {
    lock.unlock();
    AwaitTheEnd();
  }
  auto undo = [&] {
    for (size_t j = done.size(); j-- > 0;) {
      const char* temp = files[j]->temp_.c_str();
      const char* target = files[j]->target_.c_str();
      if (done[j] == kExchanged)
        ::renameat2(AT_FDCWD, temp, AT_FDCWD, target, RENAME_EXCHANGE);
      else if (done[j] == kMoved)
        ::rename(target, temp);
      // kReplaced: the file system cannot exchange; the earlier file is gone already
    }
  };
  for (AtomicFile* f : files) {
    const char* temp = f->temp_.c_str();
    const char* target = f->target_.c_str();
    int rc = ::renameat2(AT_FDCWD, temp, AT_FDCWD, target, RENAME_EXCHANGE);
    Done how = kExchanged;
    if (rc != 0 && errno == ENOENT && ::access(temp, F_OK) == 0) {
      how = kMoved;  // no earlier file
      rc = ::renameat2(AT_FDCWD, temp, AT_FDCWD, target, RENAME_NOREPLACE);
      if (rc != 0 && errno == EINVAL) rc = ::rename(temp, target);
    } else if (rc != 0 && (errno == EINVAL || errno == ENOSYS)) {
      how = kReplaced;
      rc = ::rename(temp, target);
    }
    if (rc != 0) {
      const int err = errno;
      undo();
      throw EReplaceError("Cannot replace " + f->target_.string() + ": " + std::strerror(err),
                          f->target_);
    }
    done.push_back(how);
  }
  std::set<fs::path> folders;
  for (size_t i = 0; i < files.size(); ++i) {
    AtomicFile* f = files[i];
    if (done[i] == kExchanged) ::unlink(f->temp_.c_str());  // the earlier file
    f->committed_ = true;
    registry.temps.erase(f->temp_.native());
    folders.insert(FolderOf(f->target_));
  }
  lock.unlock();
  // Make the renames themselves durable; a failure here no longer risks the files' content.
  for (const fs::path& folder : folders) {
    int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
      ::fsync(dir);
      ::close(dir);
    }
  }
  // A signal that came while the set was being renamed ends the process once its sweep gets the
  // lock; until then this thread goes no further, so the interrupted run never ends as a
  // success.
  if (Interrupted(registry)) AwaitTheEnd();
}

}  // namespace certfill
