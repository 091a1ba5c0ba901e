// The logical font of a recording: what the drawing surface asks for (face name, height,
// style), the record a font creation carries, and what the replay keeps of a realised font.
#pragma once

#include <cstdint>
#include <string>

namespace certfill::pdf {

inline constexpr int32_t FW_NORMAL = 400;
inline constexpr int32_t FW_BOLD = 700;
inline constexpr uint8_t DEFAULT_CHARSET = 1;
inline constexpr uint8_t SYMBOL_CHARSET = 2;
inline constexpr uint8_t DEFAULT_PITCH = 0;
inline constexpr uint8_t FIXED_PITCH = 1;
inline constexpr uint8_t VARIABLE_PITCH = 2;

struct TLogFont {
  // Negative: the em height; positive: the cell height (ascent + descent); logical units.
  int32_t lfHeight = 0;
  int32_t lfWidth = 0;
  int32_t lfEscapement = 0;   // tenths of a degree
  int32_t lfOrientation = 0;  // tenths of a degree
  int32_t lfWeight = FW_NORMAL;
  uint8_t lfItalic = 0;
  uint8_t lfUnderline = 0;
  uint8_t lfStrikeOut = 0;
  uint8_t lfCharSet = DEFAULT_CHARSET;
  uint8_t lfOutPrecision = 0;
  uint8_t lfClipPrecision = 0;
  uint8_t lfQuality = 0;
  uint8_t lfPitchAndFamily = DEFAULT_PITCH;  // low two bits: pitch; high nibble: family
  std::string lfFaceName;                    // UTF-8, as asked for ("Times"), not resolved

  bool operator==(const TLogFont&) const = default;
};

// A realised font as the replay keeps it, in logical units.
struct TFontSpec {
  int16_t angle = 0;    // whole degrees: orientation, or escapement when that is 0
  int16_t ascent = 0;   // above the baseline
  int16_t descent = 0;  // below the baseline, positive
  int16_t cell = 0;     // the em height: cell height - internal leading
  bool operator==(const TFontSpec&) const = default;
};

}  // namespace certfill::pdf
