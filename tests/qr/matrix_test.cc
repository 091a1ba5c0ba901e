// The symbol matrix and the version table: patterns, format and version information, data
// placement, the penalty rules and mask choice.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "qr/byte_matrix.h"
#include "qr/encoder.h"
#include "qr/mask_choice.h"
#include "qr/matrix_util.h"
#include "qr/qr_error.h"
#include "qr/version.h"
#include "tests/qr/qr_test_util.h"

namespace certfill::qr {
namespace {

// Renders a TBitArray as '0' and '1' characters from index 0 upward, so the result of
// MakeTypeInfoBits or MakeVersionInfoBits can be compared with a literal string.
std::string Bits(const TBitArray& bits) {
  std::string s;
  for (int i = 0; i < bits.GetSize(); ++i) s += bits.Get(i) ? '1' : '0';
  return s;
}

// Format information as written in the first copy, most significant bit first.
std::string FirstFormatCopy(const TByteMatrix& m) {
  std::string s;
  for (int k = 0; k < 15; ++k) {
    const auto [x, y] = TYPE_INFO_COORDINATES[14 - k];
    // Comparing with 1 makes an unset cell (-1) read as '0'.
    s += m.Get(x, y) == 1 ? '1' : '0';
  }
  return s;
}

std::string SecondFormatCopy(const TByteMatrix& m) {
  const int n = m.GetWidth();
  std::string s;
  for (int k = 0; k < 15; ++k) {
    // Bits 0 to 7 run leftward along row 8 from the right edge, and bits 8 to 14 run down column 8
    // from y = n - 7. For n = 21, bit 0 is at (20, 8), bit 7 at (13, 8), bit 8 at (8, 14) and bit
    // 14 at (8, 20).
    const int i = 14 - k;
    s += (i < 8 ? m.Get(n - 1 - i, 8) : m.Get(8, n - 7 + (i - 8))) == 1 ? '1' : '0';
  }
  return s;
}

// Fills exactly the version's total codeword count (data plus EC) with random bytes, so
// BuildMatrix gets a full stream without running the encoder. The level does not change that
// total.
TBitArray RandomCodewords(int version, std::mt19937& random) {
  TBitArray bits;
  const int total = TVersion::GetVersionForNumber(version)->GetTotalCodewords();
  for (int i = 0; i < total; ++i) bits.AppendBits(random() & 0xFF, 8);
  return bits;
}

// 26 codewords, the total of version 1: the first 9 are data and the last 17 are the level H EC
// codewords, matching the 9 and 17 in the version 1 table below.
TBitArray WorkedExampleCodewords() {
  TBitArray bits;
  for (int b : {0x40, 0x5E, 0xFB, 0xBB, 0xFD, 0x0A, 0xF0, 0xEC, 0x11, 0x20, 0xCA, 0x51, 0x24,
                0xD9, 0x1B, 0x31, 0x56, 0x39, 0x52, 0x6E, 0x89, 0xF2, 0xE8, 0x24, 0xE9, 0xC5}) {
    bits.AppendBits(static_cast<std::uint32_t>(b), 8);
  }
  return bits;
}

TEST(VersionTable, TotalsEqualTheModuleCountOfEveryVersion) {
  for (int v = 1; v <= 40; ++v) {
    // Data modules: all modules minus finder, separator, timing, alignment, format and
    // version modules.
    int modules = (16 * v + 128) * v + 64;
    if (v >= 2) {
      const int align = v / 7 + 2;
      // There are align squared minus 3 alignment patterns of 25 modules each, less 5 modules for
      // each of the 2 (align - 2) patterns that cross a timing line. For v = 2 this is 25, leaving
      // 359 modules: 44 codewords and 7 remainder modules.
      modules -= (25 * align - 10) * align - 55;
      // The two 6 x 3 version information blocks.
      if (v >= 7) modules -= 36;
    }
    const auto version = TVersion::GetVersionForNumber(v);
    ASSERT_TRUE(version);
    // Integer division drops the remainder modules.
    EXPECT_EQ(version->GetTotalCodewords(), modules / 8) << v;
    EXPECT_EQ(version->GetDimensionForVersion(), 17 + 4 * v);
    for (auto level : {ecoL, ecoM, ecoQ, ecoH}) {
      const TECBlocks& blocks = version->GetECBlocksForLevel(level);
      // Every level must split the same total into data and EC.
      EXPECT_EQ(blocks.GetTotalDataCodewords() + blocks.GetTotalECCodewords(), modules / 8);
    }
  }
}

TEST(VersionTable, Version1And40HoldTheStandardBlocks) {
  const auto v1 = TVersion::GetVersionForNumber(1);
  // Indexed by the level's ordinal, in the order L, M, Q, H.
  const int data[4] = {19, 16, 13, 9};
  const int ec[4] = {7, 10, 13, 17};
  for (auto level : {ecoL, ecoM, ecoQ, ecoH}) {
    const TECBlocks& b = v1->GetECBlocksForLevel(level);
    ASSERT_EQ(b.GetECBlocks().size(), 1u);
    EXPECT_EQ(b.GetECBlocks()[0].Count, 1);
    EXPECT_EQ(b.GetECBlocks()[0].DataCodewords, data[level]);
    EXPECT_EQ(b.GetECCodewordsPerBlock(), ec[level]);
  }
  const TECBlocks& h40 = TVersion::GetVersionForNumber(40)->GetECBlocksForLevel(ecoH);
  ASSERT_EQ(h40.GetECBlocks().size(), 2u);
  EXPECT_EQ(h40.GetECBlocks()[0].Count, 20);
  EXPECT_EQ(h40.GetECBlocks()[0].DataCodewords, 15);
  EXPECT_EQ(h40.GetECBlocks()[1].Count, 61);
  EXPECT_EQ(h40.GetECBlocks()[1].DataCodewords, 16);
  EXPECT_EQ(h40.GetECCodewordsPerBlock(), 30);
  // 20 + 61 blocks; with 30 EC codewords each that is the 2430 below, and 20 * 15 + 61 * 16 = 1276
  // data codewords make up the version 40 total of 3706.
  EXPECT_EQ(h40.GetNumBlocks(), 81);
  EXPECT_EQ(h40.GetTotalECCodewords(), 2430);
}

TEST(MatrixUtil, AlignmentCentresFollowTheStandardSpacing) {
  for (int v = 2; v <= 40; ++v) {
    const int align = v / 7 + 2;
    // Version 32 is listed separately because the formula gives 28 there. For v = 7: align = 3,
    // step = 35 / 4 * 2 = 16, so the centres are 6, 22 and 38.
    const int step = v == 32 ? 26 : (v * 4 + align * 2 + 1) / (align * 2 - 2) * 2;
    std::vector<int> table;
    // Negative entries pad the unused slots of a row.
    for (int c : POSITION_ADJUSTMENT_PATTERN_COORDINATE_TABLE[v - 1]) {
      if (c >= 0) table.push_back(c);
    }
    // The formula yields the centres ascending from the last one backwards.
    std::vector<int> formula = {6};
    for (int i = align - 2; i >= 0; --i) formula.push_back(17 + 4 * v - 7 - i * step);
    EXPECT_EQ(table, formula) << v;
  }
  // Version 1 has no alignment patterns, so its whole row is padding.
  for (int c : POSITION_ADJUSTMENT_PATTERN_COORDINATE_TABLE[0]) EXPECT_EQ(c, -1);
}

TEST(MatrixUtil, FormatAndVersionBits) {
  EXPECT_EQ(Bits(TMatrixUtil::MakeTypeInfoBits(TErrorCorrectionLevel(ecoH), 0)), "001011010001001");
  EXPECT_EQ(Bits(TMatrixUtil::MakeTypeInfoBits(TErrorCorrectionLevel(ecoH), 1)), "001001110111110");
  EXPECT_EQ(Bits(TMatrixUtil::MakeTypeInfoBits(TErrorCorrectionLevel(ecoM), 5)), "100000011001110");
  EXPECT_EQ(Bits(TMatrixUtil::MakeVersionInfoBits(7)), "000111110010010100");
  EXPECT_EQ(Bits(TMatrixUtil::MakeVersionInfoBits(40)), "101000110001101001");
  EXPECT_EQ(TMatrixUtil::FindMSBSet(0), 0);
  // The result is the count of significant bits: 0x537 needs 11 bits, and 0 gives 0.
  EXPECT_EQ(TMatrixUtil::FindMSBSet(0x537), 11);
}

int CountAlignmentPatterns(const TByteMatrix& m) {
  // A centre: dark, with a light ring and a dark ring around it, away from the finders.
  int count = 0;
  const int n = m.GetWidth();
  // The two-module margin lets the 5 x 5 window around each candidate centre fit inside the
  // matrix.
  for (int y = 2; y < n - 2; ++y) {
    for (int x = 2; x < n - 2; ++x) {
      bool match = true;
      for (int dy = -2; dy <= 2 && match; ++dy) {
        for (int dx = -2; dx <= 2 && match; ++dx) {
          // The ring is the distance from the centre: 0 is the dark centre, 1 the light ring and 2
          // the dark outer ring.
          const int ring = std::max(std::abs(dx), std::abs(dy));
          match = m.Get(x + dx, y + dy) == (ring == 1 ? 0 : 1);
        }
      }
      // Rows and columns 0 to 8 next to each finder are skipped so that finder and separator
      // corners are not counted.
      const bool in_finder = (x < 9 && y < 9) || (x > n - 9 && y < 9) || (x < 9 && y > n - 9);
      count += match && !in_finder;
    }
  }
  return count;
}

TEST(MatrixUtil, FunctionPatterns) {
  for (int v : {1, 2, 7}) {
    const int n = 17 + 4 * v;
    TByteMatrix m(n, n);
    TMatrixUtil::ClearMatrix(m);
    TMatrixUtil::EmbedBasicPatterns(v, m);
    EXPECT_EQ(m.Get(8, n - 8), 1);  // the dark module
    EXPECT_EQ(m.Get(0, 0), 1);
    EXPECT_EQ(m.Get(7, 7), 0);
    EXPECT_EQ(m.Get(n - 8, 7), 0);
    // Version 7 has a 3 x 3 grid of centres, and the 3 that fall on the finders are not drawn,
    // which leaves 6.
    EXPECT_EQ(CountAlignmentPatterns(m), v == 1 ? 0 : v == 2 ? 1 : 6) << v;
    if (v == 1) {
      for (int i = 8; i <= 12; ++i) {
        // The timing patterns in row 6 and column 6 are dark on even indices.
        EXPECT_EQ(m.Get(i, 6), i % 2 == 0 ? 1 : 0);
        EXPECT_EQ(m.Get(6, i), i % 2 == 0 ? 1 : 0);
      }
      // For n = 21, x = 13 is n - 8, the separator column of the top-right finder.
      EXPECT_EQ(m.Get(13, 6), 0);  // the timing pattern stops at the separator
      EXPECT_EQ(m.Get(14, 6), 1);  // and the finder begins
    }
    if (v == 2) {
      // Version 2 has its single alignment centre at (n - 7, n - 7); (17, 18) is on its light ring
      // and (16, 16) is a corner of its dark outer ring.
      EXPECT_EQ(m.Get(18, 18), 1);
      EXPECT_EQ(m.Get(17, 18), 0);
      EXPECT_EQ(m.Get(16, 16), 1);
    }
    TByteMatrix before = m;
    TMatrixUtil::MaybeEmbedVersionInfo(v, m);
    if (v < 7) {
      // Below version 7 there is no version information, so nothing changes.
      EXPECT_EQ(m, before);
    }
    if (v == 7) {
      // Bit k of 000111110010010100 (least significant first) at (k / 3, n - 11 + k % 3).
      const std::string bits = "000111110010010100";
      for (int k = 0; k < 18; ++k) {
        // Index 17 - k picks bit k counted from the least significant end. For n = 45 and k = 4
        // the cell is (1, 35), and bits[13] is '1', so that cell is dark.
        EXPECT_EQ(m.Get(k / 3, n - 11 + k % 3), bits[17 - k] - '0');
        EXPECT_EQ(m.Get(n - 11 + k % 3, k / 3), bits[17 - k] - '0');
      }
    }
  }
  // 177 is the size of version 40 (17 + 4 * 40); anything larger is refused at construction.
  EXPECT_THROW(TByteMatrix(178, 178), EQRMatrixTooLarge);
  EXPECT_NO_THROW(TByteMatrix(177, 177));
}

TEST(MaskChoice, WorkedExamplePenaltiesAndFormat) {
  const TBitArray bits = WorkedExampleCodewords();
  const TErrorCorrectionLevel level(ecoH);
  // The lowest penalty, 357, belongs to mask 1, which is why mask 1 must be chosen.
  const int expected[8] = {419, 357, 538, 595, 571, 569, 444, 415};
  for (int mask = 0; mask < 8; ++mask) {
    TByteMatrix m(21, 21);
    TMatrixUtil::BuildMatrix(bits, level, 1, mask, m);
    EXPECT_EQ(TEncoder::CalculateMaskPenalty(m), expected[mask]) << mask;
  }
  // Receives the penalty that the bit-row path computes for each mask.
  std::array<int, 8> fast{};
  TByteMatrix chosen(21, 21);
  EXPECT_EQ(ChooseMaskAndBuild(bits, level, 1, chosen, &fast), 1);
  EXPECT_EQ(fast, (std::array<int, 8>{419, 357, 538, 595, 571, 569, 444, 415}));
  EXPECT_EQ(FirstFormatCopy(chosen), "001001110111110");
  EXPECT_EQ(SecondFormatCopy(chosen), "001001110111110");
  // Reading back with version 1 and mask 1 must return the input codewords in order, which checks
  // placement and masking together.
  EXPECT_EQ(testing::Hex(testing::ReadCodewords(chosen, 1, 1)),
            "40 5E FB BB FD 0A F0 EC 11 20 CA 51 24 D9 1B 31 56 39 52 6E 89 F2 E8 24 E9 C5");

  // The whole pipeline lands on the same symbol.
  TEncoder encoder;
  TQRCode code;
  // The encoder's own codewords for this text at level H are the worked example's, so the full
  // symbols must match.
  encoder.Encode(u"Я", 0, level, code);
  EXPECT_EQ(code.GetMaskPattern(), 1);
  EXPECT_EQ(*code.GetMatrix(), chosen);
}

// The bit-row mask choice must score, choose and build exactly as the cell-by-cell rules.
TEST(MaskChoice, FastPathEqualsTheReferenceOnEveryVersion) {
  std::mt19937 random(2024);
  for (int v = 1; v <= 40; ++v) {
    // The level cycles with v % 4, so every ordinal is covered on ten versions.
    const auto level = static_cast<TErrorCorrectionOrdinal>(v % 4);
    const TBitArray bits = RandomCodewords(v, random);
    const int n = 17 + 4 * v;
    int best = 0;
    int best_penalty = 0;
    std::array<int, 8> reference{};
    for (int mask = 0; mask < 8; ++mask) {
      TByteMatrix m(n, n);
      TMatrixUtil::BuildMatrix(bits, TErrorCorrectionLevel(level), v, mask, m);
      reference[mask] = TEncoder::CalculateMaskPenalty(m);
      if (mask == 0 || reference[mask] < best_penalty) best = mask, best_penalty = reference[mask];
    }
    std::array<int, 8> fast{};
    TByteMatrix chosen(n, n);
    EXPECT_EQ(ChooseMaskAndBuild(bits, TErrorCorrectionLevel(level), v, chosen, &fast), best) << v;
    EXPECT_EQ(fast, reference) << v;
    TByteMatrix expected(n, n);
    TMatrixUtil::BuildMatrix(bits, TErrorCorrectionLevel(level), v, best, expected);
    // The matrix built along the fast path must equal a fresh BuildMatrix with the chosen mask.
    EXPECT_EQ(chosen, expected) << v;
  }
}

TEST(MaskChoice, EqualPenaltiesGoToTheLowerMask) {
  // Codewords found by search: masks 2 and 3 both score 364, the lowest.
  TBitArray bits;
  for (int b : {0x07, 0x15, 0x05, 0x0F, 0x77, 0xCD, 0x50, 0xBF, 0xF7, 0x61, 0xF2, 0x9E, 0x64,
                0xA0, 0x48, 0xAC, 0xA8, 0x43, 0x98, 0x4E, 0xC3, 0x32, 0xB0, 0xA3, 0x73, 0xB4}) {
    bits.AppendBits(static_cast<std::uint32_t>(b), 8);
  }
  const TErrorCorrectionLevel level(ecoL);
  std::array<int, 8> penalties{};
  for (int mask = 0; mask < 8; ++mask) {
    TByteMatrix m(21, 21);
    TMatrixUtil::BuildMatrix(bits, level, 1, mask, m);
    penalties[mask] = TEncoder::CalculateMaskPenalty(m);
  }
  // Masks 2 and 3 tie at 364, so only the tie rule decides the result.
  EXPECT_EQ(penalties, (std::array<int, 8>{464, 393, 364, 364, 458, 633, 502, 457}));
  TByteMatrix chosen(21, 21);
  EXPECT_EQ(TEncoder::ChooseMaskPattern(bits, level, 1, chosen), 2);
}

TEST(MaskChoice, RemainderModulesShowTheMaskBit) {
  // Version 2 has 7 remainder modules: with all data bits 1 they are the cells left 0
  // before masking, and after masking they carry the mask bit.
  const int v = 2;
  const int n = 25;
  TBitArray ones;
  // 44 codewords, all ones: the whole data capacity of version 2.
  for (int i = 0; i < 44 * 8; ++i) ones.AppendBit(true);
  TByteMatrix unmasked(n, n);
  TMatrixUtil::ClearMatrix(unmasked);
  TMatrixUtil::EmbedBasicPatterns(v, unmasked);
  // The format information is written here only to occupy its cells, so they do not read as -1.
  TMatrixUtil::EmbedTypeInfo(TErrorCorrectionLevel(), 0, unmasked);
  TByteMatrix empty = unmasked;
  // Placing the bits without a mask makes every data cell 1, so only the remainder cells stay 0.
  TMatrixUtil::EmbedDataBits(ones, TMatrixUtil::kNoMask, unmasked);
  std::vector<std::pair<int, int>> remainder;
  for (int y = 0; y < n; ++y) {
    for (int x = 0; x < n; ++x) {
      // -1 in the pattern-only copy marks a cell outside the function patterns; 0 after placement
      // marks a remainder cell.
      if (empty.Get(x, y) == -1 && unmasked.Get(x, y) == 0) remainder.emplace_back(x, y);
    }
  }
  ASSERT_EQ(remainder.size(), 7u);
  for (int mask = 0; mask < 8; ++mask) {
    TByteMatrix m(n, n);
    TMatrixUtil::BuildMatrix(ones, TErrorCorrectionLevel(), v, mask, m);
    // A remainder cell holds 0 before masking, so after masking it must equal the mask bit.
    for (auto [x, y] : remainder) EXPECT_EQ(m.Get(x, y), TMatrixUtil::GetDataMaskBit(mask, x, y));
  }
}

TEST(MaskPenalty, RulesOnSmallMatrices) {
  // A fresh matrix is all light.
  TByteMatrix light(6, 6);
  // Rule 1: 6 lines of 6 in each direction, each a run of 6: 4 points.
  EXPECT_EQ(TEncoder::ApplyMaskPenaltyRule1(light), 12 * 4);
  // A 6 x 6 matrix contains 5 x 5 overlapping 2 x 2 blocks, and each scores 3.
  EXPECT_EQ(TEncoder::ApplyMaskPenaltyRule2(light), 25 * 3);
  EXPECT_EQ(TEncoder::ApplyMaskPenaltyRule3(light), 0);
  EXPECT_EQ(TEncoder::ApplyMaskPenaltyRule4(light), 1);
  TByteMatrix dark(6, 6);
  dark.Clear(1);
  EXPECT_EQ(TEncoder::ApplyMaskPenaltyRule4(dark), 1);

  // Exactly 25 % and 75 % dark: score 0 (ties to even); just outside: 1.
  TByteMatrix quarter(4, 4);
  // Row 0 dark: 4 of 16 modules, exactly 25 %.
  for (int x = 0; x < 4; ++x) quarter.SetInteger(x, 0, 1);
  EXPECT_EQ(TEncoder::ApplyMaskPenaltyRule4(quarter), 0);
  // Now 3 of 16 modules are dark.
  quarter.SetInteger(0, 0, 0);
  EXPECT_EQ(TEncoder::ApplyMaskPenaltyRule4(quarter), 1);
  TByteMatrix three_quarters(4, 4);
  three_quarters.Clear(1);
  // 12 of 16 modules are dark, exactly 75 %.
  for (int x = 0; x < 4; ++x) three_quarters.SetInteger(x, 0, 0);
  EXPECT_EQ(TEncoder::ApplyMaskPenaltyRule4(three_quarters), 0);

  // Rule 3: 1011101 with four light modules after it, in a row of 11; the column reading
  // finds nothing. Before it there is no room, so it counts once.
  TByteMatrix row(11, 1);
  const int pattern[11] = {1, 0, 1, 1, 1, 0, 1, 0, 0, 0, 0};
  for (int x = 0; x < 11; ++x) row.SetInteger(x, 0, pattern[x]);
  // 40 is the score for one occurrence.
  EXPECT_EQ(TEncoder::ApplyMaskPenaltyRule3(row), 40);
  // Cut off after 10 modules the four light ones no longer exist.
  TByteMatrix cut(10, 1);
  for (int x = 0; x < 10; ++x) cut.SetInteger(x, 0, pattern[x]);
  // Only three light modules follow the pattern, so it does not count.
  EXPECT_EQ(TEncoder::ApplyMaskPenaltyRule3(cut), 0);
  // Light on both sides still counts once.
  TByteMatrix both(15, 1);
  const int wide[15] = {0, 0, 0, 0, 1, 0, 1, 1, 1, 0, 1, 0, 0, 0, 0};
  for (int x = 0; x < 15; ++x) both.SetInteger(x, 0, wide[x]);
  // Four light modules on each side still score a single 40.
  EXPECT_EQ(TEncoder::ApplyMaskPenaltyRule3(both), 40);
}

}  // namespace
}  // namespace certfill::qr
