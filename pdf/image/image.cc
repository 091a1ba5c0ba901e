#include "pdf/image/image.h"

#include <memory>

#include "pdf/array.h"
#include "pdf/image/crc32c.h"
#include "pdf/errors.h"
#include "pdf/text.h"

namespace certfill::pdf {

namespace {

class THashChain {
 public:
  void Update(const void* data, size_t len) {
    h.c0 = Crc32c(h.c0, data, len);
    h.c1 = Crc32c(h.c1, data, len);
    h.c2 += h.c0;
    h.c3 += h.c1;
  }
  THash128Rec h{0, 0x5376F6B9, 0x932688C1, 0xBA0A537D};
};

// The palette as the raw hex string of an indexed colour space: "<RRGGBB RRGGBB ... >".
std::string PaletteHex(const std::vector<uint32_t>& palette) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string s = "<";
  for (uint32_t c : palette) {
    for (int shift = 0; shift < 24; shift += 8) {
      const uint32_t byte = (c >> shift) & 0xFF;
      s += kDigits[byte >> 4];
      s += kDigits[byte & 15];
    }
    s += ' ';
  }
  s += '>';
  return s;
}

}  // namespace

THash128Rec BitmapHash(const Bitmap& B) {
  THashChain chain;
  for (uint32_t c : B.Palette()) {
    const uint8_t entry[4] = {static_cast<uint8_t>(c), static_cast<uint8_t>(c >> 8),
                              static_cast<uint8_t>(c >> 16), 0};
    chain.Update(entry, sizeof entry);
  }
  for (int y = 0; y < B.Height(); ++y) chain.Update(B.ScanLine(y), B.RowSize());
  return chain.h;
}

TPdfImage::TPdfImage(TPdfDocument* aDoc, const Bitmap& aImage) : TPdfXObject(aDoc) {
  const int w = aImage.Width(), h = aImage.Height();
  fPixelWidth = w;
  fPixelHeight = h;
  TPdfDictionary& d = Attributes();
  d.AddItem("Type", "XObject");
  d.AddItem("Subtype", "Image");
  if (aImage.BitsPerPixel() <= 8) {
    const Bitmap* source = &aImage;
    Bitmap redrawn;
    if (aImage.PixelFormat() != TPixelFormat::pf8bit) {
      redrawn = aImage;
      redrawn.SetPixelFormat(TPixelFormat::pf8bit);  // takes the halftone palette
      source = &redrawn;
    }
    if (source->Palette().size() != 256) throw EPdfInvalidValue("TPdfImage");
    auto space = TPdfArray::CreateNames(nullptr, {"Indexed", "DeviceRGB"});
    space->AddItem(std::make_unique<TPdfNumber>(255));
    space->AddItem(std::make_unique<TPdfRawText>(PaletteHex(source->Palette())));
    d.AddItem("ColorSpace", std::move(space));
    fPixels.reserve(static_cast<size_t>(w) * static_cast<size_t>(h));
    for (int y = 0; y < h; ++y) {
      const uint8_t* row = source->ScanLine(y);
      fPixels.append(reinterpret_cast<const char*>(row), static_cast<size_t>(w));
    }
  } else {
    d.AddItem("ColorSpace", "DeviceRGB");
    if (aImage.Transparent() && aImage.TransparentMode() == tmFixed) {
      const uint32_t c = aImage.TransparentColor();
      const double r = c & 0xFF, g = (c >> 8) & 0xFF, b = (c >> 16) & 0xFF;
      const double mask[] = {r, r, g, g, b, b};
      d.AddItem("Mask", TPdfArray::CreateReals(nullptr, mask));
    }
    fPixels.reserve(static_cast<size_t>(w) * static_cast<size_t>(h) * 3);
    for (int y = 0; y < h; ++y) {
      const uint8_t* p = aImage.ScanLine(y);
      for (int x = 0; x < w; ++x, p += 3) {
        fPixels += static_cast<char>(p[2]);
        fPixels += static_cast<char>(p[1]);
        fPixels += static_cast<char>(p[0]);
      }
    }
  }
  d.AddItem("Width", w);
  d.AddItem("Height", h);
  d.AddItem("BitsPerComponent", 8);
}

void TPdfImage::InternalWriteTo(TPdfWrite& W) {
  // Writing consumes a stream's content; ours is put back for every save.
  Writer().Add(std::string_view(fPixels));
  TPdfStream::InternalWriteTo(W);
}

}  // namespace certfill::pdf
