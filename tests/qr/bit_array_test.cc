/*
 * Tests a bit array that packs bits into 32-bit storage words. They cover size and word counts,
 * appending bits most significant first (from values, single bits, other arrays and byte vectors),
 * packing bytes back out from any bit offset, and XOR between arrays. BitString reads the array
 * one bit at a time through Get into '0'/'1' characters, so every test compares plain strings
 * against the expected order.
 */
#include "qr/bit_array.h"

#include <gtest/gtest.h>

#include <vector>

namespace certfill::qr {
namespace {

std::string BitString(const TBitArray& bits) {
  std::string s;
  for (int i = 0; i < bits.GetSize(); ++i) s += bits.Get(i) ? '1' : '0';
  return s;
}

TEST(BitArray, NewArraysHoldOneWordPer32BitsAndAtLeastOne) {
  TBitArray empty;
  EXPECT_EQ(empty.GetSize(), 0);
  EXPECT_EQ(empty.GetStorageWords(), 1);
  TBitArray sized(33);
  EXPECT_EQ(sized.GetSize(), 33);
  EXPECT_EQ(sized.GetStorageWords(), 2);
  EXPECT_EQ(sized.GetSizeInBytes(), 5);
  EXPECT_FALSE(sized.Get(32));
}

TEST(BitArray, AppendsMostSignificantBitFirst) {
  TBitArray bits;
  bits.AppendBits(0b0100, 4);
  bits.AppendBit(true);
  bits.AppendBits(0xFFFFFFFFu, 0);   // nothing
  bits.AppendBits(0xFFFFFFFFu, 33);  // nothing
  bits.AppendBits(0xFFFFFFFFu, -1);  // nothing
  bits.AppendBits(0x80000001u, 32);
  EXPECT_EQ(BitString(bits),
            "01001"
            "10000000000000000000000000000001");
  // Storage order: bit i in word i / 32 at position i % 32.
  bits.SetBit(2);
  EXPECT_TRUE(bits.Get(2));
  EXPECT_THROW(bits.SetBit(bits.GetSize()), std::out_of_range);
}

TEST(BitArray, AppendsAcrossWordsAndOtherArrays) {
  TBitArray a;
  std::string expected;
  for (int i = 0; i < 70; ++i) {
    a.AppendBits(static_cast<std::uint32_t>(i), 3);
    for (int b = 2; b >= 0; --b) expected += ((i >> b) & 1) ? '1' : '0';
  }
  TBitArray b;
  b.AppendBit(true);
  b.AppendBitArray(a);
  EXPECT_EQ(BitString(b), "1" + expected);

  // Whole bytes, from a byte boundary and from off one, as eight bits each.
  const std::vector<std::uint8_t> bytes = {0x80, 0x01, 0xA5, 0xFF, 0x00, 0x3C, 0x96};
  for (int lead : {0, 8, 24, 3, 29}) {
    TBitArray by_bits(lead);
    TBitArray by_bytes(lead);
    for (std::uint8_t byte : bytes) by_bits.AppendBits(byte, 8);
    by_bytes.AppendBytes(bytes);
    EXPECT_EQ(BitString(by_bytes), BitString(by_bits)) << lead;
    EXPECT_EQ(by_bytes.GetStorageWords(), by_bits.GetStorageWords()) << lead;
  }
}

TEST(BitArray, PacksBytesFromAnyBitOffset) {
  TBitArray bits;
  bits.AppendBits(0x405EFBBB, 32);
  bits.AppendBits(0xFD, 8);
  std::vector<std::uint8_t> out(6, 0xAA);
  bits.ToBytes(0, out, 1, 5);
  EXPECT_EQ(out, (std::vector<std::uint8_t>{0xAA, 0x40, 0x5E, 0xFB, 0xBB, 0xFD}));
  bits.ToBytes(4, out, 0, 2);
  EXPECT_EQ(out[0], 0x05);
  EXPECT_EQ(out[1], 0xEF);
  EXPECT_THROW(bits.ToBytes(0, out, 4, 3), std::out_of_range);
}

TEST(BitArray, XorOnlyCombinesArraysOfEqualStorage) {
  TBitArray a;
  a.AppendBits(0x2BED, 15);
  TBitArray mask;
  mask.AppendBits(0x5412, 15);
  a.XorOperation(mask);
  EXPECT_EQ(BitString(a), "111111111111111");
  TBitArray longer(40);
  a.XorOperation(longer);  // different storage: nothing
  EXPECT_EQ(BitString(a), "111111111111111");
}

}  // namespace
}  // namespace certfill::qr
