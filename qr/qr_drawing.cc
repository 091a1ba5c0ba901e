#include "qr/qr_drawing.h"

#include <bit>
#include <cstring>
#include <span>
#include <vector>

#include "pdf/image/bitmap.h"

namespace certfill {

namespace {

using pdf::TRect;

void InflateRect(TRect& r, int dx, int dy) {
  r.Left -= dx;
  r.Top -= dy;
  r.Right += dx;
  r.Bottom += dy;
}

void OffsetRect(TRect& r, int dx, int dy) {
  r.Left += dx;
  r.Right += dx;
  r.Top += dy;
  r.Bottom += dy;
}

struct TBrushState {
  uint32_t color;
  pdf::TBrushStyle style;
};

TBrushState SaveBrush(pdf::TRecordingCanvas& c) {
  return {c.Brush().Color(), c.Brush().Style()};
}

void RestoreBrush(pdf::TRecordingCanvas& c, const TBrushState& b) {
  c.Brush().SetColor(b.color);
  c.Brush().SetStyle(b.style);
}

// The union of the runs of dark modules. Runs of one row never overlap those of another, so
// the union is the runs themselves; a run that continues the same run of the row above is
// merged into it, so that a block of modules is filled as one rectangle.
class TRunRegion {
 public:
  void AddRect(const TRect& r) {
    for (TRect& known : fRects) {
      if (known.Left == r.Left && known.Right == r.Right && known.Bottom == r.Top) {
        known.Bottom = r.Bottom;
        return;
      }
    }
    fRects.push_back(r);
  }
  void Fill(pdf::TRecordingCanvas& c) const {
    for (const TRect& r : fRects) c.FillRect(r);
  }

 private:
  std::vector<TRect> fRects;
};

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

void DrawBitmapMode(pdf::TRecordingCanvas& c, const TRect& r, const qr::TQRCodeSymbol& symbol) {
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

void DrawModules(pdf::TRecordingCanvas& c, TRect& r, int w, int h, const qr::TQRCodeSymbol& symbol,
                 bool asRegion) {
  const int columns = symbol.Columns(), rows = symbol.Rows();
  if (columns <= 0 || rows <= 0) return;  // no symbol: nothing to divide into modules
  // Centre a rectangle whose sides are whole multiples of the module count; the corner mark
  // then hugs it.
  const int s1 = w % columns, s2 = h % rows;
  InflateRect(r, -(s1 / 2), -(s2 / 2));
  r.Right -= s1 % 2;
  r.Bottom -= s2 % 2;
  const int mw = w / columns, mh = h / rows;

  c.Brush().SetColor(c.Pen().Color());
  c.Brush().SetStyle(pdf::bsSolid);
  TRunRegion region;
  const auto emit = [&](const TRect& run) {
    if (asRegion) {
      region.AddRect(run);
    } else {
      c.FillRect(run);
    }
  };
  TRect module{r.Left, r.Top, r.Left + mw, r.Top + mh};
  for (int row = 0; row < rows; ++row) {
    TRect run{module.Left, module.Top, module.Left, module.Bottom};
    for (int column = 0; column < columns; ++column) {
      if (symbol.IsBlack(row, column)) {
        run.Right = module.Right;
      } else {
        if (!run.IsEmpty()) emit(run);
        run = {module.Right, module.Top, module.Right, module.Bottom};
      }
      OffsetRect(module, mw, 0);
    }
    if (!run.IsEmpty()) emit(run);
    OffsetRect(module, r.Left - module.Left, mh);
  }
  if (asRegion) region.Fill(c);
}

}  // namespace

void DrawQR(pdf::TRecordingCanvas& ACanvas, const pdf::TRect& ARect,
            const qr::TQRCodeSymbol& QRCode, int CornerThickness, TQRDrawingMode QRDrawingMode,
            bool Proportional) {
  TRect r = ARect;
  const TBrushState oldBrush = SaveBrush(ACanvas);
  ACanvas.FillRect(r);
  int w = r.Right - r.Left, h = r.Bottom - r.Top;
  if (Proportional) {
    if (w > h) {
      InflateRect(r, -((w - h) / 2), 0);
      if ((w - h) % 2 != 0) --r.Right;
    } else if (h > w) {
      InflateRect(r, 0, -((h - w) / 2));
      if ((h - w) % 2 != 0) --r.Bottom;
    }
  }
  if (CornerThickness > 0) InflateRect(r, -CornerThickness, -CornerThickness);
  w = r.Right - r.Left;
  h = r.Bottom - r.Top;

  try {
    if (QRDrawingMode == drwBitmap) {
      DrawBitmapMode(ACanvas, r, QRCode);
    } else {
      DrawModules(ACanvas, r, w, h, QRCode, QRDrawingMode == drwRegion);
      if (CornerThickness <= 0) RestoreBrush(ACanvas, oldBrush);
    }
    if (CornerThickness > 0) {
      w = r.Right - r.Left;
      h = r.Bottom - r.Top;
      ACanvas.Brush().SetColor(ACanvas.Pen().Color());
      ACanvas.Brush().SetStyle(pdf::bsSolid);
      ACanvas.FillRect({r.Right, r.Top + h / 2, r.Right + CornerThickness, r.Bottom});
      ACanvas.FillRect(
          {r.Left + w / 2, r.Bottom, r.Right + CornerThickness, r.Bottom + CornerThickness});
      RestoreBrush(ACanvas, oldBrush);
    }
  } catch (...) {
    RestoreBrush(ACanvas, oldBrush);
    throw;
  }
}

}  // namespace certfill
