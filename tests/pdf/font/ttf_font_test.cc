/*
 * Tests the TrueType font objects written into PDFs. The cases cover BaseFont name filtering, the
 * reading of a Windows format 4 cmap together with head, hhea and hmtx into glyph and width
 * entries, and the registry that maps family names to fonts. A single-byte font uses
 * WinAnsiEncoding with rounded widths. The first character outside Windows-1252 creates a Type0
 * companion with Identity-H encoding, truncated CID widths and a ToUnicode map, and the companion
 * shares the single-byte font's descriptor. Tables are built by hand with Bytes, and expected
 * glyphs and widths come straight from FreeType.
 */
#include "pdf/font/ttf_font.h"

#include <ft2build.h>
#include <gtest/gtest.h>
#include FT_FREETYPE_H

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <tuple>
#include <vector>

#include "pdf/document.h"
#include "pdf/errors.h"
#include "pdf/font/font_registry.h"
#include "tests/pdf/pdf_test_util.h"

namespace certfill::pdf {
namespace {

using testing::Written;

// Big-endian table bytes, built by hand.
struct Bytes {
  std::string s;
  Bytes& u16(uint32_t v) {
    // High byte first, as TrueType stores integers; the masks drop any bits of v above 16.
    s += static_cast<char>((v >> 8) & 0xFF);
    s += static_cast<char>(v & 0xFF);
    return *this;
  }
  Bytes& u32(uint32_t v) { return u16(v >> 16).u16(v & 0xFFFF); }
};

// The definition of an indirect object without its "n 0 obj" frame.
std::string Value(TPdfObject& obj) {
  const std::string all = Written([&](TPdfWrite& W) { obj.WriteValueTo(W); });
  // Cuts between the first "obj\n" and the last "\nendobj", so only the object's value remains,
  // whatever it contains.
  const size_t from = all.find("obj\n") + 4, to = all.rfind("\nendobj");
  return all.substr(from, to - from);
}

std::vector<std::string> Keys(const TPdfDictionary& d) {
  std::vector<std::string> keys;
  // Keys come in insertion order, so tests also check the order in which a dictionary was filled.
  for (int i = 0; i < d.ItemCount(); ++i) keys.push_back(d.Items(i)->Key());
  return keys;
}

TEST(TrueTypeFontNameTest, FiltersNamesAndMarksStyles) {
  struct Case {
    std::string name;
    TPdfFontStyles style;
    std::string expected;
  };
  // Spaces are removed, and bold and italic add a ,Bold / ,Italic / ,BoldItalic suffix, while
  // underline changes nothing. The Cyrillic names shown leave only an eight-digit hex checksum,
  // still followed by the style suffix.
  const std::vector<Case> cases = {
      {"Times New Roman", 0, "TimesNewRoman"},
      {"Times New Roman", pfsBold, "TimesNewRoman,Bold"},
      {"Times New Roman", pfsItalic | pfsUnderline, "TimesNewRoman,Italic"},
      {"Times New Roman", pfsBold | pfsItalic, "TimesNewRoman,BoldItalic"},
      {"A\tB\x7F(C)", 0, "AB(C)"},  // controls and DEL dropped; 7-bit, so no checksum
      {"Шрифт", 0, "708e7fb3"},     // nothing of it is left but its checksum
      {"Мой Шрифт", pfsBold, "5293c520,Bold"},
  };
  for (const Case& c : cases) EXPECT_EQ(TrueTypeFontName(c.name, c.style), c.expected) << c.name;
}

// A "name" table with one record per (platform, encoding, language, name id, UTF-16 text).
std::string NameTable(const std::vector<std::tuple<int, int, int, int, std::u16string>>& records) {
  Bytes head, strings;
  head.u16(0)
      .u16(static_cast<uint32_t>(records.size()))
      .u16(static_cast<uint32_t>(6 + 12 * records.size()));
  for (const auto& [platform, encoding, language, id, text] : records) {
    head.u16(platform).u16(encoding).u16(language).u16(id);
    head.u16(static_cast<uint32_t>(2 * text.size())).u16(static_cast<uint32_t>(strings.s.size()));
    // Strings are stored big-endian UTF-16, one after another.
    for (char16_t c : text) strings.u16(c);
  }
  return head.s + strings.s;
}

TEST(TrueTypeFontNameTest, NonLatinFamiliesTakeThePostScriptName) {
  // Only the Windows record with language 1033 and name id 6 yields the result; the Mac id-6
  // record, the Russian id-6 record and the English full name (id 4) are passed over.
  const std::string table = NameTable({{1, 0, 0, 6, u"MacName"},
                                       {3, 1, 1049, 6, u"Russian"},
                                       {3, 1, 1033, 4, u"Full Name"},
                                       {3, 1, 1033, 6, u"Shrift-Bold"}});
  EXPECT_EQ(TTFFontPostcriptName("Шрифт", pfsBold, table), "Shrift-Bold,Bold");
  // A Latin family keeps its own name.
  EXPECT_EQ(TTFFontPostcriptName("Times New Roman", 0, table), "TimesNewRoman");
  // Without a usable record, or with a broken table, the family's name and checksum serve.
  EXPECT_EQ(TTFFontPostcriptName("Шрифт", 0, NameTable({{3, 1, 1049, 6, u"Russian"}})), "708e7fb3");
  // Twenty bytes hold the header but not the four records it announces, so the table counts as
  // broken.
  EXPECT_EQ(TTFFontPostcriptName("Шрифт", 0, table.substr(0, 20)), "708e7fb3");
  EXPECT_EQ(TTFFontPostcriptName("Шрифт", 0, ""), "708e7fb3");
}

TEST(AdvanceToThousandthsTest, TruncatesToThousandthsOfAnEm) {
  EXPECT_EQ(AdvanceToThousandths(1229, 2048), 600);  // 600.1
  // Truncates advance*1000/unitsPerEm: 1228 units give 599.6, which stays 599 where rounding would
  // give 600.
  EXPECT_EQ(AdvanceToThousandths(1228, 2048), 599);
  EXPECT_EQ(AdvanceToThousandths(2048, 2048), 1000);
  EXPECT_EQ(AdvanceToThousandths(556, 1000), 556);  // an em that is no power of two
  // A zero em gives 0 rather than a division by zero.
  EXPECT_EQ(AdvanceToThousandths(10, 0), 0);
}

// Tables of a small face: glyphs 0-4, "A" "B" by delta, U+0410-0412 through the glyph array
// (U+0411 without a glyph), and the final 0xFFFF segment.
struct FaceTables {
  std::string cmap, head, hhea, hmtx;
};

FaceTables SmallFace(int unitsPerEm, std::vector<std::pair<int, int>> subtables, int format = 4) {
  FaceTables t;
  Bytes sub;
  // The subtable is format 4 with zero length and language and segCountX2 6; the cmap header
  // points every requested (platform, encoding) record at this one subtable, at offset 4 +
  // 8*count.
  sub.u16(format).u16(0).u16(0).u16(6).u16(4).u16(1).u16(2);  // 3 segments
  sub.u16(0x42).u16(0x412).u16(0xFFFF).u16(0);                // ends, pad
  sub.u16(0x41).u16(0x410).u16(0xFFFF);                       // starts
  // The first segment maps by delta: 0x41 + (1 - 0x41) gives glyph 1 for A and glyph 2 for B. The
  // last segment's delta 1 takes 0xFFFF to 0x10000, which wraps to glyph 0.
  sub.u16((1 - 0x41) & 0xFFFF).u16(0).u16(1);                 // deltas
  // An idRangeOffset of 4 on the second segment points 4 bytes past its own field, beyond the
  // third field, into the glyph array, so U+0410 maps to 3, U+0411 to 0 and U+0412 to 4.
  sub.u16(0).u16(4).u16(0);                                   // range offsets
  sub.u16(3).u16(0).u16(4);                                   // glyph array
  Bytes cmap;
  cmap.u16(0).u16(static_cast<uint32_t>(subtables.size()));
  for (auto [platform, encoding] : subtables)
    cmap.u16(platform).u16(encoding).u32(static_cast<uint32_t>(4 + 8 * subtables.size()));
  t.cmap = cmap.s + sub.s;
  // head is 54 bytes with only unitsPerEm set, at offset 18; hhea is 36 bytes with
  // numberOfHMetrics 3 at offset 34.
  t.head = std::string(18, '\0') + Bytes().u16(unitsPerEm).s + std::string(34, '\0');
  t.hhea = std::string(34, '\0') + Bytes().u16(3).s;
  // Three long metrics give glyphs 0-2 advances of 1000, 1229 and 2048.
  t.hmtx = Bytes().u16(1000).u16(0).u16(1229).u16(0).u16(2048).u16(0).s;
  return t;
}

TEST(ReadCharacterMapTest, ReadsFormat4SubtablesSafely) {
  const std::vector<uint16_t> kChars = {0x41, 0x42, 0x410, 0x411, 0x412, 0xFFFF};
  struct Case {
    std::string what;
    FaceTables t;
    bool fixed;
    std::vector<uint16_t> chars;
    std::vector<uint32_t> entries;  // glyph << 16 | width
    bool symbol;
  };
  // With 2048 units glyph 1 gets 1229*1000/2048 = 600; with an em of 1000 the raw advances stand.
  // A fixed-width face gives every glyph glyph 0's 1000*1000/2048 = 488. The char list keeps
  // U+0411 and U+FFFF even though their entries are 0.
  std::vector<Case> cases = {
      // Glyphs 3 and 4 lie past the metrics and take the last advance, 2048.
      {"unicode",
       SmallFace(2048, {{3, 1}}),
       false,
       kChars,
       {1u << 16 | 600, 2u << 16 | 1000, 3u << 16 | 1000, 0, 4u << 16 | 1000, 0},
       false},
      {"em of 1000",
       SmallFace(1000, {{3, 1}}),
       false,
       kChars,
       {1u << 16 | 1229, 2u << 16 | 2048, 3u << 16 | 2048, 0, 4u << 16 | 2048, 0},
       false},
      {"fixed width: glyph 0's",
       SmallFace(2048, {{3, 1}}),
       true,
       kChars,
       {1u << 16 | 488, 2u << 16 | 488, 3u << 16 | 488, 0, 4u << 16 | 488, 0},
       false},
      {"symbol only",
       SmallFace(2048, {{1, 0}, {3, 0}}),
       false,
       kChars,
       {1u << 16 | 600, 2u << 16 | 1000, 3u << 16 | 1000, 0, 4u << 16 | 1000, 0},
       true},
      {"unicode after symbol",
       SmallFace(2048, {{3, 0}, {3, 1}}),
       false,
       kChars,
       {1u << 16 | 600, 2u << 16 | 1000, 3u << 16 | 1000, 0, 4u << 16 | 1000, 0},
       false},
      {"no Windows subtable", SmallFace(2048, {{1, 0}}), false, {}, {}, false},
      {"format 6", SmallFace(2048, {{3, 1}}, 6), false, {}, {}, false},
  };
  // A 30-byte cmap ends inside the subtable's segment arrays, so the whole map is refused.
  Case cut = {"cut short", SmallFace(2048, {{3, 1}}), false, {}, {}, false};
  cut.t.cmap.resize(30);
  cases.push_back(cut);
  Case noHmtx = {"no hmtx", SmallFace(2048, {{3, 1}}), false, {}, {}, false};
  // Without hmtx the map comes back empty, not with zero widths.
  noHmtx.t.hmtx.clear();
  cases.push_back(noHmtx);
  Case oddOffset = {"odd offset", SmallFace(2048, {{3, 1}}), false, {}, {}, false};
  // Byte 11 is the low byte of the first encoding record's subtable offset; 13 makes that offset
  // odd, and the map is refused.
  oddOffset.t.cmap[11] = 13;
  cases.push_back(oddOffset);
  // A glyph array offset pointing past the table reads glyph 0, never outside the table.
  Case wild = {"wild range offset",
               SmallFace(2048, {{3, 1}}),
               false,
               kChars,
               {1u << 16 | 600, 2u << 16 | 1000, 0, 0, 0, 0},
               false};
  // Byte 48 is the high byte of the second segment's idRangeOffset: subtable at 12, a 14-byte
  // header, 18 bytes of ends, starts and deltas, 2 of padding and 2 for the first offset. Writing
  // 0x7F turns 4 into 0x7F04, far past the table.
  wild.t.cmap[12 + 14 + 3 * 2 * 3 + 2 + 2] = 0x7F;  // idRangeOffset of segment 2
  cases.push_back(wild);

  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const TPdfCharacterMap map = ReadCharacterMap(c.t.cmap, c.t.head, c.t.hhea, c.t.hmtx, c.fixed);
    EXPECT_EQ(map.chars, c.chars);
    std::vector<uint32_t> entries;
    // Int() packs glyph << 16 | width, the form of the expected entries.
    for (const TUsedWide& e : map.entries) entries.push_back(e.Int());
    EXPECT_EQ(entries, c.entries);
    EXPECT_EQ(map.symbol, c.symbol);
  }
}

// A plain document with the registry of its fonts, as the drawing document keeps them.
class FontsTest : public ::testing::Test {
 protected:
  // registry_ refers to doc_ and source_, which are declared before it and so are built first.
  FontsTest() : registry_(doc_, source_) { doc_.AddPage(); }

  TPdfFontTrueType& Font(const std::string& family, TPdfFontStyles style = 0) {
    const int index = registry_.GetTrueTypeFontIndex(family);
    EXPECT_GE(index, 0) << family;
    // A character set of -1 takes the document's, which is 204 here (see
    // RegistryFindsFamiliesAndReusesFonts).
    return *registry_.FindOrCreateTrueTypeFont(index, style, -1);
  }

  TPdfDocument doc_;
  FontSource source_;
  TPdfFontRegistry registry_;
};

// Glyph numbers and advances straight from FreeType, independent of the code under test.
class FreeTypeFace {
 public:
  explicit FreeTypeFace(const FontFace& face) {
    FT_Init_FreeType(&library_);
    FT_New_Face(library_, face.file().c_str(), face.index(), &face_);
  }
  ~FreeTypeFace() {
    FT_Done_Face(face_);
    FT_Done_FreeType(library_);
  }
  int Glyph(char32_t c) const { return static_cast<int>(FT_Get_Char_Index(face_, c)); }
  // Companion widths are truncated, single-byte widths rounded like every measured advance.
  int Width(char32_t c, bool rounded = false) const {
    // FT_LOAD_NO_SCALE leaves horiAdvance in font units, so it is scaled to thousandths here: 1229
    // of 2048 gives 600.1.
    FT_Load_Glyph(face_, FT_Get_Char_Index(face_, c), FT_LOAD_NO_SCALE);
    const double w = face_->glyph->metrics.horiAdvance * 1000.0 / face_->units_per_EM;
    return static_cast<int>(rounded ? std::lround(w) : std::floor(w));
  }

 private:
  FT_Library library_ = nullptr;
  FT_Face face_ = nullptr;
};

TEST_F(FontsTest, SingleByteFontAndItsDescriptor) {
  TPdfFontTrueType& font = Font("Times New Roman");
  // The first font created in the registry takes the shortcut F0.
  EXPECT_EQ(font.ShortCut(), "F0");
  EXPECT_EQ(font.Name(), "TimesNewRoman");
  EXPECT_EQ(font.UnicodeFont(), nullptr);
  EXPECT_EQ(font.DefaultWidth(), 250);
  font.WinAnsiUsed().set(32);
  font.WinAnsiUsed().set(35);
  // Only codes 32 and 35 are marked, so the widths span 32 to 35 and the unmarked 33 and 34 get 0.
  font.PrepareForSaving();
  const int descriptor = font.FontDescriptor()->ObjectNumber();
  EXPECT_EQ(Value(font.Data()),
            "<</Type/Font/BaseFont/TimesNewRoman/Subtype/TrueType"
            "/Encoding/WinAnsiEncoding/FontDescriptor " +
                std::to_string(descriptor) +
                " 0 R/Name/F0/FirstChar 32/LastChar 35"
                "/Widths [250 0 0 500 ]>>");
  TPdfDictionary& d = *font.FontDescriptor();
  std::vector<std::string> keys = {"Type",        "FontName", "Ascent", "CapHeight", "Descent",
                                   "ItalicAngle", "StemV",    "Flags",  "FontBBox"};
  // Only a face standing in for the requested family is embedded, so only then does the descriptor
  // carry FontFile2.
  if (font.FaceIsSubstitute()) keys.push_back("FontFile2");
  EXPECT_EQ(Keys(d), keys);
  EXPECT_EQ(d.PdfNameByName("FontName")->Value(), "TimesNewRoman");
  EXPECT_EQ(d.PdfNumberByName("CapHeight")->Value(), 666);
  EXPECT_EQ(d.PdfNumberByName("StemV")->Value(), 87);
  EXPECT_EQ(d.PdfNumberByName("Flags")->Value(), 32);
  EXPECT_EQ(d.PdfNumberByName("Ascent")->Value(), font.Ascent());
  EXPECT_LT(d.PdfNumberByName("Descent")->Value(), 0);
  EXPECT_EQ(d.PdfRealByName("ItalicAngle")->Value(), 0);
}

TEST_F(FontsTest, WidthsOfTheSingleByteFontAndAFontOnlyItsCompanionWrote) {
  TPdfFontTrueType& font = Font("Liberation Serif", pfsBold);
  EXPECT_EQ(font.Name(), "LiberationSerif,Bold");
  const FreeTypeFace ft(font.Face());
  // Each Windows-1252 character, € and — from 0x80-0x9F included, measures as its advance in
  // thousandths, rounded.
  for (char16_t c : std::u16string(u" AW€—ÿ"))
    EXPECT_EQ(font.GetWideCharWidth(c), ft.Width(c, true)) << static_cast<int>(c);
  EXPECT_EQ(font.GetWideCharWidth(u'\t'), font.DefaultWidth());  // a code below 32
  EXPECT_EQ(font.UnicodeFont(), nullptr) << "Windows-1252 text needs no companion";

  // Only the companion wrote: the single-byte font still gets valid widths.
  font.PrepareForSaving();
  EXPECT_EQ(font.Data().PdfNumberByName("FirstChar")->Value(), 32);
  EXPECT_EQ(font.Data().PdfNumberByName("LastChar")->Value(), 32);
  EXPECT_EQ(testing::Serialized(*font.Data().ValueByName("Widths")),
            "[" + std::to_string(ft.Width(' ', true)) + " ]");
}

TEST_F(FontsTest, CompanionIsMadeOnTheFirstCharacterOutsideWindows1252) {
  TPdfFontTrueType& font = Font("Times New Roman");
  // Created before any non-Windows-1252 character is measured, so it takes F1 and the companion
  // gets F2.
  TPdfFontTrueType& other = Font("Liberation Serif");  // takes F1 before any companion
  const FreeTypeFace ft(font.Face());

  // Companion widths are truncated, so the comparison uses ft.Width without rounding.
  EXPECT_EQ(font.GetWideCharWidth(u'Д'), ft.Width(U'Д'));  // measuring makes the companion
  TPdfFontTrueType* companion = font.UnicodeFont();
  ASSERT_NE(companion, nullptr);
  EXPECT_EQ(companion->ShortCut(), "F2");
  EXPECT_EQ(companion->WinAnsiFont(), &font);
  EXPECT_EQ(companion->UnicodeFont(), companion);
  EXPECT_TRUE(companion->IsUnicode());
  EXPECT_EQ(companion->Name(), "TimesNewRoman");
  EXPECT_EQ(other.ShortCut(), "F1");

  // The used list is kept sorted; asking again finds the same entry.
  const int b = font.FindOrAddUsedWideChar(u'Б');
  const int a = font.FindOrAddUsedWideChar(u'А');
  EXPECT_EQ(a, 0);
  EXPECT_EQ(font.FindOrAddUsedWideChar(u'Б'), 1);
  // The list stays sorted and each call returns the position at insertion: Б went in ahead of the
  // already-used Д at 0, then А pushed it to 1.
  EXPECT_EQ(b, 0);
  EXPECT_EQ(font.UsedWideChar(), (std::vector<uint16_t>{u'А', u'Б', u'Д'}));
  // Asked through the companion, the lookup still searches the single-byte font's list, where Д
  // sits at 2.
  EXPECT_EQ(companion->FindOrAddUsedWideChar(u'Д'), 2) << "works on the pair's single-byte font";
  for (int i = 0; i < 3; ++i) {
    const char16_t c = font.UsedWideChar()[i];
    EXPECT_EQ(font.UsedWide()[i].Glyph, ft.Glyph(c));
    EXPECT_EQ(font.UsedWide()[i].Width, ft.Width(c));
  }
  // A character the face lacks: width and glyph 0.
  EXPECT_EQ(font.GetWideCharWidth(u'\uE000'), 0);
  // The face has no glyph for U+E000, so its entry packs glyph 0 and width 0 into 0.
  EXPECT_EQ(font.UsedWide()[font.FindOrAddUsedWideChar(u'\uE000')].Int(), 0u);

  font.PrepareForSaving();
  companion->PrepareForSaving();
  EXPECT_EQ(Keys(companion->Data()),
            (std::vector<std::string>{"Type", "BaseFont", "Subtype", "Encoding", "Name",
                                      "DescendantFonts", "ToUnicode"}));
  EXPECT_EQ(companion->Data().PdfNameByName("Subtype")->Value(), "Type0");
  EXPECT_EQ(companion->Data().PdfNameByName("Encoding")->Value(), "Identity-H");
  TPdfArray* descendants = companion->Data().PdfArrayByName("DescendantFonts");
  ASSERT_NE(descendants, nullptr);
  auto* cid = dynamic_cast<TPdfDictionary*>(descendants->Items(0));
  ASSERT_NE(cid, nullptr);
  std::string w = "[";
  for (char16_t c : std::u16string(u"АБД"))
    w += std::to_string(ft.Glyph(c)) + "[" + std::to_string(ft.Width(c)) + "]";
  w += "]";
  // The descendant CIDFont points at the single-byte font's descriptor object, so the pair shares
  // one descriptor.
  EXPECT_EQ(Value(*cid),
            "<</Type/Font/Subtype/CIDFontType2/BaseFont/TimesNewRoman"
            "/CIDSystemInfo<</Supplement 0/Ordering(Identity)/Registry(Adobe)>>"
            "/DW 250/W " +
                w + "/FontDescriptor " + std::to_string(font.FontDescriptor()->ObjectNumber()) +
                " 0 R>>");
}

TEST_F(FontsTest, ToUnicodeMapComesInChunksOf99) {
  TPdfFontTrueType& font = Font("Times New Roman");
  const FreeTypeFace ft(font.Face());
  // 150 characters with glyphs; added from the top down, the map is still in character order.
  std::vector<char16_t> chars;
  // Walks up from U+0400 collecting characters the face has and Windows-1252 lacks, until 150 are
  // found.
  for (char16_t c = 0x0400; chars.size() < 150; ++c)
    if (ft.Glyph(c) != 0 && WinAnsiCodeOf(c) < 0) chars.push_back(c);
  // Added in reverse, so the sorted used list and not insertion order decides the map order.
  for (auto it = chars.rbegin(); it != chars.rend(); ++it) font.FindOrAddUsedWideChar(*it);

  TPdfFontTrueType& companion = *font.UnicodeFont();
  companion.PrepareForSaving();
  auto* stream = dynamic_cast<TPdfStream*>(companion.Data().ValueByName("ToUnicode"));
  ASSERT_NE(stream, nullptr);
  const std::string cmap = stream->Writer().ToPDFString();

  // Every two-byte code, whatever glyphs are used: a range spans each byte on its own, so the
  // lowest to highest glyph would be a malformed code space.
  std::string expected =
      "/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n/CIDSystemInfo\n<<\n"
      "/Registry (F1+0)\n/Ordering (UCS)\n/Supplement 0\n>> def\n/CMapName /F1+0 def\n"
      "/CMapType 2 def\n1 begincodespacerange\n<0000> <FFFF>\nendcodespacerange\n";
  for (size_t i = 0; i < chars.size(); ++i) {
    // The 150 entries split as 99 then 51; each block opens with its count and closes with
    // endbfchar, and each line maps a glyph id to its UTF-16 code.
    if (i % 99 == 0) expected += (i == 0 ? "99" : "51") + std::string(" beginbfchar\n");
    char line[32];
    std::snprintf(line, sizeof line, "<%04X> <%04X>\n", ft.Glyph(chars[i]), chars[i]);
    expected += line;
    if (i == 98 || i == 149) expected += "endbfchar\n";
  }
  expected += "endcmap\nCMapName currentdict /CMap defineresource pop\nend\nend";
  EXPECT_EQ(cmap, expected);
}

TEST_F(FontsTest, RegistryFindsFamiliesAndReusesFonts) {
  const auto& families = doc_.TrueTypeFonts();
  const int times = registry_.GetTrueTypeFontIndex("Times New Roman");
  ASSERT_GE(times, 0);
  EXPECT_EQ(families[static_cast<size_t>(times)], "Times New Roman");
  // Lookups ignore case but need the whole family name, so "Times" and the empty string give -1.
  EXPECT_EQ(registry_.GetTrueTypeFontIndex("TIMES NEW ROMAN"), times);  // from the cache
  EXPECT_EQ(registry_.GetTrueTypeFontIndex("times new roman"), times);
  EXPECT_EQ(registry_.GetTrueTypeFontIndex("Times"), -1);
  EXPECT_EQ(registry_.GetTrueTypeFontIndex(""), -1);
  // Every listed family maps back to its own position.
  for (size_t i = 0; i < families.size(); ++i)
    EXPECT_EQ(registry_.GetTrueTypeFontIndex(families[i]), static_cast<int>(i)) << families[i];

  const int arial = registry_.GetTrueTypeFontIndex("Arial");
  const int courier = registry_.GetTrueTypeFontIndex("Courier New");
  ASSERT_GE(arial, 0);
  ASSERT_GE(courier, 0);
  const int fallback = registry_.FontFallBackIndex();
  // FindFontIndex also accepts the short names shown: Times, Helvetica and Courier reach Times New
  // Roman, Arial and Courier New.
  EXPECT_EQ(registry_.FindFontIndex("Times", false), times);
  EXPECT_EQ(registry_.FindFontIndex("times new roman", false), times);
  EXPECT_EQ(registry_.FindFontIndex("Helvetica", false), arial);
  EXPECT_EQ(registry_.FindFontIndex("Courier", false), courier);
  EXPECT_EQ(registry_.FindFontIndex("No Such Face", true), courier);
  EXPECT_EQ(registry_.FindFontIndex("No Such Face", false), courier) << "the last name is kept";
  // A fresh unknown name ends on the fallback family, or on Arial when the list has no fallback.
  EXPECT_EQ(registry_.FindFontIndex("Nor This", false), fallback >= 0 ? fallback : arial);

  TPdfFontTrueType* regular = registry_.FindOrCreateTrueTypeFont(times, 0, -1);
  EXPECT_EQ(regular->LogFont().lfCharSet, 204);  // the document's, code page 1251
  EXPECT_EQ(regular->LogFont().lfWeight, 400);
  EXPECT_EQ(regular->LogFont().lfFaceName, "Times New Roman");
  // Giving the document's character set explicitly finds the same font, while another weight or
  // another character set creates a new one; bold, the second font created, takes F1.
  EXPECT_EQ(registry_.FindOrCreateTrueTypeFont(times, 0, 204), regular);
  TPdfFontTrueType* bold = registry_.FindOrCreateTrueTypeFont(times, pfsBold, -1);
  EXPECT_NE(bold, regular);
  EXPECT_EQ(bold->LogFont().lfWeight, 700);
  EXPECT_EQ(bold->ShortCut(), "F1");
  EXPECT_NE(registry_.FindOrCreateTrueTypeFont(times, 0, 0), regular);  // another character set

  TLogFont lf = regular->LogFont();
  lf.lfFaceName = "TIMES NEW ROMAN";
  // The face name matches regardless of case, but an abbreviated name does not.
  EXPECT_EQ(registry_.GetRegisteredTrueTypeFont(lf), regular);
  lf.lfFaceName = "Times";
  EXPECT_EQ(registry_.GetRegisteredTrueTypeFont(lf), nullptr);
  // Indices outside 0 to size-1 throw EPdfInvalidValue.
  EXPECT_THROW(registry_.FindOrCreateTrueTypeFont(static_cast<int>(families.size()), 0, -1),
               EPdfInvalidValue);
  EXPECT_THROW(registry_.FindOrCreateTrueTypeFont(-1, 0, -1), EPdfInvalidValue);
}

}  // namespace
}  // namespace certfill::pdf
