// Error correction: EC codewords per block, the block split and the interleaving.
#include <algorithm>
#include <stdexcept>

#include "qr/encoder.h"
#include "qr/reed_solomon.h"

namespace certfill::qr {

// A negative block size gives an empty result. Remainder fills the EC codewords of the data.
std::vector<std::uint8_t> TEncoder::GenerateECBytes(std::span<const std::uint8_t> DataBytes,
                                                    int NumECBytesInBlock) {
  std::vector<std::uint8_t> ec(static_cast<std::size_t>(std::max(NumECBytesInBlock, 0)), 0);
  TReedSolomonEncoder::Remainder(DataBytes, ec);
  return ec;
}

// Blocks of the first group come first and the longer blocks last. Example: 134 total, 62 data, 4
// blocks gives group2 = 2, total1 = 33, data1 = 15, ec 18. So blocks 0 and 1 hold 15 data bytes
// and blocks 2 and 3 hold 16.
std::pair<int, int> TEncoder::GetNumDataBytesAndNumECBytesForBlockID(int NumTotalBytes,
                                                                     int NumDataBytes,
                                                                     int NumRSBlocks, int BlockID) {
  if (NumRSBlocks <= 0) throw std::invalid_argument("QR block count must be positive");
  const int group2 = NumTotalBytes % NumRSBlocks;
  const int group1 = NumRSBlocks - group2;
  const int total1 = NumTotalBytes / NumRSBlocks;
  const int data1 = NumDataBytes / NumRSBlocks;
  const int data2 = data1 + 1;
  const int ec1 = total1 - data1;
  const int ec2 = total1 + 1 - data2;
  return BlockID < group1 ? std::pair{data1, ec1} : std::pair{data2, ec2};
}

void TEncoder::InterleaveWithECBytes(const TBitArray& Bits, int NumTotalBytes, int NumDataBytes,
                                     int NumRSBlocks, TBitArray& Result) {
  // Any of these failures returns with Result untouched.
  if (Bits.GetSizeInBytes() != NumDataBytes || NumRSBlocks <= 0 || NumDataBytes < 0) return;

  // Block sizes first; a split that does not add up leaves Result empty.
  std::vector<std::pair<int, int>> sizes(static_cast<std::size_t>(NumRSBlocks));
  int data_sum = 0;
  int total_sum = 0;
  int max_data = 0;
  int max_ec = 0;
  for (int block = 0; block < NumRSBlocks; ++block) {
    sizes[block] =
        GetNumDataBytesAndNumECBytesForBlockID(NumTotalBytes, NumDataBytes, NumRSBlocks, block);
    auto [data, ec] = sizes[block];
    if (data < 0 || ec < 0) return;
    data_sum += data;
    total_sum += data + ec;
    max_data = std::max(max_data, data);
    max_ec = std::max(max_ec, ec);
  }
  // The sums catch parameters whose remainders do not match; the example above sums to 62 and 134.
  if (data_sum != NumDataBytes || total_sum != NumTotalBytes) return;

  // All data codewords in one buffer, the EC codewords of block b at b * max_ec.
  std::vector<std::uint8_t> data_bytes(static_cast<std::size_t>(NumDataBytes));
  Bits.ToBytes(0, data_bytes, 0, NumDataBytes);
  // Each block gets a slot of max_ec bytes, so block b's EC codewords always start at b * max_ec,
  // even when it needs fewer.
  std::vector<std::uint8_t> ec_bytes(static_cast<std::size_t>(NumRSBlocks) * max_ec);
  std::vector<int> offsets(static_cast<std::size_t>(NumRSBlocks));
  int offset = 0;
  for (int block = 0; block < NumRSBlocks; ++block) {
    auto [data, ec] = sizes[block];
    offsets[block] = offset;
    TReedSolomonEncoder::Remainder(
        std::span<const std::uint8_t>(data_bytes).subspan(static_cast<std::size_t>(offset), data),
        std::span<std::uint8_t>(ec_bytes).subspan(static_cast<std::size_t>(block) * max_ec, ec));
    offset += data;
  }

  std::vector<std::uint8_t> interleaved;
  interleaved.reserve(static_cast<std::size_t>(NumTotalBytes));
  // Round robin: codeword i of every block in block order. A shorter block is skipped once it runs
  // out; in the example, positions 0..14 take four bytes each and position 15 only blocks 2 and 3.
  for (int i = 0; i < max_data; ++i) {
    for (int block = 0; block < NumRSBlocks; ++block) {
      if (i < sizes[block].first) interleaved.push_back(data_bytes[offsets[block] + i]);
    }
  }
  for (int i = 0; i < max_ec; ++i) {
    for (int block = 0; block < NumRSBlocks; ++block) {
      if (i < sizes[block].second) {
        interleaved.push_back(ec_bytes[static_cast<std::size_t>(block) * max_ec + i]);
      }
    }
  }
  // Each byte is appended most significant bit first, the order ToBytes read them.
  Result.AppendBytes(interleaved);
}

}  // namespace certfill::qr
