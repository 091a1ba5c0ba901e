// Symbol versions 1-40 and their error correction block structure (ISO/IEC 18004, table 9).
// A TVersion is a small value that refers to constant data; nothing is cached between uses.
#pragma once

#include <array>
#include <optional>
#include <span>

#include "qr/error_correction_level.h"

namespace certfill::qr {

inline constexpr int kMinVersion = 1;
inline constexpr int kMaxVersion = 40;

// One group of blocks: Count blocks (1-67 in a used group, 0 in an unused one) of DataCodewords
// data codewords each (9-123).
struct TECB {
  int Count;
  int DataCodewords;
};

// The blocks of one version at one level: one or two groups, the group with fewer data
// codewords first, every block carrying FECCodewordsPerBlock EC codewords.
class TECBlocks {
 public:
  constexpr TECBlocks(int ECCodewordsPerBlock, TECB First, TECB Second = {0, 0})
      : FECCodewordsPerBlock(ECCodewordsPerBlock),
        FECBlocks{First, Second},
        FGroupCount(Second.Count > 0 ? 2 : 1) {}

  // EC codewords of every block, in the range [7, 30].
  constexpr int GetECCodewordsPerBlock() const { return FECCodewordsPerBlock; }
  // The used groups only: one or two entries.
  constexpr std::span<const TECB> GetECBlocks() const {
    return {FECBlocks.data(), static_cast<std::size_t>(FGroupCount)};
  }
  // Blocks of both groups together, in the range [1, 81].
  constexpr int GetNumBlocks() const { return FECBlocks[0].Count + FECBlocks[1].Count; }
  // EC codewords of all blocks, in the range [7, 2430].
  constexpr int GetTotalECCodewords() const { return GetNumBlocks() * FECCodewordsPerBlock; }
  // Data codewords of all blocks, in the range [9, 2956]; with the EC codewords they make
  // the version's total.
  constexpr int GetTotalDataCodewords() const {
    return FECBlocks[0].Count * FECBlocks[0].DataCodewords +
           FECBlocks[1].Count * FECBlocks[1].DataCodewords;
  }

 private:
  int FECCodewordsPerBlock;
  std::array<TECB, 2> FECBlocks;
  int FGroupCount;
};

class TVersion {
 public:
  // The version of that number; none outside [1, 40].
  static std::optional<TVersion> GetVersionForNumber(int VersionNumber);
  // The smallest version whose data codewords at the level hold (NumInputBits + 7) / 8 bytes;
  // none when even version 40 is too small. std::invalid_argument for a forged level.
  static std::optional<TVersion> ChooseVersion(int NumInputBits,
                                               const TErrorCorrectionLevel& ecLevel);

  // In the range [1, 40]: a TVersion exists only for a valid number.
  int GetVersionNumber() const { return FVersionNumber; }
  // Data and EC codewords of the symbol, the same at every level: 26 (version 1) to 3706.
  int GetTotalCodewords() const { return FTotalCodewords; }
  // The blocks at a level; std::invalid_argument for an ordinal outside ecoL..ecoH. The
  // reference stays valid for the life of the program.
  const TECBlocks& GetECBlocksForLevel(const TErrorCorrectionLevel& Level) const;
  const TECBlocks& GetECBlocksForLevel(TErrorCorrectionOrdinal Ordinal) const;
  // Modules on a side without the quiet zone, in the range [21, 177]: 17 + 4 × version.
  int GetDimensionForVersion() const { return 17 + 4 * FVersionNumber; }

 private:
  explicit TVersion(int VersionNumber);

  int FVersionNumber;
  const std::array<TECBlocks, 4>* FECBlocks;
  int FTotalCodewords;
};

}  // namespace certfill::qr
