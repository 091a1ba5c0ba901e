// AtomicFile: a file written whole or not at all. Bytes go to a temporary file in the target's
// folder; Commit flushes it to disk and renames it over the target. Until then an existing
// target stays as it was, and a file that is not committed is removed on destruction, so a
// failed save leaves nothing behind. Failures raise EFileError.
//
// Several files that belong together are written each to its own AtomicFile, closed, and
// then put in place by CommitAll: all of them or none. The temporary names are hidden
// (".NAME.tmp-XXXXXXXX"), shortened where needed so they never exceed the folder's limit of
// 255 bytes a name, and removed when the process is interrupted (RemoveTemporaryFilesOnInterrupt).
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <stdexcept>
#include <string>

namespace certfill {

// A file that could not be created, written, read back, closed or renamed.
class EFileError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A file of a set that could not be renamed over its target (CommitAll).
class EReplaceError : public EFileError {
 public:
  EReplaceError(const std::string& message, std::filesystem::path target)
      : EFileError(message), target_(std::move(target)) {}
  const std::filesystem::path& target() const { return target_; }

 private:
  std::filesystem::path target_;
};

class AtomicFile {
 public:
  // Creates the temporary file. Fails for a target that is a folder, or a missing or unwritable
  // folder. The new file gets the permissions of the target it
  // replaces, else the usual ones of a new file (0666 less the umask).
  explicit AtomicFile(std::filesystem::path target);
  ~AtomicFile();
  AtomicFile(const AtomicFile&) = delete;
  AtomicFile& operator=(const AtomicFile&) = delete;

  // Appends len bytes.
  void Write(const void* data, size_t len);
  // Bytes written so far (the offset of the next byte).
  int64_t Position() const { return written_ + static_cast<int64_t>(buffer_.size()); }
  // len bytes from offset, which must lie within what was written.
  std::string ReadBack(int64_t offset, size_t len);

  // Flushes, syncs and closes the temporary file, which keeps its temporary name.
  void Close();
  // Close, then renames the temporary file over the target.
  void Commit();
  // Closes every file and renames each over its target; when one rename fails, the files
  // already renamed are put back as they were (earlier targets restored, new ones removed) and
  // EReplaceError names the file that failed. An interrupting signal waits until it is done.
  static void CommitAll(std::span<AtomicFile* const> files);

  const std::filesystem::path& Target() const { return target_; }
  const std::filesystem::path& TempPath() const { return temp_; }

 private:
  void Flush();
  void WriteAll(const char* p, size_t len);

  std::filesystem::path target_;
  std::filesystem::path temp_;
  int fd_ = -1;
  std::string buffer_;
  int64_t written_ = 0;
  bool committed_ = false;
};

// Bytes of one file name, on every file system we write to.
inline constexpr size_t kFileNameMax = 255;

// What keeps `file` from being written, in Russian, as far as its name and folder tell: «папки
// «…» нет», «нет прав на запись в папку», «на диске нет места» and the like.
std::string WhyNotWritable(const std::filesystem::path& file);

// Makes SIGINT, SIGTERM, SIGHUP and SIGQUIT remove the temporary files being written and end the
// process with that signal (a shell reports 130, 143, 129, 131). A signal the process was
// started with ignored stays ignored. A set being renamed by CommitAll is put in place first.
// The signals are blocked in the calling thread and waited for on a thread of their own, so
// call it before any other thread starts (threads inherit the blocking); later calls do
// nothing. A child process must be started with them unblocked.
void RemoveTemporaryFilesOnInterrupt();

}  // namespace certfill
