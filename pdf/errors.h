// The named errors of the PDF layer. Each carries a short fixed message
// ("AddPage", "SetFontSize", ...), so callers and tests can tell the cases apart.
#pragma once

#include <stdexcept>
#include <string>

namespace certfill::pdf {

// An operation that the object's current state does not allow.
class EPdfInvalidOperation : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A value outside the range an operation accepts.
class EPdfInvalidValue : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// libdeflate could not deflate a stream into the room it had asked for ("CompressFlate").
class EPdfCompressionError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A broken internal invariant of the PDF layer ("Assertion failure", with where it happened).
class EPdfAssertionFailed : public std::runtime_error {
 public:
  EPdfAssertionFailed(const char* file, int line)
      : std::runtime_error(std::string("Assertion failure (") + file + ", line " +
                           std::to_string(line) + ")") {}
};

#define CERTFILL_PDF_ASSERT(cond)                                                \
  do {                                                                           \
    if (!(cond)) throw ::certfill::pdf::EPdfAssertionFailed(__FILE__, __LINE__); \
  } while (0)

// A destination byte stream could not be written or read back (disk full, I/O error, ...).
class EPdfStreamError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace certfill::pdf
