// Recorded bitmaps of the replay: decoded into a Bitmap and drawn as an image of the document.
#include <algorithm>
#include <cmath>
#include <vector>

#include "pdf/draw/document_gdi.h"
#include "pdf/draw/replay_engine.h"
#include "pdf/errors.h"
#include "pdf/image/bitmap.h"

namespace certfill::pdf {

namespace {

// Reads pixels of a recorded bitmap; anything outside it, or beyond the bits actually
// recorded, reads as white.
class TDibReader {
 public:
  TDibReader(const TBitmapInfo& bmi, const std::vector<uint8_t>& bits)
      : fBmi(bmi),
        fBits(bits),
        fWidth(bmi.bmiHeader.biWidth),
        fHeight(std::abs(static_cast<int64_t>(bmi.bmiHeader.biHeight))),
        fBpp(bmi.bmiHeader.biBitCount),
        fStride((static_cast<int64_t>(fWidth) * fBpp + 31) / 32 * 4) {}

  int64_t Width() const { return fWidth; }

  // The recorded bytes of row y, or nullptr where every pixel reads as white.
  const uint8_t* Row(int64_t y) const {
    if (y < 0 || y >= fHeight) return nullptr;
    const int64_t row = fBmi.bmiHeader.biHeight < 0 ? y : fHeight - 1 - y;  // top-down or not
    const int64_t at = row * fStride;
    if (at + fStride > static_cast<int64_t>(fBits.size())) return nullptr;
    return fBits.data() + at;
  }

  uint32_t Color(int64_t x, int64_t y) const {
    const uint8_t* row = Row(y);
    return row ? Color(row, x) : kWhite;
  }

  // Pixel x of a row that Row returned.
  uint32_t Color(const uint8_t* p, int64_t x) const {
    if (x < 0 || x >= fWidth) return kWhite;
    switch (fBpp) {
      case 1:
        return Index((p[x / 8] >> (7 - x % 8)) & 1);
      case 4:
        return Index((p[x / 2] >> (x % 2 ? 0 : 4)) & 15);
      case 8:
        return Index(p[x]);
      case 24:
        p += 3 * x;
        return p[2] | p[1] << 8 | p[0] << 16;
      case 32:
        p += 4 * x;
        return p[2] | p[1] << 8 | p[0] << 16;
      default:
        return kWhite;
    }
  }

  // Entry i of the colour table; black beyond it.
  uint32_t Index(size_t i) const { return i < fBmi.bmiColors.size() ? fBmi.bmiColors[i] : 0; }

  static constexpr uint32_t kWhite = 0xFFFFFF;

 private:
  const TBitmapInfo& fBmi;
  const std::vector<uint8_t>& fBits;
  int64_t fWidth, fHeight, fBpp, fStride;
};

// The nearest-pixel stretch of a 1-bit recording onto the monochrome B, written a row at a
// time as the bits SetPixel would store for the colours: the two of the recording's table, and
// white outside it. A row drawn one to one from a table of black and white is copied as it
// is, its padding cleared.
void CopyMonochrome(const TDibReader& source, int64_t srcX, int64_t srcY, int64_t srcW,
                    int64_t srcH, Bitmap& B) {
  const int ws = B.Width(), hs = B.Height();
  const unsigned white = Bitmap::MonochromeBit(TDibReader::kWhite) ? 1 : 0;
  const unsigned table[2] = {Bitmap::MonochromeBit(source.Index(0)) ? 1u : 0u,
                             Bitmap::MonochromeBit(source.Index(1)) ? 1u : 0u};
  std::vector<int64_t> columns(static_cast<size_t>(ws));
  for (int x = 0; x < ws; ++x) columns[x] = srcX + x * srcW / ws;
  const bool straight =
      table[0] == 0 && table[1] == 1 && srcX == 0 && srcW == ws && ws <= source.Width();
  const size_t whole = static_cast<size_t>(ws) / 8;
  const int rest = ws % 8;
  for (int y = 0; y < hs; ++y) {
    uint8_t* out = B.ScanLine(y);
    const uint8_t* in = source.Row(srcY + y * srcH / hs);
    if (straight && in) {
      std::copy_n(in, whole, out);
      if (rest) out[whole] = static_cast<uint8_t>(in[whole] & (0xFF00 >> rest));
      continue;
    }
    for (int x0 = 0; x0 < ws; x0 += 8) {
      unsigned byte = 0;
      for (int x = x0; x < x0 + 8; ++x) {
        unsigned bit = 0;
        if (x < ws) {
          const int64_t sx = columns[x];
          bit = !in || sx < 0 || sx >= source.Width() ? white
                                                      : table[(in[sx / 8] >> (7 - sx % 8)) & 1];
        }
        byte = byte << 1 | bit;
      }
      out[x0 / 8] = static_cast<uint8_t>(byte);
    }
  }
}

}  // namespace

void TPdfEnum::DrawBitmap(int32_t xs, int32_t ys, int32_t ws, int32_t hs, int32_t xd, int32_t yd,
                          int32_t wd, int32_t hd, uint32_t /*usage*/, const TBitmapInfo& Bmi,
                          const std::vector<uint8_t>& bits, const TInclusiveRect& /*clipRect*/,
                          const TXForm* xSrcTransform, uint32_t /*dwRop*/, int32_t transparent) {
  if (ws <= 0 || hs <= 0 || Bmi.bmiHeader.biWidth <= 0 || Bmi.bmiHeader.biHeight == 0) return;
  auto* doc = dynamic_cast<TPdfDocumentGDI*>(&fCanvas.Doc());
  if (!doc) throw EPdfInvalidOperation("DrawBitmap");

  float scaleX = 1, scaleY = 1, offsetX = 0, offsetY = 0;
  if (xSrcTransform) {
    scaleX = xSrcTransform->eM11;
    scaleY = xSrcTransform->eM22;
    offsetX = xSrcTransform->eDx;
    offsetY = xSrcTransform->eDy;
  }
  Bitmap B;
  if (Bmi.bmiHeader.biBitCount == 1) B.SetMonochrome(true);
  B.SetSize(ws, hs);
  // Nearest-pixel stretch of the source rectangle onto the whole of B.
  const int64_t srcX = static_cast<int64_t>(static_cast<float>(xs) + offsetX);
  const int64_t srcY = static_cast<int64_t>(static_cast<float>(ys) + offsetY);
  const int64_t srcW = static_cast<int64_t>(static_cast<float>(ws) * scaleX);
  const int64_t srcH = static_cast<int64_t>(static_cast<float>(hs) * scaleY);
  const TDibReader source(Bmi, bits);
  if (B.Monochrome()) {  // a 1-bit recording
    CopyMonochrome(source, srcX, srcY, srcW, srcH, B);
  } else {
    for (int y = 0; y < hs; ++y)
      for (int x = 0; x < ws; ++x)
        B.SetPixel(x, y, source.Color(srcX + x * srcW / ws, srcY + y * srcH / hs));
  }
  if (transparent != -1)
    B.SetTransparentColor(transparent < 0 ? static_cast<uint32_t>(GetSysColor(transparent & 0xFF))
                                          : static_cast<uint32_t>(transparent));

  const TRect dest{std::min(xd, xd + wd), std::min(yd, yd + hd), std::max(xd, xd + wd),
                   std::max(yd, yd + hd)};
  const TPdfRect r = fCanvas.RectI(dest, true);
  const TPdfBox drawAt{r.Left, r.Top, r.Right - r.Left, r.Bottom - r.Top};
  const TPdfBox clip = GetClipRect();
  if (clip.Width > 0 && clip.Height > 0) {
    doc->CreateOrGetImage(B, drawAt, clip);
  } else {
    doc->CreateOrGetImage(B, drawAt);
  }
}

}  // namespace certfill::pdf
