// An OLE2 compound file (the container of .xls and of encrypted Office packages), read from
// bytes in memory: the names in its directory and the contents of a stream. Damaged files never
// crash or loop: every chain is walked at most once per sector of the file, and what cannot be
// followed reads as absent.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace certfill {

class CompoundFile {
 public:
  // Whether `bytes` start with the compound file signature.
  static bool HasSignature(std::string_view bytes);

  explicit CompoundFile(std::string bytes);

  // The names of the streams and storages, in lower case (ASCII); empty when the directory
  // cannot be followed.
  std::vector<std::string> Names() const;

  // The bytes of the first stream of that name (compared without regard to ASCII case);
  // nothing when there is none or it cannot be read whole.
  std::optional<std::string> Stream(std::string_view name) const;

 private:
  struct Entry {
    std::string name;  // lower case
    int type;          // 1 storage, 2 stream, 5 root
    uint32_t start;
    uint64_t size;
  };

  const unsigned char* Sector(uint32_t n) const;
  // The sectors of a chain in an allocation table, or nothing when it breaks or loops.
  std::optional<std::vector<uint32_t>> Chain(const std::vector<uint32_t>& table,
                                             uint32_t first) const;
  std::optional<std::string> ReadChain(uint32_t first, uint64_t size) const;

  std::string bytes_;
  size_t sector_size_ = 512;
  size_t sectors_ = 0;
  std::vector<uint32_t> fat_;
  std::vector<Entry> entries_;
};

}  // namespace certfill
