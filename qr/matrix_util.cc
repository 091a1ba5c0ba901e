/*
 * Builds a QR module matrix in a fixed order. Every cell is first set empty, then the finder
 * patterns with separators, the dark module, alignment and timing patterns, and the format and
 * version information are written. The data bits go in last, in zigzag column pairs, with an
 * optional mask. The pattern writers must run first because EmbedDataBits treats every cell still
 * empty as a data cell, and the alignment and timing writers check for emptiness so they skip
 * cells already taken. Format and version bits end in BCH remainders, found by polynomial division
 * on 32-bit values.
 */
#include "qr/matrix_util.h"

#include <bit>
#include <stdexcept>

namespace certfill::qr {

// Indexed by Version - 1. Each row lists centre positions that serve as both columns and rows, so
// every pair of entries names one centre; -1 fills the unused slots.
const std::array<std::array<int, 7>, 40> POSITION_ADJUSTMENT_PATTERN_COORDINATE_TABLE = {{
    {-1, -1, -1, -1, -1, -1, -1},   {6, 18, -1, -1, -1, -1, -1},    {6, 22, -1, -1, -1, -1, -1},
    {6, 26, -1, -1, -1, -1, -1},    {6, 30, -1, -1, -1, -1, -1},    {6, 34, -1, -1, -1, -1, -1},
    {6, 22, 38, -1, -1, -1, -1},    {6, 24, 42, -1, -1, -1, -1},    {6, 26, 46, -1, -1, -1, -1},
    {6, 28, 50, -1, -1, -1, -1},    {6, 30, 54, -1, -1, -1, -1},    {6, 32, 58, -1, -1, -1, -1},
    {6, 34, 62, -1, -1, -1, -1},    {6, 26, 46, 66, -1, -1, -1},    {6, 26, 48, 70, -1, -1, -1},
    {6, 26, 50, 74, -1, -1, -1},    {6, 30, 54, 78, -1, -1, -1},    {6, 30, 56, 82, -1, -1, -1},
    {6, 30, 58, 86, -1, -1, -1},    {6, 34, 62, 90, -1, -1, -1},    {6, 28, 50, 72, 94, -1, -1},
    {6, 26, 50, 74, 98, -1, -1},    {6, 30, 54, 78, 102, -1, -1},   {6, 28, 54, 80, 106, -1, -1},
    {6, 32, 58, 84, 110, -1, -1},   {6, 30, 58, 86, 114, -1, -1},   {6, 34, 62, 90, 118, -1, -1},
    {6, 26, 50, 74, 98, 122, -1},   {6, 30, 54, 78, 102, 126, -1},  {6, 26, 52, 78, 104, 130, -1},
    {6, 30, 56, 82, 108, 134, -1},  {6, 34, 60, 86, 112, 138, -1},  {6, 30, 58, 86, 114, 142, -1},
    {6, 34, 62, 90, 118, 146, -1},  {6, 30, 54, 78, 102, 126, 150}, {6, 24, 50, 76, 102, 128, 154},
    {6, 28, 54, 80, 106, 132, 158}, {6, 32, 58, 84, 110, 136, 162}, {6, 26, 54, 82, 110, 138, 166},
    {6, 30, 58, 86, 114, 142, 170},
}};

namespace {

constexpr int POSITION_DETECTION_PATTERN[7][7] = {
    {1, 1, 1, 1, 1, 1, 1}, {1, 0, 0, 0, 0, 0, 1}, {1, 0, 1, 1, 1, 0, 1}, {1, 0, 1, 1, 1, 0, 1},
    {1, 0, 1, 1, 1, 0, 1}, {1, 0, 0, 0, 0, 0, 1}, {1, 1, 1, 1, 1, 1, 1},
};
constexpr int POSITION_ADJUSTMENT_PATTERN[5][5] = {
    {1, 1, 1, 1, 1}, {1, 0, 0, 0, 1}, {1, 0, 1, 0, 1}, {1, 0, 0, 0, 1}, {1, 1, 1, 1, 1},
};

// Shared by BuildMatrix and MakeVersionInfoBits.
void CheckVersion(int Version) {
  if (Version < 1 || Version > 40) throw std::invalid_argument("QR version outside 1-40");
}

void EmbedPositionDetectionPattern(int XStart, int YStart, TByteMatrix& Matrix) {
  for (int y = 0; y < 7; ++y) {
    for (int x = 0; x < 7; ++x)
      Matrix.SetInteger(XStart + x, YStart + y, POSITION_DETECTION_PATTERN[y][x]);
  }
}

void EmbedHorizontalSeparationPattern(int XStart, int YStart, TByteMatrix& Matrix) {
  for (int x = 0; x < 8; ++x) Matrix.SetInteger(XStart + x, YStart, 0);
}

void EmbedVerticalSeparationPattern(int XStart, int YStart, TByteMatrix& Matrix) {
  for (int y = 0; y < 7; ++y) Matrix.SetInteger(XStart, YStart + y, 0);
}

// Finders go top-left, top-right and bottom-left. Horizontal separators are 8 modules long so they
// cover the corner module; vertical ones are 7 long. For version 1 (n = 21), the top-right finder
// starts at column 14, its separator runs along row 7 from column 13 and down column 13 over rows
// 0-6.
void EmbedPositionDetectionPatternsAndSeparators(TByteMatrix& Matrix) {
  const int n = Matrix.GetWidth();
  EmbedPositionDetectionPattern(0, 0, Matrix);
  EmbedPositionDetectionPattern(n - 7, 0, Matrix);
  EmbedPositionDetectionPattern(0, n - 7, Matrix);
  EmbedHorizontalSeparationPattern(0, 7, Matrix);
  EmbedHorizontalSeparationPattern(n - 8, 7, Matrix);
  EmbedHorizontalSeparationPattern(0, n - 8, Matrix);
  EmbedVerticalSeparationPattern(7, 0, Matrix);
  EmbedVerticalSeparationPattern(n - 8, 0, Matrix);
  EmbedVerticalSeparationPattern(7, n - 7, Matrix);
}

void EmbedPositionAdjustmentPatterns(int Version, TByteMatrix& Matrix) {
  if (Version < 2) return;
  // For version 2 the centres are 6 and 18, giving (6,6), (6,18), (18,6) and (18,18). The three
  // pairs containing 6 fall inside finder patterns, so only (18,18) gets a pattern.
  const auto& coordinates = POSITION_ADJUSTMENT_PATTERN_COORDINATE_TABLE[Version - 1];
  for (int y : coordinates) {
    if (y < 0) continue;
    for (int x : coordinates) {
      if (x < 0 || !TMatrixUtil::IsEmpty(Matrix.Get(x, y))) continue;
      // Centres on a finder pattern are skipped: their cell is taken already.
      for (int dy = 0; dy < 5; ++dy) {
        for (int dx = 0; dx < 5; ++dx) {
          // The offsets of -2 put the centre of the 5x5 pattern on the listed coordinate.
          Matrix.SetInteger(x - 2 + dx, y - 2 + dy, POSITION_ADJUSTMENT_PATTERN[dy][dx]);
        }
      }
    }
  }
}

void EmbedTimingPatterns(TByteMatrix& Matrix) {
  const int n = Matrix.GetWidth();
  for (int i = 8; i < n - 8; ++i) {
    // Timing runs from 8 to n - 9 along row 6 and column 6. Here (i + 1) % 2 makes even positions
    // dark, so both lines start dark at 8. Cells already written keep their value, such as an
    // alignment pattern centred at column 6 (version 7 has one at (6, 22)).
    int bit = (i + 1) % 2;
    if (TMatrixUtil::IsEmpty(Matrix.Get(i, 6))) Matrix.SetInteger(i, 6, bit);
    if (TMatrixUtil::IsEmpty(Matrix.Get(6, i))) Matrix.SetInteger(6, i, bit);
  }
}

}  // namespace

// All checks run before ClearMatrix, so a rejected call leaves Matrix unchanged. Type and version
// information must hold their cells before EmbedDataBits, because that step fills every cell still
// empty.
void TMatrixUtil::BuildMatrix(const TBitArray& DataBits, const TErrorCorrectionLevel& ECLevel,
                              int Version, int MaskPattern, TByteMatrix& Matrix) {
  CheckVersion(Version);
  const int n = 17 + 4 * Version;
  if (Matrix.GetWidth() != n || Matrix.GetHeight() != n) {
    throw std::invalid_argument("QR matrix side does not match the version");
  }
  if (MaskPattern < 0 || MaskPattern >= NUM_MASK_PATTERNS) {
    throw std::invalid_argument("QR mask pattern outside 0-7");
  }
  ClearMatrix(Matrix);
  EmbedBasicPatterns(Version, Matrix);
  EmbedTypeInfo(ECLevel, MaskPattern, Matrix);
  MaybeEmbedVersionInfo(Version, Matrix);
  EmbedDataBits(DataBits, MaskPattern, Matrix);
}

void TMatrixUtil::ClearMatrix(TByteMatrix& Matrix) {
  Matrix.Clear(255);
}

void TMatrixUtil::EmbedBasicPatterns(int Version, TByteMatrix& Matrix) {
  EmbedPositionDetectionPatternsAndSeparators(Matrix);
  const int n = Matrix.GetWidth();
  Matrix.SetInteger(8, n - 8, 1);  // the dark module
  EmbedPositionAdjustmentPatterns(Version, Matrix);
  EmbedTimingPatterns(Matrix);
}

void TMatrixUtil::EmbedTypeInfo(const TErrorCorrectionLevel& ECLevel, int MaskPattern,
                                TByteMatrix& Matrix) {
  const TBitArray bits = MakeTypeInfoBits(ECLevel, MaskPattern);
  const int n = Matrix.GetWidth();
  for (int i = 0; i < bits.GetSize(); ++i) {
    bool bit = bits.Get(bits.GetSize() - 1 - i);  // the last bit appended goes first
    Matrix.SetBoolean(TYPE_INFO_COORDINATES[i][0], TYPE_INFO_COORDINATES[i][1], bit);
    // Second copy: bits 0-7 run along row 8 from column n - 1 leftwards to n - 8, and bits 8-14
    // run down column 8 from row n - 7 to n - 1.
    if (i < 8) {
      Matrix.SetBoolean(n - 1 - i, 8, bit);
    } else {
      Matrix.SetBoolean(8, n - 7 + (i - 8), bit);
    }
  }
}

void TMatrixUtil::MaybeEmbedVersionInfo(int Version, TByteMatrix& Matrix) {
  if (Version < 7) return;
  const TBitArray bits = MakeVersionInfoBits(Version);
  const int n = Matrix.GetWidth();
  // Index 17, the last bit appended, goes first to (0, n - 11) and its mirror (n - 11, 0). This
  // fills a 6x3 block at the bottom-left and its transpose at the top-right.
  int index = 6 * 3 - 1;
  for (int i = 0; i < 6; ++i) {
    for (int j = 0; j < 3; ++j) {
      bool bit = bits.Get(index);
      --index;
      Matrix.SetBoolean(i, n - 11 + j, bit);
      Matrix.SetBoolean(n - 11 + j, i, bit);
    }
  }
}

void TMatrixUtil::EmbedDataBits(const TBitArray& DataBits, int MaskPattern, TByteMatrix& Matrix) {
  // kNoMask passes this check, and GetDataMaskBit is then never called for it.
  if (MaskPattern != kNoMask && (MaskPattern < 0 || MaskPattern >= NUM_MASK_PATTERNS)) {
    throw std::invalid_argument("QR mask pattern outside 0-7");
  }
  const int n = Matrix.GetWidth();
  const int size = DataBits.GetSize();
  int bit_index = 0;
  int direction = -1;
  int x = n - 1;
  int y = n - 1;
  while (x > 0) {
    // The strips then shift one column left: x becomes 5, then 3 and 1. The strip (1, 0) is the
    // last, and x then drops to -1, which ends the loop.
    if (x == 6) x -= 1;  // skip the vertical timing pattern
    while (y >= 0 && y < n) {
      for (int i = 0; i < 2; ++i) {
        const int xx = x - i;
        // Taken cells are skipped without consuming a data bit.
        if (!IsEmpty(Matrix.Get(xx, y))) continue;
        bool bit = false;
        if (bit_index < size) bit = DataBits.Get(bit_index++);
        // The mask depends only on the cell's coordinates, so padding cells past the data bits are
        // inverted too.
        if (MaskPattern != kNoMask && GetDataMaskBit(MaskPattern, xx, y)) bit = !bit;
        Matrix.SetBoolean(xx, y, bit);
      }
      y += direction;
    }
    // Once y has left the matrix (at -1 or n), reversing the direction and stepping once puts it
    // back on the edge row; for example, -1 becomes 0.
    direction = -direction;
    y += direction;
    x -= 2;
  }
}

int TMatrixUtil::FindMSBSet(std::uint32_t Value) {
  // Bit length: 1 gives 1, 0x400 gives 11, 0 gives 0.
  return 32 - std::countl_zero(Value);
}

// Remainder over GF(2). Value is shifted left by one less than Poly's bit length, then Poly,
// aligned to the current top bit, is xored in until the value is shorter than Poly. For example,
// Value 1 and Poly 0b111: 0b100 xor 0b111 = 0b11, whose length 2 is below 3, so the result is 3.
int TMatrixUtil::CalculateBCHCode(int Value, int Poly) {
  const int msb = FindMSBSet(static_cast<std::uint32_t>(Poly));
  std::uint32_t value = static_cast<std::uint32_t>(Value) << (msb - 1);
  while (FindMSBSet(value) >= msb) {
    value ^= static_cast<std::uint32_t>(Poly) << (FindMSBSet(value) - msb);
  }
  return static_cast<int>(value);
}

TBitArray TMatrixUtil::MakeTypeInfoBits(const TErrorCorrectionLevel& ECLevel, int MaskPattern) {
  if (MaskPattern < 0 || MaskPattern >= NUM_MASK_PATTERNS) {
    throw std::invalid_argument("QR mask pattern outside 0-7");
  }
  // The level code sits above the three mask bits. Five bits of it are appended, then the
  // remainder, which is shorter than TYPE_INFO_POLY and so fits in 10 bits.
  const int type_info = (ECLevel.GetBits() << 3) | MaskPattern;
  TBitArray bits;
  bits.AppendBits(static_cast<std::uint32_t>(type_info), 5);
  bits.AppendBits(static_cast<std::uint32_t>(CalculateBCHCode(type_info, TYPE_INFO_POLY)), 10);
  TBitArray mask;
  mask.AppendBits(TYPE_INFO_MASK_PATTERN, 15);
  bits.XorOperation(mask);
  return bits;
}

TBitArray TMatrixUtil::MakeVersionInfoBits(int Version) {
  CheckVersion(Version);
  TBitArray bits;
  // Six bits of the version, then the 12-bit remainder; MaybeEmbedVersionInfo calls this only for
  // versions 7 and up.
  bits.AppendBits(static_cast<std::uint32_t>(Version), 6);
  bits.AppendBits(static_cast<std::uint32_t>(CalculateBCHCode(Version, VERSION_INFO_POLY)), 12);
  return bits;
}

}  // namespace certfill::qr
