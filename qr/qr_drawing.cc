#include "qr/qr_drawing.h"

#include <bit>
#include <cstring>
#include <span>
#include <vector>

#include "pdf/image/bitmap.h"

namespace certfill {

namespace {

using pdf::TRect;

// Eight modules (1 dark, 0 light) as a monochrome bitmap byte: the first module in the high
// bit, set for a light one.
uint8_t LightBits(const uint8_t* modules) {
  if constexpr (std::endian::native == std::endian::little) {
    uint64_t v;
    std::memcpy(&v, modules, 8);
    // Bit 0 of byte k, flipped, lands in bit 63 - k; every other product falls outside the
    // top byte.
    return static_cast<uint8_t>(((v ^ 0x0101010101010101ULL) * 0x8040201008040201ULL) >> 56);
  } else {
    unsigned byte = 0;
    for (int k = 0; k < 8; ++k) byte = byte << 1 | (modules[k] ^ 1u);
    return static_cast<uint8_t>(byte);
  }
}

void DrawBitmap(pdf::TRecordingCanvas& c, const TRect& r, const qr::TQRCodeSymbol& symbol) {
  pdf::Bitmap bmp;
  const bool mono = c.Brush().Color() == 0xFFFFFF && c.Brush().Style() == pdf::bsSolid &&
                    c.Pen().Color() == 0 && c.Pen().Mode() == pdf::pmCopy;
  if (mono) bmp.SetMonochrome(true);
  bmp.SetSize(symbol.Columns(), symbol.Rows());
  const int width = bmp.Width(), height = bmp.Height();
  if (width <= 0 || height <= 0) return;
  // The rows are written straight into the bitmap's bytes, as SetPixel would leave them: in
  // monochrome, white (light) is a set bit and the row's padding stays 0; otherwise blue,
  // green, red.
  const uint32_t dark = c.Pen().Color() & 0xFFFFFF, light = c.Brush().Color() & 0xFFFFFF;
  // Past the width the row reads dark: the padding bits stay clear.
  std::vector<uint8_t> modules(static_cast<size_t>(width) + 7, 1);
  for (int row = 0; row < height; ++row) {
    symbol.GetRow(row, std::span(modules).first(static_cast<size_t>(width)));
    uint8_t* line = bmp.ScanLine(row);
    if (mono) {
      for (int x = 0; x < width; x += 8) line[x / 8] = LightBits(&modules[x]);
    } else {
      for (int x = 0; x < width; ++x, line += 3) {
        const uint32_t color = modules[x] ? dark : light;
        line[0] = static_cast<uint8_t>(color >> 16);  // blue
        line[1] = static_cast<uint8_t>(color >> 8);
        line[2] = static_cast<uint8_t>(color);
      }
    }
  }
  c.StretchDraw(r, bmp);
}

}  // namespace

void DrawQR(pdf::TRecordingCanvas& ACanvas, const pdf::TRect& ARect,
            const qr::TQRCodeSymbol& QRCode) {
  ACanvas.FillRect(ARect);
  TRect r = ARect;
  const int w = r.Right - r.Left, h = r.Bottom - r.Top;
  if (w > h) {
    r.Left += (w - h) / 2;
    r.Right = r.Left + h;
  } else if (h > w) {
    r.Top += (h - w) / 2;
    r.Bottom = r.Top + w;
  }
  DrawBitmap(ACanvas, r, QRCode);
}

}  // namespace certfill
