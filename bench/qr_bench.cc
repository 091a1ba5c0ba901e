// QR encoding speed: our symbol object against libqrencode on the same bytes and level.
//   title page: about 60 Cyrillic letters, digits and "|", byte mode with the UTF-8 prefix,
//               level H (version 12), encoded the way the title page does it;
//   500 bytes:  Latin text in byte mode at level L (version 15).
// Each pair encodes identical bytes; the versions are reported as counters.
#include <benchmark/benchmark.h>
#include <qrencode.h>

#include <memory>
#include <string>

#include "qr/encoder.h"
#include "qr/qr_code.h"
#include "qr/qr_symbol.h"

namespace {

using namespace certfill::qr;

const std::u16string kTitleText =
    u"Константинопольская|Александра|Владимировна|Гимназия|Новосибирск|25.06.2021";

std::u16string LatinText(std::size_t length) {
  const std::u16string words = u"the quick brown fox jumps over the lazy dog, 0123456789; ";
  std::u16string text;
  while (text.size() < length) text += words;
  text.resize(length);
  return text;
}
const std::u16string kLatinText = LatinText(500);

// The bytes our encoder puts in the symbol: EF BB BF and UTF-8 for text beyond Latin-1,
// otherwise one byte per character.
std::string SymbolBytes(const std::u16string& text) {
  bool latin1 = true;
  for (char16_t c : text) latin1 = latin1 && c <= 0xFF;
  std::string out;
  if (latin1) {
    for (char16_t c : text) out += static_cast<char>(c);
    return out;
  }
  out = "\xEF\xBB\xBF";
  for (char16_t c : text) {  // the texts here have no surrogates
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      out += static_cast<char>(0xE0 | (c >> 12));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

void Certfill(benchmark::State& state, const std::u16string& text, TErrorCorrectionOrdinal level) {
  TQRCodeSymbol symbol;  // one object for every symbol, as on the title page
  for (auto _ : state) {
    symbol.BeginUpdate();
    symbol.SetData(text);
    symbol.SetEncoding(ENCODING_AUTO);
    symbol.SetErrorCorrectionOrdinal(level);
    symbol.SetQuietZone(0);
    symbol.EndUpdate(true);
    benchmark::DoNotOptimize(symbol.IsBlack(0, 0));
  }
  state.counters["version"] = (symbol.Rows() - 17) / 4;
  state.counters["bytes"] = static_cast<double>(SymbolBytes(text).size());
}

void CertfillEncoder(benchmark::State& state, const std::u16string& text,
                     TErrorCorrectionOrdinal level) {
  TEncoder encoder;
  const TErrorCorrectionLevel ec_level(level);
  int version = 0;
  for (auto _ : state) {
    TQRCode code;
    benchmark::DoNotOptimize(encoder.Encode(text, ENCODING_AUTO, ec_level, code));
    version = code.GetVersion();
  }
  state.counters["version"] = version;
}

void Libqrencode(benchmark::State& state, const std::u16string& text, QRecLevel level) {
  const std::string bytes = SymbolBytes(text);
  int version = 0;
  for (auto _ : state) {
    QRcode* code =
        QRcode_encodeData(static_cast<int>(bytes.size()),
                          reinterpret_cast<const unsigned char*>(bytes.data()), 0, level);
    if (!code) {
      state.SkipWithError("libqrencode failed");
      break;
    }
    version = code->version;
    benchmark::DoNotOptimize(code->data);
    QRcode_free(code);
  }
  state.counters["version"] = version;
  state.counters["bytes"] = static_cast<double>(bytes.size());
}

BENCHMARK_CAPTURE(Certfill, title_page_H, kTitleText, ecoH);
BENCHMARK_CAPTURE(Libqrencode, title_page_H, kTitleText, QR_ECLEVEL_H);
BENCHMARK_CAPTURE(CertfillEncoder, title_page_H, kTitleText, ecoH);
BENCHMARK_CAPTURE(Certfill, bytes500_L, kLatinText, ecoL);
BENCHMARK_CAPTURE(Libqrencode, bytes500_L, kLatinText, QR_ECLEVEL_L);
BENCHMARK_CAPTURE(CertfillEncoder, bytes500_L, kLatinText, ecoL);

}  // namespace
