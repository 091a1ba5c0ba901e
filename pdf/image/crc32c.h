// CRC-32C (Castagnoli, reflected polynomial 0x82F63B78), for the hash that finds identical
// images. zlib only offers the other CRC-32, hence our own table-driven version.
#pragma once

#include <cstddef>
#include <cstdint>

namespace certfill::pdf {

// Continues the checksum crc (0 to start) over len bytes, with the usual inversion before and
// after, so Crc32c(Crc32c(0, a), b) equals the checksum of a followed by b. "123456789" gives
// 0xE3069283.
uint32_t Crc32c(uint32_t crc, const void* data, size_t len);

}  // namespace certfill::pdf
