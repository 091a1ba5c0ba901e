// MultiCell: writes a text into a cell of a page - wrapped at word boundaries, "&" as a forced
// line break, each line aligned left (1), centred (2) or right (3) - and leaves in `lposy` the top
// of the line after the last one drawn. Each line is one text height + 4 units below the
// previous. A word wider than the cell is cut into pieces when it starts a line; after other
// words it is drawn whole, wider than the cell (the line runs on to the next "&" or the end).
// A line break inside the text breaks the line as "&" does; characters that print as nothing
// (printable.h) are dropped, a tab is a space.
//
// Canvas needs SetFont(face, points), TextWidth(utf8), TextHeight(utf8) and TextOut(x, y, utf8)
// (the page drawing surface, or a measuring stand-in in tests). Widths and positions are in
// drawing units; text is UTF-8 and is handled character by character. A text's width is the sum
// of its characters' widths (the pages' fonts round each advance on its own, without kerning),
// so each character is measured once and the growing parts of a line are summed.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "app/pages/printable.h"

namespace certfill {

enum TextAlign { alLeft = 1, alCenter = 2, alRight = 3 };

// The UTF-8 text split into its characters (a malformed byte counts as one character).
std::vector<std::string> Utf8Characters(std::string_view text);
// The length in bytes of the character that starts at text[i] (i < text.size()), as above.
size_t Utf8CharLength(std::string_view text, size_t i);

// What a text took of its cell: the lines drawn, the widest of them, the top of the last one
// (the cell's top when nothing was drawn).
struct CellExtent {
  int lines = 0;
  int widest = 0;
  int last_top = 0;
};

template <class Canvas>
void MultiCell(Canvas& canvas, int& lposy, int x, int y, int width, int fs, std::string_view t,
               int alg, CellExtent* extent = nullptr) {
  canvas.SetFont("Times", fs);
  if (extent) *extent = {0, 0, y};
  std::vector<std::string> text = Utf8Characters(PrintableText(t, "&"));
  text.push_back(" ");
  const int tposx = x;
  int tposy = y;
  std::string txto, ts;

  // The width of every character once; txto_w and ts_w follow txto and ts.
  std::vector<int> widths(text.size());
  for (size_t i = 0; i < text.size(); ++i) widths[i] = canvas.TextWidth(text[i]);
  const int space_w = canvas.TextWidth(" "), amp_w = canvas.TextWidth("&");
  int txto_w = 0, ts_w = 0;

  auto trim_trailing = [&](std::string& s, int& w, bool amp_too) {
    while (!s.empty() && (s.back() == ' ' || (amp_too && s.back() == '&'))) {
      w -= s.back() == ' ' ? space_w : amp_w;
      s.pop_back();
    }
  };
  auto emit = [&](const std::string& line) {
    const int line_width = canvas.TextWidth(line);
    int px = tposx;
    if (alg == alCenter) px = tposx + (width - line_width) / 2;
    if (alg == alRight) px = tposx + width - line_width;
    canvas.TextOut(px, tposy, line);
    if (extent) {
      ++extent->lines;
      if (line_width > extent->widest) extent->widest = line_width;
      extent->last_top = tposy;
    }
    tposy += canvas.TextHeight(line) + 4;
    lposy = tposy;
    txto.clear();
    txto_w = 0;
  };

  for (size_t i = 0; i < text.size(); ++i) {
    ts += text[i];
    ts_w += widths[i];
    // A word that cannot grow by its next character without overflowing ends here. A forced
    // break "&" stays what it is: turned into a space it would be printed and its break lost.
    if (i + 1 < text.size() && text[i] != "&" && text[i + 1] != " " &&
        ts_w + widths[i + 1] > width) {
      // The space replaces the character in the text only; ts keeps what was read.
      text[i] = " ";
    }
    if (text[i] == " " && txto_w + ts_w <= width) {
      txto += ts;
      txto_w += ts_w;
      ts.clear();
      ts_w = 0;
    }
    if (txto_w + ts_w > width && !txto.empty()) {
      trim_trailing(txto, txto_w, false);
      emit(txto);
    }
    if (text[i] == "&") {
      txto += ts;
      txto_w += ts_w;
      trim_trailing(txto, txto_w, true);
      emit(txto);
      ts.clear();
      ts_w = 0;
    }
  }
  txto += ts;
  if (!txto.empty()) {
    trim_trailing(txto, txto_w, false);
    emit(txto);
  }
}

}  // namespace certfill
