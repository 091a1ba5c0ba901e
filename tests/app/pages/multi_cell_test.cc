#include "app/pages/multi_cell.h"

#include <gtest/gtest.h>

#include <random>

#include "text/code_page.h"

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

  void SetFont(std::string_view f, int s) {
    face = f;
    size = s;
  }
  int TextWidth(std::string_view s) const {
    int w = 0;
    for (const auto& c : Utf8Characters(s)) w += c == " " ? 2 : 10;
    return w;
  }
  int TextHeight(std::string_view) const { return 30; }
  void TextOut(int x, int y, std::string_view s) { lines.push_back({x, y, std::string(s)}); }
};

using Lines = std::vector<FakeCanvas::Line>;

Lines Place(int width, const std::string& text, int alg, int* next_top = nullptr) {
  FakeCanvas canvas;
  int pos = -1;
  MultiCell(canvas, pos, 100, 1000, width, 29, text, alg);
  EXPECT_EQ(canvas.face, "Times");
  EXPECT_EQ(canvas.size, 29);
  if (next_top) *next_top = pos;
  return canvas.lines;
}

TEST(MultiCell, Alignment) {
  // "Иван" is 40 wide in a cell of 95: centred by truncating division, right flush at x + width.
  EXPECT_EQ(Place(95, "Иван", alLeft), (Lines{{100, 1000, "Иван"}}));
  EXPECT_EQ(Place(95, "Иван", alCenter), (Lines{{127, 1000, "Иван"}}));
  EXPECT_EQ(Place(95, "Иван", alRight), (Lines{{155, 1000, "Иван"}}));
}

TEST(MultiCell, WrapsAtWordsAndBreaksAtAmpersands) {
  int next_top = 0;
  EXPECT_EQ(Place(100, "раз два три четыре", alLeft, &next_top),
            (Lines{{100, 1000, "раз два три"}, {100, 1034, "четыре"}}));
  EXPECT_EQ(next_top, 1068);
  EXPECT_EQ(Place(500, "один&два&три", alLeft, &next_top),
            (Lines{{100, 1000, "один"}, {100, 1034, "два"}, {100, 1068, "три"}}));
  EXPECT_EQ(next_top, 1102);
  // Spaces around "&": the second line keeps its leading space.
  EXPECT_EQ(Place(500, "один & два", alLeft), (Lines{{100, 1000, "один"}, {100, 1034, " два"}}));
  // "&" at the start, doubled, or at the end: an empty line each, still advancing.
  EXPECT_EQ(
      Place(500, "&а&&б&", alLeft, &next_top),
      (Lines{
          {100, 1000, ""}, {100, 1034, "а"}, {100, 1068, ""}, {100, 1102, "б"}, {100, 1136, ""}}));
  EXPECT_EQ(next_top, 1170);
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

// A line that would start below the page is not laid out, nor anything after it: a text of
// thousands of words costs only the lines the page can show.
TEST(MultiCell, StopsAtTheBottomOfThePage) {
  std::string text;
  for (int i = 0; i < 2000; ++i) text += "слово ";
  int lposy = 0;
  const Lines lines = Place(60, text, alLeft, &lposy);
  ASSERT_EQ(lines.size(), 58u);  // from 1000, 34 apart: the last starts at 2938, above 2970
  EXPECT_EQ(lines.back().y, 2938);
  EXPECT_EQ(lposy, 2972);
}

TEST(MultiCell, EmptyTextAdvances) {
  int next_top = 0;
  EXPECT_EQ(Place(100, "", alCenter, &next_top), (Lines{{150, 1000, ""}}));
  EXPECT_EQ(next_top, 1034);
  EXPECT_EQ(Place(100, "   ", alLeft, &next_top), (Lines{{100, 1000, ""}}));
  EXPECT_EQ(next_top, 1034);
}

// The wrapping as first written, a string per character: MultiCell must draw what it draws.
template <class Canvas>
void StringByStringMultiCell(Canvas& canvas, int& next_top, int x, int y, int width, int fs,
                             std::string_view t, int alg, CellExtent* extent = nullptr) {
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
    next_top = tposy;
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

// Widths by code point as a face measures them (a malformed sequence as U+FFFD), with the
// characters' widths in one call when `batch` is set.
struct CodePointCanvas {
  bool batch = false;
  std::vector<FakeCanvas::Line> lines;
  static int Width(char32_t c) { return c == ' ' ? 3 : 5 + static_cast<int>(c % 7); }
  void SetFont(std::string_view, int) {}
  int TextWidth(std::string_view s) const {
    const std::u16string units = text::Utf8ToUtf16(s);
    int w = 0;
    for (size_t i = 0; i < units.size(); ++i) {
      char32_t c = units[i];
      if (c >= 0xD800 && c <= 0xDBFF) c = 0x10000 + ((c - 0xD800) << 10) + (units[++i] - 0xDC00);
      w += Width(c);
    }
    return w;
  }
  int TextHeight(std::string_view) const { return 20; }
  void TextOut(int x, int y, std::string_view s) { lines.push_back({x, y, std::string(s)}); }
};
struct BatchCanvas : CodePointCanvas {
  void CharWidths(const char32_t* chars, size_t count, int* widths) const {
    for (size_t i = 0; i < count; ++i) widths[i] = Width(chars[i]);
  }
};

// Random texts of letters, spaces, breaks, invisible characters and malformed bytes.
std::string RandomText(std::mt19937& random) {
  static const char* const kPieces[] = {"а",
                                        "б",
                                        "Ж",
                                        "ё",
                                        "b",
                                        "W",
                                        "1",
                                        " ",
                                        " ",
                                        " ",
                                        "&",
                                        "\n",
                                        "\r\n",
                                        "\r",
                                        "\t",
                                        "\x01",
                                        "\x7F",
                                        "\xC2\xAD",
                                        "\xE2\x80\x8B",
                                        "\xC2\x85",
                                        "\xD0",
                                        "\x80",
                                        "\xBF",
                                        "\xC0\xA0",
                                        "\xC0\x8A",
                                        "\xC1\xBF",
                                        "\xED\xA0\x80",
                                        "\xF0\x9F\x98\x80",
                                        "\xF4\x90\x80\x80",
                                        "№",
                                        "\xE2\x84",
                                        "\xC3",
                                        "\xA9",
                                        "Сверхдлинное"};
  std::uniform_int_distribution<size_t> piece(0, std::size(kPieces) - 1), length(0, 30);
  std::string text;
  for (size_t n = length(random); n > 0; --n) text += kPieces[piece(random)];
  return text;
}

TEST(MultiCell, DrawsWhatTheStringByStringWrappingDraws) {
  std::mt19937 random(14);
  std::uniform_int_distribution<int> width(0, 90), align(1, 3);
  for (int round = 0; round < 4000; ++round) {
    const std::string text = RandomText(random);
    const int w = width(random), alg = align(random);
    for (bool batch : {false, true}) {
      CodePointCanvas plain;
      BatchCanvas batched;
      CodePointCanvas& canvas = batch ? batched : plain;
      CodePointCanvas reference;
      int next_top = -1, reference_next_top = -1;
      CellExtent extent, reference_extent;
      if (batch)
        MultiCell(batched, next_top, 7, 50, w, 12, text, alg, &extent);
      else
        MultiCell(plain, next_top, 7, 50, w, 12, text, alg, &extent);
      StringByStringMultiCell(reference, reference_next_top, 7, 50, w, 12, text, alg,
                              &reference_extent);
      ASSERT_EQ(canvas.lines, reference.lines) << ::testing::PrintToString(text) << " in " << w;
      ASSERT_EQ(next_top, reference_next_top);
      ASSERT_EQ(extent.lines, reference_extent.lines);
      ASSERT_EQ(extent.widest, reference_extent.widest);
      ASSERT_EQ(extent.last_top, reference_extent.last_top);
    }
  }
}

// The characters of `text` that the pages drop or replace, line breaks excepted, in order:
// character by character.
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

// One pass gives what the printable filter, the split and the character functions give.
TEST(SplitPrintable, MatchesFilterSplitAndCodePoints) {
  std::mt19937 random(15);
  PrintableChars chars;
  for (int round = 0; round < 4000; ++round) {
    const std::string text = RandomText(random);
    for (char line_break : {'&', ' '}) {
      std::vector<char32_t> invisible;
      SplitPrintable(text, line_break, chars, &invisible);
      const std::string printable = PrintableText(text, std::string(1, line_break));
      ASSERT_EQ(chars.text, printable) << ::testing::PrintToString(text);
      const std::vector<std::string> split = Utf8Characters(printable);
      ASSERT_EQ(chars.size(), split.size()) << ::testing::PrintToString(text);
      bool well_formed = true;
      for (size_t k = 0; k < split.size(); ++k) {
        ASSERT_EQ(chars.Character(k), split[k]);
        ASSERT_EQ(chars.codes[k], CodePoint(split[k]));
        const char32_t measured = MeasuredCodePoint(split[k]);
        ASSERT_EQ(text::Utf8ToUtf16(split[k]).size(), measured >= 0x10000 ? 2u : 1u);
        if (measured < 0x10000) {
          ASSERT_EQ(text::Utf8ToUtf16(split[k])[0], measured);
        }
        well_formed = well_formed && measured == chars.codes[k];
      }
      // Well-formed characters are measured by their own code points.
      ASSERT_TRUE(!chars.well_formed || well_formed) << ::testing::PrintToString(text);
      ASSERT_EQ(invisible, InvisibleCharacters(text));
    }
  }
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
