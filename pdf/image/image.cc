#include "pdf/image/image.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <memory>

#include "pdf/array.h"
#include "pdf/errors.h"
#include "pdf/image/crc32c.h"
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
template <typename Palette>
std::string PaletteHex(const Palette& palette) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string s(2 + 7 * palette.size(), ' ');
  char* out = s.data();
  *out++ = '<';
  for (uint32_t c : palette) {
    for (int shift = 0; shift < 24; shift += 8) {
      const uint32_t byte = (c >> shift) & 0xFF;
      *out++ = kDigits[byte >> 4];
      *out++ = kDigits[byte & 15];
    }
    ++out;  // the space
  }
  *out = '>';
  return s;
}

template <typename Palette>
void AddIndexedSpace(TPdfDictionary& d, const Palette& palette) {
  auto space = TPdfArray::CreateNames(nullptr, {"Indexed", "DeviceRGB"});
  space->AddItem(std::make_unique<TPdfNumber>(255));
  space->AddItem(std::make_unique<TPdfRawText>(PaletteHex(palette)));
  d.AddItem("ColorSpace", std::move(space));
}

// Bit 7 - k of a byte as byte k in memory of a word: 00 or FF.
constexpr std::array<uint64_t, 256> kWidened = [] {
  std::array<uint64_t, 256> t{};
  for (int byte = 0; byte < 256; ++byte) {
    for (int k = 0; k < 8; ++k) {
      if (((byte >> (7 - k)) & 1) == 0) continue;
      const int at = std::endian::native == std::endian::little ? k : 7 - k;
      t[byte] |= uint64_t{0xFF} << (8 * at);
    }
  }
  return t;
}();

// The first entry of the colour, which the halftone palette holds exactly.
uint8_t FirstIndexOf(const std::array<uint32_t, 256>& palette, uint32_t color) {
  return static_cast<uint8_t>(std::find(palette.begin(), palette.end(), color) - palette.begin());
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
  if (aImage.Monochrome()) {
    // The pixels as SetPixelFormat would redraw them on the halftone palette, without the
    // copy: the index of black for a clear bit, that of white for a set one.
    const auto& halftone = HalftonePalette();
    AddIndexedSpace(d, halftone);
    const uint8_t dark = FirstIndexOf(halftone, 0x000000);
    const uint8_t light = FirstIndexOf(halftone, 0xFFFFFF);
    // Eight pixels at a time: the bits of a byte widened to eight bytes of 00 or FF select
    // between eight copies of either index.
    const uint64_t darks = dark * 0x0101010101010101ULL;
    const uint64_t lights = light * 0x0101010101010101ULL;
    const auto widen = [&](uint8_t byte) {
      const uint64_t select = kWidened[byte];
      return (darks & ~select) | (lights & select);
    };
    fPixels.resize(static_cast<size_t>(w) * static_cast<size_t>(h));
    char* out = fPixels.data();
    const size_t whole = static_cast<size_t>(w) / 8, rest = static_cast<size_t>(w) % 8;
    for (int y = 0; y < h; ++y) {
      const uint8_t* row = aImage.ScanLine(y);
      for (size_t i = 0; i < whole; ++i, out += 8) {
        const uint64_t eight = widen(row[i]);
        std::memcpy(out, &eight, 8);
      }
      if (rest) {
        const uint64_t eight = widen(row[whole]);
        std::memcpy(out, &eight, rest);
        out += rest;
      }
    }
  } else if (aImage.BitsPerPixel() <= 8) {
    if (aImage.Palette().size() != 256) throw EPdfInvalidValue("TPdfImage");
    AddIndexedSpace(d, aImage.Palette());
    fPixels.reserve(static_cast<size_t>(w) * static_cast<size_t>(h));
    for (int y = 0; y < h; ++y) {
      const uint8_t* row = aImage.ScanLine(y);
      fPixels.append(reinterpret_cast<const char*>(row), static_cast<size_t>(w));
    }
  } else {
    d.AddItem("ColorSpace", "DeviceRGB");
    if (aImage.Transparent()) {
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
