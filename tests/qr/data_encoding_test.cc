// Data encoding: modes, filtering, data bits, version choice, count widths, terminator, padding.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "qr/encoder.h"
#include "qr/qr_error.h"
#include "qr/version.h"
#include "tests/qr/qr_test_util.h"
#include "tests/qr/zbar_decode.h"

namespace certfill::qr {
namespace {

using testing::DataCodewords;
using testing::Hex;

// Packs the whole array from bit 0 into GetSizeInBytes() bytes so tests can compare data as hex.
std::vector<std::uint8_t> Bytes(const TBitArray& bits) {
  std::vector<std::uint8_t> out(bits.GetSizeInBytes());
  bits.ToBytes(0, out, 0, bits.GetSizeInBytes());
  return out;
}

// option is in-out: ChooseMode may rewrite it, and option_after is the value it must hold
// afterwards. filtered is the text FilterContent keeps for that mode and option.
struct ModeCase {
  std::u16string text;
  int option;
  TMode mode;
  int option_after;
  std::u16string filtered;
  std::string data;  // hex of the data bits, byte mode only
};

// With option 0, digits choose numeric, the alphanumeric set chooses alphanumeric, and anything
// else chooses byte. Byte text then gets option 3 when every character fits one byte (é and U+00FF
// give E9 FF) and option 4 otherwise. Option 4 output starts with the UTF-8 byte order mark EF BB
// BF, and empty text gives the mark alone. Options 1 to 3 drop characters outside their set,
// option 5 keeps all text as UTF-8 without the mark, and options 6 and -1 drop everything.
TEST(DataEncoding, ChoosesModeFiltersAndWritesBytes) {
  const std::vector<ModeCase> cases = {
      {u"0123", 0, qmNumeric, 0, u"0123", ""},
      {u"AB-12", 0, qmAlphanumeric, 0, u"AB-12", ""},
      {u"ab", 0, qmByte, 3, u"ab", "61 62"},
      {u"Ж1", 0, qmByte, 4, u"Ж1", "EF BB BF D0 96 31"},
      {u"", 0, qmByte, 4, u"", "EF BB BF"},
      {u"é\u00FF", 0, qmByte, 3, u"é\u00FF", "E9 FF"},
      {u"12a3", 1, qmNumeric, 1, u"123", ""},
      {u"ab-C", 2, qmAlphanumeric, 2, u"-C", ""},
      {u"aЖb", 3, qmByte, 3, u"ab", "61 62"},
      {u"aЖ", 5, qmByte, 5, u"aЖ", "61 D0 96"},
      {u"Жx", 6, qmByte, 6, u"", ""},
      {u"Жx", -1, qmByte, -1, u"", ""},
      // Surrogate pairs become four UTF-8 bytes; an unpaired one becomes U+FFFD.
      {u"\U0001F600", 5, qmByte, 5, u"\U0001F600", "F0 9F 98 80"},
      {std::u16string(1, char16_t{0xD800}), 5, qmByte, 5, std::u16string(1, char16_t{0xD800}),
       "EF BF BD"},
  };
  for (const ModeCase& c : cases) {
    SCOPED_TRACE(testing::ToUtf8(c.text) + " option " + std::to_string(c.option));
    TEncoder encoder;
    int option = c.option;
    // option is passed by reference so ChooseMode can replace 0 with the option it settled on.
    const TMode mode = encoder.ChooseMode(c.text, option);
    EXPECT_EQ(mode, c.mode);
    EXPECT_EQ(option, c.option_after);
    const std::u16string filtered = encoder.FilterContent(c.text, mode, option);
    EXPECT_EQ(filtered, c.filtered);
    if (mode == qmByte) {
      TBitArray bits;
      encoder.AppendBytes(filtered, mode, bits, option);
      EXPECT_EQ(Hex(Bytes(bits)), c.data);
    }
  }
}

TEST(DataEncoding, NumericAndAlphanumericGroups) {
  TBitArray numeric;
  // Each full group of three digits takes 10 bits, a trailing pair 7 and a single digit 4, so 10 +
  // 10 + 7 = 27 bits. The digit 8 is 1000, hence the set first bit.
  TEncoder::AppendNumericBytes(u"01234567", numeric);  // 012 345 67
  EXPECT_EQ(numeric.GetSize(), 10 + 10 + 7);
  TBitArray one;
  TEncoder::AppendNumericBytes(u"8", one);
  EXPECT_EQ(one.GetSize(), 4);
  EXPECT_TRUE(one.Get(0));
  TBitArray alnum;
  // A pair takes 11 bits as 45·first + second. A=10 and C=12 give 462, '-'=41 and '4' give 1849,
  // and a trailing single character takes 6 bits.
  TEncoder::AppendAlphanumericBytes(u"AC-42", alnum);  // AC, -4, 2
  EXPECT_EQ(alnum.GetSize(), 11 + 11 + 6);
  std::vector<std::uint8_t> bytes(4);
  alnum.ToBytes(0, bytes, 0, 4);
  // ISO/IEC 18004 example: "AC-42" gives 00111001110 11100111001 000010.
  EXPECT_EQ(testing::BitString(bytes, 28), "0011100111011100111001000010");
}

TEST(DataEncoding, AlphanumericTable) {
  EXPECT_EQ(GetAlphanumericCode('0'), 0);
  EXPECT_EQ(GetAlphanumericCode('Z'), 35);
  EXPECT_EQ(GetAlphanumericCode(' '), 36);
  EXPECT_EQ(GetAlphanumericCode(':'), 44);
  EXPECT_EQ(GetAlphanumericCode('a'), -1);
  EXPECT_EQ(GetAlphanumericCode(95), -1);
  EXPECT_EQ(GetAlphanumericCode(0x410), -1);
  int in_set = 0;
  // Digits map to 0 to 9, capitals to 10 to 35 and nine symbols to 36 to 44. Exactly 45 code
  // points below 96 are in the set, and lowercase or larger code points give -1.
  for (int c = 0; c < 96; ++c) in_set += GetAlphanumericCode(c) >= 0;
  EXPECT_EQ(in_set, 45);
}

TEST(DataEncoding, CountWidthsChangeAtVersions10And27) {
  EXPECT_EQ(GetModeCharacterCountBits(qmByte, 9), 8);
  EXPECT_EQ(GetModeCharacterCountBits(qmByte, 10), 16);
  EXPECT_EQ(GetModeCharacterCountBits(qmNumeric, 26), 12);
  EXPECT_EQ(GetModeCharacterCountBits(qmNumeric, 27), 14);
  EXPECT_EQ(GetModeCharacterCountBits(qmAlphanumeric, 9), 9);
  EXPECT_EQ(GetModeCharacterCountBits(qmAlphanumeric, 40), 13);
  // A mode value the function does not recognise is rejected rather than given a width.
  EXPECT_THROW(GetModeCharacterCountBits(static_cast<TMode>(10), 1), std::invalid_argument);

  // In whole symbols: 0100, then an 8-bit count at version 9, a 16-bit count at version 10.
  for (auto [length, version, header] : {std::tuple{180, 9,
                                                    "0100"
                                                    "10110100"},
                                         std::tuple{200, 10,
                                                    "0100"
                                                    "0000000011001000"}}) {
    TEncoder encoder;
    TQRCode code;
    // Lowercase text picks byte mode with option 3, so no mark precedes the data and the first
    // data byte is 'a' (01100001). The count 180 is 10110100 in 8 bits, and 200 is 11001000 padded
    // to 16 bits.
    encoder.Encode(std::u16string(length, u'a'), 0, TErrorCorrectionLevel(ecoM), code);
    ASSERT_EQ(code.GetVersion(), version);
    const auto data = DataCodewords(code);
    const std::string h = header;
    EXPECT_EQ(testing::BitString(data, static_cast<int>(h.size()) + 8), h + "01100001");
  }
}

TEST(DataEncoding, WorkedExampleDataCodewords) {
  TEncoder encoder;
  TQRCode code;
  // The worked data is 0100, then count 5 (00000101), then EF BB BF D0 AF for "Я", which is 52
  // bits. Four terminator bits make 7 bytes, and EC 11 pad to the 9 data codewords of version 1-H.
  const std::u16string filtered = encoder.Encode(u"Я", 0, TErrorCorrectionLevel(ecoH), code);
  EXPECT_EQ(filtered, u"Я");
  EXPECT_EQ(code.GetMode(), qmByte);
  EXPECT_EQ(code.GetVersion(), 1);
  EXPECT_EQ(code.GetECLevel().GetOrdinal(), ecoH);
  EXPECT_EQ(Hex(DataCodewords(code)), "40 5E FB BB FD 0A F0 EC 11");
}

TEST(DataEncoding, EmptyTextIsThePrefixAlone) {
  TEncoder encoder;
  TQRCode code;
  EXPECT_EQ(encoder.Encode(u"", 0, TErrorCorrectionLevel(ecoL), code), u"");
  EXPECT_EQ(code.GetVersion(), 1);
  // 0100 00000011 EF BB BF 0000, then pad codewords.
  const auto data = DataCodewords(code);
  EXPECT_EQ(Hex(data).substr(0, 17), "40 3E FB BB F0 EC");
}

TEST(DataEncoding, UnknownOptionEncodesAnEmptyByteSegment) {
  TEncoder encoder;
  TQRCode code;
  // Option 6 filters all text away, leaving 0100, an 8-bit zero count and four terminator bits:
  // exactly the two bytes 40 00 before padding starts with EC.
  EXPECT_EQ(encoder.Encode(u"text", 6, TErrorCorrectionLevel(ecoL), code), u"");
  EXPECT_EQ(Hex(DataCodewords(code)).substr(0, 8), "40 00 EC");
}

TEST(DataEncoding, TerminatorAndPadding) {
  auto bits_of = [](int count) {
    TBitArray bits;
    for (int i = 0; i < count; ++i) bits.AppendBit(true);
    return bits;
  };
  // Exactly full: nothing appended.
  TBitArray full = bits_of(72);
  // The first argument is the capacity in bytes: 9 bytes is 72 bits.
  TEncoder::TerminateBits(9, full);
  EXPECT_EQ(full.GetSize(), 72);
  // 1 to 4 bits short: terminator bits only.
  for (int missing = 1; missing <= 4; ++missing) {
    TBitArray bits = bits_of(72 - missing);
    TEncoder::TerminateBits(9, bits);
    EXPECT_EQ(bits.GetSize(), 72);
    for (int i = 72 - missing; i < 72; ++i) EXPECT_FALSE(bits.Get(i));
  }
  // Five short: four terminator bits, one to the byte boundary.
  TBitArray five = bits_of(67);
  // 67 bits plus four terminator zeros is 71, and one more zero reaches 72. The last byte is three
  // ones then five zeros, E0, which starts at hex offset 24 after eight "FF " entries.
  TEncoder::TerminateBits(9, five);
  EXPECT_EQ(Hex(Bytes(five)).substr(24), "E0");
  // Padding alternates EC and 11.
  TBitArray short_stream = bits_of(8);
  // Eight bits in a 5-byte capacity get four terminator zeros and four more to the boundary,
  // giving 00, then pad bytes fill the remaining three.
  TEncoder::TerminateBits(5, short_stream);
  EXPECT_EQ(Hex(Bytes(short_stream)), "FF 00 EC 11 EC");
  // Too long: untouched.
  TBitArray too_long = bits_of(80);
  // A stream longer than the capacity neither throws nor gets trimmed here.
  TEncoder::TerminateBits(9, too_long);
  EXPECT_EQ(too_long.GetSize(), 80);
}

TEST(DataEncoding, LengthInfoMustFitItsField) {
  TBitArray bits;
  // At version 9 a byte-mode count field is 8 bits wide, so 255 fits and 256 throws.
  TEncoder::AppendLengthInfo(255, 9, qmByte, bits);
  EXPECT_EQ(bits.GetSize(), 8);
  EXPECT_THROW(TEncoder::AppendLengthInfo(256, 9, qmByte, bits), EQRMatrixTooLarge);
}

// ISO/IEC 18004 capacities (characters) at the corners of the version table.
struct Capacity {
  int version;
  // Each row holds the largest numeric, alphanumeric and byte character counts that fit that
  // version and level.
  TErrorCorrectionOrdinal level;
  int numeric, alphanumeric, byte;
};

TEST(DataEncoding, CapacityBoundariesMatchTheStandard) {
  const std::vector<Capacity> capacities = {
      {1, ecoL, 41, 25, 17},        {1, ecoM, 34, 20, 14},        {1, ecoQ, 27, 16, 11},
      {1, ecoH, 17, 10, 7},         {10, ecoL, 652, 395, 271},    {10, ecoM, 513, 311, 213},
      {10, ecoQ, 364, 221, 151},    {10, ecoH, 288, 174, 119},    {40, ecoL, 7089, 4296, 2953},
      {40, ecoM, 5596, 3391, 2331}, {40, ecoQ, 3993, 2420, 1663}, {40, ecoH, 3057, 1852, 1273},
  };
  for (const Capacity& c : capacities) {
    // '7' forces numeric, 'Q' alphanumeric and 'q' byte mode with option 3, one byte per
    // character. Each count must land on exactly its version, and one character more must move to
    // the next version, or throw at version 40.
    for (auto [fill, count] :
         {std::pair{u'7', c.numeric}, std::pair{u'Q', c.alphanumeric}, std::pair{u'q', c.byte}}) {
      SCOPED_TRACE("version " + std::to_string(c.version) + " level " + std::to_string(c.level) +
                   " count " + std::to_string(count));
      TEncoder encoder;
      TQRCode code;
      encoder.Encode(std::u16string(count, fill), 0, TErrorCorrectionLevel(c.level), code);
      EXPECT_EQ(code.GetVersion(), c.version);
      TQRCode bigger;
      if (c.version == 40) {
        EXPECT_THROW(encoder.Encode(std::u16string(count + 1, fill), 0,
                                    TErrorCorrectionLevel(c.level), bigger),
                     EQRMatrixTooLarge);
      } else {
        encoder.Encode(std::u16string(count + 1, fill), 0, TErrorCorrectionLevel(c.level), bigger);
        EXPECT_EQ(bigger.GetVersion(), c.version + 1);
      }
    }
  }
}

TEST(DataEncoding, FullStreamGetsOnlyTheTerminator) {
  // 7 bytes at 1-H: 4 + 8 + 56 = 68 bits of 72, so four terminator bits and no padding.
  TEncoder encoder;
  TQRCode code;
  // Option 3 keeps this text single-byte with no mark, so the 56 data bits follow the 4-bit mode
  // and the 8-bit count directly.
  encoder.Encode(u"abcdefg", 3, TErrorCorrectionLevel(ecoH), code);
  ASSERT_EQ(code.GetVersion(), 1);
  EXPECT_EQ(Hex(DataCodewords(code)), "40 76 16 26 36 46 56 66 70");
}

TEST(DataEncoding, TooLongTextRaisesMatrixTooLargeAndLeavesNoMatrix) {
  TEncoder encoder;
  TQRCode code;
  try {
    // 700 'Ж' are 1400 UTF-8 bytes plus the mark, beyond the 1273 bytes the table gives for
    // version 40-H.
    encoder.Encode(std::u16string(700, u'Ж'), 0, TErrorCorrectionLevel(ecoH), code);
    FAIL() << "no exception";
  } catch (const EQRMatrixTooLarge& e) {
    EXPECT_STREQ(e.what(), "Trying to store too many bytes");
  }
  // After the throw the code object holds no matrix.
  EXPECT_EQ(code.GetMatrix(), nullptr);
}

TEST(DataEncoding, VersionChoice) {
  // ChooseVersion takes a count of data bits: 72 bits exactly fill version 1-H's 9 codewords, and
  // 73 need version 2. 2956 bytes is the most version 40-L holds, so one bit more has no version.
  // Version numbers outside 1 to 40 give no version.
  EXPECT_EQ(TVersion::ChooseVersion(72, TErrorCorrectionLevel(ecoH))->GetVersionNumber(), 1);
  EXPECT_EQ(TVersion::ChooseVersion(73, TErrorCorrectionLevel(ecoH))->GetVersionNumber(), 2);
  EXPECT_EQ(TVersion::ChooseVersion(2956 * 8, TErrorCorrectionLevel(ecoL))->GetVersionNumber(), 40);
  EXPECT_FALSE(TVersion::ChooseVersion(2956 * 8 + 1, TErrorCorrectionLevel(ecoL)).has_value());
  EXPECT_FALSE(TVersion::GetVersionForNumber(0).has_value());
  EXPECT_FALSE(TVersion::GetVersionForNumber(41).has_value());
}

}  // namespace
}  // namespace certfill::qr
