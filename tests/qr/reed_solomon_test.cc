// Reed-Solomon: the field, generator polynomials, EC codewords, block split and interleaving.
#include "qr/reed_solomon.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "qr/encoder.h"
#include "qr/version.h"
#include "tests/qr/qr_test_util.h"

namespace certfill::qr {
namespace {

using GF = TGenericGF;
using testing::Hex;

// Textbook long division of data * x^ec by the generator, for comparison.
std::vector<std::uint8_t> LongDivision(const std::vector<std::uint8_t>& data, int ec) {
  const std::vector<int> g = TReedSolomonEncoder::BuildGenerator(ec);
  std::vector<int> work(data.begin(), data.end());
  // Appending ec zeros multiplies the data by x^ec.
  work.resize(data.size() + ec, 0);
  for (std::size_t i = 0; i < data.size(); ++i) {
    const int factor = work[i];
    if (factor == 0) continue;
    // Because g[0] is 1, XOR with factor times g clears work[i], and the later terms carry on into
    // the tail.
    for (int j = 0; j <= ec; ++j) work[i + j] ^= GF::Multiply(g[j], factor);
  }
  // The last ec entries are the remainder, with any leading zeros kept.
  return {work.end() - ec, work.end()};
}

TEST(ReedSolomon, FieldTables) {
  EXPECT_EQ(GF::Exp(0), 1);
  EXPECT_EQ(GF::Exp(8), 0x1D);  // x^8 = x^4 + x^3 + x^2 + 1
  // The powers repeat with period 255.
  EXPECT_EQ(GF::Exp(255), 1);
  EXPECT_EQ(GF::Inverse(1), 1);
  // Zero has no inverse; here it maps to 0.
  EXPECT_EQ(GF::Inverse(0), 0);
  for (int a = 1; a < 256; ++a) {
    // Log and Exp must undo each other on every nonzero element.
    EXPECT_EQ(GF::Exp(GF::Log(a)), a);
    EXPECT_EQ(GF::Multiply(a, GF::Inverse(a)), 1);
    EXPECT_EQ(GF::Multiply(a, 0), 0);
    EXPECT_EQ(GF::Multiply(0, a), 0);
  }
}

TEST(ReedSolomon, GeneratorOfDegree7) {
  const std::vector<int> g = TReedSolomonEncoder::BuildGenerator(7);
  std::vector<int> exponents;
  for (int c : g) exponents.push_back(GF::Log(c));
  EXPECT_EQ(exponents, (std::vector<int>{0, 87, 229, 146, 149, 238, 102, 21}));
  // A negative degree gives no polynomial, and degree 0 gives the constant 1.
  EXPECT_TRUE(TReedSolomonEncoder::BuildGenerator(-1).empty());
  EXPECT_EQ(TReedSolomonEncoder::BuildGenerator(0), std::vector<int>{1});
}

TEST(ReedSolomon, VersionOneMediumExample) {
  const std::vector<std::uint8_t> data = {0x10, 0x20, 0x0C, 0x56, 0x61, 0x80, 0xEC, 0x11,
                                          0xEC, 0x11, 0xEC, 0x11, 0xEC, 0x11, 0xEC, 0x11};
  // 16 data and 10 EC codewords: the block of version 1 at level M.
  EXPECT_EQ(Hex(TEncoder::GenerateECBytes(data, 10)), "A5 24 D4 C1 ED 36 C7 87 2C 55");
}

TEST(ReedSolomon, WorkedExampleLevelH) {
  // The 17 EC codewords must be the tail of WorkedExampleCodewords.
  const std::vector<std::uint8_t> data = {0x40, 0x5E, 0xFB, 0xBB, 0xFD, 0x0A, 0xF0, 0xEC, 0x11};
  EXPECT_EQ(Hex(TEncoder::GenerateECBytes(data, 17)),
            "20 CA 51 24 D9 1B 31 56 39 52 6E 89 F2 E8 24 E9 C5");
}

TEST(ReedSolomon, EncodeInPlaceAndShortRemainders) {
  // The in-place form: the tail receives the EC codewords.
  std::vector<int> block = {0x40, 0x5E, 0xFB, 0xBB, 0xFD, 0x0A, 0xF0, 0xEC, 0x11};
  block.resize(block.size() + 17, 0);
  // Encode takes the data followed by 17 zero slots and overwrites those slots; indices 9 and 25
  // are the first and last EC codewords.
  TReedSolomonEncoder::Encode(block, 17);
  EXPECT_EQ(block[9], 0x20);
  EXPECT_EQ(block[25], 0xC5);
  // Nothing to do without EC bytes or without data.
  std::vector<int> only_ec(5, 7);
  // With all 5 entries reserved for EC there is no data, and with 0 EC bytes there is no tail, so
  // the block stays unchanged.
  TReedSolomonEncoder::Encode(only_ec, 5);
  TReedSolomonEncoder::Encode(only_ec, 0);
  EXPECT_EQ(only_ec, std::vector<int>(5, 7));

  // A zero remainder is still ECBytes codewords.
  EXPECT_EQ(TEncoder::GenerateECBytes(std::vector<std::uint8_t>(12, 0), 7),
            std::vector<std::uint8_t>(7, 0));
  // A remainder with a leading zero coefficient keeps its zero in front.
  bool found = false;
  // Searches for a data block whose remainder starts with a zero, to check that the zero is not
  // dropped.
  for (int b = 0; b < 256 && !found; ++b) {
    const std::vector<std::uint8_t> data = {1, static_cast<std::uint8_t>(b)};
    const auto ec = TEncoder::GenerateECBytes(data, 7);
    if (ec[0] != 0) continue;
    found = true;
    EXPECT_EQ(ec.size(), 7u);
    EXPECT_EQ(ec, LongDivision(data, 7));
  }
  EXPECT_TRUE(found);
}

TEST(ReedSolomon, MatchesLongDivisionOnRandomBlocks) {
  std::mt19937 random(7);
  for (int ec : {7, 10, 13, 17, 22, 26, 28, 30, 40}) {
    for (int length : {1, 9, 55, 123}) {
      std::vector<std::uint8_t> data(length);
      for (auto& b : data) b = static_cast<std::uint8_t>(random());
      EXPECT_EQ(TEncoder::GenerateECBytes(data, ec), LongDivision(data, ec)) << ec << " " << length;
    }
  }
}

TEST(ReedSolomon, BlockSplitEqualsTheTable) {
  for (int number = 1; number <= 40; ++number) {
    const auto version = TVersion::GetVersionForNumber(number);
    for (auto level : {ecoL, ecoM, ecoQ, ecoH}) {
      const TECBlocks& blocks = version->GetECBlocksForLevel(level);
      const int total = version->GetTotalCodewords();
      // The data codeword count is derived the same way the encoder derives it.
      const int data = total - blocks.GetTotalECCodewords();
      int id = 0;
      for (const TECB& group : blocks.GetECBlocks()) {
        // Block ids run over the table's groups in order, so the encoder's split must give the
        // smaller blocks first, as the table lists them.
        for (int i = 0; i < group.Count; ++i, ++id) {
          auto [d, e] = TEncoder::GetNumDataBytesAndNumECBytesForBlockID(total, data,
                                                                         blocks.GetNumBlocks(), id);
          EXPECT_EQ(d, group.DataCodewords) << number << " " << int{level} << " " << id;
          EXPECT_EQ(e, blocks.GetECCodewordsPerBlock());
        }
      }
    }
  }
}

TEST(ReedSolomon, InterleavingOfVersion5Q) {
  // 2 blocks of 15 and 2 of 16 data codewords, 18 EC codewords each.
  TBitArray bits;
  // Data codeword i has value i, so each output byte shows where it came from.
  for (int i = 0; i < 62; ++i) bits.AppendBits(static_cast<std::uint32_t>(i), 8);
  TBitArray result;
  // 2 * 15 + 2 * 16 = 62 data codewords, plus 4 * 18 = 72 EC codewords, make 134.
  TEncoder::InterleaveWithECBytes(bits, 134, 62, 4, result);
  ASSERT_EQ(result.GetSize(), 134 * 8);
  std::vector<std::uint8_t> out(134);
  result.ToBytes(0, out, 0, 134);
  // The index of each block's first data codeword in the input.
  const int starts[4] = {0, 15, 30, 46};
  for (int i = 0; i < 15; ++i) {
    // Round i takes codeword i of blocks 1 to 4 in order.
    for (int b = 0; b < 4; ++b) EXPECT_EQ(out[4 * i + b], starts[b] + i);
  }
  // Codeword 15 of block 3 is 30 + 15 and of block 4 is 46 + 15.
  EXPECT_EQ(out[60], 45);  // the 16th round: blocks 3 and 4 only
  EXPECT_EQ(out[61], 61);
  std::vector<std::vector<std::uint8_t>> ec;
  for (int b = 0; b < 4; ++b) {
    std::vector<std::uint8_t> block;
    for (int i = 0; i < (b < 2 ? 15 : 16); ++i)
      block.push_back(static_cast<std::uint8_t>(starts[b] + i));
    ec.push_back(TEncoder::GenerateECBytes(block, 18));
  }
  for (int i = 0; i < 18; ++i) {
    // The EC part starts after the 62 data codewords and is interleaved in the same round-by-round
    // way.
    for (int b = 0; b < 4; ++b) EXPECT_EQ(out[62 + 4 * i + b], ec[b][i]);
  }

  TBitArray wrong_size;
  wrong_size.AppendBits(1, 8);
  TBitArray untouched;
  // The input holds 1 byte instead of 62, so nothing is written to the result.
  TEncoder::InterleaveWithECBytes(wrong_size, 134, 62, 4, untouched);
  EXPECT_EQ(untouched.GetSize(), 0);
}

}  // namespace
}  // namespace certfill::qr
