/*
 * Writes a file through a temporary sibling that replaces the target only on Commit. The
 * constructor creates the temporary with O_EXCL. Write gathers small blocks in a 64 KiB buffer,
 * and WriteAll sends bytes to the descriptor and counts them in written_. ReadBack flushes first,
 * so pread sees everything written so far. Commit flushes, fsyncs, closes and renames, then syncs
 * the folder; without a successful Commit, the destructor unlinks the temporary and the target
 * stays as it was.
 */
#include "pdf/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <random>

#include "pdf/errors.h"

namespace certfill::pdf {

namespace fs = std::filesystem;

namespace {

constexpr size_t kBufferSize = 64 * 1024;

[[noreturn]] void Fail(const std::string& what, const fs::path& path, int err) {
  throw EPdfStreamError(what + " " + path.string() + ": " + std::strerror(err));
}

std::string RandomSuffix() {
  static constexpr char kChars[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  std::random_device rd;
  std::string s;
  for (int i = 0; i < 8; ++i) s += kChars[rd() % (sizeof kChars - 1)];
  return s;
}

}  // namespace

TAtomicFile::TAtomicFile(fs::path target) : target_(std::move(target)) {
  // A path ending in a separator has no filename, and is reported as EISDIR like a folder.
  if (target_.empty() || !target_.has_filename()) Fail("Cannot write", target_, EISDIR);
  struct stat st {};
  const bool exists = ::stat(target_.c_str(), &st) == 0;
  if (exists && S_ISDIR(st.st_mode)) Fail("Cannot write", target_, EISDIR);
  const fs::path folder = target_.has_parent_path() ? target_.parent_path() : fs::path(".");
  // Hidden, and named after the target, so a leftover after a crash is easy to recognise.
  const std::string stem = "." + target_.filename().string() + ".tmp-";
  // EEXIST means the name is taken, so a new suffix is tried, up to 101 tries in all; any other
  // error fails at once. temp_ is cleared so the destructor never unlinks a file this object did
  // not create.
  for (int attempt = 0; fd_ < 0; ++attempt) {
    temp_ = folder / (stem + RandomSuffix());
    fd_ = ::open(temp_.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd_ < 0 && (errno != EEXIST || attempt >= 100)) {
      int err = errno;
      temp_.clear();
      Fail("Cannot create a file beside", target_, err);
    }
  }
  if (exists) ::fchmod(fd_, st.st_mode & 07777);  // best effort: keep the replaced file's mode
  buffer_.reserve(kBufferSize);
}

TAtomicFile::~TAtomicFile() {
  if (fd_ >= 0) ::close(fd_);
  if (!committed_ && !temp_.empty()) ::unlink(temp_.c_str());
}

void TAtomicFile::WriteAll(const char* p, size_t len) {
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

void TAtomicFile::Flush() {
  WriteAll(buffer_.data(), buffer_.size());
  buffer_.clear();
}

void TAtomicFile::Write(const void* data, size_t len) {
  if (fd_ < 0) throw EPdfStreamError("Write to a closed file " + target_.string());
  // Flushing before appending keeps the byte order. With 60000 bytes buffered, an 8000-byte write
  // first flushes them, then buffers the 8000.
  if (buffer_.size() + len > kBufferSize) Flush();
  if (len >= kBufferSize) {
    WriteAll(static_cast<const char*>(data), len);  // large blocks skip the buffer
  } else {
    buffer_.append(static_cast<const char*>(data), len);
  }
}

std::string TAtomicFile::ReadBack(int64_t offset, size_t len) {
  if (fd_ < 0) throw EPdfStreamError("Read from a closed file " + target_.string());
  Flush();
  // written_ counts only bytes that reached the descriptor, which the Flush above makes complete.
  if (offset < 0 || offset + static_cast<int64_t>(len) > written_)
    throw EPdfStreamError("ReadBack beyond the end of " + temp_.string());
  std::string out(len, '\0');
  size_t done = 0;
  while (done < len) {
    ssize_t n = ::pread(fd_, out.data() + done, len - done, offset + static_cast<off_t>(done));
    if (n < 0 && errno == EINTR) continue;
    // A read of zero bytes before len is reached is reported as EIO.
    if (n <= 0) Fail("Cannot read", temp_, n < 0 ? errno : EIO);
    done += static_cast<size_t>(n);
  }
  return out;
}

void TAtomicFile::Commit() {
  if (fd_ < 0) throw EPdfStreamError("Commit of a closed file " + target_.string());
  Flush();
  if (::fsync(fd_) != 0) Fail("Cannot flush", temp_, errno);
  // fd_ is marked closed before close, so a failed close is not retried by the destructor.
  // committed_ is set only after the rename, so a failed rename still unlinks the temporary.
  int fd = fd_;
  fd_ = -1;
  if (::close(fd) != 0) Fail("Cannot close", temp_, errno);
  if (::rename(temp_.c_str(), target_.c_str()) != 0) Fail("Cannot replace", target_, errno);
  committed_ = true;
  // Make the rename itself durable; a failure here no longer risks the file's content.
  const fs::path folder = target_.has_parent_path() ? target_.parent_path() : fs::path(".");
  int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
}

}  // namespace certfill::pdf
