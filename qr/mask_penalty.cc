// Mask choice: the four penalty rules as this encoder defines them, on a finished
// matrix. Mask choice itself runs on bit rows (mask_choice.cc) and must score exactly alike;
// the tests hold the two against each other.
#include <cmath>
#include <cstdlib>

#include "qr/encoder.h"
#include "qr/mask_choice.h"

namespace certfill::qr {

int TEncoder::ChooseMaskPattern(const TBitArray& Bits, const TErrorCorrectionLevel& ECLevel,
                                int Version, TByteMatrix& Matrix) {
  return ChooseMaskAndBuild(Bits, ECLevel, Version, Matrix, nullptr);
}

int TEncoder::CalculateMaskPenalty(const TByteMatrix& Matrix) {
  return ApplyMaskPenaltyRule1(Matrix) + ApplyMaskPenaltyRule2(Matrix) +
         ApplyMaskPenaltyRule3(Matrix) + ApplyMaskPenaltyRule4(Matrix);
}

int TEncoder::ApplyMaskPenaltyRule1(const TByteMatrix& Matrix) {
  return ApplyMaskPenaltyRule1Internal(Matrix, true) + ApplyMaskPenaltyRule1Internal(Matrix, false);
}

int TEncoder::ApplyMaskPenaltyRule1Internal(const TByteMatrix& Matrix, bool IsHorizontal) {
  const int lines = IsHorizontal ? Matrix.GetHeight() : Matrix.GetWidth();
  const int length = IsHorizontal ? Matrix.GetWidth() : Matrix.GetHeight();
  int penalty = 0;
  for (int i = 0; i < lines; ++i) {
    int run = 0;
    int previous = -2;
    for (int j = 0; j < length; ++j) {
      const int bit = IsHorizontal ? Matrix.Get(j, i) : Matrix.Get(i, j);
      if (bit == previous) {
        ++run;
      } else {
        run = 1;
        previous = bit;
      }
      if (run == 5) {
        penalty += 3;
      } else if (run > 5) {
        penalty += 1;
      }
    }
  }
  return penalty;
}

int TEncoder::ApplyMaskPenaltyRule2(const TByteMatrix& Matrix) {
  int penalty = 0;
  for (int y = 0; y + 1 < Matrix.GetHeight(); ++y) {
    const std::uint8_t* row = Matrix.Row(y);
    const std::uint8_t* next = Matrix.Row(y + 1);
    for (int x = 0; x + 1 < Matrix.GetWidth(); ++x) {
      const std::uint8_t v = row[x];
      if (v == row[x + 1] && v == next[x] && v == next[x + 1]) penalty += 3;
    }
  }
  return penalty;
}

int TEncoder::ApplyMaskPenaltyRule3(const TByteMatrix& Matrix) {
  const int width = Matrix.GetWidth();
  const int height = Matrix.GetHeight();
  static constexpr int kFinderLike[7] = {1, 0, 1, 1, 1, 0, 1};
  // Reads the module i steps along the line from (x, y); dx/dy give the direction.
  auto module = [&](int x, int y, int dx, int dy, int i) {
    return Matrix.Get(x + dx * i, y + dy * i);
  };
  auto check = [&](int x, int y, int dx, int dy, int limit, int start) {
    if (start + 6 >= limit) return false;
    for (int i = 0; i < 7; ++i) {
      if (module(x, y, dx, dy, i) != kFinderLike[i]) return false;
    }
    bool after = start + 10 < limit;
    for (int i = 7; after && i <= 10; ++i) after = module(x, y, dx, dy, i) == 0;
    bool before = start >= 4;
    for (int i = 1; before && i <= 4; ++i) before = module(x, y, dx, dy, -i) == 0;
    return after || before;
  };
  int penalty = 0;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      if (check(x, y, 1, 0, width, x)) penalty += 40;
      if (check(x, y, 0, 1, height, y)) penalty += 40;
    }
  }
  return penalty;
}

int TEncoder::ApplyMaskPenaltyRule4(const TByteMatrix& Matrix) {
  const int total = Matrix.GetWidth() * Matrix.GetHeight();
  if (total == 0) return 0;
  int dark = 0;
  for (std::uint8_t v : Matrix.GetArray()) dark += v == 1;
  const double share = static_cast<double>(dark) / total;
  // Rounded to nearest, ties to even: 0.5 (a share of exactly 25 % or 75 %) gives 0.
  return static_cast<int>(std::nearbyint(std::abs(100.0 * share - 50.0) / 50.0));
}

}  // namespace certfill::qr
