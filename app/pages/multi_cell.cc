#include "app/pages/multi_cell.h"

namespace certfill {

size_t Utf8CharLength(std::string_view text, size_t i) {
  const unsigned char lead = text[i];
  size_t len = lead < 0x80           ? 1
               : (lead >> 5) == 0x6  ? 2
               : (lead >> 4) == 0xE  ? 3
               : (lead >> 3) == 0x1E ? 4
                                     : 1;
  if (i + len > text.size()) return 1;
  for (size_t k = 1; k < len; ++k) {
    if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) return 1;
  }
  return len;
}

std::vector<std::string> Utf8Characters(std::string_view text) {
  std::vector<std::string> chars;
  chars.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    const size_t len = Utf8CharLength(text, i);
    chars.emplace_back(text.substr(i, len));
    i += len;
  }
  return chars;
}

}  // namespace certfill
