// TAtomicFile: the destination of SaveToFile. Bytes go to a temporary file
// in the target's folder; Commit flushes it to disk and renames it over the target. Until then
// an existing target stays as it was, and a file that is not committed is removed on
// destruction, so a failed save leaves nothing behind. Failures raise EPdfStreamError.
#pragma once

#include <filesystem>
#include <string>

#include "pdf/byte_stream.h"

namespace certfill::pdf {

class TAtomicFile : public TByteStream {
 public:
  // Creates the temporary file. Fails for a target that is a folder, a missing or unwritable
  // folder. The new file gets the permissions of the target it replaces, else the usual ones
  // of a new file (0666 less the umask).
  explicit TAtomicFile(std::filesystem::path target);
  ~TAtomicFile() override;
  TAtomicFile(const TAtomicFile&) = delete;
  TAtomicFile& operator=(const TAtomicFile&) = delete;

  void Write(const void* data, size_t len) override;
  int64_t Position() const override { return written_ + static_cast<int64_t>(buffer_.size()); }
  std::string ReadBack(int64_t offset, size_t len) override;

  // Flushes, syncs and closes the temporary file and renames it over the target.
  void Commit();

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

}  // namespace certfill::pdf
