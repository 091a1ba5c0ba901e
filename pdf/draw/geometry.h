// Small value types of the drawing layer: integer points, sizes and rectangles in logical
// units (as the drawing surface and its recordings use them), the world transform, and boxes in
// PDF points. Rectangles are stored as given; "empty" means right <= left or bottom <= top.
#pragma once

#include <cstdint>

namespace certfill::pdf {

struct TPoint {
  int32_t X = 0, Y = 0;
  bool operator==(const TPoint&) const = default;
};

struct TSize {
  int32_t cx = 0, cy = 0;
  bool operator==(const TSize&) const = default;
};

struct TRect {
  int32_t Left = 0, Top = 0, Right = 0, Bottom = 0;
  bool operator==(const TRect&) const = default;
  bool IsEmpty() const { return Right <= Left || Bottom <= Top; }
};

// Bounds that include their right and bottom edges; (0, 0, -1, -1) holds nothing.
struct TInclusiveRect {
  int32_t Left = 0, Top = 0, Right = -1, Bottom = -1;
  bool operator==(const TInclusiveRect&) const = default;
  bool IsEmpty() const { return Right < Left || Bottom < Top; }
  // Grows to take in r; an empty r changes nothing.
  void Include(const TInclusiveRect& r);
};

// A world transform: x' = eM11 x + eM21 y + eDx, y' = eM12 x + eM22 y + eDy.
struct TXForm {
  float eM11 = 1, eM12 = 0, eM21 = 0, eM22 = 1, eDx = 0, eDy = 0;
  bool operator==(const TXForm&) const = default;
};

// A box on the PDF page in points: left, lower edge ("top" after the vertical flip), width,
// height.
struct TPdfBox {
  float Left = 0, Top = 0, Width = 0, Height = 0;
  bool operator==(const TPdfBox&) const = default;
};

// A rectangle on the PDF page in points (edges as converted, see TPdfCanvasGDI::RectI).
struct TPdfRect {
  float Left = 0, Top = 0, Right = 0, Bottom = 0;
};

// a * b / c rounded to the nearest integer, halves away from zero; c != 0.
inline int32_t MulDiv(int32_t a, int32_t b, int32_t c) {
  int64_t n = static_cast<int64_t>(a) * b;
  int64_t d = c;
  if (d < 0) n = -n, d = -d;
  return static_cast<int32_t>(n >= 0 ? (n + d / 2) / d : -((-n + d / 2) / d));
}

inline void TInclusiveRect::Include(const TInclusiveRect& r) {
  if (r.IsEmpty()) return;
  if (IsEmpty()) {
    *this = r;
    return;
  }
  if (r.Left < Left) Left = r.Left;
  if (r.Top < Top) Top = r.Top;
  if (r.Right > Right) Right = r.Right;
  if (r.Bottom > Bottom) Bottom = r.Bottom;
}

}  // namespace certfill::pdf
