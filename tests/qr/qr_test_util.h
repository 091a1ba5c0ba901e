// Reading a finished symbol back into codewords, for the tests: the zigzag walk of
// ISO/IEC 18004 over the modules that are not function patterns, with the mask removed.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "qr/byte_matrix.h"
#include "qr/encoder.h"
#include "qr/matrix_util.h"
#include "qr/qr_code.h"
#include "qr/version.h"

namespace certfill::qr::testing {

// All codewords in placement order (remainder bits dropped).
inline std::vector<std::uint8_t> ReadCodewords(const TByteMatrix& Matrix, int Version, int Mask) {
  // A copy holding only the function patterns: the cells left at -1 are exactly the data and
  // remainder cells.
  const int n = Matrix.GetWidth();
  TByteMatrix function(n, n);
  TMatrixUtil::ClearMatrix(function);
  TMatrixUtil::EmbedBasicPatterns(Version, function);
  // The default level and mask 0 only occupy the format cells; their values are never read.
  TMatrixUtil::EmbedTypeInfo(TErrorCorrectionLevel(), 0, function);
  TMatrixUtil::MaybeEmbedVersionInfo(Version, function);
  std::vector<std::uint8_t> bytes;
  int bit_count = 0;
  int current = 0;
  bool upward = true;
  // Two-column strips are walked from the right edge, with the direction alternating per strip.
  for (int right = n - 1; right > 0; right -= 2) {
    // Column 6 is the vertical timing pattern, so the strips move over to 5-4, 3-2 and 1-0. For n
    // = 21, right takes the values 20, 18 and so on down to 8, then 5, 3 and 1.
    if (right == 6) right = 5;
    for (int step = 0; step < n; ++step) {
      // The first strip runs from the bottom row upward.
      const int y = upward ? n - 1 - step : step;
      // Within each row the right column is read before the left.
      for (int x = right; x > right - 2; --x) {
        if (function.Get(x, y) != -1) continue;
        current =
            (current << 1) | (Matrix.Get(x, y) ^ (TMatrixUtil::GetDataMaskBit(Mask, x, y) ? 1 : 0));
        // Bits are packed 8 at a time with the most significant bit first. Remainder bits short of
        // a full byte are never pushed.
        if (++bit_count % 8 == 0) {
          bytes.push_back(static_cast<std::uint8_t>(current));
          current = 0;
        }
      }
    }
    upward = !upward;
  }
  return bytes;
}

// The data codewords of a symbol in stream order (interleaving undone).
inline std::vector<std::uint8_t> DataCodewords(const TQRCode& Code) {
  const auto version = TVersion::GetVersionForNumber(Code.GetVersion());
  const std::vector<std::uint8_t> all =
      ReadCodewords(*Code.GetMatrix(), Code.GetVersion(), Code.GetMaskPattern());
  const TECBlocks& blocks = version->GetECBlocksForLevel(Code.GetECLevel());
  const int total = version->GetTotalCodewords();
  // The data codeword count is the total minus the EC codewords.
  const int data = total - blocks.GetTotalECCodewords();
  const int count = blocks.GetNumBlocks();
  std::vector<std::vector<std::uint8_t>> per_block(count);
  std::vector<int> sizes(count);
  int max_size = 0;
  for (int b = 0; b < count; ++b) {
    // Block sizes come from the encoder's own split; .first is the number of data codewords.
    sizes[b] = TEncoder::GetNumDataBytesAndNumECBytesForBlockID(total, data, count, b).first;
    max_size = std::max(max_size, sizes[b]);
  }
  std::size_t next = 0;
  // Data codeword i is read from each block in turn, skipping blocks with fewer than i + 1
  // codewords. This refills the blocks from the interleaved order and reads only the data part of
  // all.
  for (int i = 0; i < max_size; ++i) {
    for (int b = 0; b < count; ++b) {
      if (i < sizes[b]) per_block[b].push_back(all[next++]);
    }
  }
  std::vector<std::uint8_t> out;
  // Joining the blocks in block order gives the original stream.
  for (const auto& block : per_block) out.insert(out.end(), block.begin(), block.end());
  return out;
}

// "40 5E FB" style, for readable failures.
inline std::string Hex(const std::vector<std::uint8_t>& Bytes) {
  static const char* digits = "0123456789ABCDEF";
  std::string s;
  for (std::uint8_t b : Bytes) {
    if (!s.empty()) s += ' ';
    // High nibble first, then low.
    s += digits[b >> 4];
    s += digits[b & 15];
  }
  return s;
}

// Gives the first Count bits of Bytes, most significant bit of each byte first; Count must not
// exceed 8 times Bytes.size().
inline std::string BitString(const std::vector<std::uint8_t>& Bytes, int Count) {
  std::string s;
  for (int i = 0; i < Count; ++i) s += ((Bytes[i / 8] >> (7 - i % 8)) & 1) ? '1' : '0';
  return s;
}

}  // namespace certfill::qr::testing
