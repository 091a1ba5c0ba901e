#include "app/workbook/compound_file.h"

#include <algorithm>

namespace certfill {

namespace {

constexpr std::string_view kSignature("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);
constexpr uint32_t kNoSector = 0xFFFFFFFA;  // this and above: end of chain, free, table marks
constexpr size_t kMiniSectorSize = 64;

uint32_t Le32(const unsigned char* p) {
  return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24;
}
uint16_t Le16(const unsigned char* p) {
  return static_cast<uint16_t>(p[0] | p[1] << 8);
}

std::string Lower(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

}  // namespace

bool CompoundFile::HasSignature(std::string_view bytes) {
  return bytes.substr(0, kSignature.size()) == kSignature;
}

const unsigned char* CompoundFile::Sector(uint32_t n) const {
  const size_t offset = (size_t{n} + 1) * sector_size_;
  return n < kNoSector && offset + sector_size_ <= bytes_.size()
             ? reinterpret_cast<const unsigned char*>(bytes_.data()) + offset
             : nullptr;
}

std::optional<std::vector<uint32_t>> CompoundFile::Chain(const std::vector<uint32_t>& table,
                                                         uint32_t first) const {
  std::vector<uint32_t> chain;
  for (uint32_t s = first; s < kNoSector; s = s < table.size() ? table[s] : kNoSector) {
    if (chain.size() >= table.size()) return std::nullopt;  // longer than the table: a loop
    chain.push_back(s);
  }
  return chain;
}

CompoundFile::CompoundFile(std::string bytes) : bytes_(std::move(bytes)) {
  const auto* b = reinterpret_cast<const unsigned char*>(bytes_.data());
  if (bytes_.size() < 512 || !HasSignature(bytes_)) return;
  const unsigned shift = Le16(b + 0x1E);
  if (shift != 9 && shift != 12) return;
  sector_size_ = size_t{1} << shift;
  sectors_ = bytes_.size() / sector_size_;

  // The allocation table's sectors: 109 named in the header, the rest in a chain of its own.
  std::vector<uint32_t> fat_sectors;
  for (int i = 0; i < 109; ++i) {
    const uint32_t s = Le32(b + 0x4C + 4 * i);
    if (s < kNoSector) fat_sectors.push_back(s);
  }
  uint32_t difat = Le32(b + 0x44);
  for (size_t steps = 0; difat < kNoSector; ++steps) {
    const unsigned char* p = Sector(difat);
    if (!p || steps >= sectors_) return;
    for (size_t i = 0; i + 1 < sector_size_ / 4; ++i) {
      const uint32_t s = Le32(p + 4 * i);
      if (s < kNoSector) fat_sectors.push_back(s);
    }
    if (fat_sectors.size() > sectors_) return;
    difat = Le32(p + sector_size_ - 4);
  }
  std::vector<uint32_t> fat;
  for (uint32_t s : fat_sectors) {
    const unsigned char* p = Sector(s);
    if (!p) return;
    for (size_t i = 0; i < sector_size_ / 4; ++i) fat.push_back(Le32(p + 4 * i));
  }

  const auto directory = Chain(fat, Le32(b + 0x30));
  if (!directory) return;
  std::vector<Entry> entries;
  for (uint32_t s : *directory) {
    const unsigned char* p = Sector(s);
    if (!p) return;
    for (size_t e = 0; e + 128 <= sector_size_; e += 128) {
      const unsigned length = Le16(p + e + 0x40);  // in bytes, with the closing zero
      const int type = p[e + 0x42];
      if ((type != 1 && type != 2 && type != 5) || length < 2 || length > 64) continue;
      std::string name;
      for (unsigned i = 0; i + 2 < length; i += 2)
        name += p[e + i + 1] == 0 ? static_cast<char>(p[e + i]) : '?';
      uint64_t size = Le32(p + e + 0x78);
      if (sector_size_ == 4096) size |= uint64_t{Le32(p + e + 0x7C)} << 32;
      entries.push_back({Lower(name), type, Le32(p + e + 0x74), size});
    }
  }
  fat_ = std::move(fat);
  entries_ = std::move(entries);
}

std::vector<std::string> CompoundFile::Names() const {
  std::vector<std::string> names;
  for (const Entry& e : entries_)
    if (e.type != 5) names.push_back(e.name);
  return names;
}

std::optional<std::string> CompoundFile::ReadChain(uint32_t first, uint64_t size) const {
  const auto chain = Chain(fat_, first);
  if (!chain || size > chain->size() * sector_size_) return std::nullopt;
  std::string out;
  out.reserve(static_cast<size_t>(size));
  for (uint32_t s : *chain) {
    const unsigned char* p = Sector(s);
    if (!p) return std::nullopt;
    if (out.size() >= size) break;
    out.append(reinterpret_cast<const char*>(p),
               std::min<size_t>(sector_size_, static_cast<size_t>(size) - out.size()));
  }
  return out;
}

std::optional<std::string> CompoundFile::Stream(std::string_view name) const {
  const std::string wanted = Lower(name);
  auto entry = std::find_if(entries_.begin(), entries_.end(),
                            [&](const Entry& e) { return e.type == 2 && e.name == wanted; });
  if (entry == entries_.end() || entry->size > bytes_.size()) return std::nullopt;
  const auto* b = reinterpret_cast<const unsigned char*>(bytes_.data());
  if (entry->size >= Le32(b + 0x38)) return ReadChain(entry->start, entry->size);

  // A small stream lives in the mini stream (the root entry's data), in 64-byte sectors listed
  // by the mini allocation table.
  auto root =
      std::find_if(entries_.begin(), entries_.end(), [](const Entry& e) { return e.type == 5; });
  if (root == entries_.end() || root->size > bytes_.size()) return std::nullopt;
  const auto mini_stream = ReadChain(root->start, root->size);
  const auto table_chain = Chain(fat_, Le32(b + 0x3C));
  if (!mini_stream || !table_chain) return std::nullopt;
  std::vector<uint32_t> mini_fat;
  for (uint32_t s : *table_chain) {
    const unsigned char* p = Sector(s);
    if (!p) return std::nullopt;
    for (size_t i = 0; i < sector_size_ / 4; ++i) mini_fat.push_back(Le32(p + 4 * i));
  }
  const auto chain = Chain(mini_fat, entry->start);
  if (!chain || entry->size > chain->size() * kMiniSectorSize) return std::nullopt;
  std::string out;
  for (uint32_t s : *chain) {
    const size_t offset = size_t{s} * kMiniSectorSize;
    if (offset + kMiniSectorSize > mini_stream->size()) return std::nullopt;
    if (out.size() >= entry->size) break;
    out.append(*mini_stream, offset,
               std::min<size_t>(kMiniSectorSize, static_cast<size_t>(entry->size) - out.size()));
  }
  return out;
}

}  // namespace certfill
