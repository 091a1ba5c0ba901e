// Reed-Solomon error correction over the QR field GF(256): primitive polynomial 0x11D
// (x^8 + x^4 + x^3 + x^2 + 1), generator base 0. The field's tables and the generator
// polynomials up to degree 30 (the largest a QR block uses) are built at compile time; the
// arithmetic works on plain arrays, no allocation per step. The results are those of long
// division by the generator polynomial, as ISO/IEC 18004 prescribes.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace certfill::qr {

// FExpTable[i] = alpha^i for i in 0..255 (so FExpTable[255] = 1); FLogTable[0] = 0.
struct TGFTables {
  std::array<std::uint8_t, 256> exp{};
  std::array<std::uint8_t, 256> log{};
};

inline constexpr TGFTables kQRFieldTables = [] {
  constexpr int kSize = 256;
  constexpr int kPrimitive = 0x11D;
  TGFTables t;
  int x = 1;
  for (int i = 0; i < kSize; ++i) {
    t.exp[i] = static_cast<std::uint8_t>(x);
    x <<= 1;
    if (x >= kSize) x = (x ^ kPrimitive) & (kSize - 1);
  }
  for (int i = 0; i < kSize - 1; ++i) t.log[t.exp[i]] = static_cast<std::uint8_t>(i);
  return t;
}();

// The QR field. Arguments are field elements 0..255 (exponents 0..255 for Exp).
class TGenericGF {
 public:
  static constexpr int kSize = 256;
  static constexpr int kPrimitive = 0x11D;
  static constexpr int kGeneratorBase = 0;
  static constexpr const TGFTables& kTables = kQRFieldTables;

  static constexpr int Exp(int A) { return kTables.exp[A & 0xFF]; }
  static constexpr int Log(int A) { return kTables.log[A & 0xFF]; }
  static constexpr int AddOrSubtract(int A, int B) { return A ^ B; }
  static constexpr int Multiply(int A, int B) {
    if (A == 0 || B == 0) return 0;
    return kTables.exp[(kTables.log[A & 0xFF] + kTables.log[B & 0xFF]) % (kSize - 1)];
  }
  static constexpr int Inverse(int A) {
    return A == 0 ? 0 : kTables.exp[kSize - kTables.log[A & 0xFF] - 1];
  }
};

class TReedSolomonEncoder {
 public:
  // Largest generator degree kept in the compile-time table; larger ones are built on demand.
  static constexpr int kCachedDegrees = 30;

  // The generator polynomial of that degree, product of (x - alpha^i) for i = 0..Degree-1,
  // coefficients highest degree first (leading 1). Empty for a negative degree.
  static std::vector<int> BuildGenerator(int Degree);

  // Fills the last ECBytes entries of ToEncode with the EC codewords of the entries in front of
  // them (each taken modulo 256). Nothing when ECBytes <= 0 or no data entry is left.
  static void Encode(std::span<int> ToEncode, int ECBytes);

  // The lean core: the EC codewords of Data, EC.size() of them.
  static void Remainder(std::span<const std::uint8_t> Data, std::span<std::uint8_t> EC);
};

}  // namespace certfill::qr
