// Checks the number formats of the PDF byte writer against a plain reference: the C library's
// "%.*f" in the C locale (this program never sets another), and std::to_chars for integers.
// A real is the value rounded to the asked decimals: the text must read back within half a unit
// of the last decimal, and match printf exactly unless the value lies within rounding noise of
// a tie (the writer rounds the 18-digit decimal form half away from zero, printf the exact
// binary value) or is too large for printf's digits past the 17th to be noise. A zero may come
// with or without its sign.
#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "pdf/byte_stream.h"
#include "pdf/pdf_write.h"

namespace {

using certfill::pdf::TMemoryByteStream;
using certfill::pdf::TPdfWrite;

template <class Write>
std::string Written(Write write) {
  TMemoryByteStream out;
  {
    TPdfWrite w(nullptr, out);
    write(w);
    w.Save();
  }
  return out.Data();
}

[[noreturn]] void Fail(const char* what, double value, int decimals, const std::string& got,
                       const std::string& expected) {
  std::fprintf(stderr, "%s: %.17g with %d decimals gives \"%s\", expected \"%s\"\n", what, value,
               decimals, got.c_str(), expected.c_str());
  std::abort();
}

std::string Printf(double value, int decimals) {
  const int n = std::snprintf(nullptr, 0, "%.*f", decimals, value);
  std::string s(static_cast<size_t>(n), '\0');
  std::snprintf(s.data(), s.size() + 1, "%.*f", decimals, value);
  return s;
}

// "2.50" -> "2.5", "2.00" -> "2".
std::string Trimmed(std::string s) {
  if (s.find('.') == std::string::npos) return s;
  while (s.back() == '0') s.pop_back();
  if (s.back() == '.') s.pop_back();
  return s;
}

// A zero keeps no sign: "-0.00" and "0.00" are the same number to a reader.
std::string Unsigned0(std::string s) {
  if (!s.empty() && s[0] == '-' && s.find_first_not_of("0.", 1) == std::string::npos) s.erase(0, 1);
  return s;
}

// Whether `value` at `decimals` decimals is so near a tie that the two roundings may differ.
bool NearTie(double value, int decimals) {
  const double scaled = std::fabs(value) * std::pow(10.0, decimals);
  const double frac = scaled - std::floor(scaled);
  return std::fabs(frac - 0.5) <= 1e-9 + scaled * 1e-15;
}

void CheckReal(const char* what, double value, int decimals, const std::string& got, bool trim) {
  if (!std::isfinite(value)) {
    if (Trimmed(got) != "0") Fail(what, value, decimals, got, "0");
    return;
  }
  // The form: an optional sign, digits, and at most `decimals` decimals.
  size_t i = got[0] == '-' ? 1 : 0, digits = 0, after_point = 0;
  bool point = false;
  for (; i < got.size(); ++i) {
    if (got[i] == '.' && !point) {
      point = true;
    } else if (got[i] >= '0' && got[i] <= '9') {
      ++(point ? after_point : digits);
    } else {
      Fail(what, value, decimals, got, "digits");
    }
  }
  if (digits == 0 || after_point > static_cast<size_t>(decimals) ||
      (!trim && after_point != static_cast<size_t>(decimals)) || (point && after_point == 0))
    Fail(what, value, decimals, got, "a fixed-point number");
  const double back = std::strtod(got.c_str(), nullptr);
  const double unit = std::pow(10.0, -decimals);
  if (std::fabs(back - value) > unit / 2 * (1 + 1e-9) + std::fabs(value) * 1e-15)
    Fail(what, value, decimals, got, "a value within half a unit");
  if (std::fabs(value) < 1e15 && !NearTie(value, decimals)) {
    const std::string expected = trim ? Trimmed(Printf(value, decimals)) : Printf(value, decimals);
    if (Unsigned0(got) != Unsigned0(expected)) Fail(what, value, decimals, got, expected);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 9) return 0;
  double value;
  std::memcpy(&value, data, sizeof value);
  const int decimals = data[8] % 16;
  int64_t integer;
  std::memcpy(&integer, data, sizeof integer);

  CheckReal("Add(double)", value, 2, Written([&](TPdfWrite& w) { w.Add(value); }), true);
  std::string spaced = Written([&](TPdfWrite& w) { w.AddWithSpace(value); });
  if (spaced.empty() || spaced.back() != ' ') Fail("AddWithSpace", value, 2, spaced, "a space");
  spaced.pop_back();
  if (std::fabs(value) < 0.01) {
    if (spaced != "0") Fail("AddWithSpace", value, 2, spaced, "0");
  } else {
    CheckReal("AddWithSpace", value, 2, spaced, true);
  }
  std::string fixed = Written([&](TPdfWrite& w) { w.AddWithSpace(value, decimals); });
  if (fixed.empty() || fixed.back() != ' ') Fail("AddWithSpace(d)", value, decimals, fixed, " ");
  fixed.pop_back();
  CheckReal("AddWithSpace(d)", value, decimals, fixed, false);

  char buf[32];
  const std::string plain(buf, std::to_chars(buf, buf + sizeof buf, integer).ptr);
  const std::string got = Written([&](TPdfWrite& w) { w.Add(integer).AddWithSpace(integer); });
  if (got != plain + plain + " ") Fail("Add(int64)", 0, 0, got, plain + plain + " ");
  const int width = 1 + decimals % 15;
  std::string padded = std::to_string(integer < 0 ? 0 : integer);
  if (padded.size() < static_cast<size_t>(width)) padded.insert(0, width - padded.size(), '0');
  const std::string got_padded = Written([&](TPdfWrite& w) { w.Add(integer, width); });
  if (got_padded != padded + " ") Fail("Add(int64, width)", 0, width, got_padded, padded + " ");
  return 0;
}
