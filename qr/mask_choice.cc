#include "qr/mask_choice.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <stdexcept>

#include "qr/matrix_util.h"

namespace certfill::qr {

namespace {

constexpr int kMaxWords = (MAX_MATRIX_SIZE + 63) / 64;  // 3
// Every mask repeats after 12 rows and after 12 columns (it depends on y mod 2, 3 or 4 and
// on x mod 2, 3 or 6, or the other way round).
constexpr int kPeriod = 12;

// Mask bits of a row (bit x = column x) and of a column (bit y = row y), by residue.
struct MaskLines {
  std::uint64_t rows[NUM_MASK_PATTERNS][kPeriod][kMaxWords]{};
  std::uint64_t cols[NUM_MASK_PATTERNS][kPeriod][kMaxWords]{};
};
constexpr MaskLines kMaskLines = [] {
  MaskLines t;
  for (int m = 0; m < NUM_MASK_PATTERNS; ++m) {
    for (int r = 0; r < kPeriod; ++r) {
      for (int i = 0; i < 64 * kMaxWords; ++i) {
        if (TMatrixUtil::GetDataMaskBit(m, i, r))
          t.rows[m][r][i / 64] |= std::uint64_t{1} << (i % 64);
        if (TMatrixUtil::GetDataMaskBit(m, r, i))
          t.cols[m][r][i / 64] |= std::uint64_t{1} << (i % 64);
      }
    }
  }
  return t;
}();

template <int W>
struct Line {
  std::uint64_t w[W];
};

// Bit x of the result = bit x + K of a (K in 1..63): "the module K further along".
template <int W, int K>
inline Line<W> Shr(const Line<W>& a) {
  Line<W> r;
  for (int i = 0; i < W; ++i) {
    r.w[i] = a.w[i] >> K;
    if (i + 1 < W) r.w[i] |= a.w[i + 1] << (64 - K);
  }
  return r;
}

// Bit x of the result = bit x - K of a: "the module K before".
template <int W, int K>
inline Line<W> Shl(const Line<W>& a) {
  Line<W> r;
  for (int i = 0; i < W; ++i) {
    r.w[i] = a.w[i] << K;
    if (i > 0) r.w[i] |= a.w[i - 1] >> (64 - K);
  }
  return r;
}

// Inline bit count: the baseline x86-64 target has no popcnt instruction, and std::popcount
// then becomes a library call per word.
inline int PopCount64(std::uint64_t x) {
  x = x - ((x >> 1) & 0x5555555555555555ULL);
  x = (x & 0x3333333333333333ULL) + ((x >> 2) & 0x3333333333333333ULL);
  x = (x + (x >> 4)) & 0x0F0F0F0F0F0F0F0FULL;
  return static_cast<int>((x * 0x0101010101010101ULL) >> 56);
}

template <int W>
inline int PopCount(const Line<W>& a) {
  int n = 0;
  for (int i = 0; i < W; ++i) n += PopCount64(a.w[i]);
  return n;
}

template <int W>
Line<W> LowBits(int count) {
  Line<W> r{};
  for (int i = 0; i < W; ++i) {
    int bits = count - 64 * i;
    r.w[i] = bits >= 64 ? ~std::uint64_t{0} : bits <= 0 ? 0 : (std::uint64_t{1} << bits) - 1;
  }
  return r;
}

template <int W>
inline void SetBit(Line<W>& a, int i) {
  a.w[i >> 6] |= std::uint64_t{1} << (i & 63);
}
template <int W>
inline void ClearBit(Line<W>& a, int i) {
  a.w[i >> 6] &= ~(std::uint64_t{1} << (i & 63));
}
template <int W>
inline bool TestBit(const Line<W>& a, int i) {
  return (a.w[i >> 6] >> (i & 63)) & 1;
}

// Eight cells of a matrix row under construction (0 light, 1 dark, 255 empty) as bits, bit k
// for cell k: the empty ones and the dark ones.
struct EightCells {
  unsigned empty;
  unsigned dark;
};
inline EightCells Gather8(const std::uint8_t* cells) {
  if constexpr (std::endian::native == std::endian::little) {
    std::uint64_t v;
    std::memcpy(&v, cells, 8);
    // Only 255 has the top bit; of the rest only 1 has the low bit. A multiplication
    // gathers bit 7 (or 0) of byte k into bit 56 + k, every other product landing elsewhere.
    const std::uint64_t empty = v & 0x8080808080808080ULL;
    const std::uint64_t dark = v & ~(empty >> 7) & 0x0101010101010101ULL;
    return {static_cast<unsigned>((empty * 0x0002040810204081ULL) >> 56),
            static_cast<unsigned>((dark * 0x0102040810204080ULL) >> 56)};
  } else {
    EightCells r{0, 0};
    for (int k = 0; k < 8; ++k) {
      r.empty |= unsigned{cells[k] == 255} << k;
      r.dark |= unsigned{cells[k] == 1} << k;
    }
    return r;
  }
}

// Bit k of `bits` into cells[k] as 0 or 1.
constexpr std::array<std::uint64_t, 256> kSpread = [] {
  std::array<std::uint64_t, 256> t{};
  for (int b = 0; b < 256; ++b) {
    for (int k = 0; k < 8; ++k) t[b] |= std::uint64_t((b >> k) & 1) << (8 * k);
  }
  return t;
}();
inline void Spread8(std::uint64_t bits, std::uint8_t* cells) {
  if constexpr (std::endian::native == std::endian::little) {
    std::memcpy(cells, &kSpread[bits], 8);
  } else {
    for (int k = 0; k < 8; ++k) cells[k] = (bits >> k) & 1;
  }
}

// Transposes a 64 x 64 bit block (bit c of a[r] = the cell at row r, column c): swaps the
// off-diagonal halves, then their halves, down to single bits.
inline void Transpose64(std::uint64_t a[64]) {
  std::uint64_t m = 0x00000000FFFFFFFFULL;
  for (int j = 32; j != 0; j >>= 1, m ^= m << j) {
    for (int k = 0; k < 64; k = ((k | j) + 1) & ~j) {
      const std::uint64_t t = ((a[k] >> j) ^ a[k | j]) & m;
      a[k] ^= t << j;
      a[k | j] ^= t;
    }
  }
}

// cols[x] gets bit y of rows[y] at x, for a side of n, by 64 x 64 blocks.
template <int W>
void Transpose(int n, const Line<W>* rows, Line<W>* cols) {
  for (int bi = 0; bi < W; ++bi) {
    for (int bj = 0; bj < W; ++bj) {
      std::uint64_t block[64];
      for (int k = 0; k < 64; ++k) {
        const int y = 64 * bi + k;
        block[k] = y < n ? rows[y].w[bj] : 0;
      }
      Transpose64(block);
      for (int k = 0; k < 64; ++k) {
        const int x = 64 * bj + k;
        if (x < n) cols[x].w[bi] = block[k];
      }
    }
  }
}

// What a version's symbol holds whatever the data and level: the data modules by rows and by
// columns, and the dark modules of the function patterns, the format cells left clear (they
// get the bits of each trial).
template <int W>
struct FunctionPatterns {
  explicit FunctionPatterns(int version) {
    const int n = 17 + 4 * version;
    TByteMatrix m(n, n);
    TMatrixUtil::ClearMatrix(m);
    TMatrixUtil::EmbedBasicPatterns(version, m);
    TMatrixUtil::EmbedTypeInfo(TErrorCorrectionLevel(), 0, m);
    TMatrixUtil::MaybeEmbedVersionInfo(version, m);
    for (int y = 0; y < n; ++y) {
      const std::uint8_t* row = m.Row(y);
      Line<W> data{};  // still empty: the data modules
      Line<W> dark{};
      int x = 0;
      for (; x + 8 <= n; x += 8) {  // never across a word: x is a multiple of 8
        const EightCells cells = Gather8(row + x);
        data.w[x >> 6] |= std::uint64_t{cells.empty} << (x & 63);
        dark.w[x >> 6] |= std::uint64_t{cells.dark} << (x & 63);
      }
      for (; x < n; ++x) {
        data.w[x >> 6] |= std::uint64_t{row[x] == 255} << (x & 63);
        dark.w[x >> 6] |= std::uint64_t{row[x] == 1} << (x & 63);
      }
      data_rows[y] = data;
      dark_rows[y] = dark;
    }
    for (int i = 0; i < 15; ++i) {
      ClearBit(dark_rows[TYPE_INFO_COORDINATES[i][1]], TYPE_INFO_COORDINATES[i][0]);
      if (i < 8) {
        ClearBit(dark_rows[8], n - 1 - i);
      } else {
        ClearBit(dark_rows[n - 7 + (i - 8)], 8);
      }
    }
    Transpose(n, data_rows, data_cols);
  }

  Line<W> data_rows[MAX_MATRIX_SIZE];
  Line<W> data_cols[MAX_MATRIX_SIZE];
  Line<W> dark_rows[MAX_MATRIX_SIZE];
};

// The patterns of a version, made at its first use in the process and then shared read-only
// by every thread.
template <int W>
const FunctionPatterns<W>& PatternsOf(int version) {
  static std::array<std::once_flag, 40> once;
  static std::array<std::unique_ptr<const FunctionPatterns<W>>, 40> made;
  std::call_once(once[version - 1], [version] {
    made[version - 1] = std::make_unique<const FunctionPatterns<W>>(version);
  });
  return *made[version - 1];
}

template <int W>
class MaskTrials {
 public:
  MaskTrials(const TBitArray& bits, const TErrorCorrectionLevel& level, int version)
      : n_(17 + 4 * version), level_(level) {
    equal_mask_ = LowBits<W>(n_ - 1);
    after_mask_ = LowBits<W>(n_ - 10);
    Line<W> below4 = LowBits<W>(4);
    Line<W> all = LowBits<W>(n_);
    for (int i = 0; i < W; ++i) before_mask_.w[i] = all.w[i] & ~below4.w[i];

    const FunctionPatterns<W>& patterns = PatternsOf<W>(version);
    data_rows_ = patterns.data_rows;
    data_cols_ = patterns.data_cols;
    std::copy_n(patterns.dark_rows, n_, base_rows_);
    PlaceDataBits(bits);
    Transpose(n_, base_rows_, base_cols_);
    for (int i = 0; i < 15; ++i) {
      format_cells_[i][0] = {TYPE_INFO_COORDINATES[i][0], TYPE_INFO_COORDINATES[i][1]};
      format_cells_[i][1] =
          i < 8 ? std::array<int, 2>{n_ - 1 - i, 8} : std::array<int, 2>{8, n_ - 7 + (i - 8)};
    }
  }

  // The symbol with that mask into rows_ and cols_.
  void Apply(int mask) {
    for (int y = 0, residue = 0; y < n_; ++y, residue = residue + 1 == kPeriod ? 0 : residue + 1) {
      const std::uint64_t* pattern = kMaskLines.rows[mask][residue];
      for (int i = 0; i < W; ++i)
        rows_[y].w[i] = base_rows_[y].w[i] ^ (pattern[i] & data_rows_[y].w[i]);
    }
    for (int x = 0, residue = 0; x < n_; ++x, residue = residue + 1 == kPeriod ? 0 : residue + 1) {
      const std::uint64_t* pattern = kMaskLines.cols[mask][residue];
      for (int i = 0; i < W; ++i)
        cols_[x].w[i] = base_cols_[x].w[i] ^ (pattern[i] & data_cols_[x].w[i]);
    }
    const int type_info = TypeInfo(mask);
    for (int i = 0; i < 15; ++i) {
      if (((type_info >> i) & 1) == 0) continue;
      for (const auto& [x, y] : format_cells_[i]) {
        SetBit(rows_[y], x);
        SetBit(cols_[x], y);
      }
    }
  }

  // The penalty of the symbol in rows_ and cols_.
  int Score() const {
    int rule1 = 0;
    int finder_like = 0;
    int blocks = 0;
    int dark = 0;
    Line<W> previous_equal{};
    for (int y = 0; y < n_; ++y) {
      Line<W> equal;
      ScoreLine(rows_[y], rule1, finder_like, equal);
      dark += PopCount(rows_[y]);
      if (y > 0) {
        // Rule 2: a 2 x 2 square is equal within both rows and between them.
        Line<W> square;
        for (int i = 0; i < W; ++i) {
          square.w[i] = ~(rows_[y].w[i] ^ rows_[y - 1].w[i]) & equal.w[i] & previous_equal.w[i];
        }
        blocks += PopCount(square);
      }
      previous_equal = equal;
    }
    for (int x = 0; x < n_; ++x) {
      Line<W> equal;
      ScoreLine(cols_[x], rule1, finder_like, equal);
    }
    const int total = n_ * n_;
    // Rule 4: 1 outside 25 %..75 % dark, else 0, exactly as ApplyMaskPenaltyRule4 scores it.
    const int balance = (4 * dark < total || 4 * dark > 3 * total) ? 1 : 0;
    return rule1 + 3 * blocks + 40 * finder_like + balance;
  }

  // The matrix of the last trial.
  void Write(TByteMatrix& matrix) const {
    for (int y = 0; y < n_; ++y) {
      std::uint8_t* row = matrix.Row(y);
      int x = 0;
      for (; x + 8 <= n_; x += 8) Spread8((rows_[y].w[x >> 6] >> (x & 63)) & 0xFF, row + x);
      for (; x < n_; ++x) row[x] = TestBit(rows_[y], x) ? 1 : 0;
    }
  }

 private:
  // The data bits, unmasked, into the data modules of base_rows_ in the order of
  // TMatrixUtil::EmbedDataBits: pairs of columns from the right (the vertical timing pattern's
  // column skipped), up the first pair, down the next and so on, the right column of a pair
  // first; 0 once the bits run out.
  void PlaceDataBits(const TBitArray& bits) {
    int index = 0;
    bool upward = true;
    for (int x = n_ - 1; x > 0; x -= 2) {
      if (x == 6) x = 5;
      for (int k = 0; k < n_; ++k) {
        const int y = upward ? n_ - 1 - k : k;
        const Line<W>& data = data_rows_[y];
        Line<W>& row = base_rows_[y];
        if (TestBit(data, x) && bits.Get(index++)) SetBit(row, x);
        if (TestBit(data, x - 1) && bits.Get(index++)) SetBit(row, x - 1);
      }
      upward = !upward;
    }
  }

  int TypeInfo(int mask) const {
    const int value = (level_.GetBits() << 3) | mask;
    return ((value << 10) | TMatrixUtil::CalculateBCHCode(value, TYPE_INFO_POLY)) ^
           TYPE_INFO_MASK_PATTERN;
  }

  // Rules 1 and 3 along one line; `equal` gets bit x set where modules x and x + 1 match.
  [[gnu::always_inline]] void ScoreLine(const Line<W>& l, int& rule1, int& finder_like,
                                        Line<W>& equal) const {
    const Line<W> l1 = Shr<W, 1>(l);
    for (int i = 0; i < W; ++i) equal.w[i] = ~(l.w[i] ^ l1.w[i]) & equal_mask_.w[i];
    // Rule 1: a run of length L >= 5 scores L - 2, that is one per window of five equal
    // modules (L - 4 of them) and two more per run.
    const Line<W> e1 = Shr<W, 1>(equal);
    Line<W> three;  // modules x .. x + 2 equal
    for (int i = 0; i < W; ++i) three.w[i] = equal.w[i] & e1.w[i];
    const Line<W> three2 = Shr<W, 2>(three);
    const Line<W> before = Shl<W, 1>(equal);
    Line<W> five;
    Line<W> starts;
    for (int i = 0; i < W; ++i) {
      five.w[i] = three.w[i] & three2.w[i];
      starts.w[i] = five.w[i] & ~before.w[i];
    }
    rule1 += PopCount(five) + 2 * PopCount(starts);

    // Rule 3: dark, light, dark, dark, dark, light, dark starting at x.
    const Line<W> l2 = Shr<W, 2>(l), l3 = Shr<W, 3>(l), l4 = Shr<W, 4>(l), l5 = Shr<W, 5>(l),
                  l6 = Shr<W, 6>(l);
    Line<W> pattern;
    std::uint64_t any = 0;
    for (int i = 0; i < W; ++i) {
      pattern.w[i] = l.w[i] & ~l1.w[i] & l2.w[i] & l3.w[i] & l4.w[i] & ~l5.w[i] & l6.w[i];
      any |= pattern.w[i];
    }
    if (any == 0) return;
    // ... with four light modules after it or before it, inside the line.
    const Line<W> a7 = Shr<W, 7>(l), a8 = Shr<W, 8>(l), a9 = Shr<W, 9>(l), a10 = Shr<W, 10>(l);
    const Line<W> b1 = Shl<W, 1>(l), b2 = Shl<W, 2>(l), b3 = Shl<W, 3>(l), b4 = Shl<W, 4>(l);
    Line<W> hit;
    for (int i = 0; i < W; ++i) {
      const std::uint64_t after = ~(a7.w[i] | a8.w[i] | a9.w[i] | a10.w[i]) & after_mask_.w[i];
      const std::uint64_t ahead = ~(b1.w[i] | b2.w[i] | b3.w[i] | b4.w[i]) & before_mask_.w[i];
      hit.w[i] = pattern.w[i] & (after | ahead);
    }
    finder_like += PopCount(hit);
  }

  int n_;
  TErrorCorrectionLevel level_;
  Line<W> equal_mask_;   // x <= n - 2
  Line<W> after_mask_;   // x + 10 <= n - 1
  Line<W> before_mask_;  // 4 <= x < n
  std::array<std::array<std::array<int, 2>, 2>, 15> format_cells_;
  Line<W> base_rows_[MAX_MATRIX_SIZE];
  Line<W> base_cols_[MAX_MATRIX_SIZE];
  const Line<W>* data_rows_;  // the version's, shared
  const Line<W>* data_cols_;
  Line<W> rows_[MAX_MATRIX_SIZE];
  Line<W> cols_[MAX_MATRIX_SIZE];
};

template <int W>
int Choose(const TBitArray& bits, const TErrorCorrectionLevel& level, int version,
           TByteMatrix& matrix, std::array<int, 8>* penalties) {
  MaskTrials<W> trials(bits, level, version);
  int best_mask = 0;
  int best_penalty = 0;
  for (int mask = 0; mask < NUM_MASK_PATTERNS; ++mask) {
    trials.Apply(mask);
    const int penalty = trials.Score();
    if (penalties) (*penalties)[mask] = penalty;
    if (mask == 0 || penalty < best_penalty) {
      best_mask = mask;
      best_penalty = penalty;
    }
  }
  if (best_mask != NUM_MASK_PATTERNS - 1) trials.Apply(best_mask);
  trials.Write(matrix);
  return best_mask;
}

}  // namespace

int ChooseMaskAndBuild(const TBitArray& Bits, const TErrorCorrectionLevel& ECLevel, int Version,
                       TByteMatrix& Matrix, std::array<int, 8>* Penalties) {
  if (Version < 1 || Version > 40) throw std::invalid_argument("QR version outside 1-40");
  const int n = 17 + 4 * Version;
  if (Matrix.GetWidth() != n || Matrix.GetHeight() != n) {
    throw std::invalid_argument("QR matrix side does not match the version");
  }
  if (n <= 64) return Choose<1>(Bits, ECLevel, Version, Matrix, Penalties);
  if (n <= 128) return Choose<2>(Bits, ECLevel, Version, Matrix, Penalties);
  return Choose<3>(Bits, ECLevel, Version, Matrix, Penalties);
}

}  // namespace certfill::qr
