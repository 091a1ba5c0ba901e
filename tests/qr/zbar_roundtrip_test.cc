// Independent check: every symbol decodes with zbar to exactly the bytes it was made of.
// Payloads fill their version to the last character, for every version 1-40 at all four
// levels, in numeric, alphanumeric and byte mode by turns.
#include <gtest/gtest.h>

#include <random>
#include <set>
#include <string>

#include "qr/encoder.h"
#include "qr/mode.h"
#include "qr/qr_symbol.h"
#include "qr/version.h"
#include "tests/qr/zbar_decode.h"

namespace certfill::qr {
namespace {

using testing::DecodeWithZbar;
using testing::ToUtf8;

// Payload bit length per mode. Numeric packs 3 digits into 10 bits, with a leftover 2 digits in 7
// bits and 1 digit in 4, so 7 digits take 24 bits. Alphanumeric packs pairs into 11 bits plus 6
// for an odd one, so 5 characters take 28 bits. Other modes use 8 bits each.
int DataBits(TMode mode, int count) {
  switch (mode) {
    case qmNumeric:
      return 10 * (count / 3) + (count % 3 == 2 ? 7 : count % 3 == 1 ? 4 : 0);
    case qmAlphanumeric:
      return 11 * (count / 2) + 6 * (count % 2);
    default:
      return 8 * count;
  }
}

// The smallest version that holds `count` characters, worked out from the table alone.
int ExpectedVersion(TMode mode, int count, TErrorCorrectionOrdinal level) {
  for (int v = 1; v <= 40; ++v) {
    const auto version = TVersion::GetVersionForNumber(v);
    // Data capacity in codewords is the total minus the error-correction codewords for this level.
    const int capacity =
        version->GetTotalCodewords() - version->GetECBlocksForLevel(level).GetTotalECCodewords();
    // Bits needed are 4 for the mode indicator, plus the version-dependent character count field,
    // plus the payload.
    const int bits = 4 + GetModeCharacterCountBits(mode, v) + DataBits(mode, count);
    if (bits <= 8 * capacity) return v;
  }
  // 41 means no version holds the count, which stops FillCount's loop.
  return 41;
}

// The most characters that still land in version v.
int FillCount(TMode mode, int v, TErrorCorrectionOrdinal level) {
  // The count grows from 0 until one more character would need a larger version (or none). So the
  // result is the fullest payload whose smallest version is at most v.
  int count = 0;
  while (ExpectedVersion(mode, count + 1, level) <= v) ++count;
  return count;
}

std::u16string Payload(TMode mode, int count, std::mt19937& random) {
  static const std::u16string alphanumeric = u"0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ $%*+-./:";
  std::u16string text;
  for (int i = 0; i < count; ++i) {
    switch (mode) {
      case qmNumeric:
        // Numeric payloads are random digits, and alphanumeric ones draw from the 45 characters of
        // the string above.
        text += static_cast<char16_t>(u'0' + random() % 10);
        break;
      case qmAlphanumeric:
        text += alphanumeric[random() % alphanumeric.size()];
        break;
      default:
        text += static_cast<char16_t>(random() % 256);
        break;  // every byte value
    }
  }
  return text;
}

TEST(ZbarRoundTrip, EveryVersionAndLevelInAllThreeModes) {
  // A fixed seed makes the payloads, and so any failure, repeat identically between runs.
  std::mt19937 random(18004);
  std::set<std::pair<int, int>> versions_seen;
  for (int v = 1; v <= 40; ++v) {
    for (auto level : {ecoL, ecoM, ecoQ, ecoH}) {
      // Adding the level to v rotates the mode from one version to the next, so each level sees
      // all three modes across the 40 versions.
      const TMode mode = (v + level) % 3 == 0   ? qmNumeric
                         : (v + level) % 3 == 1 ? qmAlphanumeric
                                                : qmByte;
      // The encoding option is forced to match the mode, so the symbol cannot pick a different
      // mode and change the capacity arithmetic.
      const int option = mode == qmNumeric        ? ENCODING_NUMERIC
                         : mode == qmAlphanumeric ? ENCODING_ALPHANUMERIC
                                                  : ENCODING_8BIT;
      const int count = FillCount(mode, v, level);
      const std::u16string text = Payload(mode, count, random);
      SCOPED_TRACE("version " + std::to_string(v) + " level " + std::to_string(level) + " mode " +
                   std::to_string(mode) + " count " + std::to_string(count));

      TQRCodeSymbol symbol;
      symbol.BeginUpdate();
      symbol.SetData(text);
      symbol.SetEncoding(option);
      symbol.SetErrorCorrectionOrdinal(level);
      symbol.EndUpdate(true);
      // Rows counts a four-module quiet zone on each side, so version 1 gives 21 + 8 = 29 rows and
      // (29 - 8 - 17) / 4 = 1.
      const int version = (symbol.Rows() - 8 - 17) / 4;
      // The symbol must land on the version computed from the table alone, not merely on some
      // version that decodes.
      EXPECT_EQ(version, ExpectedVersion(mode, count, level));
      versions_seen.emplace(version, level);

      std::string expected;
      // Numeric and alphanumeric characters are ASCII, and byte-mode ones are at most 255, so the
      // low byte is always the exact expected byte.
      for (char16_t c : text) expected += static_cast<char>(c & 0xFF);
      const auto decoded = DecodeWithZbar(symbol);
      // Exactly one QR code must be found; a failed decode stops this case before the indexing on
      // the next line.
      ASSERT_EQ(decoded.size(), 1u);
      EXPECT_EQ(decoded[0], expected);
    }
  }
  // At a count-width boundary the fullest text may fit the version below; all 40 must still
  // appear at every level.
  for (auto level : {ecoL, ecoM, ecoQ, ecoH}) {
    // Each (version, level) pair must appear, so a version skipped for every mode at some level is
    // reported.
    for (int v = 1; v <= 40; ++v) EXPECT_TRUE(versions_seen.count({v, level})) << v << " " << level;
  }
}

TEST(ZbarRoundTrip, AutomaticEncodingAndTitlePagePayloads) {
  const std::u16string texts[] = {
      u"Я",
      u"",
      u"0123456789",
      u"HELLO WORLD $%*+-./:",
      u"Grüße, café",
      u"Иванов|Иван|Иванович|МБОУ СОШ № 5|1234567890|25.06.2021",
      u"Константинопольская|Александра|Владимировна||00012345|01.07.2024",
      u"\U0001F600 emoji and Ё",
  };
  for (const std::u16string& text : texts) {
    // Only the lowest and highest levels are tried here; the first test covers all four.
    for (auto level : {ecoL, ecoH}) {
      TQRCodeSymbol symbol;
      symbol.BeginUpdate();
      symbol.SetData(text);
      symbol.SetErrorCorrectionOrdinal(level);
      symbol.EndUpdate(true);
      std::string expected;
      bool latin1 = true;
      for (char16_t c : text) latin1 = latin1 && c <= 0xFF;
      // With automatic encoding, empty text and text with any character above U+00FF are expected
      // as EF BB BF followed by UTF-8. Other text is expected as its Latin-1 bytes unchanged.
      if (text.empty() || !latin1) {
        expected = "\xEF\xBB\xBF" + ToUtf8(text);
      } else {
        for (char16_t c : text) expected += static_cast<char>(c);
      }
      const auto decoded = DecodeWithZbar(symbol);
      ASSERT_EQ(decoded.size(), 1u) << ToUtf8(text);
      EXPECT_EQ(decoded[0], expected) << ToUtf8(text);
    }
  }
}

TEST(ZbarRoundTrip, Utf8WithoutPrefix) {
  TQRCodeSymbol symbol;
  symbol.BeginUpdate();
  symbol.SetData(u"Школа № 5");
  // With ENCODING_UTF8_BOM chosen explicitly, the decoded bytes are expected to be the UTF-8 text
  // alone, with no EF BB BF prefix, unlike the automatic choice above.
  symbol.SetEncoding(ENCODING_UTF8_BOM);
  symbol.EndUpdate(true);
  const auto decoded = DecodeWithZbar(symbol);
  ASSERT_EQ(decoded.size(), 1u);
  EXPECT_EQ(decoded[0], ToUtf8(u"Школа № 5"));
}

}  // namespace
}  // namespace certfill::qr
