// What of a cell's text reaches a page. Pasted text brings characters that print as nothing or
// as a box: C0 and C1 controls, DEL, the byte-order mark, zero-width spaces and joiners, the soft
// hyphen, direction marks. The pages drop them; a tab becomes a space, and a line break inside
// a cell (Alt+Enter) becomes what the caller asks for: a forced break "&" where the text is
// wrapped, a space where it stands on one line.
#pragma once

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

// The characters of `text` that the pages drop or replace, line breaks excepted, in order.
std::vector<char32_t> InvisibleCharacters(std::string_view text);

// "U+1F600".
std::string CodePointName(char32_t c);

}  // namespace certfill
