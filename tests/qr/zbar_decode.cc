/*
 * Checks QR symbols against an independent decoder and gives tests the byte forms they compare
 * with. DecodeWithZbar paints the symbol's module grid into an 8-bit grayscale buffer. It hands
 * that buffer to a zbar scanner limited to QR codes in binary mode and collects each payload's raw
 * bytes. ToUtf8 and FromUtf8 convert between UTF-16 and UTF-8 by hand, so expected bytes do not
 * depend on any library conversion.
 */
#include "tests/qr/zbar_decode.h"

#include <zbar.h>

#include <memory>
#include <stdexcept>

namespace certfill::qr::testing {

std::vector<std::string> DecodeWithZbar(const TQRCodeSymbol& Symbol, int PixelsPerModule) {
  using namespace zbar;  // the C API lives in this namespace when compiled as C++
  // The grid is square, so Rows also gives the column count; with 29 modules and 4 pixels per
  // module the image is 116 by 116, which is 13456 bytes.
  const int modules = Symbol.Rows();
  const int side = modules * PixelsPerModule;
  // Every pixel starts white (255), and only black modules are painted as 0.
  std::vector<unsigned char> pixels(static_cast<std::size_t>(side) * side, 255);
  for (int row = 0; row < modules; ++row) {
    for (int column = 0; column < modules; ++column) {
      if (!Symbol.IsBlack(row, column)) continue;
      for (int dy = 0; dy < PixelsPerModule; ++dy) {
        unsigned char* line =
            pixels.data() + static_cast<std::size_t>(row * PixelsPerModule + dy) * side;
        for (int dx = 0; dx < PixelsPerModule; ++dx) line[column * PixelsPerModule + dx] = 0;
      }
    }
  }

  std::unique_ptr<zbar_image_scanner_t, decltype(&zbar_image_scanner_destroy)> scanner(
      zbar_image_scanner_create(), zbar_image_scanner_destroy);
  // All symbologies are switched off first, so the next line leaves QR as the only one zbar looks
  // for.
  zbar_image_scanner_set_config(scanner.get(), ZBAR_NONE, ZBAR_CFG_ENABLE, 0);
  zbar_image_scanner_set_config(scanner.get(), ZBAR_QRCODE, ZBAR_CFG_ENABLE, 1);
  // Raw bytes: without this zbar guesses a character set and converts to UTF-8.
  if (zbar_image_scanner_set_config(scanner.get(), ZBAR_QRCODE, ZBAR_CFG_BINARY, 1) != 0) {
    // Without binary mode the bytes returned could differ from the encoded ones, so the test
    // refuses to run rather than compare converted text.
    throw std::runtime_error("zbar: binary mode not supported");
  }
  std::unique_ptr<zbar_image_t, decltype(&zbar_image_destroy)> image(zbar_image_create(),
                                                                     zbar_image_destroy);
  // Y800 is one byte per pixel of gray, which matches the buffer laid out above.
  zbar_image_set_format(image.get(), zbar_fourcc('Y', '8', '0', '0'));
  zbar_image_set_size(image.get(), side, side);
  // No cleanup handler is given, so zbar does not free the buffer. The image is declared after
  // pixels, so it is destroyed first and never outlives the data.
  zbar_image_set_data(image.get(), pixels.data(), pixels.size(), nullptr);

  std::vector<std::string> found;
  // zbar_scan_image returns the number of symbols found; zero or a negative error leaves the
  // result empty.
  if (zbar_scan_image(scanner.get(), image.get()) > 0) {
    for (const zbar_symbol_t* s = zbar_image_first_symbol(image.get()); s;
         s = zbar_symbol_next(s)) {
      if (zbar_symbol_get_type(s) != ZBAR_QRCODE) continue;
      // The length is passed explicitly, so payloads with zero bytes (byte-mode tests use every
      // value 0-255) are kept whole.
      found.emplace_back(zbar_symbol_get_data(s), zbar_symbol_get_data_length(s));
    }
  }
  return found;
}

std::string ToUtf8(const std::u16string& Text) {
  std::string out;
  for (std::size_t i = 0; i < Text.size(); ++i) {
    char32_t cp = Text[i];
    // A high surrogate counts as a pair only when a low surrogate follows. For example, D83D DE00
    // gives 0x10000 + (0x3D << 10) + 0x200 = U+1F600.
    if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < Text.size() && Text[i + 1] >= 0xDC00 &&
        Text[i + 1] <= 0xDFFF) {
      cp = 0x10000 + ((cp - 0xD800) << 10) + (Text[i + 1] - 0xDC00);
      ++i;
    } else if (cp >= 0xD800 && cp <= 0xDFFF) {
      cp = 0xFFFD;
    }
    if (cp < 0x80) {
      out += static_cast<char>(cp);
    } else if (cp < 0x800) {
      out += static_cast<char>(0xC0 | (cp >> 6));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
      out += static_cast<char>(0xE0 | (cp >> 12));
      out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (cp >> 18));
      out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    }
  }
  return out;
}

std::u16string FromUtf8(const std::string& Text) {
  std::u16string out;
  for (std::size_t i = 0; i < Text.size();) {
    const auto b = static_cast<unsigned char>(Text[i]);
    char32_t cp;
    int extra;
    if (b < 0x80) {
      cp = b, extra = 0;
    } else if (b < 0xE0) {
      cp = b & 0x1F, extra = 1;
    } else if (b < 0xF0) {
      cp = b & 0x0F, extra = 2;
    } else {
      cp = b & 0x07, extra = 3;
    }
    ++i;
    // Continuation bytes are read only while text remains, so a sequence cut short at the end just
    // yields fewer bits.
    for (int k = 0; k < extra && i < Text.size(); ++k, ++i) {
      cp = (cp << 6) | (static_cast<unsigned char>(Text[i]) & 0x3F);
    }
    // Code points past the BMP are split back into a pair: 0x1F600 - 0x10000 = 0xF600 gives
    // D800+0x3D = D83D and DC00+0x200 = DE00.
    if (cp >= 0x10000) {
      cp -= 0x10000;
      out += static_cast<char16_t>(0xD800 + (cp >> 10));
      out += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
    } else {
      out += static_cast<char16_t>(cp);
    }
  }
  return out;
}

}  // namespace certfill::qr::testing
