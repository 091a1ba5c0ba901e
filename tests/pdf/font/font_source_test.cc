/*
 * Checks how a FontSource resolves family names and styles to loaded FontFace objects, and how a
 * ScaledFont from FontFace::At turns a LOGFONT-style height into an em size, per-character
 * advances, text and outline metrics and Windows-1252 widths. Expected values are read straight
 * from the face's raw tables with small big-endian helpers, and from FreeType only for the
 * character map. This keeps each check independent of the code under test. Each test gets its own
 * fixture and so its own FontSource, and face pointers are compared only within one source.
 */
#include "pdf/font/font_source.h"

#include <ft2build.h>
#include <gtest/gtest.h>
#include FT_FREETYPE_H

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/test_support.h"

namespace certfill::pdf {
namespace {

// Big-endian fields of raw tables, read here independently of the code under test.
int U16(const std::string& t, size_t at) {
  // Combines two bytes, high byte first; at() throws std::out_of_range on a table that is too
  // short, so a short table fails the test instead of being read past its end.
  return (static_cast<unsigned char>(t.at(at)) << 8) | static_cast<unsigned char>(t.at(at + 1));
}
int S16(const std::string& t, size_t at) {
  // Reinterprets the 16-bit value as two's complement, so 0xFFF6 becomes -10, for signed fields
  // such as box coordinates and the typo descender.
  return static_cast<int16_t>(U16(t, at));
}
uint32_t U32(const std::string& t, size_t at) {
  return (static_cast<uint32_t>(U16(t, at)) << 16) | static_cast<uint32_t>(U16(t, at + 2));
}
int Round(double v) {
  // std::lround rounds halves away from zero, the rule ScaleFontUnitsTest expects of the scaling
  // under test, so both sides round alike.
  return static_cast<int>(std::lround(v));
}

// The advance of a character straight from the face's hmtx, with FreeType only for the cmap.
class HmtxReader {
 public:
  // Copies hmtx and reads numberOfHMetrics from hhea offset 34; glyphs past that count have no
  // advance of their own.
  explicit HmtxReader(const FontFace& face) : hmtx_(face.Table("hmtx")) {
    metrics_ = U16(face.Table("hhea"), 34);
    FT_Init_FreeType(&library_);
    // FreeType is opened on the same file and collection index as the face, so its glyph numbers
    // index the same hmtx read above.
    FT_New_Face(library_, face.file().c_str(), face.index(), &face_);
  }
  ~HmtxReader() {
    FT_Done_Face(face_);
    FT_Done_FreeType(library_);
  }
  int Glyph(char32_t c) const { return static_cast<int>(FT_Get_Char_Index(face_, c)); }
  int Advance(char32_t c) const {
    const int glyph = Glyph(c);
    // Each long entry is 4 bytes with the advance first; a glyph at or past numberOfHMetrics takes
    // the last entry's advance, so with 3 metrics glyph 5 reads offset 4*2 = 8.
    return U16(hmtx_, 4 * std::min(glyph, metrics_ - 1));
  }

 private:
  std::string hmtx_;
  int metrics_;
  FT_Library library_ = nullptr;
  FT_Face face_ = nullptr;
};

class FontSourceTest : public ::testing::Test {
 protected:
  FontSource fonts_;
};

TEST_F(FontSourceTest, ResolvesFamiliesToTheFaceThatServesThem) {
  struct Case {
    std::string family;
    bool bold, italic;
    std::string real, substitute_face, style;  // substitute_face: who serves it when missing
  };
  // Each case accepts either outcome. If the real family is installed it must come back unflagged;
  // otherwise the named metric-compatible face must serve it, flagged as a substitute. Liberation
  // families have no substitute, and the lowercase name shows that matching ignores case.
  const std::vector<Case> cases = {
      {"Times New Roman", false, false, "Times New Roman", "Liberation Serif", "Regular"},
      {"Times New Roman", true, true, "Times New Roman", "Liberation Serif", "Bold Italic"},
      {"Courier New", false, false, "Courier New", "Liberation Mono", "Regular"},
      {"Liberation Serif", false, false, "Liberation Serif", "", "Regular"},
      {"liberation serif", true, false, "Liberation Serif", "", "Bold"},
      {"Liberation Sans", false, true, "Liberation Sans", "", "Italic"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.family + (c.bold ? " bold" : "") + (c.italic ? " italic" : ""));
    const FontMatch m = fonts_.Resolve(c.family, c.bold, c.italic);
    ASSERT_NE(m.face, nullptr);
    if (m.face->family() == c.real) {
      EXPECT_FALSE(m.substitute);
    } else {
      EXPECT_EQ(m.face->family(), c.substitute_face);
      EXPECT_TRUE(m.substitute);
    }
    // The style must match in both branches, so the bold and italic flags choose the face's style
    // and not just its family.
    EXPECT_EQ(m.face->style(), c.style);
  }
}

TEST_F(FontSourceTest, UnknownFamilyFallsBackToSomeFaceAsSubstitute) {
  // The empty name goes the same way as an unknown one: a face still comes back, flagged, and it
  // measures text with a positive width.
  for (const std::string family : {"Certfill No Such Family", ""}) {
    SCOPED_TRACE(family);
    const FontMatch m = fonts_.Resolve(family);
    ASSERT_NE(m.face, nullptr);
    EXPECT_TRUE(m.substitute);
    EXPECT_NE(m.face->family(), family);
    EXPECT_GT(m.face->At(-39).TextWidth("Abc"), 0);
  }
}

TEST_F(FontSourceTest, FaceIsLoadedOncePerSource) {
  const FontFace* times = fonts_.Resolve("Times New Roman").face;
  // A repeated lookup returns the same pointer, so the source caches faces instead of loading one
  // per call.
  EXPECT_EQ(fonts_.Resolve("Times New Roman").face, times);
  // When Liberation Serif serves Times New Roman, asking for Liberation Serif directly must reach
  // that same cached face.
  if (fonts_.Resolve("Times New Roman").substitute && times->family() == "Liberation Serif") {
    EXPECT_EQ(fonts_.Resolve("Liberation Serif").face, times);
  }
  // Bold is a separate face, so the cache distinguishes styles of one family.
  EXPECT_NE(fonts_.Resolve("Times New Roman", true).face, times);

  FontSource other;  // one per document: nothing shared between documents
  EXPECT_NE(other.Resolve("Times New Roman").face, times);
}

// 29 points at 96 dpi: LOGFONT height -39.
TEST_F(FontSourceTest, AdvancesAreHmtxScaledToTheEmAndRoundedPerCharacter) {
  const FontFace& face = *fonts_.Resolve("Times New Roman").face;
  const HmtxReader hmtx(face);
  // A negative height is the em itself, so -39 gives an em of 39.
  const ScaledFont font = face.At(-39);
  EXPECT_EQ(font.em(), 39);

  // Latin, Cyrillic, Windows-1252 punctuation, the numero sign, and a character the face
  // has no glyph for (Thai), which measures as glyph 0.
  const std::u32string chars = U"Times ДУБЛИКАТ ёЁ–«»№€\u0E01";
  // The same text in UTF-8 and UTF-32: advances come one per code point, not per byte, so the two
  // counts must agree.
  const std::string text = "Times ДУБЛИКАТ ёЁ–«»№€\u0E01";
  // Guards the premise, because if the face had a Thai glyph the last character would no longer
  // exercise glyph 0.
  ASSERT_EQ(hmtx.Glyph(U'\u0E01'), 0);
  const std::vector<int> advances = font.Advances(text);
  ASSERT_EQ(advances.size(), chars.size());
  int sum = 0;
  for (size_t i = 0; i < chars.size(); ++i) {
    SCOPED_TRACE(static_cast<uint32_t>(chars[i]));
    // Each advance is the hmtx advance scaled by 39/unitsPerEm and rounded on its own; with 2048
    // units, 1229 gives 1229*39/2048 = 23.40, so 23.
    const int expected = Round(hmtx.Advance(chars[i]) * 39.0 / face.units_per_em());
    EXPECT_EQ(advances[i], expected);
    EXPECT_EQ(font.Advance(chars[i]), expected);
    sum += expected;
  }
  // The width is the sum of the individually rounded advances, not a rounding of the exact total;
  // empty text measures 0.
  EXPECT_EQ(font.TextWidth(text), sum);
  EXPECT_EQ(font.TextWidth(""), 0);
}

TEST_F(FontSourceTest, MalformedUtf8MeasuresAsReplacementCharacters) {
  const ScaledFont font = fonts_.Resolve("Liberation Serif").face->At(-1000);
  const int a = font.Advance(U'A'), bad = font.Advance(0xFFFD), de = font.Advance(U'Д');
  struct Case {
    std::string text;
    std::vector<int> advances;
  };
  // Each invalid sequence becomes one U+FFFD, and the byte that broke it is decoded afresh: in
  // \xD0 A \xD0\x94 the A survives and the final pair decodes to Д. Overlong and surrogate forms
  // yield one replacement for all their bytes, while each stray continuation byte yields its own.
  const std::vector<Case> cases = {
      {"A\xFF"
       "A",
       {a, bad, a}},        // byte that starts nothing
      {"A\xD0", {a, bad}},  // cut short at the end
      {"\xD0"
       "A\xD0\x94",
       {bad, a, de}},            // cut short by a byte that does not continue it
      {"\xC0\x80", {bad}},       // overlong form
      {"\xED\xA0\x80", {bad}},   // surrogate
      {"\x80\x80", {bad, bad}},  // stray continuation bytes
  };
  for (const Case& c : cases) {
    EXPECT_EQ(font.Advances(c.text), c.advances) << ::testing::PrintToString(c.text);
  }
}

TEST(ScaleFontUnitsTest, RoundsToNearestHalvesAwayFromZero) {
  struct Case {
    int64_t value, num, den, expected;
  };
  // Each case is value*num/den rounded to nearest with ties away from zero: 19.5 gives 20 and
  // -19.5 gives -20, while 2/3 gives 1 and -2/3 gives -1, so negative values mirror positive ones
  // instead of flooring.
  const std::vector<Case> cases = {
      {1229, 1000, 2048, 600},  // 600.1
      {1024, 39, 2048, 20},     // 19.5
      {-1024, 39, 2048, -20},   // -19.5
      {1139, 39, 2048, 22},     // 21.69
      {-443, 39, 2048, -8},     // -8.44
      {1, 1, 3, 0},
      {2, 1, 3, 1},
      {-2, 1, 3, -1},
      {0, 39, 2048, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ScaleFontUnits(c.value, c.num, c.den), c.expected)
        << c.value << " * " << c.num << " / " << c.den;
  }
}

TEST_F(FontSourceTest, WinAnsiWidthsAreAdvancesAtEm1000) {
  // Liberation Mono: every glyph advances 1229 of 2048 units, 600 at an em of 1000.
  const FontFace& mono = *fonts_.Resolve("Liberation Mono").face;
  ASSERT_EQ(mono.units_per_em(), 2048);
  // Both premises are checked so that 600 follows: 1229*1000/2048 = 600.1, rounded to 600.
  ASSERT_EQ(HmtxReader(mono).Advance(U'A'), 1229);
  const auto mono_widths = mono.WinAnsiWidths();
  // Every code from 32 to 255 must give 600, the Windows-1252 positions 0x80-0x9F included; codes
  // below 32 are not checked.
  for (int code = 32; code < 256; ++code) EXPECT_EQ(mono_widths[code], 600) << code;

  const FontFace& serif = *fonts_.Resolve("Liberation Serif").face;
  const HmtxReader hmtx(serif);
  const auto widths = serif.WinAnsiWidths();
  // Bytes 0x80-0x9F are the Windows-1252 characters, not C1 controls.
  const std::vector<std::pair<int, char32_t>> codes = {{'A', U'A'},  {' ', U' '},  {0x80, U'€'},
                                                       {0x96, U'–'}, {0x99, U'™'}, {0xAB, U'«'},
                                                       {0xFF, U'ÿ'}};
  for (const auto& [code, c] : codes) {
    // Each width is the advance of the code's Windows-1252 character scaled to an em of 1000 and
    // rounded, so code 0x80 measures the euro sign.
    EXPECT_EQ(widths[code], Round(hmtx.Advance(c) * 1000.0 / serif.units_per_em())) << code;
  }
}

TEST_F(FontSourceTest, TextAndOutlineMetricsFollowTheFaceTables) {
  const FontFace& face = *fonts_.Resolve("Liberation Serif").face;
  const std::string os2 = face.Table("OS/2");
  const std::string head = face.Table("head");
  const double upem = face.units_per_em();
  // usWinAscent and usWinDescent, at OS/2 offsets 74 and 76, form the cell that a positive height
  // is measured against.
  const int win_ascent = U16(os2, 74), win_descent = U16(os2, 76);

  // Negative height: the em. Positive height: the cell, ascent + descent.
  for (const int height : {-39, -69, -133, 43}) {
    SCOPED_TRACE(height);
    // For -39 with 2048 units the scale is 39/2048; for 43 it is 43 divided by winAscent +
    // winDescent, so the whole cell becomes 43.
    const double scale = height < 0 ? -height / upem : height / double(win_ascent + win_descent);
    const ScaledFont font = face.At(height);
    const TextMetrics m = font.Metrics();
    // The em is unitsPerEm times the scale, rounded, which for a negative height must come out
    // exactly as -height (checked below).
    EXPECT_EQ(font.em(), Round(upem * scale));
    EXPECT_EQ(m.ascent, Round(win_ascent * scale));
    EXPECT_EQ(m.descent, Round(win_descent * scale));
    EXPECT_EQ(m.height, m.ascent + m.descent);
    EXPECT_EQ(font.TextHeight(), m.height);
    // Height must equal the sum of the separately rounded ascent and descent, and internal leading
    // is whatever that cell adds beyond the em.
    EXPECT_EQ(m.internal_leading, m.height - font.em());
    if (height < 0) {
      EXPECT_EQ(font.em(), -height);
    }

    const OutlineMetrics o = font.Outline();
    // Outline ascent and descent come from the signed typo fields at OS/2 offsets 68 and 70, and
    // the box from head offsets 36 to 42 (xMin, yMin, xMax, yMax), all with the same scale.
    EXPECT_EQ(o.ascent, Round(S16(os2, 68) * scale));
    EXPECT_EQ(o.descent, Round(S16(os2, 70) * scale));
    EXPECT_LT(o.descent, 0);
    EXPECT_EQ(o.box_left, Round(S16(head, 36) * scale));
    EXPECT_EQ(o.box_bottom, Round(S16(head, 38) * scale));
    EXPECT_EQ(o.box_right, Round(S16(head, 40) * scale));
    EXPECT_EQ(o.box_top, Round(S16(head, 42) * scale));
  }
  // The 29-point line of the pages: 35 above the baseline, 8 below.
  EXPECT_EQ(face.At(-39).Metrics().ascent, 35);
  EXPECT_EQ(face.At(-39).Metrics().descent, 8);
  // A height of 0 gives no scale to derive and must be refused.
  EXPECT_THROW(face.At(0), std::invalid_argument);
}

TEST_F(FontSourceTest, PitchFamilyAndItalicAngle) {
  struct Case {
    std::string family;
    bool italic;
    int pitch_and_family;
    bool fixed;
  };
  const std::vector<Case> cases = {
      {"Liberation Serif", false, 0x17, false},  // roman, variable pitch, TrueType
      {"Liberation Sans", false, 0x27, false},   // swiss
      {"Liberation Mono", false, 0x36, true},    // modern, fixed pitch
      {"Liberation Serif", true, 0x17, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.family + (c.italic ? " italic" : ""));
    const FontFace& face = *fonts_.Resolve(c.family, false, c.italic).face;
    const TextMetrics m = face.At(-39).Metrics();
    EXPECT_EQ(m.pitch_and_family, c.pitch_and_family);
    EXPECT_EQ(m.fixed_pitch, c.fixed);
    // italicAngle at post offset 4 is a signed 16.16 fixed-point value, so dividing by 65536 gives
    // degrees; upright faces must have exactly 0.
    const double angle = static_cast<int32_t>(U32(face.Table("post"), 4)) / 65536.0;
    EXPECT_DOUBLE_EQ(face.At(-39).Outline().italic_angle, angle);
    if (c.italic) {
      EXPECT_LT(angle, -5);
    } else {
      EXPECT_EQ(angle, 0);
    }
  }
}

TEST_F(FontSourceTest, RawTablesReadBackWithTheirTagsAndSizes) {
  const FontFace& face = *fonts_.Resolve("Times New Roman").face;
  const std::string head = face.Table("head");
  const std::string hhea = face.Table("hhea");
  const std::string maxp = face.Table("maxp");
  const std::string hmtx = face.Table("hmtx");
  const std::string cmap = face.Table("cmap");
  const std::string name = face.Table("name");

  ASSERT_EQ(head.size(), 54u);
  EXPECT_EQ(U32(head, 12), 0x5F0F3CF5u);  // magic number
  // head offset 18 holds unitsPerEm.
  EXPECT_EQ(U16(head, 18), face.units_per_em());
  ASSERT_EQ(hhea.size(), 36u);
  const size_t metrics = U16(hhea, 34), glyphs = U16(maxp, 4);
  // hmtx holds a 4-byte advance and bearing pair for each of numberOfHMetrics glyphs, then a
  // 2-byte bearing for each remaining glyph of maxp's count.
  EXPECT_EQ(hmtx.size(), 4 * metrics + 2 * (glyphs - metrics));
  ASSERT_GE(cmap.size(), 4u);
  EXPECT_EQ(U16(cmap, 0), 0);  // version
  // A second read of cmap has the same size, so Table can be called repeatedly.
  EXPECT_EQ(cmap.size(), face.Table("cmap").size());
  EXPECT_GT(U16(cmap, 2), 0);  // encoding records
  ASSERT_GE(name.size(), 6u);
  EXPECT_LE(U16(name, 0), 1);  // format
  EXPECT_GT(U16(name, 2), 0);  // name records

  // The table directory of the whole file lists each table with the size read back.
  const std::string& file = face.FileBytes();
  EXPECT_EQ(file, testing::ReadFile(face.file()));
  // Index 0 means the table directory sits at the start of the file, so the offsets below can be
  // read from the file bytes directly.
  ASSERT_EQ(face.index(), 0);
  const int tables = U16(file, 4);
  int found = 0;
  for (int i = 0; i < tables; ++i) {
    // The directory has a 12-byte header with the table count at offset 4, then 16-byte records:
    // tag, checksum, offset at +8 and length at +12.
    const size_t record = 12 + 16 * i;
    const std::string tag = file.substr(record, 4);
    const size_t length = U32(file, record + 12);
    if (tag == "cmap" || tag == "head" || tag == "hhea" || tag == "hmtx" || tag == "name") {
      EXPECT_EQ(face.Table(tag).size(), length) << tag;
      EXPECT_EQ(face.Table(tag), file.substr(U32(file, record + 8), length)) << tag;
      ++found;
    }
  }
  // All five tags must be found, so a directory lacking one fails even when every other lookup
  // matched.
  EXPECT_EQ(found, 5);

  EXPECT_EQ(face.Table("CFF "), "");  // a table the face does not have
  // A tag shorter than four characters is padded with spaces, so "cvt" and "cvt " read the same
  // table; a five-character tag cannot be a tag and throws.
  EXPECT_EQ(face.Table("cvt"), face.Table("cvt "));
  EXPECT_THROW(face.Table("heads"), std::invalid_argument);
}

TEST(FontFaceTest, UnreadableOrForeignFilesAreRefused) {
  testing::TempDir dir;
  testing::WriteFile(dir / "not-a-font.ttf", "This is not a font.\n");
  FT_Library library = nullptr;
  ASSERT_EQ(FT_Init_FreeType(&library), 0);
  for (const auto& path : {dir / "missing.ttf", dir / "not-a-font.ttf"}) {
    // Both a missing path and a file that is not a font must raise EFontFileError instead of
    // yielding a face.
    EXPECT_THROW(FontFace(library, path.string(), 0), EFontFileError) << path;
  }
  FT_Done_FreeType(library);
}

}  // namespace
}  // namespace certfill::pdf
