// Feeds random texts and cell widths to the text wrapping of the pages (MultiCell), measured by
// a stand-in canvas whose characters have widths of 1 to 8 units by their code point. Whatever
// the text, each line must stand where its alignment puts it, one line height + 4 below the
// previous, and the lines together must hold every printed character of the text in order:
// wrapping only ever breaks at, or drops, spaces and forced breaks.
// Input: byte 0 the cell width (0..255 units), byte 1 the alignment, the rest the text.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "app/pages/multi_cell.h"
#include "app/pages/printable.h"

namespace {

constexpr int kHeight = 10;

struct Line {
  int x, y;
  std::string text;
};

struct MeasuringCanvas {
  std::vector<Line> lines;
  void SetFont(std::string_view, int) {}
  int TextWidth(std::string_view text) const {
    int width = 0;
    for (const std::string& c : certfill::Utf8Characters(text))
      width += 1 + static_cast<int>(certfill::CodePoint(c) % 8);
    return width;
  }
  int TextHeight(std::string_view) const { return kHeight; }
  void TextOut(int x, int y, std::string_view text) { lines.push_back({x, y, std::string(text)}); }
};

[[noreturn]] void Fail(const char* what, const std::string& detail) {
  std::fprintf(stderr, "%s: %s\n", what, detail.c_str());
  std::abort();
}

std::string WithoutBreaks(std::string_view text) {
  std::string out;
  for (char c : text)
    if (c != ' ' && c != '&') out += c;
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const int width = data[0];
  const int align = 1 + data[1] % 3;
  const std::string_view text(reinterpret_cast<const char*>(data) + 2, size - 2);
  MeasuringCanvas canvas;
  int next_top = -1;
  const int x = 100, y = 1000;
  certfill::CellExtent extent;
  certfill::MultiCell(canvas, next_top, x, y, width, 12, text, align, &extent);

  if (extent.lines != static_cast<int>(canvas.lines.size())) Fail("line count", text.data());
  int widest = 0;
  for (size_t i = 0; i < canvas.lines.size(); ++i) {
    const Line& line = canvas.lines[i];
    const int w = canvas.TextWidth(line.text);
    widest = std::max(widest, w);
    const int expected_x = align == certfill::alLeft     ? x
                           : align == certfill::alCenter ? x + (width - w) / 2
                                                         : x + width - w;
    if (line.x != expected_x) Fail("line position", line.text);
    if (line.y != y + static_cast<int>(i) * (kHeight + 4)) Fail("line height", line.text);
    if (!line.text.empty() && line.text.back() == ' ') Fail("trailing space", line.text);
  }
  if (extent.widest != widest) Fail("widest line", text.data());
  if (!canvas.lines.empty()) {
    if (next_top != canvas.lines.back().y + kHeight + 4) Fail("the next line's top", text.data());
    if (extent.last_top != canvas.lines.back().y) Fail("the last line's top", text.data());
  }
  std::string printed;
  for (const Line& line : canvas.lines) printed += line.text;
  if (WithoutBreaks(printed) != WithoutBreaks(certfill::PrintableText(text, "&")))
    Fail("characters lost or added", printed);
  return 0;
}
