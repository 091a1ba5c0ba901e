#include "file/atomic_file.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <random>
#include <set>
#include <vector>

namespace certfill {

namespace fs = std::filesystem;

namespace {

constexpr size_t kBufferSize = 16 * 1024;
constexpr size_t kNameMax = 255;  // bytes of one name, on every file system we write to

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

// The temporary files of the process, for a signal handler: a fixed table, since the handler
// may neither allocate nor lock. A slot is free (0), being filled (1), a file being written (2)
// or a file of a set being renamed (3), which only its CommitAll removes.
struct TempSlot {
  std::atomic<int> state{0};
  char path[PATH_MAX]{};
};
constexpr int kSlots = 256;
// Set up at compile time: a table filled at start-up would bring its megabyte into memory.
constinit TempSlot g_slots[kSlots];
std::atomic<int> g_commits{0};  // CommitAll calls under way
std::atomic<int> g_signal{0};   // the interrupting signal, once one came

int Register(const fs::path& temp) {
  const std::string& s = temp.native();
  if (s.size() >= PATH_MAX) return -1;
  for (int i = 0; i < kSlots; ++i) {
    int expected = 0;
    if (g_slots[i].state.compare_exchange_strong(expected, 1)) {
      std::memcpy(g_slots[i].path, s.c_str(), s.size() + 1);
      g_slots[i].state.store(2);
      return i;
    }
  }
  return -1;  // more files at once than slots: written as usual, only not swept by a signal
}

[[noreturn]] void Die(int sig) {
  ::signal(sig, SIG_DFL);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, sig);
  ::pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
  ::raise(sig);
  ::_exit(128 + sig);
}

void OnInterrupt(int sig) {
  g_signal.store(sig);
  RemoveTemporaryFiles();
  if (g_commits.load() == 0) Die(sig);
  // else the set being renamed is put in place first; its CommitAll ends the process
}

void ThrowIfInterrupted() {
  if (g_signal.load() != 0) throw EFileError("Interrupted");
}

// A hidden temporary name beside the target, named after it, so that a leftover after a crash
// is easy to recognise; a long target name is shortened (at a character boundary) to fit.
std::string TempName(const fs::path& target) {
  std::string name = target.filename().string();
  const std::string tail = ".tmp-";
  const size_t room = kNameMax - 1 - tail.size() - 8;
  if (name.size() > room) {
    size_t cut = room;
    while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80) --cut;
    name.resize(cut);
  }
  return "." + name + tail;
}

}  // namespace

void RemoveTemporaryFiles() {
  for (auto& slot : g_slots)
    if (slot.state.load() == 2) ::unlink(slot.path);
}

void RemoveTemporaryFilesOnInterrupt() {
  struct sigaction action {};
  action.sa_handler = OnInterrupt;
  sigemptyset(&action.sa_mask);
  sigaddset(&action.sa_mask, SIGINT);
  sigaddset(&action.sa_mask, SIGTERM);
  ::sigaction(SIGINT, &action, nullptr);
  ::sigaction(SIGTERM, &action, nullptr);
}

AtomicFile::AtomicFile(fs::path target) : target_(std::move(target)) {
  if (target_.empty() || !target_.has_filename()) Fail("Cannot write", target_, EISDIR);
  if (target_.filename().native().size() > kNameMax) Fail("Cannot write", target_, ENAMETOOLONG);
  struct stat st {};
  const bool exists = ::stat(target_.c_str(), &st) == 0;
  if (exists && S_ISDIR(st.st_mode)) Fail("Cannot write", target_, EISDIR);
  const std::string stem = TempName(target_);
  for (int attempt = 0; fd_ < 0; ++attempt) {
    temp_ = FolderOf(target_) / (stem + RandomSuffix());
    // Known to the signal handler before it exists, so that no moment leaves it unknown.
    slot_ = Register(temp_);
    if (g_signal.load() != 0) {
      Unregister();
      temp_.clear();
      ThrowIfInterrupted();
    }
    fd_ = ::open(temp_.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd_ < 0) {
      int err = errno;
      Unregister();
      if (err != EEXIST || attempt >= 100) {
        temp_.clear();
        Fail("Cannot create a file beside", target_, err);
      }
    }
  }
  if (exists) ::fchmod(fd_, st.st_mode & 07777);  // best effort: keep the replaced file's mode
  buffer_.reserve(kBufferSize);
}

AtomicFile::~AtomicFile() {
  if (fd_ >= 0) ::close(fd_);
  if (!committed_ && !temp_.empty()) ::unlink(temp_.c_str());
  Unregister();
}

void AtomicFile::Unregister() {
  if (slot_ >= 0) g_slots[slot_].state.store(0);
  slot_ = -1;
}

void AtomicFile::WriteAll(const char* p, size_t len) {
  while (len > 0) {
    ssize_t n = ::write(fd_, p, len);
    if (n < 0) {
      if (errno == EINTR) {
        ThrowIfInterrupted();
        continue;
      }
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
    if (temp_.empty() || committed_)
      throw EFileError("Close of a closed file " + target_.string());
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
  // While a set is renamed, an interrupting signal only marks itself; the last CommitAll to
  // finish sweeps the temporary files and ends the process.
  struct Busy {
    Busy() { g_commits.fetch_add(1); }
    ~Busy() {
      if (g_commits.fetch_sub(1) == 1) {
        if (int sig = g_signal.load()) {
          RemoveTemporaryFiles();
          Die(sig);
        }
      }
    }
  } busy;
  ThrowIfInterrupted();
  for (AtomicFile* f : files) f->Close();

  // Exchanging the new file with the target keeps the earlier one under the temporary name
  // until the whole set is in place, so a later failure can put it back.
  enum Done { kExchanged, kMoved, kReplaced };
  std::vector<Done> done;
  for (AtomicFile* f : files)
    if (f->slot_ >= 0) g_slots[f->slot_].state.store(3);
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
    for (AtomicFile* f : files)
      if (f->slot_ >= 0) g_slots[f->slot_].state.store(2);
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
    f->Unregister();
    folders.insert(FolderOf(f->target_));
  }
  // Make the renames themselves durable; a failure here no longer risks the files' content.
  for (const fs::path& folder : folders) {
    int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
      ::fsync(dir);
      ::close(dir);
    }
  }
}

}  // namespace certfill
