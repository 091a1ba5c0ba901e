// Image XObjects. TPdfXObject is a stream drawn by name ("/Img0 Do"); TPdfImage is one made
// from a Bitmap:
//   - 1- and 8-bit bitmaps become indexed images: [/Indexed/DeviceRGB 255 <RRGGBB ...>] with
//     exactly 256 palette entries (a 1-bit bitmap is first redrawn on the 8-bit halftone
//     palette, which holds black and white exactly), one index byte per pixel;
//   - 24-bit bitmaps become /DeviceRGB, three bytes per pixel; a transparent one with a fixed
//     colour gets a colour-key "Mask".
// Rows are written top row first, without padding. Dictionary keys in this order: Length,
// Type, Subtype, ColorSpace, (Mask), Width, Height, BitsPerComponent; the registry adds Name.
// An 8-bit bitmap whose palette does not have 256 entries: EPdfInvalidValue "TPdfImage".
//
// The image keeps its pixel bytes and writes them at every save, so a document saved twice
// writes the image twice in full.
#pragma once

#include <cstdint>
#include <string>

#include "pdf/image/bitmap.h"
#include "pdf/stream.h"

namespace certfill::pdf {

// 128 bits that tell bitmaps apart: two CRC-32C chains over the bitmap's palette and rows and
// their running sums. All zero means "no hash" and never matches.
struct THash128Rec {
  uint32_t c0 = 0, c1 = 0, c2 = 0, c3 = 0;
  bool operator==(const THash128Rec&) const = default;
  bool IsZero() const { return (c0 | c1 | c2 | c3) == 0; }
};

// The hash of a bitmap: the palette entries (red, green, blue, 0 per entry) when it has a
// palette, then each row from the top as held in memory (RowSize bytes, padding included).
THash128Rec BitmapHash(const Bitmap& B);

class TPdfXObject : public TPdfStream {
 public:
  using TPdfStream::TPdfStream;
};

class TPdfImage : public TPdfXObject {
 public:
  // A direct object; the document's registry (AddXObject) enters it in the object table.
  TPdfImage(TPdfDocument* aDoc, const Bitmap& aImage);

  int32_t fPixelHeight = 0;
  int32_t fPixelWidth = 0;
  THash128Rec fHash;

 protected:
  void InternalWriteTo(TPdfWrite& W) override;

 private:
  std::string fPixels;  // the stream content, kept for later saves
};

}  // namespace certfill::pdf
