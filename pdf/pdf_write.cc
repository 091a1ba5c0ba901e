#include "pdf/pdf_write.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>

#include "text/code_page.h"
#include "pdf/document.h"

namespace certfill::pdf {

namespace {

constexpr char kHexDigits[] = "0123456789ABCDEF";

// Longest fixed form: sign, carry digit, 309 integer digits, point, 15 decimals.
constexpr size_t kMaxRealChars = 1 + 1 + 309 + 1 + 15;

constexpr int32_t Rgb(int r, int g, int b) {
  return r | (g << 8) | (b << 16);
}

// Formats into out (at least kMaxRealChars bytes), returns the length. Works on the decimal
// digits of the magnitude so that no locale and no binary artefact below the 18th significant
// digit can change the result.
size_t FormatFixedFromDigits(double value, int decimals, char* out) {
  decimals = std::clamp(decimals, 0, 15);
  if (!std::isfinite(value)) value = 0;  // PDF has no NaN or infinity; 0 is the harmless choice
  char* p = out;
  if (value < 0) *p++ = '-';  // negative zero compares equal to 0: no sign
  const double magnitude = std::fabs(value);

  // The magnitude as 18 significant digits d0.d1...d17 times 10^exp, rounded to nearest.
  char sci[40];
  char sig[18] = {};
  int exp = 0;
  if (magnitude != 0) {
    auto res = std::to_chars(sci, sci + sizeof sci, magnitude, std::chars_format::scientific, 17);
    *res.ptr = 0;
    sig[0] = static_cast<char>(sci[0] - '0');
    for (int k = 1; k < 18; ++k) sig[k] = static_cast<char>(sci[k + 1] - '0');
    const char* e = std::strchr(sci, 'e');
    std::from_chars(e[1] == '+' ? e + 2 : e + 1, res.ptr, exp);
  }

  // Digits by weight from 10^hi down to 10^lo; the last one only decides the rounding.
  const int hi = std::max(exp, 0);
  const int lo = -(decimals + 1);
  char digits[kMaxRealChars];
  int count = hi - lo + 1;
  for (int idx = 0; idx < count; ++idx) {
    int k = exp - (hi - idx);  // index into sig of weight 10^(hi - idx)
    digits[idx] = (k >= 0 && k < 18) ? sig[k] : 0;
  }
  bool carry = digits[--count] >= 5;
  for (int idx = count - 1; carry && idx >= 0; --idx) {
    if (++digits[idx] == 10) {
      digits[idx] = 0;
    } else {
      carry = false;
    }
  }
  if (carry) *p++ = '1';
  const int intDigits = hi + 1;
  for (int idx = 0; idx < intDigits; ++idx) *p++ = static_cast<char>('0' + digits[idx]);
  if (decimals > 0) {
    *p++ = '.';
    for (int idx = intDigits; idx < count; ++idx) *p++ = static_cast<char>('0' + digits[idx]);
  }
  return static_cast<size_t>(p - out);
}

// The same for the values a page's content is made of (magnitudes from 2^-11 up to 2^29, at
// most two decimals), from the exact binary value in integers; false, with nothing written,
// for any other value. The value times 10^(decimals + 1) is split into its whole part q and
// its fraction. Rounding the value to 18 significant digits moves it by less than 10^-6 of a
// unit of q (the value has at most 9 integer digits), and never past q itself, which has
// fewer digits: so it keeps q unless the fraction lies within that distance of 1. Those rare
// values go the long way.
bool FormatFixedExact(double value, int decimals, char* out, size_t& length) {
  if (decimals < 0 || decimals > 2) return false;
  const double magnitude = std::fabs(value);
  if (!(magnitude >= 0x1p-11 && magnitude < 0x1p29)) return false;  // NaN too
  const auto bits = std::bit_cast<uint64_t>(magnitude);
  const uint64_t mantissa = (bits & ((uint64_t{1} << 52) - 1)) | (uint64_t{1} << 52);
  const int shift = 1075 - static_cast<int>(bits >> 52);  // magnitude = mantissa / 2^shift
  static constexpr uint64_t kScale[] = {10, 100, 1000};
  const uint64_t scaled = mantissa * kScale[decimals];  // below 2^63
  const uint64_t mask = (uint64_t{1} << shift) - 1;     // shift is 24..63
  const uint64_t fraction = scaled & mask;
  if (fraction >= mask - (mask >> 10)) return false;
  const uint64_t q = scaled >> shift;
  const uint64_t rounded = q / 10 + (q % 10 >= 5 ? 1 : 0);
  char* p = out;
  if (value < 0) *p++ = '-';
  static constexpr uint64_t kUnit[] = {1, 10, 100};
  p = std::to_chars(p, p + 24, rounded / kUnit[decimals]).ptr;
  if (decimals > 0) {
    *p++ = '.';
    uint64_t rest = rounded % kUnit[decimals];
    for (int k = decimals - 1; k >= 0; --k, rest /= 10) p[k] = static_cast<char>('0' + rest % 10);
    p += decimals;
  }
  length = static_cast<size_t>(p - out);
  return true;
}

size_t FormatFixed(double value, int decimals, char* out) {
  size_t length = 0;
  if (FormatFixedExact(value, decimals, out, length)) return length;
  return FormatFixedFromDigits(value, decimals, out);
}

}  // namespace

std::string FormatPdfFixed(double value, int decimals) {
  char buf[kMaxRealChars];
  return std::string(buf, FormatFixed(value, decimals, buf));
}

std::string FormatPdfFixedFromDigits(double value, int decimals) {
  char buf[kMaxRealChars];
  return std::string(buf, FormatFixedFromDigits(value, decimals, buf));
}

int32_t GetSysColor(int index) {
  // COLOR_SCROLLBAR (0) .. COLOR_MENUBAR (30); index 25 is unused.
  static constexpr int32_t kColors[31] = {
      Rgb(200, 200, 200), Rgb(0, 0, 0),       Rgb(153, 180, 209), Rgb(191, 205, 219),
      Rgb(240, 240, 240), Rgb(255, 255, 255), Rgb(100, 100, 100), Rgb(0, 0, 0),
      Rgb(0, 0, 0),       Rgb(0, 0, 0),       Rgb(180, 180, 180), Rgb(244, 247, 252),
      Rgb(171, 171, 171), Rgb(0, 120, 215),   Rgb(255, 255, 255), Rgb(240, 240, 240),
      Rgb(160, 160, 160), Rgb(109, 109, 109), Rgb(0, 0, 0),       Rgb(0, 0, 0),
      Rgb(255, 255, 255), Rgb(105, 105, 105), Rgb(227, 227, 227), Rgb(0, 0, 0),
      Rgb(255, 255, 225), Rgb(0, 0, 0),       Rgb(0, 102, 204),   Rgb(185, 209, 234),
      Rgb(215, 228, 242), Rgb(51, 153, 255),  Rgb(240, 240, 240)};
  return index >= 0 && index < 31 ? kColors[index] : 0;
}

TPdfWrite::TPdfWrite(TPdfDocument* doc, TByteStream& dest)
    : fDestStream(dest),
      fDestStreamPosition(dest.Position()),
      fStartPosition(fDestStreamPosition),
      fCodePage(doc ? doc->CodePage() : 1252),
      fDoc(doc) {}

void TPdfWrite::Save() {
  if (B == 0) return;
  fDestStream.Write(Tmp, B);
  fDestStreamPosition += static_cast<int64_t>(B);
  B = 0;
}

std::string TPdfWrite::ToPDFString() {
  if (fDestStreamPosition == fStartPosition) return std::string(Tmp, B);
  Save();
  return fDestStream.ReadBack(0, static_cast<size_t>(Position()));
}

TPdfWrite& TPdfWrite::Add(const void* buffer, size_t len) {
  if (len == 0) return *this;
  if (len < Free()) {
    std::memcpy(Tmp + B, buffer, len);
    B += len;
  } else {
    // Large blocks (compressed stream contents) go straight to the destination.
    Save();
    fDestStream.Write(buffer, len);
    fDestStreamPosition += static_cast<int64_t>(len);
  }
  return *this;
}

TPdfWrite& TPdfWrite::AddInteger(int64_t value, bool withSpace) {
  Need(24);
  auto res = std::to_chars(Tmp + B, Tmp + kBufferSize, value);
  B = static_cast<size_t>(res.ptr - Tmp);
  if (withSpace) Tmp[B++] = ' ';
  return *this;
}

TPdfWrite& TPdfWrite::AddPadded(int64_t value, int digitCount) {
  digitCount = std::clamp(digitCount, 1, 15);
  if (value < 0) value = 0;
  char digits[24];
  auto res = std::to_chars(digits, digits + sizeof digits, value);
  size_t len = static_cast<size_t>(res.ptr - digits);
  size_t pad = len < static_cast<size_t>(digitCount) ? digitCount - len : 0;
  Need(pad + len + 1);
  std::memset(Tmp + B, '0', pad);
  B += pad;
  std::memcpy(Tmp + B, digits, len);
  B += len;
  Tmp[B++] = ' ';
  return *this;
}

namespace {

size_t FormatReal(double value, int decimals, bool trim, bool withSpace, char* buf) {
  size_t len = FormatFixed(value, decimals, buf);
  if (trim && buf[len - 1] == '0') len -= buf[len - 2] == '0' ? 3 : 1;  // "2.00" "1.50"
  if (withSpace) buf[len++] = ' ';
  return len;
}

}  // namespace

std::string FormatPdfRealWithSpace(double value) {
  if (std::fabs(value) < 0.01) return "0 ";
  char buf[kMaxRealChars + 1];
  return std::string(buf, FormatReal(value, 2, true, true, buf));
}

TPdfWrite& TPdfWrite::AddReal(double value, int decimals, bool trim, bool withSpace) {
  char buf[kMaxRealChars + 1];
  return Add(buf, FormatReal(value, decimals, trim, withSpace, buf));
}

TPdfWrite& TPdfWrite::Add(double value) {
  return AddReal(value, 2, true, false);
}

TPdfWrite& TPdfWrite::AddWithSpace(double value) {
  if (std::fabs(value) < 0.01) return Add("0 ", 2);
  return AddReal(value, 2, true, true);
}

TPdfWrite& TPdfWrite::AddWithSpace(double value, int decimals) {
  return AddReal(value, decimals, false, true);
}

TPdfWrite& TPdfWrite::AddColorStr(int32_t color) {
  if (color < 0) color = GetSysColor(color & 0xFF);
  AddWithSpace((color & 0xFF) / 255.0);
  AddWithSpace(((color >> 8) & 0xFF) / 255.0);
  return AddWithSpace(((color >> 16) & 0xFF) / 255.0);
}

TPdfWrite& TPdfWrite::AddEscape(const char* text, size_t textLen) {
  for (size_t i = 0; i < textLen; ++i) {
    Need(4);
    char c = text[i];
    switch (c) {
      case '\0':
        std::memcpy(Tmp + B, "\\000", 4);
        B += 4;
        continue;
      case '\b':
        c = 'b';
        break;
      case '\t':
        c = 't';
        break;
      case '\n':
        c = 'n';
        break;
      case '\f':
        c = 'f';
        break;
      case '\r':
        c = 'r';
        break;
      case '(':
      case ')':
      case '\\':
        break;
      default:
        Tmp[B++] = c;
        continue;
    }
    Tmp[B++] = '\\';
    Tmp[B++] = c;
  }
  return *this;
}

TPdfWrite& TPdfWrite::AddEscapeName(std::string_view text) {
  for (char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    if (c == 0) break;
    Need(3);
    // A space is escaped too: it would end the name otherwise.
    if (c <= 0x20 || c >= 0x7F || std::strchr("#%()/<>[]{}", ch)) {
      Tmp[B++] = '#';
      Tmp[B++] = kHexDigits[c >> 4];
      Tmp[B++] = kHexDigits[c & 15];
    } else {
      Tmp[B++] = ch;
    }
  }
  return *this;
}

TPdfWrite& TPdfWrite::AddEscapeText(std::string_view text, TPdfWinAnsiUsed* used) {
  for (char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    if (c == 0) break;
    if (used) used->set(c);
    Need(2);
    if (ch == '(' || ch == ')' || ch == '\\') Tmp[B++] = '\\';
    Tmp[B++] = c == 0xA0 ? ' ' : ch;
  }
  return *this;
}

TPdfWrite& TPdfWrite::AddHex(std::string_view bin) {
  for (char ch : bin) {
    const auto c = static_cast<unsigned char>(ch);
    Need(2);
    Tmp[B++] = kHexDigits[c >> 4];
    Tmp[B++] = kHexDigits[c & 15];
  }
  return *this;
}

TPdfWrite& TPdfWrite::AddUnicodeHex(const char16_t* pw, size_t wideCharCount) {
  for (size_t i = 0; i < wideCharCount; ++i) AddHex4(static_cast<uint16_t>(pw[i]));
  return *this;
}

TPdfWrite& TPdfWrite::AddToUnicodeHex(std::string_view text) {
  for (char c : text) AddHex4(certfill::text::CodePageToUnicode(fCodePage, static_cast<uint8_t>(c)));
  return *this;
}

TPdfWrite& TPdfWrite::AddRGB(const uint8_t* p, size_t pinc, size_t count) {
  for (size_t i = 0; i < count; ++i, p += pinc) {
    Need(3);
    Tmp[B++] = static_cast<char>(p[2]);
    Tmp[B++] = static_cast<char>(p[1]);
    Tmp[B++] = static_cast<char>(p[0]);
  }
  return *this;
}

}  // namespace certfill::pdf
