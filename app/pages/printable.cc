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

namespace {

// The code point of the character text[i, i + len) as CodePoint decodes it; `ok` tells whether
// it is well-formed UTF-8 (not a stray byte, not overlong, no surrogate, at most U+10FFFF).
char32_t Decode(std::string_view text, size_t i, size_t len, bool& ok) {
  const auto byte = [&](size_t k) {
    return static_cast<char32_t>(static_cast<unsigned char>(text[i + k]));
  };
  const char32_t lead = byte(0);
  if (len == 1) {
    ok = lead < 0x80;
    return ok ? lead : 0xFFFD;
  }
  char32_t c = len == 2 ? lead & 0x1F : len == 3 ? lead & 0x0F : lead & 0x07;
  for (size_t k = 1; k < len; ++k) c = (c << 6) | (byte(k) & 0x3F);
  ok = len == 2   ? c >= 0x80
       : len == 3 ? c >= 0x800 && (c < 0xD800 || c > 0xDFFF)
                  : c >= 0x10000 && c <= 0x10FFFF;
  return c;
}

// Splits out.text again from scratch: a stray byte kept next to another one may have become
// part of a character once what stood between them was dropped.
void Resplit(PrintableChars& out) {
  out.starts.clear();
  out.codes.clear();
  out.well_formed = true;
  for (size_t i = 0; i < out.text.size();) {
    const size_t len = Utf8CharLength(out.text, i);
    bool ok = true;
    out.starts.push_back(static_cast<uint32_t>(i));
    out.codes.push_back(Decode(out.text, i, len, ok));
    if (!ok) out.well_formed = false;
    i += len;
  }
}

}  // namespace

void SplitPrintable(std::string_view source, char line_break, PrintableChars& out,
                    std::vector<char32_t>* invisible) {
  out.own.clear();
  out.starts.clear();
  out.codes.clear();
  out.starts.reserve(source.size() + 1);
  out.codes.reserve(source.size());
  out.well_formed = true;
  bool copied = false;      // `own` holds the text: something was dropped or replaced
  bool stray_byte = false;  // a malformed byte was kept
  // The text differs from the source from source[at] on.
  const auto change = [&](size_t at) {
    if (!copied) out.own.assign(source.substr(0, at));
    copied = true;
  };
  const auto keep = [&](size_t from, size_t len, char32_t code) {
    out.starts.push_back(static_cast<uint32_t>(copied ? out.own.size() : from));
    out.codes.push_back(code);
    if (copied) out.own.append(source.substr(from, len));
  };
  const auto put = [&](char c) {
    out.starts.push_back(static_cast<uint32_t>(out.own.size()));
    out.codes.push_back(static_cast<unsigned char>(c));
    out.own.push_back(c);
  };
  for (size_t i = 0; i < source.size();) {
    const auto b = static_cast<unsigned char>(source[i]);
    if (b >= 0x20 && b < 0x7F) {
      keep(i, 1, b);
      ++i;
    } else if (b == '\r' || b == '\n') {
      change(i);
      put(line_break);
      i += b == '\r' && i + 1 < source.size() && source[i + 1] == '\n' ? 2 : 1;
    } else if (b < 0x80) {  // tab, the other controls, DEL
      if (invisible) invisible->push_back(b);
      change(i);
      if (b == '\t') put(' ');
      ++i;
    } else {
      size_t len;
      char32_t c;
      bool ok = true, dropped;
      if (b >= 0xC2 && b < 0xE0 && i + 1 < source.size() &&
          (static_cast<unsigned char>(source[i + 1]) & 0xC0) == 0x80) {
        // Two bytes (Cyrillic): U+0080..U+07FF, of which only C1 and the soft hyphen drop.
        len = 2;
        c = (char32_t{b} & 0x1F) << 6 | (static_cast<unsigned char>(source[i + 1]) & 0x3F);
        dropped = c < 0xA0 || c == 0xAD;
      } else {
        len = Utf8CharLength(source, i);
        c = Decode(source, i, len, ok);
        dropped = IsInvisible(c);
      }
      if (dropped) {
        if (invisible && c != '\n' && c != '\r') invisible->push_back(c);
        change(i);
      } else {
        keep(i, len, c);
        if (!ok) out.well_formed = false;
        if (len == 1) stray_byte = true;
      }
      i += len;
    }
  }
  out.text = copied ? std::string_view(out.own) : source;
  if (copied && stray_byte) Resplit(out);
  out.starts.push_back(static_cast<uint32_t>(out.text.size()));
}

char32_t MeasuredCodePoint(std::string_view character) {
  if (character.empty()) return 0xFFFD;
  bool ok = true;
  const char32_t c = Decode(character, 0, character.size(), ok);
  return ok ? c : 0xFFFD;
}

std::string_view PrintedName(std::string_view cell) {
  constexpr std::string_view kNbsp = "\xC2\xA0";
  auto blank = [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
  for (bool trimmed = true; trimmed;) {
    trimmed = false;
    if (!cell.empty() && blank(cell.front())) cell.remove_prefix(1), trimmed = true;
    if (!cell.empty() && blank(cell.back())) cell.remove_suffix(1), trimmed = true;
    if (cell.starts_with(kNbsp)) cell.remove_prefix(kNbsp.size()), trimmed = true;
    if (cell.ends_with(kNbsp)) cell.remove_suffix(kNbsp.size()), trimmed = true;
  }
  return cell;
}

std::string CodePointName(char32_t c) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "U+%04X", static_cast<unsigned>(c));
  return buf;
}

}  // namespace certfill
