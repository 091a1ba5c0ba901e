// Error correction levels: the ordinal L, M, Q, H and the two-bit code that the format
// information carries for it (L 1, M 0, Q 3, H 2).
#pragma once

#include <array>
#include <cstdint>

namespace certfill::qr {

enum TErrorCorrectionOrdinal : std::uint8_t { ecoL = 0, ecoM = 1, ecoQ = 2, ecoH = 3 };

// Format-information code by ordinal.
inline constexpr std::array<int, 4> ErrorCorrectionDescriptors = {1, 0, 3, 2};

// True for ecoL..ecoH; an ordinal forged by a cast may be anything.
constexpr bool IsValidOrdinal(TErrorCorrectionOrdinal Ordinal) {
  return static_cast<int>(Ordinal) <= 3;  // the underlying type is unsigned
}

class TErrorCorrectionLevel {
 public:
  // The ordinal and its format code; std::invalid_argument outside ecoL..ecoH.
  explicit TErrorCorrectionLevel(TErrorCorrectionOrdinal Ordinal = ecoL);

  int GetBits() const { return FBits; }
  TErrorCorrectionOrdinal GetOrdinal() const { return FOrdinal; }

 private:
  int FBits = 1;
  TErrorCorrectionOrdinal FOrdinal = ecoL;
};

}  // namespace certfill::qr
