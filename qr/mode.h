// Encoding modes, encoding options and the alphanumeric set (ISO/IEC 18004).
// Only numeric, alphanumeric and byte mode are ever produced; the other modes exist as table
// rows so that the mode indicators and count widths read like the standard's tables.
#pragma once

#include <array>
#include <cstdint>

namespace certfill::qr {

enum TMode : std::uint8_t {
  qmTerminator,
  qmNumeric,
  qmAlphanumeric,
  qmStructuredAppend,
  qmByte,
  qmECI,
  qmKanji,
  qmFNC1FirstPosition,
  qmFNC1SecondPosition,
  qmHanzi,
};
inline constexpr int kModeCount = 10;

// 4-bit mode indicator, by mode ordinal.
inline constexpr std::array<int, kModeCount> ModeBits = {0, 1, 2, 3, 4, 7, 8, 5, 9, 13};

// Character count field widths, by mode ordinal, for versions 1-9, 10-26 and 27-40.
inline constexpr std::array<std::array<int, 3>, kModeCount> ModeCharacterCountBits = {{
    {0, 0, 0},
    {10, 12, 14},
    {9, 11, 13},
    {0, 0, 0},
    {8, 16, 16},
    {0, 0, 0},
    {8, 10, 12},
    {0, 0, 0},
    {0, 0, 0},
    {8, 10, 12},
}};

// Mode indicator of a mode; std::invalid_argument for a value outside the enumeration.
int GetModeBits(TMode Mode);
// Count width of a mode at a version: column 0 up to version 9, 1 up to 26, 2 above.
// std::invalid_argument for a value outside the enumeration.
int GetModeCharacterCountBits(TMode Mode, int Version);

// Encoding options: the symbol object's `Encoding`. Any other value (negative ones included)
// means byte mode with nothing kept.
inline constexpr int ENCODING_AUTO = 0;
inline constexpr int ENCODING_NUMERIC = 1;
inline constexpr int ENCODING_ALPHANUMERIC = 2;
inline constexpr int ENCODING_8BIT = 3;        // code units up to U+00FF, low byte each
inline constexpr int ENCODING_UTF8_NOBOM = 4;  // EF BB BF, then UTF-8 (the name is historic)
inline constexpr int ENCODING_UTF8_BOM = 5;    // UTF-8 without the three-byte prefix

// ISO/IEC 18004 alphanumeric values by character code 0-95, -1 outside the set.
inline constexpr std::array<std::int8_t, 96> ALPHANUMERIC_TABLE = [] {
  std::array<std::int8_t, 96> t{};
  for (auto& v : t) v = -1;
  for (int c = '0'; c <= '9'; ++c) t[c] = static_cast<std::int8_t>(c - '0');
  for (int c = 'A'; c <= 'Z'; ++c) t[c] = static_cast<std::int8_t>(c - 'A' + 10);
  t[' '] = 36;
  t['$'] = 37;
  t['%'] = 38;
  t['*'] = 39;
  t['+'] = 40;
  t['-'] = 41;
  t['.'] = 42;
  t['/'] = 43;
  t[':'] = 44;
  return t;
}();

// The alphanumeric value of a character code, -1 when it is outside the set.
constexpr int GetAlphanumericCode(int Code) {
  return Code >= 0 && Code < 96 ? ALPHANUMERIC_TABLE[Code] : -1;
}

}  // namespace certfill::qr
