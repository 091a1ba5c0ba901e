/*
 * Splits UTF-8 text into per-character strings via Utf8CharLength; each malformed byte stands
 * alone, so the loop always advances.
 */
#include "app/pages/multi_cell.h"

namespace certfill {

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
