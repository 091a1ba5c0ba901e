#include "qr/reed_solomon.h"

namespace certfill::qr {

namespace {

using GF = TGenericGF;

// exp table over two periods, so that exp[log a + log b] needs no modulo.
constexpr std::array<std::uint8_t, 512> kExp2 = [] {
  std::array<std::uint8_t, 512> t{};
  for (int i = 0; i < 512; ++i) t[i] = GF::kTables.exp[i % 255];
  return t;
}();

// Generator coefficients below the leading 1, highest degree first, as logarithms.
// A QR generator has no zero coefficient; the static_assert below checks that once.
struct GeneratorLogs {
  std::array<std::array<std::uint8_t, TReedSolomonEncoder::kCachedDegrees>,
             TReedSolomonEncoder::kCachedDegrees + 1>
      log{};
  bool all_nonzero = true;
};

constexpr GeneratorLogs kGenerators = [] {
  GeneratorLogs g;
  constexpr int kMax = TReedSolomonEncoder::kCachedDegrees;
  std::array<int, kMax + 1> poly{};  // highest degree first
  poly[0] = 1;
  for (int d = 1; d <= kMax; ++d) {
    // poly := poly * (x + alpha^(d-1+base)); poly has degree d-1 on entry.
    int root = GF::Exp(d - 1 + GF::kGeneratorBase);
    poly[d] = 0;
    for (int i = d; i >= 1; --i) poly[i] ^= GF::Multiply(poly[i - 1], root);
    for (int i = 1; i <= d; ++i) {
      if (poly[i] == 0) g.all_nonzero = false;
      g.log[d][i - 1] = static_cast<std::uint8_t>(GF::Log(poly[i]));
    }
  }
  return g;
}();
static_assert(kGenerators.all_nonzero, "QR generator polynomials have no zero coefficient");

}  // namespace

std::vector<int> TReedSolomonEncoder::BuildGenerator(int Degree) {
  if (Degree < 0) return {};
  std::vector<int> poly(static_cast<std::size_t>(Degree) + 1, 0);
  poly[0] = 1;
  for (int d = 1; d <= Degree; ++d) {
    int root = GF::Exp((d - 1 + GF::kGeneratorBase) % 255);
    for (int i = d; i >= 1; --i) poly[i] ^= GF::Multiply(poly[i - 1], root);
  }
  return poly;
}

void TReedSolomonEncoder::Remainder(std::span<const std::uint8_t> Data,
                                    std::span<std::uint8_t> EC) {
  const int degree = static_cast<int>(EC.size());
  if (degree == 0) return;
  std::uint8_t* rem = EC.data();
  for (int i = 0; i < degree; ++i) rem[i] = 0;

  if (degree <= kCachedDegrees) {
    const std::uint8_t* glog = kGenerators.log[degree].data();
    for (std::uint8_t byte : Data) {
      int factor = byte ^ rem[0];
      for (int i = 0; i + 1 < degree; ++i) rem[i] = rem[i + 1];
      rem[degree - 1] = 0;
      if (factor != 0) {
        const std::uint8_t* exp = kExp2.data() + GF::Log(factor);
        for (int i = 0; i < degree; ++i) rem[i] ^= exp[glog[i]];
      }
    }
    return;
  }

  // Longer codes than QR needs: the same division with a generator built here.
  std::vector<int> generator = BuildGenerator(degree);
  for (std::uint8_t byte : Data) {
    int factor = byte ^ rem[0];
    for (int i = 0; i + 1 < degree; ++i) rem[i] = rem[i + 1];
    rem[degree - 1] = 0;
    for (int i = 0; i < degree; ++i) {
      rem[i] ^= static_cast<std::uint8_t>(GF::Multiply(generator[i + 1], factor));
    }
  }
}

void TReedSolomonEncoder::Encode(std::span<int> ToEncode, int ECBytes) {
  const int total = static_cast<int>(ToEncode.size());
  if (ECBytes <= 0 || total - ECBytes <= 0) return;
  std::vector<std::uint8_t> data(static_cast<std::size_t>(total - ECBytes));
  for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<std::uint8_t>(ToEncode[i]);
  std::vector<std::uint8_t> ec(static_cast<std::size_t>(ECBytes));
  Remainder(data, ec);
  for (int i = 0; i < ECBytes; ++i) ToEncode[total - ECBytes + i] = ec[i];
}

}  // namespace certfill::qr
