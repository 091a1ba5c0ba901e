/*
 * Implements the two concrete streams: the memory one appends to and slices its own string, the
 * file one forwards to the caller's AtomicFile and rethrows its EFileError as EPdfStreamError.
 */
#include "pdf/byte_stream.h"

#include "pdf/errors.h"

namespace certfill::pdf {

void TMemoryByteStream::Write(const void* data, size_t len) {
  data_.append(static_cast<const char*>(data), len);
}

std::string TMemoryByteStream::ReadBack(int64_t offset, size_t len) {
  // Offset is bounded first so size - offset cannot wrap; e.g. size 10, offset 8, len 3 throws
  // since 3 > 2.
  if (offset < 0 || static_cast<uint64_t>(offset) > data_.size() ||
      len > data_.size() - static_cast<size_t>(offset))
    throw EPdfStreamError("ReadBack beyond the end of a memory stream");
  return data_.substr(static_cast<size_t>(offset), len);
}

void TMemoryByteStream::Clear() {
  std::string().swap(data_);
}

void TFileByteStream::Write(const void* data, size_t len) {
  try {
    file_.Write(data, len);
  } catch (const EFileError& e) {
    throw EPdfStreamError(e.what());
  }
}

std::string TFileByteStream::ReadBack(int64_t offset, size_t len) {
  try {
    return file_.ReadBack(offset, len);
  } catch (const EFileError& e) {
    throw EPdfStreamError(e.what());
  }
}

}  // namespace certfill::pdf
