#include "app/pages/printable.h"

#include <cstdio>

#include "app/pages/multi_cell.h"

namespace certfill {

char32_t CodePoint(std::string_view ch) {
  if (ch.empty()) return 0xFFFD;
  const auto byte = [&](size_t i) {
    return static_cast<char32_t>(static_cast<unsigned char>(ch[i]));
  };
  const char32_t lead = byte(0);
  if (ch.size() == 1) return lead < 0x80 ? lead : 0xFFFD;
  char32_t c = ch.size() == 2 ? lead & 0x1F : ch.size() == 3 ? lead & 0x0F : lead & 0x07;
  for (size_t i = 1; i < ch.size(); ++i) c = (c << 6) | (byte(i) & 0x3F);
  return c;
}

bool IsInvisible(char32_t c) {
  if (c < 0x20 || (c >= 0x7F && c <= 0x9F)) return true;  // C0, DEL, C1
  switch (c) {
    case 0x00AD:  // soft hyphen
    case 0x180E:  // Mongolian vowel separator
    case 0x2028:  // line and paragraph separators
    case 0x2029:
    case 0x2060:  // word joiner
    case 0xFEFF:  // byte-order mark, zero-width no-break space
      return true;
    default:
      break;
  }
  return (c >= 0x200B && c <= 0x200F) ||  // zero-width space, joiners, direction marks
         (c >= 0x202A && c <= 0x202E) ||  // direction embeddings and overrides
         (c >= 0x2061 && c <= 0x206F);    // invisible operators, direction isolates
}

std::string PrintableText(std::string_view text, std::string_view line_break) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    const char b = text[i];
    if (b == '\r' || b == '\n') {
      if (b == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
      out += line_break;
    } else if (b == '\t') {
      out += ' ';
    } else if (static_cast<unsigned char>(b) < 0x80) {
      if (!IsInvisible(static_cast<unsigned char>(b))) out += b;
    } else {
      // A multi-byte character: looked at whole.
      const std::string_view one = text.substr(i, Utf8CharLength(text, i));
      if (!IsInvisible(CodePoint(one))) out += one;
      i += one.size() - 1;
    }
  }
  return out;
}

std::vector<char32_t> InvisibleCharacters(std::string_view text) {
  std::vector<char32_t> found;
  for (size_t i = 0; i < text.size();) {
    const size_t len = Utf8CharLength(text, i);
    const char32_t c = CodePoint(text.substr(i, len));
    if (c != '\n' && c != '\r' && IsInvisible(c)) found.push_back(c);
    i += len;
  }
  return found;
}

std::string CodePointName(char32_t c) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "U+%04X", static_cast<unsigned>(c));
  return buf;
}

}  // namespace certfill
