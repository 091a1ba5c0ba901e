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

// One group of blocks: Count blocks of DataCodewords data codewords each.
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

  constexpr int GetECCodewordsPerBlock() const { return FECCodewordsPerBlock; }
  constexpr std::span<const TECB> GetECBlocks() const {
    return {FECBlocks.data(), static_cast<std::size_t>(FGroupCount)};
  }
  constexpr int GetNumBlocks() const { return FECBlocks[0].Count + FECBlocks[1].Count; }
  constexpr int GetTotalECCodewords() const { return GetNumBlocks() * FECCodewordsPerBlock; }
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
  // The version of that number; none outside 1-40.
  static std::optional<TVersion> GetVersionForNumber(int VersionNumber);
  // The smallest version whose data codewords at the level hold (NumInputBits + 7) / 8 bytes;
  // none when even version 40 is too small.
  static std::optional<TVersion> ChooseVersion(int NumInputBits,
                                               const TErrorCorrectionLevel& ecLevel);

  int GetVersionNumber() const { return FVersionNumber; }
  int GetTotalCodewords() const { return FTotalCodewords; }
  const TECBlocks& GetECBlocksForLevel(const TErrorCorrectionLevel& Level) const;
  const TECBlocks& GetECBlocksForLevel(TErrorCorrectionOrdinal Ordinal) const;
  int GetDimensionForVersion() const { return 17 + 4 * FVersionNumber; }

 private:
  explicit TVersion(int VersionNumber);

  int FVersionNumber;
  const std::array<TECBlocks, 4>* FECBlocks;
  int FTotalCodewords;
};

}  // namespace certfill::qr
