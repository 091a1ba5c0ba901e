// The RTF reader of the guide: text, formatting, code pages and Unicode, and input that is
// broken or hostile.
#include "app/help/rtf_reader.h"

#include <gtest/gtest.h>

#include <ostream>
#include <random>

#include "tests/support/test_support.h"
#include "text/code_page.h"

namespace certfill {
namespace {

// One row of the table: its name also names the test instance, and text is the expected PlainText.
struct TextCase {
  const char* name;
  std::string rtf;
  std::string text;  // PlainText: one line per paragraph
};

// gtest prints only the case name when a case fails, not the struct's raw bytes.
void PrintTo(const TextCase& c, std::ostream* os) {
  *os << c.name;
}

class RtfText : public ::testing::TestWithParam<TextCase> {};

TEST_P(RtfText, Reads) {
  RtfDocument doc = ReadRtf(GetParam().rtf);
  EXPECT_EQ(PlainText(doc), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RtfText,
    ::testing::Values(
        TextCase{"Plain", "{\\rtf1 Hello}", "Hello\n"},
        TextCase{"Paragraphs", "{\\rtf1 one\\par two\\par}", "one\ntwo\n"},
        TextCase{"EmptyParagraphs", "{\\rtf1 a\\par\\par b}", "a\n\nb\n"},
        TextCase{"DelimiterSpaceEaten", "{\\rtf1\\b  bold\\b0 x}", " boldx\n"},
        TextCase{"NewlinesIgnored", "{\\rtf1 a\r\nb\nc}", "abc\n"},
        TextCase{"BackslashNewlineIsPar", "{\\rtf1 a\\\nb}", "a\nb\n"},
        TextCase{"Escapes", "{\\rtf1 \\{x\\} \\\\ y}", "{x} \\ y\n"},
        TextCase{"Specials", "{\\rtf1 a\\~b\\_c\\emdash\\endash\\bullet\\ldblquote q\\rdblquote}",
                 "a\u00A0b\u2011c\u2014\u2013\u2022\u201Cq\u201D\n"},
        TextCase{"TabAndLine", "{\\rtf1 a\\tab b\\line c}", "a\tb\u2028c\n"},
        TextCase{"HexCp1251", "{\\rtf1\\ansi\\ansicpg1251 \\'cf\\'f0\\'e8\\'e2\\'e5\\'f2 \\'b9}",
                 "Привет №\n"},
        TextCase{"HexCp1251ByDefault", "{\\rtf1\\ansi \\'c7\\'e0\\'e3\\'f0\\'f3\\'e7\\'ea\\'e0}",
                 "Загрузка\n"},
        TextCase{"HexCp1252Declared", "{\\rtf1\\ansi\\ansicpg1252 caf\\'e9 \\'80}", "café €\n"},
        TextCase{"RawBytesInCodepage", "{\\rtf1\\ansicpg1251 \xc4\xe0}", "Да\n"},
        TextCase{"FontCharsetDecides",
                 "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fswiss\\fcharset0 Arial;}"
                 "{\\f1\\fnil\\fcharset204 Tahoma;}}\\f0 \\'e9\\f1 \\'e9\\plain \\'e9}",
                 "éйé\n"},
        TextCase{"DefaultFontCharset",
                 "{\\rtf1\\ansi\\deff1{\\fonttbl{\\f1\\fcharset204 Tahoma;}}\\'c0}", "А\n"},
        TextCase{"UnicodeWithFallback", "{\\rtf1 \\u1044?\\u1072?}", "Да\n"},
        TextCase{"UnicodeNegative", "{\\rtf1 \\u-4064?}", "\uF020\n"},
        TextCase{"UnicodeFallbackHex", "{\\rtf1\\uc1 \\u1044\\'c4x}", "Дx\n"},
        TextCase{"UcTwo", "{\\rtf1\\uc2 \\u1044??x}", "Дx\n"},
        TextCase{"UcZero", "{\\rtf1\\uc0 \\u1044 x}", "Дx\n"},
        TextCase{"UcScopedToGroup", "{\\rtf1 {\\uc2 \\u1044??}\\u1044?x}", "ДДx\n"},
        TextCase{"SurrogatePair", "{\\rtf1 \\u-10179?\\u-8704?}", "\U0001F600\n"},
        TextCase{"LoneSurrogates", "{\\rtf1 \\u-10179?x\\u-8704?}", "\uFFFDx\uFFFD\n"},
        TextCase{"DestinationsSkipped",
                 "{\\rtf1{\\fonttbl{\\f0 Tahoma;}}{\\colortbl;\\red0\\green0\\blue0;}"
                 "{\\stylesheet{\\s0 Normal;}}{\\info{\\title T}{\\author A}}"
                 "{\\*\\generator G;}{\\*\\unknownthing junk}{\\pict 0123}text}",
                 "text\n"},
        TextCase{"UnknownWordsSkipped", "{\\rtf1\\viewkind4\\nowidctlpar\\foo123 a\\bar-5 b}",
                 "ab\n"},
        TextCase{"FieldShowsResult",
                 "{\\rtf1 {\\field{\\*\\fldinst HYPERLINK \"x\"}{\\fldrslt link}}}", "link\n"},
        TextCase{"LeadingWhitespaceAndBom", "\xEF\xBB\xBF \r\n{\\rtf1 a}", "a\n"},
        TextCase{"AfterTheDocumentIgnored", "{\\rtf1 a}}} b {c}", "a\n"},
        TextCase{"ControlCharactersDropped", std::string("{\\rtf1 a\x01\x7f") + "\\'00b}",
                 "a\x7f"
                 "b\n"}),
    [](const ::testing::TestParamInfo<TextCase>& info) { return std::string(info.param.name); });

// Groups restore the character format when they close, and \plain resets size and style. Each
// format change starts a new run.
TEST(RtfReader, Formatting) {
  RtfDocument doc = ReadRtf(
      "{\\rtf1\\fs20 n {\\b b {\\i bi\\ul biu}} \\b1 x\\b0\\i y\\i0\\ul z\\ulnone\\fs36 "
      "big\\plain p\\par}");
  ASSERT_EQ(doc.paragraphs.size(), 1u);
  const auto& runs = doc.paragraphs[0].runs;
  struct Want {
    std::string text;
    bool b, i, u;
    int size;
  };
  // Sizes are in half-points. After \plain the size is 24, which is 12 pt, and bold, italic and
  // underline are off.
  std::vector<Want> want = {{"n ", 0, 0, 0, 20},  {"b ", 1, 0, 0, 20}, {"bi", 1, 1, 0, 20},
                            {"biu", 1, 1, 1, 20}, {" ", 0, 0, 0, 20},  {"x", 1, 0, 0, 20},
                            {"y", 0, 1, 0, 20},   {"z", 0, 0, 1, 20},  {"big", 0, 0, 0, 36},
                            {"p", 0, 0, 0, 24}};
  ASSERT_EQ(runs.size(), want.size());
  for (size_t k = 0; k < want.size(); ++k) {
    EXPECT_EQ(runs[k].text, want[k].text) << k;
    EXPECT_EQ(runs[k].format.bold, want[k].b) << k;
    EXPECT_EQ(runs[k].format.italic, want[k].i) << k;
    EXPECT_EQ(runs[k].format.underline, want[k].u) << k;
    EXPECT_EQ(runs[k].format.half_points, want[k].size) << k;
  }
  // An empty damage string means the input was read without trouble.
  EXPECT_EQ(doc.damage, "");
}

// A paragraph takes the format in force at its \par: \qr after "left" still right-aligns paragraph
// 2. \pard resets the indents to 0.
TEST(RtfReader, ParagraphFormatAtTheParagraphMark) {
  RtfDocument doc = ReadRtf(
      "{\\rtf1\\pard\\qc title\\par\\pard\\li720\\fi-360\\sb120\\sa60 item\\par"
      "\\pard left\\qr right\\par plain{\\qj inner\\par}}");
  ASSERT_EQ(doc.paragraphs.size(), 4u);
  EXPECT_EQ(doc.paragraphs[0].align, RtfAlign::kCenter);
  EXPECT_EQ(doc.paragraphs[1].align, RtfAlign::kLeft);
  EXPECT_EQ(doc.paragraphs[1].left_indent, 720);
  EXPECT_EQ(doc.paragraphs[1].first_indent, -360);
  EXPECT_EQ(doc.paragraphs[1].space_before, 120);
  EXPECT_EQ(doc.paragraphs[1].space_after, 60);
  EXPECT_EQ(doc.paragraphs[2].align, RtfAlign::kRight);  // \qr before the mark counts
  EXPECT_EQ(doc.paragraphs[2].left_indent, 0);
  // \qj inside the group is still in force at the inner \par, so that paragraph is justified.
  EXPECT_EQ(doc.paragraphs[3].align, RtfAlign::kJustify);
  EXPECT_EQ(PlainText(doc), "title\nitem\nleftright\nplaininner\n");
}

// Input that does not open with {\rtf, including empty input, throws instead of returning an empty
// document.
TEST(RtfReader, NotRtfThrows) {
  for (const char* text : {"", "hello", "{\\rt", "{\\pict}", "\\rtf1 {}"})
    EXPECT_THROW(ReadRtf(text), ERtfError) << text;
}

// Unclosed groups keep the text already read. Three groups are still open here: the outer one, the
// \b group and the \i group.
TEST(RtfReader, UnbalancedGroupsKeepWhatWasRead) {
  RtfDocument doc = ReadRtf("{\\rtf1 one\\par {\\b two {\\i three");
  EXPECT_EQ(PlainText(doc), "one\ntwo three\n");
  EXPECT_NE(doc.damage.find("не закрыто групп — 3"), std::string::npos) << doc.damage;

  doc = ReadRtf("{\\rtf1 a}} b");  // an extra closing brace ends the document, no more
  EXPECT_EQ(PlainText(doc), "a\n");
  EXPECT_EQ(doc.damage, "");

  // Text inside the cut font table is skipped, but the space before it is kept.
  doc = ReadRtf("{\\rtf1 a {\\fonttbl{\\f0 Tahoma;");  // cut inside a skipped destination
  EXPECT_EQ(PlainText(doc), "a \n");
}

// A million nested groups go past the nesting cap: "hidden" is dropped, reading goes on with "b"
// once the braces balance, and the damage mentions the nesting.
TEST(RtfReader, DeepNestingIsCheap) {
  std::string deep = "{\\rtf1 a" + std::string(1'000'000, '{') + "hidden" +
                     std::string(1'000'000, '}') + "b\\par}";
  RtfDocument doc = ReadRtf(deep);
  EXPECT_EQ(PlainText(doc), "ab\n");
  EXPECT_NE(doc.damage.find("вложенность"), std::string::npos);
  // Without closing braces too.
  doc = ReadRtf("{\\rtf1 a" + std::string(1'000'000, '{') + "x");
  // With the groups never closed, only the text before the nesting is checked.
  EXPECT_EQ(PlainText(doc).substr(0, 1), "a");
}

TEST(RtfReader, HugeNumbersSaturate) {
  RtfDocument doc = ReadRtf(
      "{\\rtf1\\fs99999999999999999999999 a\\fs-99999999999999 b\\fs0 c\\li99999999999 "
      "\\u99999999999999?\\u-99999999999?\\ansicpg99999999999999 \\'e9\\par}");
  ASSERT_EQ(doc.paragraphs.size(), 1u);
  const auto& runs = doc.paragraphs[0].runs;
  ASSERT_EQ(runs.size(), 2u);
  EXPECT_EQ(runs[0].format.half_points, 400);
  EXPECT_EQ(runs[1].format.half_points, 24);
  EXPECT_EQ(doc.paragraphs[0].left_indent, 31680);
  EXPECT_EQ(PlainText(doc), "abc\uFFFD\uFFFD\u00E9\n");

  // \uc is capped at 8 fallback characters.
  EXPECT_EQ(PlainText(ReadRtf("{\\rtf1\\uc99999999999 \\u1044 123456789}")), "\u04149\n");
}

// A 10000-character control word is skipped as unknown and its delimiter space is eaten, so "a"
// follows directly. The font table holds 5000 entries.
TEST(RtfReader, LongControlWordsAndManyFonts) {
  std::string fonts = "{\\fonttbl";
  for (int i = 0; i < 5000; ++i) fonts += "{\\f" + std::to_string(i) + "\\fcharset204 F;}";
  fonts += "}";
  RtfDocument doc =
      ReadRtf("{\\rtf1\\ansicpg1252" + fonts + "\\" + std::string(10000, 'x') + " a\\f4999 \\'e9}");
  EXPECT_EQ(PlainText(doc), "aé\n");  // the 5000th font is past the cap: the document's page
}

// The reader keeps 20000 paragraphs of the 30000 and reports the document as too large.
TEST(RtfReader, ManyParagraphsAreCut) {
  std::string many = "{\\rtf1";
  for (int i = 0; i < 30000; ++i) many += "\\par";
  RtfDocument doc = ReadRtf(many + "}");
  EXPECT_EQ(doc.paragraphs.size(), 20000u);
  EXPECT_NE(doc.damage.find("слишком велик"), std::string::npos);
}

// A fixed seed makes every round reproducible.
TEST(RtfReader, RandomBytesNeverCrash) {
  std::mt19937 rng(20240611);
  const std::string alphabet = "{}\\'*abcdefuluc0123456789- \r\n\xc0\xff?parfonttbl";
  for (int round = 0; round < 2000; ++round) {
    std::string s = "{\\rtf1";
    // Each body is 0 to 299 bytes long, appended after a valid {\rtf1 header.
    int length = static_cast<int>(rng() % 300);
    for (int k = 0; k < length; ++k) {
      // Three of four bytes come from an alphabet of RTF tokens, so control words and groups form
      // often. The fourth is any byte, including invalid UTF-8 and control characters.
      s += rng() % 4 ? alphabet[rng() % alphabet.size()] : static_cast<char>(rng() % 256);
    }
    RtfDocument doc = ReadRtf(s);
    std::string text = PlainText(doc);
    // Decoding to UTF-16 and encoding back gives the same bytes only if the reader's output is
    // well-formed UTF-8.
    ASSERT_EQ(text::Utf16ToUtf8(text::Utf8ToUtf16(text)), text);  // well-formed UTF-8
  }
}

}  // namespace
}  // namespace certfill
