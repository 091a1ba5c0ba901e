// TMatrixUtil: lays the final codewords into the module matrix of a version: finder patterns
// with separators, the dark module, alignment and timing patterns, format and version
// information, and the data modules in the zigzag order of ISO/IEC 18004 with a data mask.
// Stateless; coordinates are (column, row). Every step is usable alone, in the order
// BuildMatrix runs them (each pattern writer expects its cells still empty).
#pragma once

#include <array>
#include <cstdint>
#include <stdexcept>

#include "qr/bit_array.h"
#include "qr/byte_matrix.h"
#include "qr/error_correction_level.h"

namespace certfill::qr {

inline constexpr int TYPE_INFO_POLY = 0x537;
inline constexpr int TYPE_INFO_MASK_PATTERN = 0x5412;
inline constexpr int VERSION_INFO_POLY = 0x1F25;
inline constexpr int NUM_MASK_PATTERNS = 8;

// Centre coordinates of the alignment patterns by version (ISO/IEC 18004 Annex E), -1 unused.
extern const std::array<std::array<int, 7>, 40> POSITION_ADJUSTMENT_PATTERN_COORDINATE_TABLE;
// The 15 positions of the first copy of the format information.
inline constexpr std::array<std::array<int, 2>, 15> TYPE_INFO_COORDINATES = {{
    {8, 0},
    {8, 1},
    {8, 2},
    {8, 3},
    {8, 4},
    {8, 5},
    {8, 7},
    {8, 8},
    {7, 8},
    {5, 8},
    {4, 8},
    {3, 8},
    {2, 8},
    {1, 8},
    {0, 8},
}};

class TMatrixUtil {
 public:
  // Passed as MaskPattern to EmbedDataBits: the data bits go in unmasked (used by mask choice).
  static constexpr int kNoMask = -1;

  // Fills Matrix, whose side must be 17 + 4 * Version, completely; MaskPattern 0-7.
  // std::invalid_argument for a wrong side, version or mask.
  static void BuildMatrix(const TBitArray& DataBits, const TErrorCorrectionLevel& ECLevel,
                          int Version, int MaskPattern, TByteMatrix& Matrix);

  static void ClearMatrix(TByteMatrix& Matrix);  // every cell empty (255)
  static void EmbedBasicPatterns(int Version, TByteMatrix& Matrix);
  static void EmbedTypeInfo(const TErrorCorrectionLevel& ECLevel, int MaskPattern,
                            TByteMatrix& Matrix);
  static void MaybeEmbedVersionInfo(int Version, TByteMatrix& Matrix);  // versions 7 and up
  // Data bits into the empty cells, 0 once the bits run out; MaskPattern 0-7 or kNoMask.
  static void EmbedDataBits(const TBitArray& DataBits, int MaskPattern, TByteMatrix& Matrix);

  // The 15 format bits: level code and mask, BCH(15,5) remainder, xor 0x5412.
  static TBitArray MakeTypeInfoBits(const TErrorCorrectionLevel& ECLevel, int MaskPattern);
  // The 18 version bits: version number and BCH(18,6) remainder.
  static TBitArray MakeVersionInfoBits(int Version);
  static int CalculateBCHCode(int Value, int Poly);
  static int FindMSBSet(std::uint32_t Value);  // bit length, 0 for 0
  // True where the mask inverts the module at column X, row Y; std::invalid_argument for a
  // mask outside 0-7.
  // clang-format off
  static constexpr bool GetDataMaskBit(int MaskPattern, int X, int Y) {
    switch (MaskPattern) {
      case 0: return (Y + X) % 2 == 0;
      case 1: return Y % 2 == 0;
      case 2: return X % 3 == 0;
      case 3: return (Y + X) % 3 == 0;
      case 4: return (Y / 2 + X / 3) % 2 == 0;
      case 5: return (Y * X) % 2 + (Y * X) % 3 == 0;
      case 6: return ((Y * X) % 2 + (Y * X) % 3) % 2 == 0;
      case 7: return ((Y * X) % 3 + (Y + X) % 2) % 2 == 0;
      default: throw std::invalid_argument("QR mask pattern outside 0-7");
    }
  }
  // clang-format on
  static bool IsEmpty(int Value) { return Value == -1; }
};

}  // namespace certfill::qr
