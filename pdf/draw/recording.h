// The recording of one page: the drawing records the surface appends, in order, replayed into
// page content when the document is saved. Each record kind keeps the fields the replay needs,
// with its record type number (kType) as the enhanced metafile format numbers it. Objects
// (fonts, pens, brushes) are referred to by handle: 1..nHandles index the recording's object
// table; a handle with the high bit set names a stock object by its low bits.
//
// A new record kind is a struct with kType, an alternative of TEmrRecord and a handler in the
// replay engine (replay_engine.cc); kinds the engine does not know are ignored there.
#pragma once

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "pdf/draw/geometry.h"
#include "pdf/font/log_font.h"

namespace certfill::pdf {

// Stock objects, as handles.
inline constexpr uint32_t ENHMETA_STOCK_OBJECT = 0x80000000;
inline constexpr uint32_t WHITE_BRUSH = 0, LTGRAY_BRUSH = 1, GRAY_BRUSH = 2, DKGRAY_BRUSH = 3,
                          BLACK_BRUSH = 4, NULL_BRUSH = 5, WHITE_PEN = 6, BLACK_PEN = 7,
                          NULL_PEN = 8, SYSTEM_FONT = 13;

// Pen styles: low 4 bits the dash kind, bits 8-11 the end cap.
inline constexpr int32_t PS_SOLID = 0, PS_DASH = 1, PS_DOT = 2, PS_DASHDOT = 3, PS_DASHDOTDOT = 4,
                         PS_NULL = 5;
inline constexpr int32_t PS_ENDCAP_ROUND = 0x000, PS_ENDCAP_SQUARE = 0x100, PS_ENDCAP_FLAT = 0x200;
// Brush styles.
inline constexpr int32_t BS_SOLID = 0, BS_NULL = 1;
// Background modes.
inline constexpr int32_t TRANSPARENT = 1, OPAQUE = 2;
// Raster operations.
inline constexpr int32_t R2_COPYPEN = 13;
inline constexpr uint32_t PATCOPY = 0xF00021, SRCCOPY = 0xCC0020;
// Stretching mode of colour bitmaps; colour usage of a bitmap's colour table.
inline constexpr uint32_t COLORONCOLOR = 3;
inline constexpr uint32_t DIB_RGB_COLORS = 0;
// Text alignment flags.
inline constexpr uint32_t TA_UPDATECP = 1, TA_RIGHT = 2, TA_CENTER = 6, TA_BOTTOM = 8,
                          TA_BASELINE = 24;
// Text output options.
inline constexpr uint32_t ETO_OPAQUE = 2, ETO_CLIPPED = 4, ETO_GLYPH_INDEX = 0x10,
                          ETO_RTLREADING = 0x80;

struct TEmrHeader {
  static constexpr uint32_t kType = 1;
  TInclusiveRect rclBounds;  // all drawing of the page
  uint32_t nHandles = 0;     // object table slots; handles run 1..nHandles
};
struct TEmrEof {
  static constexpr uint32_t kType = 14;
};
struct TEmrSetBkMode {
  static constexpr uint32_t kType = 18;
  uint32_t iMode = OPAQUE;
};
struct TEmrSetRop2 {
  static constexpr uint32_t kType = 20;
  uint32_t iMode = R2_COPYPEN;
};
struct TEmrSetStretchBltMode {
  static constexpr uint32_t kType = 21;
  uint32_t iMode = COLORONCOLOR;
};
struct TEmrSetTextAlign {
  static constexpr uint32_t kType = 22;
  uint32_t iMode = 0;
};
struct TEmrSetTextColor {
  static constexpr uint32_t kType = 24;
  uint32_t crColor = 0;  // RGB, red in the low byte
};
struct TEmrSetBkColor {
  static constexpr uint32_t kType = 25;
  uint32_t crColor = 0;
};
struct TEmrMoveToEx {
  static constexpr uint32_t kType = 27;
  TPoint ptl;
};
struct TEmrSaveDC {
  static constexpr uint32_t kType = 33;
};
struct TEmrRestoreDC {
  static constexpr uint32_t kType = 34;
  int32_t iRelative = -1;
};
struct TEmrSelectObject {
  static constexpr uint32_t kType = 37;
  uint32_t ihObject = 0;
};
struct TEmrCreatePen {
  static constexpr uint32_t kType = 38;
  uint32_t ihPen = 0;
  int32_t lopnStyle = PS_SOLID;
  TPoint lopnWidth{1, 0};  // x is the width
  uint32_t lopnColor = 0;
};
struct TEmrCreateBrushIndirect {
  static constexpr uint32_t kType = 39;
  uint32_t ihBrush = 0;
  int32_t lbStyle = BS_SOLID;
  uint32_t lbColor = 0;
};
struct TEmrDeleteObject {
  static constexpr uint32_t kType = 40;
  uint32_t ihObject = 0;
};
struct TEmrLineTo {
  static constexpr uint32_t kType = 54;
  TPoint ptl;
};
// A block transfer without a source bitmap: a fill of the destination with the brush.
struct TEmrBitBlt {
  static constexpr uint32_t kType = 76;
  TInclusiveRect rclBounds;
  int32_t xDest = 0, yDest = 0, cxDest = 0, cyDest = 0;
  uint32_t dwRop = PATCOPY;
};
// The header of a recorded bitmap. A negative height means the rows are stored top row first
// (the surface records so), a positive one bottom row first.
struct TBitmapInfoHeader {
  int32_t biWidth = 0, biHeight = 0;
  uint16_t biBitCount = 0;  // 1, 8, 24 or 32
};
// A recorded bitmap: header, colour table (RGB, red in the low byte; two entries for 1 bit per
// pixel, up to 256 for 8) and the rows, each padded to a multiple of 4 bytes.
struct TBitmapInfo {
  TBitmapInfoHeader bmiHeader;
  std::vector<uint32_t> bmiColors;
};
// A bitmap stretched into the destination; without source bits it is a brush fill (PATCOPY).
struct TEmrStretchBlt {
  static constexpr uint32_t kType = 77;
  TInclusiveRect rclBounds;
  int32_t xDest = 0, yDest = 0, cxDest = 0, cyDest = 0;
  uint32_t dwRop = SRCCOPY;
  int32_t xSrc = 0, ySrc = 0;
  TXForm xformSrc;
  uint32_t crBkColorSrc = 0;
  uint32_t iUsageSrc = DIB_RGB_COLORS;
  TBitmapInfo bmiSrc;
  std::vector<uint8_t> bitsSrc;
  int32_t cxSrc = 0, cySrc = 0;
  bool HasSource() const { return bmiSrc.bmiHeader.biBitCount != 0 && !bitsSrc.empty(); }
};
struct TEmrExtCreateFontIndirectW {
  static constexpr uint32_t kType = 82;
  uint32_t ihFont = 0;
  TLogFont elfw;
};
struct TEmrExtTextOutW {
  static constexpr uint32_t kType = 84;
  TInclusiveRect rclBounds;  // the character cells of the text
  TPoint ptlReference;       // per the text alignment; top-left of the first cell by default
  uint32_t fOptions = 0;
  TRect rcl{0, 0, -1, -1};  // clipping / opaquing rectangle; empty when not used
  std::u16string text;
  std::vector<int32_t> Dx;  // one advance per UTF-16 unit (0 after a surrogate's first); or none
};

using TEmrRecord =
    std::variant<TEmrHeader, TEmrEof, TEmrSetBkMode, TEmrSetRop2, TEmrSetTextAlign,
                 TEmrSetTextColor, TEmrSetBkColor, TEmrMoveToEx, TEmrSaveDC, TEmrRestoreDC,
                 TEmrSelectObject, TEmrCreatePen, TEmrCreateBrushIndirect, TEmrDeleteObject,
                 TEmrLineTo, TEmrBitBlt, TEmrExtCreateFontIndirectW, TEmrExtTextOutW,
                 TEmrSetStretchBltMode, TEmrStretchBlt>;

// The record type number of a record.
uint32_t RecordType(const TEmrRecord& r);

// One page's recording. Made empty with the surface's logical size; the surface that writes
// into it adds the header first and the end record last.
class TRecording {
 public:
  explicit TRecording(TSize size) : fSize(size) {}

  TSize Size() const { return fSize; }
  const std::vector<TEmrRecord>& Records() const { return fRecords; }
  std::vector<TEmrRecord>& Records() { return fRecords; }
  bool Empty() const { return fRecords.empty(); }
  // The header record; nullptr while the recording has none.
  TEmrHeader* Header();

 private:
  TSize fSize;
  std::vector<TEmrRecord> fRecords;
};

}  // namespace certfill::pdf
