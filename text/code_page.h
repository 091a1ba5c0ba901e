// 8-bit text in a Windows code page, and UTF-8 / UTF-16, the text forms the PDF layer meets.
// Our own tables: the result never depends on the process locale.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace certfill::text {

// The code page a document uses when its constructor gets 0: that of a Russian Windows.
inline constexpr uint32_t kDefaultCodePage = 1251;

// The Windows character set of an ANSI code page (1251 gives 204); 0 for any other code page.
int CharSetOfCodePage(uint32_t codePage);

// One byte of text in codePage as a UTF-16 code unit. Known code pages: 874 and 1250-1258;
// a byte a table leaves undefined, and every byte of any other code page, stands for the code
// point of the same value (as Latin-1).
char16_t CodePageToUnicode(uint32_t codePage, uint8_t byte);
std::u16string CodePageToUtf16(uint32_t codePage, std::string_view text);

// Appends the UTF-8 bytes of one code point (a surrogate or a value past U+10FFFF as U+FFFD).
void AppendUtf8(std::string& out, char32_t cp);

// UTF-8 to UTF-16 and back. Malformed input (bad sequences, lone surrogates) becomes U+FFFD.
std::u16string Utf8ToUtf16(std::string_view utf8);
std::string Utf16ToUtf8(std::u16string_view utf16);

// The text in Windows-1252 bytes when every character is ASCII or a code point up to U+00FF
// that its own byte in 1252 stands for; false (out untouched) otherwise.
bool Utf8ToWinAnsiExact(std::string_view utf8, std::string& out);

}  // namespace certfill::text
