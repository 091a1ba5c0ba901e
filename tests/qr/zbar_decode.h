// Decoding our symbols with an independent decoder (zbar), for the tests.
#pragma once

#include <string>
#include <vector>

#include "qr/qr_symbol.h"

namespace certfill::qr::testing {

// Renders the symbol object's current symbol, quiet zone included, as a grayscale image of
// PixelsPerModule pixels per module and returns the raw bytes of every QR code zbar finds
// (binary mode: no charset guessing, no conversion to UTF-8).
std::vector<std::string> DecodeWithZbar(const TQRCodeSymbol& Symbol, int PixelsPerModule = 4);

// The UTF-8 form of a UTF-16 text (unpaired surrogates as U+FFFD), for expected bytes.
std::string ToUtf8(const std::u16string& Text);
// A UTF-16 text from UTF-8 (well-formed input only).
std::u16string FromUtf8(const std::string& Text);

}  // namespace certfill::qr::testing
