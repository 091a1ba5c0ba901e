// Destinations of the byte writer (TPdfWrite): the abstract interface, an in-memory buffer and
// a file written whole or not at all (AtomicFile). A stream only appends; it can read back what
// it holds (TPdfWrite::ToPDFString). Failures raise EPdfStreamError.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "file/atomic_file.h"

namespace certfill::pdf {

class TByteStream {
 public:
  virtual ~TByteStream() = default;
  // Appends len bytes.
  virtual void Write(const void* data, size_t len) = 0;
  // Number of bytes written so far (the offset of the next byte).
  virtual int64_t Position() const = 0;
  // len bytes from offset, which must lie within what was written.
  virtual std::string ReadBack(int64_t offset, size_t len) = 0;
};

// Bytes kept in memory; the content of a PDF stream object, or a whole file for tests.
class TMemoryByteStream : public TByteStream {
 public:
  TMemoryByteStream() = default;
  explicit TMemoryByteStream(std::string initial) : data_(std::move(initial)) {}

  void Write(const void* data, size_t len) override;
  int64_t Position() const override { return static_cast<int64_t>(data_.size()); }
  std::string ReadBack(int64_t offset, size_t len) override;

  const std::string& Data() const { return data_; }
  // Empties the buffer and gives its memory back.
  void Clear();

 private:
  std::string data_;
};

// Writes into an AtomicFile kept by the caller; its EFileError becomes EPdfStreamError.
class TFileByteStream : public TByteStream {
 public:
  explicit TFileByteStream(AtomicFile& file) : file_(file) {}

  void Write(const void* data, size_t len) override;
  int64_t Position() const override { return file_.Position(); }
  std::string ReadBack(int64_t offset, size_t len) override;

 private:
  AtomicFile& file_;
};

}  // namespace certfill::pdf
