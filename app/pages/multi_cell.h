// MultiCell: writes a text into a cell of a page - wrapped at word boundaries, "&" as a forced
// line break, each line aligned left (1), centred (2) or right (3) - and leaves in `next_top` the
// top of the line after the last one drawn. Each line is one text height + 4 units below the
// previous. A word wider than the cell is cut into pieces when it starts a line; after other
// words it is drawn whole, wider than the cell (the line runs on to the next "&" or the end).
// A line break inside the text breaks the line as "&" does; characters that print as nothing
// (printable.h) are dropped, a tab is a space. A line that would start below the bottom of the
// page (kPageBottom) is not laid out, nor is anything after it: it could not be seen.
//
// Canvas needs SetFont(face, points), TextWidth(utf8), TextHeight(utf8) and TextOut(x, y, utf8),
// texts as std::string_view (the page drawing surface, or a measuring stand-in in tests), and
// may have CharWidths (page_surface.h) to measure many characters in one call. Widths and
// positions are in drawing units; text is UTF-8 and is handled character by character. A text's
// width is the sum of its characters' widths (the pages' fonts round each advance on its own,
// without kerning), so each character is measured once and the growing parts of a line are
// summed.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "app/pages/printable.h"

namespace certfill {

enum TextAlign { alLeft = 1, alCenter = 2, alRight = 3 };

// The bottom edge of the tallest page drawn (A4 portrait, the proof sheet), in drawing units from
// its top; on the landscape pages of the blanks nothing below 210 mm is seen anyway.
inline constexpr int kPageBottom = 2970;

// The UTF-8 text split into its characters (a malformed byte counts as one character).
std::vector<std::string> Utf8Characters(std::string_view text);
// The length in bytes of the character that starts at text[i] (i < text.size()), as above.
inline size_t Utf8CharLength(std::string_view text, size_t i) {
  const unsigned char lead = text[i];
  const size_t len = lead < 0x80           ? 1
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

// What a text took of its cell: the lines drawn, the widest of them, the top of the last one
// (the cell's top when nothing was drawn).
struct CellExtent {
  int lines = 0;
  int widest = 0;
  int last_top = 0;
};

// The width of each character of `chars` and, last, of a space, into `widths`: through the
// canvas's CharWidths(code points, count, widths) when it has one, else TextWidth of each.
template <class Canvas>
void MeasureCharacters(Canvas& canvas, const PrintableChars& chars, std::vector<char32_t>& codes,
                       std::vector<int>& widths) {
  const size_t n = chars.size();
  widths.resize(n + 1);
  if constexpr (requires(const char32_t* c, int* w) { canvas.CharWidths(c, n, w); }) {
    codes.assign(chars.codes.begin(), chars.codes.end());
    if (!chars.well_formed)
      for (size_t k = 0; k < n; ++k) codes[k] = MeasuredCodePoint(chars.Character(k));
    codes.push_back(' ');
    canvas.CharWidths(codes.data(), n + 1, widths.data());
  } else {
    for (size_t k = 0; k < n; ++k) widths[k] = canvas.TextWidth(chars.Character(k));
    widths[n] = canvas.TextWidth(" ");
  }
}

// Measures as `canvas` does and draws nothing: where a text would end before it is drawn.
template <class Canvas>
struct MeasuringCanvas {
  Canvas& canvas;
  void SetFont(std::string_view face, int points) { canvas.SetFont(face, points); }
  int TextWidth(std::string_view text) { return canvas.TextWidth(text); }
  void CharWidths(const char32_t* chars, size_t count, int* widths) {
    canvas.CharWidths(chars, count, widths);
  }
  int TextHeight(std::string_view text) { return canvas.TextHeight(text); }
  void TextOut(int, int, std::string_view) {}
};

template <class Canvas>
void MultiCell(Canvas& canvas, int& next_top, int x, int y, int width, int points,
               std::string_view source, int align, CellExtent* extent = nullptr) {
  canvas.SetFont("Times", points);
  if (extent) *extent = {0, 0, y};
  // The text's characters and a closing space after them. Kept from call to call: the pages
  // wrap thousands of texts.
  thread_local PrintableChars chars;
  thread_local std::vector<char32_t> codes;
  thread_local std::vector<int> widths;
  SplitPrintable(source, '&', chars);
  MeasureCharacters(canvas, chars, codes, widths);
  const std::string_view text = chars.text;
  const size_t n = chars.size(), count = n + 1;
  const auto is = [&](size_t k, char c) { return k < n ? text[chars.starts[k]] == c : c == ' '; };
  int line_top = y;

  // The line so far is the characters [line, word), the word being read [word, i]; their
  // widths are line_width and word_width.
  size_t line = 0, word = 0;
  int line_width = 0, word_width = 0;

  // Draws the characters [from, to) without their trailing spaces (and forced breaks).
  bool below = false;  // the next line would start below the page
  auto emit = [&](size_t from, size_t to, bool amp_too) {
    if (line_top >= kPageBottom) {
      below = true;
      return;
    }
    while (to > from && (is(to - 1, ' ') || (amp_too && is(to - 1, '&')))) --to;
    const std::string_view shown =
        text.substr(chars.starts[from], chars.starts[to] - chars.starts[from]);
    // A line of well-formed characters is as wide as they are together; else the canvas
    // decides how its malformed bytes read.
    int shown_width = 0;
    if (chars.well_formed)
      for (size_t k = from; k < to; ++k) shown_width += widths[k];
    else
      shown_width = canvas.TextWidth(shown);
    int left = x;
    if (align == alCenter) left = x + (width - shown_width) / 2;
    if (align == alRight) left = x + width - shown_width;
    canvas.TextOut(left, line_top, shown);
    if (extent) {
      ++extent->lines;
      if (shown_width > extent->widest) extent->widest = shown_width;
      extent->last_top = line_top;
    }
    line_top += canvas.TextHeight(shown) + 4;
    next_top = line_top;
    line_width = 0;
  };

  for (size_t i = 0; i < count && !below; ++i) {
    word_width += widths[i];
    const bool amp = is(i, '&');
    // A word that cannot grow by its next character without overflowing ends here, as if the
    // character were a space. A forced break "&" stays what it is: turned into a space it
    // would be printed and its break lost.
    const bool space = is(i, ' ') || (i + 1 < count && !amp && !is(i + 1, ' ') &&
                                      word_width + widths[i + 1] > width);
    if (space && line_width + word_width <= width) {
      word = i + 1;
      line_width += word_width;
      word_width = 0;
    }
    if (line_width + word_width > width && word > line) {
      emit(line, word, false);
      line = word;
    }
    if (amp) {
      emit(line, i + 1, true);
      line = word = i + 1;
      word_width = 0;
    }
  }
  if (count > line && !below) emit(line, count, false);
}

}  // namespace certfill
