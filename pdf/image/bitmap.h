// Bitmap: the raster picture handed to the surface's StretchDraw. Pixel formats: monochrome
// (1 bit per pixel, palette black and white), 8 bits per pixel with a palette of up to 256
// colours, and 24 bits per pixel (blue, green, red in memory). Rows are addressed top row
// first (ScanLine(0) is the top row) and each row is padded to a multiple of 4 bytes; 1-bit
// rows hold the leftmost pixel in the high bit. Colours are RGB values with red in the low
// byte, as everywhere on the surface.
//
// A new bitmap is 0 x 0 and 24-bit. New pixels (from growing, or a fresh bitmap) are zero:
// black, or palette entry 0. Changing the size keeps the pixels of the common area; changing
// the format keeps every pixel's colour as far as the new format can hold it. Writing a colour
// that the format cannot hold exactly takes the nearest one (for monochrome: white from mid
// grey up, else black). Pixels outside the bitmap are refused with std::out_of_range.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace certfill::pdf {

enum class TPixelFormat { pf1bit = 1, pf8bit = 8, pf24bit = 24 };

// The 256-colour palette 8-bit bitmaps take by default: a 6 x 6 x 6 colour cube (black at 0,
// white at 215) and 40 greys. Black and white are held exactly.
const std::array<uint32_t, 256>& HalftonePalette();

class Bitmap {
 public:
  Bitmap() = default;

  int Width() const { return fWidth; }
  int Height() const { return fHeight; }
  // Negative sizes count as 0.
  void SetWidth(int AWidth) { SetSize(AWidth, fHeight); }
  void SetHeight(int AHeight) { SetSize(fWidth, AHeight); }
  void SetSize(int AWidth, int AHeight);

  TPixelFormat PixelFormat() const { return fFormat; }
  void SetPixelFormat(TPixelFormat AFormat);
  int BitsPerPixel() const { return static_cast<int>(fFormat); }
  bool Monochrome() const { return fFormat == TPixelFormat::pf1bit; }
  // On: 1 bit per pixel. Off (from monochrome): 24 bits per pixel.
  void SetMonochrome(bool AValue);

  // Bytes per row in memory: ((Width * BitsPerPixel + 31) div 32) * 4.
  size_t RowSize() const { return RowSizeFor(fWidth, fFormat); }
  uint8_t* ScanLine(int Row);
  const uint8_t* ScanLine(int Row) const;

  // Monochrome: black, white. 8-bit: its palette. 24-bit: none.
  const std::vector<uint32_t>& Palette() const { return fPalette; }
  // 8-bit bitmaps only (std::logic_error otherwise); 1 to 256 entries (std::invalid_argument
  // otherwise). Pixels keep their indexes; an index beyond the palette reads as black.
  void SetPalette(std::vector<uint32_t> APalette);

  uint32_t Pixel(int X, int Y) const;
  void SetPixel(int X, int Y, uint32_t AColor);
  // The bit a monochrome bitmap stores for a colour: 1 (white) for white and the colours
  // nearer to white than to black, else 0 (black).
  static bool MonochromeBit(uint32_t AColor);

  // Carried for the image writer: a 24-bit bitmap with a transparent colour has that colour
  // masked out. None at first.
  bool Transparent() const { return fTransparent; }
  uint32_t TransparentColor() const { return fTransparentColor; }
  void SetTransparentColor(uint32_t AColor);

 private:
  static size_t RowSizeFor(int width, TPixelFormat format);
  void CheckPixel(int X, int Y) const;
  int IndexOf(uint32_t color) const;  // nearest palette entry

  int fWidth = 0, fHeight = 0;
  TPixelFormat fFormat = TPixelFormat::pf24bit;
  std::vector<uint32_t> fPalette;
  std::vector<uint8_t> fBits;
  bool fTransparent = false;
  uint32_t fTransparentColor = 0;
};

}  // namespace certfill::pdf
