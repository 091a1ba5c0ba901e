/*
 * Implements the raster bitmap: pixels stored in rows padded to 4 bytes at 1, 8 or 24 bits,
 * single-pixel reads and writes, and resizing or reformatting by redrawing each kept pixel into a
 * fresh bitmap whose storage is then moved in. Pixel and SetPixel are the common path: each checks
 * bounds with CheckPixel and finds the row through RowSize. For 8-bit data they map colours
 * through IndexOf, the nearest palette entry by squared RGB distance. SetPixelFormat gives 8-bit
 * results the halftone palette built at compile time here, and 1-bit results black and white.
 */
#include "pdf/image/bitmap.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

namespace certfill::pdf {

namespace {

// Fills 216 entries with a 6 x 6 x 6 cube whose channel steps are multiples of 51 (0, 51 ... 255),
// red in the low byte, then 40 greys; 216 + 40 fills all 256 entries.
constexpr std::array<uint32_t, 256> MakeHalftone() {
  std::array<uint32_t, 256> p{};
  int n = 0;
  for (uint32_t r = 0; r < 6; ++r)
    for (uint32_t g = 0; g < 6; ++g)
      for (uint32_t b = 0; b < 6; ++b) p[n++] = (r * 51) | (g * 51) << 8 | (b * 51) << 16;
  // Greys between the cube's own, none of them equal to one.
  for (uint32_t k = 1; k <= 40; ++k) {
    // Rounds k * 255 / 41 to nearest: k = 1 gives 275 / 41 = 6 and k = 40 gives 10220 / 41 = 249.
    const uint32_t v = (k * 255 + 20) / 41;
    p[n++] = v | v << 8 | v << 16;
  }
  return p;
}

constexpr std::array<uint32_t, 256> kHalftone = MakeHalftone();
constexpr uint32_t kWhite = 0xFFFFFF;

// Squared distance over the three low bytes only; the top byte never counts.
int Distance(uint32_t a, uint32_t b) {
  int d = 0;
  for (int shift = 0; shift < 24; shift += 8) {
    const int x = static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF);
    d += x * x;
  }
  return d;
}

}  // namespace

const std::array<uint32_t, 256>& HalftonePalette() {
  return kHalftone;
}

size_t Bitmap::RowSizeFor(int width, TPixelFormat format) {
  // Rounds the bits up to whole 32-bit words: 10 pixels at 24 bits are 240 bits, (240 + 31) / 32 =
  // 8 words, 32 bytes; at 1 bit, (10 + 31) / 32 = 1 word, 4 bytes.
  return (static_cast<size_t>(width) * static_cast<size_t>(format) + 31) / 32 * 4;
}

void Bitmap::SetSize(int AWidth, int AHeight) {
  AWidth = AWidth < 0 ? 0 : AWidth;
  AHeight = AHeight < 0 ? 0 : AHeight;
  // Negative sizes are clamped first, so SetSize(-3, h) on a 0-wide bitmap of height h returns
  // here without reallocating.
  if (AWidth == fWidth && AHeight == fHeight) return;
  // The common area is redrawn through Pixel and SetPixel into zeroed rows of the new row size,
  // because rows change length with the width; only the pixel bytes are moved back, the format and
  // palette stay.
  Bitmap resized;
  resized.fFormat = fFormat;
  resized.fPalette = fPalette;
  resized.fWidth = AWidth;
  resized.fHeight = AHeight;
  resized.fBits.assign(RowSizeFor(AWidth, fFormat) * static_cast<size_t>(AHeight), 0);
  for (int y = 0; y < std::min(fHeight, AHeight); ++y)
    for (int x = 0; x < std::min(fWidth, AWidth); ++x) resized.SetPixel(x, y, Pixel(x, y));
  fWidth = AWidth;
  fHeight = AHeight;
  fBits = std::move(resized.fBits);
}

void Bitmap::SetPixelFormat(TPixelFormat AFormat) {
  if (AFormat == fFormat) return;
  Bitmap converted;
  converted.fFormat = AFormat;
  if (AFormat == TPixelFormat::pf1bit) converted.fPalette = {0x000000, kWhite};
  if (AFormat == TPixelFormat::pf8bit)
    converted.fPalette.assign(kHalftone.begin(), kHalftone.end());
  // On the empty converted bitmap this allocates zeroed rows in the new format, so each branch
  // below only writes pixels.
  converted.SetSize(fWidth, fHeight);
  if (AFormat == TPixelFormat::pf8bit && fFormat == TPixelFormat::pf1bit) {
    // Black and white: two palette entries, found once.
    const uint8_t dark = static_cast<uint8_t>(converted.IndexOf(0));
    const uint8_t light = static_cast<uint8_t>(converted.IndexOf(kWhite));
    for (int y = 0; y < fHeight; ++y) {
      const uint8_t* in = fBits.data() + RowSize() * static_cast<size_t>(y);
      uint8_t* out = converted.ScanLine(y);
      // Reads bit 7 - x % 8 of byte x / 8, the layout Pixel uses for 1-bit rows, and stores one of
      // the two indexes found above without a palette search per pixel.
      for (int x = 0; x < fWidth; ++x) out[x] = (in[x / 8] >> (7 - x % 8)) & 1 ? light : dark;
    }
  } else if (AFormat == TPixelFormat::pf8bit) {
    // Pictures hold few colours: each run of one colour is looked up in the palette once.
    uint32_t last = 0xFFFFFFFF;
    uint8_t index = 0;
    for (int y = 0; y < fHeight; ++y) {
      uint8_t* row = converted.ScanLine(y);
      for (int x = 0; x < fWidth; ++x) {
        const uint32_t color = Pixel(x, y) & 0xFFFFFF;
        if (color != last) {
          last = color;
          index = static_cast<uint8_t>(converted.IndexOf(color));
        }
        row[x] = index;
      }
    }
  } else {
    // Conversions to 1 or 24 bits go pixel by pixel through SetPixel, which picks black or white
    // through MonochromeBit or stores the three bytes.
    for (int y = 0; y < fHeight; ++y)
      for (int x = 0; x < fWidth; ++x) converted.SetPixel(x, y, Pixel(x, y));
  }
  fFormat = AFormat;
  // A conversion to 24 bits leaves the converted palette empty, so the bitmap ends with no
  // palette.
  fPalette = std::move(converted.fPalette);
  fBits = std::move(converted.fBits);
}

void Bitmap::SetMonochrome(bool AValue) {
  if (AValue) {
    SetPixelFormat(TPixelFormat::pf1bit);
  } else if (Monochrome()) {
    SetPixelFormat(TPixelFormat::pf24bit);
  }
}

uint8_t* Bitmap::ScanLine(int Row) {
  // Checks only the row; column 0 passes even for a 0-wide bitmap through CheckPixel's special
  // case.
  CheckPixel(0, Row);
  return fBits.data() + RowSize() * static_cast<size_t>(Row);
}

const uint8_t* Bitmap::ScanLine(int Row) const {
  CheckPixel(0, Row);
  return fBits.data() + RowSize() * static_cast<size_t>(Row);
}

void Bitmap::SetPalette(std::vector<uint32_t> APalette) {
  if (fFormat != TPixelFormat::pf8bit)
    throw std::logic_error("Bitmap: palette of an 8-bit bitmap only");
  if (APalette.empty() || APalette.size() > 256)
    throw std::invalid_argument("Bitmap: a palette has 1 to 256 colours");
  // Clearing the high bytes keeps Pixel on an 8-bit bitmap within 24-bit colours.
  for (uint32_t& c : APalette) c &= 0xFFFFFF;
  fPalette = std::move(APalette);
}

void Bitmap::CheckPixel(int X, int Y) const {
  // X == 0 is let through at width 0 so ScanLine can address rows of a 0-wide bitmap; any other X
  // must be below the width.
  if (X < 0 || Y < 0 || Y >= fHeight || (X >= fWidth && !(X == 0 && fWidth == 0)))
    throw std::out_of_range("Bitmap: pixel outside the bitmap");
}

// Keeps the first entry with the smallest distance, so ties go to the lower index, and stops at an
// exact match; an empty palette yields 0.
int Bitmap::IndexOf(uint32_t color) const {
  int best = 0, bestDistance = -1;
  for (size_t i = 0; i < fPalette.size(); ++i) {
    const int d = Distance(color, fPalette[i]);
    if (bestDistance < 0 || d < bestDistance) {
      best = static_cast<int>(i);
      bestDistance = d;
      if (d == 0) break;
    }
  }
  return best;
}

uint32_t Bitmap::Pixel(int X, int Y) const {
  CheckPixel(X, Y);
  const uint8_t* row = fBits.data() + RowSize() * static_cast<size_t>(Y);
  switch (fFormat) {
    case TPixelFormat::pf1bit:
      return (row[X / 8] >> (7 - X % 8)) & 1 ? kWhite : 0;
    case TPixelFormat::pf8bit: {
      const size_t index = row[X];
      // An index past a palette shortened by SetPalette reads as black.
      return index < fPalette.size() ? fPalette[index] : 0;
    }
    case TPixelFormat::pf24bit: {
      const uint8_t* p = row + 3 * static_cast<size_t>(X);
      // Bytes 0x10, 0x20, 0x30 in memory give 0x102030, with red 0x30 in the low byte.
      return p[2] | p[1] << 8 | p[0] << 16;
    }
  }
  return 0;
}

void Bitmap::SetPixel(int X, int Y, uint32_t AColor) {
  CheckPixel(X, Y);
  AColor &= 0xFFFFFF;
  uint8_t* row = fBits.data() + RowSize() * static_cast<size_t>(Y);
  switch (fFormat) {
    case TPixelFormat::pf1bit: {
      const uint8_t mask = static_cast<uint8_t>(0x80 >> (X % 8));
      if (MonochromeBit(AColor)) {
        row[X / 8] |= mask;
      } else {
        row[X / 8] &= static_cast<uint8_t>(~mask);
      }
      break;
    }
    case TPixelFormat::pf8bit:
      // The nearest entry is stored, so a colour missing from the palette reads back changed.
      row[X] = static_cast<uint8_t>(IndexOf(AColor));
      break;
    case TPixelFormat::pf24bit: {
      uint8_t* p = row + 3 * static_cast<size_t>(X);
      p[0] = static_cast<uint8_t>(AColor >> 16);  // blue
      p[1] = static_cast<uint8_t>(AColor >> 8);
      p[2] = static_cast<uint8_t>(AColor);
      break;
    }
  }
}

bool Bitmap::MonochromeBit(uint32_t AColor) {
  AColor &= 0xFFFFFF;
  // 0x808080 lies 3 * 127^2 = 48387 from white and 3 * 128^2 = 49152 from black, so it is white;
  // 0x7F7F7F is nearer black and ties go to black.
  return AColor == kWhite || (AColor != 0 && Distance(AColor, kWhite) < Distance(AColor, 0));
}

void Bitmap::SetTransparentColor(uint32_t AColor) {
  fTransparentColor = AColor & 0xFFFFFF;
  fTransparent = true;
}

}  // namespace certfill::pdf
