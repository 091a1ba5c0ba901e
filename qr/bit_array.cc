/*
 * Keeps a growable run of bits packed 32 to a word, with bit i at position i%32 of word i/32 and
 * storage past the size kept zero. Appends take values most significant bit first. The
 * mirrored-byte table lets them place whole bytes or words at once. ToBytes reads bytes back with
 * the first bit highest, so bytes appended come back unchanged.
 */
#include "qr/bit_array.h"

#include <array>
#include <stdexcept>

namespace certfill::qr {

namespace {

// Each entry is its index with the bit order mirrored: 0x0B (00001011) maps to 0xD0 (11010000).
constexpr std::array<std::uint8_t, 256> kReversedByte = [] {
  std::array<std::uint8_t, 256> t{};
  for (int i = 0; i < 256; ++i) {
    int r = 0;
    for (int b = 0; b < 8; ++b) r |= ((i >> b) & 1) << (7 - b);
    t[i] = static_cast<std::uint8_t>(r);
  }
  return t;
}();

// Mirrors each byte and swaps the byte order, so bit 0 moves to bit 31.
std::uint32_t Reverse32(std::uint32_t v) {
  return (std::uint32_t{kReversedByte[v & 0xFF]} << 24) |
         (std::uint32_t{kReversedByte[(v >> 8) & 0xFF]} << 16) |
         (std::uint32_t{kReversedByte[(v >> 16) & 0xFF]} << 8) | kReversedByte[v >> 24];
}

}  // namespace

TBitArray::TBitArray(int Size) {
  if (Size < 0) Size = 0;
  // A negative size becomes 0. The word count rounds up, so 33 bits take 2 words.
  FBits.assign(static_cast<std::size_t>(Size + 31) / 32, 0);
  FSize = Size;
}

void TBitArray::EnsureSize(int NumBits) {
  std::size_t words = static_cast<std::size_t>(NumBits + 31) / 32;
  if (FBits.size() < words) FBits.resize(words, 0);
}

void TBitArray::SetBit(int Index) {
  if (Index < 0 || Index >= FSize) throw std::out_of_range("TBitArray::SetBit");
  FBits[Index >> 5] |= 1u << (Index & 31);
}

void TBitArray::AppendBit(bool Bit) {
  EnsureSize(FSize + 1);
  if (Bit) FBits[FSize >> 5] |= 1u << (FSize & 31);
  ++FSize;
}

void TBitArray::AppendBits(std::uint32_t Value, int NumBits) {
  // Any count outside 1..32 appends nothing. Bits of Value above NumBits are dropped by the shift.
  if (NumBits <= 0 || NumBits > 32) return;
  // Reversed, the first bit to append sits lowest, matching the storage order.
  std::uint32_t reversed = Reverse32(Value) >> (32 - NumBits);
  EnsureSize(FSize + NumBits);
  int word = FSize >> 5;
  int shift = FSize & 31;
  // For 0b101 with 3 bits at FSize 30, the first two appended bits land in bits 30 and 31, and the
  // last one spills into bit 0 of the next word.
  FBits[word] |= reversed << shift;
  if (shift + NumBits > 32) FBits[word + 1] |= reversed >> (32 - shift);
  FSize += NumBits;
}

void TBitArray::AppendBitArray(const TBitArray& Other) {
  int i = 0;
  // AppendBits mirrors again, so the first Reverse32 keeps each word's order. Only a tail of fewer
  // than 32 bits goes bit by bit.
  for (; i + 32 <= Other.FSize; i += 32) AppendBits(Reverse32(Other.FBits[i >> 5]), 32);
  for (; i < Other.FSize; ++i) AppendBit(Other.Get(i));
}

void TBitArray::AppendBytes(std::span<const std::uint8_t> Bytes) {
  // Off a byte boundary a byte may straddle two words.
  if ((FSize & 7) != 0) {
    for (std::uint8_t b : Bytes) AppendBits(b, 8);
    return;
  }
  EnsureSize(FSize + 8 * static_cast<int>(Bytes.size()));
  // On a byte boundary every byte lies within one word.
  for (std::uint8_t b : Bytes) {
    // Mirrored, the byte's top bit becomes the first appended bit.
    FBits[FSize >> 5] |= std::uint32_t{kReversedByte[b]} << (FSize & 31);
    FSize += 8;
  }
}

void TBitArray::ToBytes(int BitOffset, std::span<std::uint8_t> Target, int Offset,
                        int NumBytes) const {
  if (NumBytes <= 0) return;
  if (Offset < 0 ||
      static_cast<std::size_t>(Offset) + static_cast<std::size_t>(NumBytes) > Target.size()) {
    throw std::out_of_range("TBitArray::ToBytes");
  }
  const int storage_bits = static_cast<int>(FBits.size()) * 32;
  for (int i = 0; i < NumBytes; ++i) {
    int bit = BitOffset + 8 * i;
    std::uint8_t byte = 0;
    // The fast path needs the bit on the 8-bit grid and fully inside storage.
    if (bit >= 0 && (bit & 7) == 0 && bit + 8 <= storage_bits) {
      // Bits past the size are 0 in storage, so a whole byte can be read at once.
      byte = kReversedByte[(FBits[bit >> 5] >> (bit & 31)) & 0xFF];
    } else {
      // Builds the byte bit by bit, with the first bit highest.
      for (int j = 0; j < 8; ++j) byte = static_cast<std::uint8_t>((byte << 1) | Get(bit + j));
    }
    Target[Offset + i] = byte;
  }
}

void TBitArray::XorOperation(const TBitArray& Other) {
  // Arrays with different word counts are left unchanged.
  if (FBits.size() != Other.FBits.size()) return;
  for (std::size_t i = 0; i < FBits.size(); ++i) FBits[i] ^= Other.FBits[i];
  // Keep the storage past the size clear.
  for (std::size_t i = 0; i < FBits.size(); ++i) {
    int first = static_cast<int>(i) * 32;
    if (first >= FSize) {
      FBits[i] = 0;
    } else if (FSize - first < 32) {
      // With FSize 40, word 1 keeps only its low 8 bits.
      FBits[i] &= (1u << (FSize - first)) - 1;
    }
  }
}

}  // namespace certfill::qr
