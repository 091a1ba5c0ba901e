// TPdfWrite: the one place where PDF bytes are made. A buffered writer over a
// destination stream that it never owns or closes. Number formats are fixed and locale-free:
// integers in plain decimal, reals with at most two decimals ("2", "1.5", "0.25"), the
// AddWithSpace variants append one space. Failures of the destination pass through as its
// exceptions; the writer has none of its own.
#pragma once

#include <bitset>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "pdf/byte_stream.h"

namespace certfill::pdf {

class TPdfDocument;

// The single-byte codes a font has written (the font's fWinAnsiUsed).
using TPdfWinAnsiUsed = std::bitset<256>;

// Integers that the number writers take; char is a byte (Add(char)) and bool is no number.
template <class T>
concept PdfInteger = std::integral<T> && !std::same_as<T, char> && !std::same_as<T, bool>;

class TPdfWrite {
 public:
  static constexpr size_t kBufferSize = 512;

  // Writes to dest from its current position on. doc gives the code page of 8-bit text
  // (Windows-1252 when there is no document).
  TPdfWrite(TPdfDocument* doc, TByteStream& dest);
  TPdfWrite(const TPdfWrite&) = delete;
  TPdfWrite& operator=(const TPdfWrite&) = delete;

  // The small pieces of content (operators, names, digits) are copied in line.
  TPdfWrite& Add(char c) {
    Need(1);
    Tmp[B++] = c;
    return *this;
  }
  TPdfWrite& Add(std::string_view text) {
    if (text.size() >= Free()) return Add(text.data(), text.size());
    std::memcpy(Tmp + B, text.data(), text.size());
    B += text.size();
    return *this;
  }
  TPdfWrite& Add(const char* text) { return Add(std::string_view(text)); }
  TPdfWrite& Add(const void* buffer, size_t len);

  // Decimal integer: "0", "-5", "1000".
  template <PdfInteger T>
  TPdfWrite& Add(T value) {
    return AddInteger(static_cast<int64_t>(value), false);
  }
  template <PdfInteger T>
  TPdfWrite& AddWithSpace(T value) {
    return AddInteger(static_cast<int64_t>(value), true);
  }
  // Zero-padded to digitCount (at most 15) digits plus a space; a negative value is written
  // as 0: Add(17, 10) gives "0000000017 ".
  template <PdfInteger T>
  TPdfWrite& Add(T value, int digitCount) {
    return AddPadded(static_cast<int64_t>(value), digitCount);
  }

  // Real rounded to two decimals, trailing "0" or ".00" dropped: 2 -> "2", 1.5 -> "1.5".
  TPdfWrite& Add(double value);
  // The same plus a space, and "0 " for anything below 0.01 in magnitude.
  TPdfWrite& AddWithSpace(double value);
  // Exactly `decimals` decimals (0..15), no trimming, then a space: "1.000000 ".
  TPdfWrite& AddWithSpace(double value, int decimals);

  // A colour (red in the low byte) as three reals with spaces: "1 0 0 " for pure red. A
  // negative value is a system colour whose low byte is the index.
  TPdfWrite& AddColorStr(int32_t color);

  // Bytes escaped for a literal string: \ ( ) with a backslash, 0x00 as "\000",
  // 0x08 0x09 0x0A 0x0C 0x0D as \b \t \n \f \r.
  TPdfWrite& AddEscape(const char* text, size_t textLen);
  TPdfWrite& AddEscapeContent(std::string_view text) { return AddEscape(text.data(), text.size()); }
  // Bytes of a name up to the first zero byte; delimiters, "#", "%", controls and bytes from
  // 0x7F up as "#" and two uppercase hex digits. The leading "/" is the name object's.
  TPdfWrite& AddEscapeName(std::string_view text);
  // Text of a text operator, up to the first zero byte: \ ( ) escaped, 0xA0 written as a
  // space, nothing else changed. Each byte is marked in used (a font's set) when given.
  TPdfWrite& AddEscapeText(std::string_view text, TPdfWinAnsiUsed* used);

  // Two uppercase hex digits per byte.
  TPdfWrite& AddHex(std::string_view bin);
  // Four uppercase hex digits: 160 gives "00A0".
  TPdfWrite& AddHex4(uint16_t value) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    Need(4);
    Tmp[B] = kHex[value >> 12];
    Tmp[B + 1] = kHex[(value >> 8) & 15];
    Tmp[B + 2] = kHex[(value >> 4) & 15];
    Tmp[B + 3] = kHex[value & 15];
    B += 4;
    return *this;
  }
  // Four hex digits per UTF-16 code unit, big-endian: U+0410 gives "0410".
  TPdfWrite& AddUnicodeHex(const char16_t* pw, size_t wideCharCount);
  TPdfWrite& AddUnicodeHex(std::u16string_view text) {
    return AddUnicodeHex(text.data(), text.size());
  }
  // 8-bit text in the document's code page, written as UTF-16 hex.
  TPdfWrite& AddToUnicodeHex(std::string_view text);

  // count pixels stored blue, green, red at p (each pinc bytes apart), written red, green, blue.
  TPdfWrite& AddRGB(const uint8_t* p, size_t pinc, size_t count);

  // Offset in the destination of the next byte written.
  int64_t Position() const { return fDestStreamPosition + static_cast<int64_t>(B); }
  // Passes the buffered bytes on to the destination.
  void Save();
  // Everything written so far: the buffer when nothing was passed on yet, otherwise the
  // destination read back from its start.
  std::string ToPDFString();

  TPdfDocument* Doc() const { return fDoc; }
  uint32_t CodePage() const { return fCodePage; }
  TByteStream& DestStream() const { return fDestStream; }

 private:
  TPdfWrite& AddInteger(int64_t value, bool withSpace);
  TPdfWrite& AddPadded(int64_t value, int digitCount);
  TPdfWrite& AddReal(double value, int decimals, bool trim, bool withSpace);
  size_t Free() const { return kBufferSize - B; }
  // Makes room for n more bytes (n <= kBufferSize).
  void Need(size_t n) {
    if (Free() < n) Save();
  }

  size_t B = 0;  // bytes now in Tmp
  TByteStream& fDestStream;
  int64_t fDestStreamPosition;
  int64_t fStartPosition;
  uint32_t fCodePage;
  TPdfDocument* fDoc;
  char Tmp[kBufferSize];
};

// The decimal form of a real with `decimals` decimals, rounded as TPdfWrite does it: on the
// first 18 significant digits of the magnitude, a following digit of 5 or more rounding up.
// A negative value keeps its "-" even when it rounds to zero; negative zero has none. Exposed
// for the writer's tests.
std::string FormatPdfFixed(double value, int decimals);
// The same, always the long way from the 18 significant digits (the common values take a short
// way in integers that must give the same bytes). For the writer's tests.
std::string FormatPdfFixedFromDigits(double value, int decimals);
// What TPdfWrite::AddWithSpace(value) writes: "11.06 ", "0 ".
std::string FormatPdfRealWithSpace(double value);

// The platform's system colour of an index (COLOR_WINDOW = 5, ...), red in the low byte: the
// default colours of a current Windows desktop; 0 for an unknown index.
int32_t GetSysColor(int index);

}  // namespace certfill::pdf
