#include "app/pages/multi_cell.h"

#include <gtest/gtest.h>

namespace certfill {
namespace {

// A space is 2 units wide, every other character 10; every line is 30 high.
struct FakeCanvas {
  struct Line {
    int x, y;
    std::string text;
    bool operator==(const Line&) const = default;
  };
  std::vector<Line> lines;
  std::string face;
  int size = 0;

  void SetFont(const std::string& f, int s) {
    face = f;
    size = s;
  }
  int TextWidth(const std::string& s) const {
    int w = 0;
    for (const auto& c : Utf8Characters(s)) w += c == " " ? 2 : 10;
    return w;
  }
  int TextHeight(const std::string&) const { return 30; }
  void TextOut(int x, int y, const std::string& s) { lines.push_back({x, y, s}); }
};

using Lines = std::vector<FakeCanvas::Line>;

Lines Place(int width, const std::string& text, int alg, int* lposy = nullptr) {
  FakeCanvas canvas;
  int pos = -1;
  MultiCell(canvas, pos, 100, 1000, width, 29, text, alg);
  EXPECT_EQ(canvas.face, "Times");
  EXPECT_EQ(canvas.size, 29);
  if (lposy) *lposy = pos;
  return canvas.lines;
}

TEST(MultiCell, Alignment) {
  // "Иван" is 40 wide in a cell of 95: centred by truncating division, right flush at x + width.
  EXPECT_EQ(Place(95, "Иван", alLeft), (Lines{{100, 1000, "Иван"}}));
  EXPECT_EQ(Place(95, "Иван", alCenter), (Lines{{127, 1000, "Иван"}}));
  EXPECT_EQ(Place(95, "Иван", alRight), (Lines{{155, 1000, "Иван"}}));
}

TEST(MultiCell, WrapsAtWordsAndBreaksAtAmpersands) {
  int lposy = 0;
  EXPECT_EQ(Place(100, "раз два три четыре", alLeft, &lposy),
            (Lines{{100, 1000, "раз два три"}, {100, 1034, "четыре"}}));
  EXPECT_EQ(lposy, 1068);
  EXPECT_EQ(Place(500, "один&два&три", alLeft, &lposy),
            (Lines{{100, 1000, "один"}, {100, 1034, "два"}, {100, 1068, "три"}}));
  EXPECT_EQ(lposy, 1102);
  // Spaces around "&": the second line keeps its leading space.
  EXPECT_EQ(Place(500, "один & два", alLeft), (Lines{{100, 1000, "один"}, {100, 1034, " два"}}));
  // "&" at the start, doubled, or at the end: an empty line each, still advancing.
  EXPECT_EQ(
      Place(500, "&а&&б&", alLeft, &lposy),
      (Lines{
          {100, 1000, ""}, {100, 1034, "а"}, {100, 1068, ""}, {100, 1102, "б"}, {100, 1136, ""}}));
  EXPECT_EQ(lposy, 1170);
}

TEST(MultiCell, LongWords) {
  // A word wider than the cell at the start of a line is cut into the longest pieces that fit.
  EXPECT_EQ(Place(40, "абвгдежзик", alLeft),
            (Lines{{100, 1000, "абвг"}, {100, 1034, "дежз"}, {100, 1068, "ик"}}));
  // After other words it is not cut: the line before is emitted, then it runs on whole up to
  // the next "&", which still breaks the line and is not printed.
  EXPECT_EQ(Place(58, "а абвгдежзик ю&я", alLeft),
            (Lines{{100, 1000, "а"}, {100, 1034, "абвгдежзик ю"}, {100, 1068, "я"}}));
  // An "&" right where a word must break is still a line break.
  EXPECT_EQ(Place(40, "абв&где", alLeft), (Lines{{100, 1000, "абв"}, {100, 1034, "где"}}));
  // A word exactly as wide as its cell stays one line, flush with both edges; one unit less
  // and it is cut.
  EXPECT_EQ(Place(40, "абвг", alRight), (Lines{{100, 1000, "абвг"}}));
  EXPECT_EQ(Place(39, "абвг", alLeft), (Lines{{100, 1000, "абв"}, {100, 1034, "г"}}));
  // A last word that fits only without its trailing space still ends on a line of its own.
  EXPECT_EQ(Place(43, "аб вг", alLeft), (Lines{{100, 1000, "аб"}, {100, 1034, "вг"}}));
}

TEST(MultiCell, LineBreaksAndInvisibleCharacters) {
  // A line break typed inside a cell breaks the line; a tab is a space; what prints as nothing
  // (BOM, zero-width space, soft hyphen, BEL, ESC, C1) never reaches the page.
  const std::pair<const char*, Lines> cases[] = {
      {"Русский\nязык", {{100, 1000, "Русский"}, {100, 1034, "язык"}}},
      {"Русский\r\nязык", {{100, 1000, "Русский"}, {100, 1034, "язык"}}},
      {"а\tб", {{100, 1000, "а б"}}},
      {"\xEF\xBB\xBFИв\xE2\x80\x8Bан\xC2\xAD\x07\x1B\xC2\x85", {{100, 1000, "Иван"}}},
  };
  for (const auto& [text, lines] : cases) EXPECT_EQ(Place(500, text, alLeft), lines) << text;
}

TEST(MultiCell, EmptyTextAdvances) {
  int lposy = 0;
  EXPECT_EQ(Place(100, "", alCenter, &lposy), (Lines{{150, 1000, ""}}));
  EXPECT_EQ(lposy, 1034);
  EXPECT_EQ(Place(100, "   ", alLeft, &lposy), (Lines{{100, 1000, ""}}));
  EXPECT_EQ(lposy, 1034);
}

TEST(Utf8Characters, SplitsCharactersAndToleratesBadBytes) {
  EXPECT_EQ(Utf8Characters("Яa№"), (std::vector<std::string>{"Я", "a", "№"}));
  EXPECT_EQ(Utf8Characters("\xD0"), (std::vector<std::string>{"\xD0"}));
  EXPECT_EQ(Utf8Characters("\xD0"
                           "a"),
            (std::vector<std::string>{"\xD0", "a"}));
  // A text that ends inside a character: the whole characters, then the stray bytes one each.
  EXPECT_EQ(Utf8Characters("Я\xE2\x84"), (std::vector<std::string>{"Я", "\xE2", "\x84"}));
  EXPECT_EQ(Utf8Characters("а\xF0\x9F\x98"),
            (std::vector<std::string>{"а", "\xF0", "\x9F", "\x98"}));
}

}  // namespace
}  // namespace certfill
