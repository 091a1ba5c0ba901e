// What of a cell's text reaches a page. Pasted text brings characters that print as nothing or
// as a box: C0 and C1 controls, DEL, the byte-order mark, zero-width spaces and joiners, the soft
// hyphen, direction marks. The pages drop them; a tab becomes a space, and a line break inside
// a cell (Alt+Enter) becomes what the caller asks for: a forced break "&" where the text is
// wrapped, a space where it stands on one line.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace certfill {

// The code point of one UTF-8 character (as Utf8Characters splits a text); U+FFFD for a
// malformed byte.
char32_t CodePoint(std::string_view character);

// Whether the pages drop this character (a tab or line break is not dropped but replaced).
bool IsInvisible(char32_t c);

// `text` without invisible characters; "\r\n", "\n" and "\r" become `line_break`, a tab a space.
std::string PrintableText(std::string_view text, std::string_view line_break);

// A name or heading as the pages print it: without the blanks at its ends (spaces, tabs, line
// breaks, no-break spaces), which would only move a centred name or add an empty line.
std::string_view PrintedName(std::string_view cell);

// "U+1F600".
std::string CodePointName(char32_t c);

// A text as the pages print it, PrintableText(source, line_break), split into its characters
// as Utf8Characters splits it, made in one pass over the source.
struct PrintableChars {
  std::string_view text;  // the printable text: the source itself when nothing was dropped or
                          // replaced in it, else `own`
  std::string own;
  // Where each character starts in `text`, and text.size() after the last one.
  std::vector<uint32_t> starts;
  // The code point of each character as CodePoint decodes it.
  std::vector<char32_t> codes;
  // Every character is well-formed UTF-8: its code point is what a face measures it as (a
  // malformed one measures as U+FFFD).
  bool well_formed = true;

  size_t size() const { return codes.size(); }
  std::string_view Character(size_t k) const {
    return text.substr(starts[k], starts[k + 1] - starts[k]);
  }
};

// Fills `out` from `source`, the line breaks becoming `line_break`; appends to `invisible`, when
// given, what InvisibleCharacters(source) gives. `out` may be reused: its buffers are kept.
// `out.text` points into `source` and stays valid as long as it does.
void SplitPrintable(std::string_view source, char line_break, PrintableChars& out,
                    std::vector<char32_t>* invisible = nullptr);

// The code point of a character of PrintableChars as a face measures it: its code point when
// it is well-formed UTF-8, else U+FFFD.
char32_t MeasuredCodePoint(std::string_view character);

}  // namespace certfill
