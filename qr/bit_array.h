// TBitArray: a growable sequence of bits, the QR encoder's bit stream.
// Bit i lives in word i / 32 at position i % 32, least significant position first; storage
// bits at or past the size are always 0. Indexes outside 0..size-1 read as 0.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace certfill::qr {

class TBitArray {
 public:
  TBitArray() : FBits(1, 0) {}   // one word, no bits
  explicit TBitArray(int Size);  // (Size + 31) / 32 words of 0, Size bits

  int GetSize() const { return FSize; }
  int GetSizeInBytes() const { return (FSize + 7) / 8; }
  int GetStorageWords() const { return static_cast<int>(FBits.size()); }

  bool Get(int Index) const {
    return Index >= 0 && Index < FSize && ((FBits[Index >> 5] >> (Index & 31)) & 1u) != 0;
  }
  // Sets bit Index to 1; std::out_of_range outside 0..size-1.
  void SetBit(int Index);

  void AppendBit(bool Bit);
  // Appends the lowest NumBits bits of Value, most significant first; nothing for NumBits
  // outside 1..32.
  void AppendBits(std::uint32_t Value, int NumBits);
  void AppendBitArray(const TBitArray& Other);
  // Appends each byte as AppendBits(byte, 8) would.
  void AppendBytes(std::span<const std::uint8_t> Bytes);
  // Keeps room for NumBits bits without changing the size.
  void Reserve(int NumBits) { FBits.reserve(static_cast<std::size_t>(NumBits + 31) / 32); }

  // Packs NumBytes bytes, starting at bit BitOffset, into Target[Offset...]; the first bit of
  // each group of eight becomes the byte's most significant bit. std::out_of_range when Target
  // is too short.
  void ToBytes(int BitOffset, std::span<std::uint8_t> Target, int Offset, int NumBytes) const;

  // Exclusive or, word by word; nothing when the two storages differ in length.
  void XorOperation(const TBitArray& Other);

 private:
  void EnsureSize(int NumBits);

  std::vector<std::uint32_t> FBits;
  int FSize = 0;
};

}  // namespace certfill::qr
