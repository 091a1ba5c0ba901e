// Feeds random texts and options to the QR symbol object. A text too long for any symbol is
// refused (EQRMatrixTooLarge) and leaves a symbol whose size agrees with its quiet zone; every
// symbol made must decode with zbar to the filtered text, in one of the byte forms the options
// allow (Latin-1 bytes, UTF-8, or UTF-8 after its three-byte prefix).
// Input: byte 0 the encoding option (-1..6), byte 1 the error correction level, byte 2 the
// quiet zone, byte 3 bit 0 how the rest is read: one character per byte, or per byte pair.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "qr/qr_error.h"
#include "qr/qr_symbol.h"
#include "tests/qr/zbar_decode.h"

namespace {

using namespace certfill::qr;

[[noreturn]] void Fail(const char* what) {
  std::fprintf(stderr, "%s\n", what);
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 4) return 0;
  const int encoding = data[0] % 8 - 1;
  const auto level = static_cast<TErrorCorrectionOrdinal>(data[1] % 4);
  const int zone = data[2] % 11;
  std::u16string text;
  if (data[3] & 1) {
    for (size_t i = 4; i < size; ++i) text += static_cast<char16_t>(data[i]);
  } else {
    for (size_t i = 4; i + 1 < size; i += 2)
      text += static_cast<char16_t>(data[i] | (data[i + 1] << 8));
  }

  TQRCodeSymbol symbol;
  symbol.BeginUpdate();
  symbol.SetData(text);
  symbol.SetEncoding(encoding);
  symbol.SetErrorCorrectionOrdinal(level);
  symbol.SetQuietZone(zone);
  try {
    symbol.EndUpdate(true);
  } catch (const EQRMatrixTooLarge&) {
    if (symbol.Rows() != 0 || !symbol.FilteredData().empty()) Fail("a refused text left a symbol");
    return 0;
  }
  const int side = symbol.Rows() - 2 * zone;
  if (symbol.Rows() != symbol.Columns() || side < 21 || side > 177 || (side - 17) % 4 != 0)
    Fail("the symbol's size is no QR size");
  for (int i = 0; i < symbol.Rows(); ++i) {
    if (symbol.IsBlack(i, zone - 1) || symbol.IsBlack(zone - 1, i) ||
        symbol.IsBlack(i, symbol.Rows() - zone) || symbol.IsBlack(symbol.Rows() - zone, i))
      Fail("a dark module in the quiet zone");
  }
  if (!symbol.IsBlack(zone, zone)) Fail("no finder pattern in the corner");
  if (zone < 2) return 0;  // a reader needs light around the symbol to find it

  const std::u16string& filtered = symbol.FilteredData();
  const std::string utf8 = testing::ToUtf8(filtered);
  std::string latin1;
  bool fits_latin1 = true;
  for (char16_t c : filtered) {
    fits_latin1 = fits_latin1 && c <= 0xFF;
    latin1 += static_cast<char>(c & 0xFF);
  }
  const auto decoded = testing::DecodeWithZbar(symbol);
  if (decoded.size() != 1) Fail("zbar finds no symbol");
  const std::string& got = decoded[0];
  if (!(got == utf8 || got == "\xEF\xBB\xBF" + utf8 || (fits_latin1 && got == latin1) ||
        (encoding == ENCODING_8BIT && got == latin1)))
    Fail("the symbol decodes to something else than the filtered text");
  return 0;
}
