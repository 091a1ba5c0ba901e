// Whole files with hand-written text content, read back by independent PDF tools: the font
// pair of a face, and the subset embedded when the face only substitutes for the family.
#include <ft2build.h>
#include <gtest/gtest.h>
#include FT_FREETYPE_H

#include <sstream>
#include <string>
#include <vector>

#include "pdf/document.h"
#include "pdf/font/font_registry.h"
#include "pdf/font/ttf_font.h"
#include "tests/support/test_support.h"

namespace certfill::pdf {
namespace {

using certfill::testing::QpdfProblems;
using certfill::testing::ReadFile;
using certfill::testing::RunCommand;
using certfill::testing::ShellQuote;
using certfill::testing::TempDir;

// A document that completes its fonts when it ends a file, as the drawing document does.
class FontsDocument : public TPdfDocument {
 public:
  // source_ is declared before registry_, so it is constructed first and already exists when
  // registry_ is built from it here.
  FontsDocument() : registry_(*this, source_) {}
  // Clears the fonts in the destructor body, before the base document is destroyed.
  ~FontsDocument() override { registry_.Clear(); }
  TPdfFontRegistry& Registry() { return registry_; }

 protected:
  // Called as the document saves a file, so the registry completes its fonts before they are
  // written.
  void PrepareFontsForSaving() override { registry_.PrepareForSaving(); }
  // Clears the fonts before the base frees the rest of the document.
  void FreeDoc() override {
    registry_.Clear();
    TPdfDocument::FreeDoc();
  }

 private:
  FontSource source_;
  TPdfFontRegistry registry_;
};

// Writes one line of text at (x, y) points on the current page: Windows-1252 runs in the
// single-byte font, the rest as glyph numbers of the companion.
void ShowText(TPdfDocument& doc, TPdfFontTrueType& font, int size, int x, int y,
              std::u16string_view text) {
  TPdfWrite& W = doc.Canvas().Contents()->Writer();
  TPdfDictionary& resources = *doc.Canvas().PageFontList();
  // Writes a Tf every time, but adds the font to the page's resources only the first time its
  // short name is missing there.
  const auto select = [&](TPdfFont& f) {
    if (!resources.ValueByName(f.ShortCut())) resources.AddItem(f.ShortCut(), &f.Data());
    W.Add('/').Add(f.ShortCut()).Add(' ').Add(size).Add(" Tf\n");
  };
  W.Add("BT\n");
  select(font);
  W.Add(x).Add(' ').Add(y).Add(" Td\n");
  // Splits the text into runs. Characters with a Windows-1252 code above 0 go as escaped bytes in
  // the single-byte font, and the rest go as four-digit hex glyph numbers in its companion. For
  // example, u"ДУБЛИКАТ (№ 2021)" gives a companion run, then " (", then "№", then " 2021)".
  for (size_t i = 0; i < text.size();) {
    if (WinAnsiCodeOf(text[i]) > 0) {
      select(font);
      std::string bytes;
      for (; i < text.size() && WinAnsiCodeOf(text[i]) > 0; ++i)
        bytes += static_cast<char>(WinAnsiCodeOf(text[i]));
      W.Add('(').AddEscapeText(bytes, &font.WinAnsiUsed()).Add(") Tj\n");
    } else {
      std::vector<uint16_t> glyphs;
      for (; i < text.size() && WinAnsiCodeOf(text[i]) <= 0; ++i)
        glyphs.push_back(font.UsedWide()[font.FindOrAddUsedWideChar(text[i])].Glyph);
      // The glyphs are gathered first and the companion is selected after, so its Tf comes just
      // before the hex string.
      select(*font.UnicodeFont());
      W.Add('<');
      for (uint16_t g : glyphs) W.AddHex4(g);
      W.Add("> Tj\n");
    }
  }
  W.Add("ET\n");
}

struct FontLine {
  std::string name, type, embedded;
};

// pdffonts' table: name, type (one or two words), encoding, emb, sub, uni, object, generation.
std::vector<FontLine> ListFonts(const std::filesystem::path& pdf) {
  const auto listed = RunCommand("pdffonts " + ShellQuote(pdf.string()));
  EXPECT_EQ(listed.status, 0) << listed.output;
  std::vector<FontLine> fonts;
  std::istringstream lines(listed.output);
  std::string line;
  for (int n = 0; std::getline(lines, line); ++n) {
    if (n < 2) continue;  // heading and rule
    std::vector<std::string> words;
    std::istringstream in(line);
    for (std::string w; in >> w;) words.push_back(w);
    // Lines with fewer than eight words are not font rows.
    if (words.size() < 8) continue;
    // emb is the fifth word from the end, and the type is the words between the name and the
    // encoding. "TimesNewRoman CID TrueType Identity-H yes no yes 12 0" gives type "CID TrueType"
    // and emb "yes".
    const size_t emb = words.size() - 5;
    std::string type;
    for (size_t k = 1; k + 1 < emb; ++k) type += (type.empty() ? "" : " ") + words[k];
    fonts.push_back({words[0], type, words[emb]});
  }
  return fonts;
}

std::string TextOf(const std::filesystem::path& pdf) {
  const auto text = RunCommand("pdftotext -layout " + ShellQuote(pdf.string()) + " -");
  EXPECT_EQ(text.status, 0) << text.output;
  return text.output;
}

class FontEmbeddingTest : public ::testing::Test {
 protected:
  // Two lines in one face on one page, saved.
  TPdfFontTrueType& Write(const std::string& family) {
    doc_.AddPage();
    const int index = doc_.Registry().GetTrueTypeFontIndex(family);
    EXPECT_GE(index, 0) << family;
    TPdfFontTrueType& font = *doc_.Registry().FindOrCreateTrueTypeFont(index, 0, -1);
    // Two sizes on two lines: the first mixes both fonts and the delimiters, the second is
    // Cyrillic with a space.
    ShowText(doc_, font, 29, 72, 700, u"ДУБЛИКАТ (№ 2021)");
    ShowText(doc_, font, 52, 72, 600, u"Иванова Мария");
    EXPECT_TRUE(doc_.SaveToFile(pdf_));
    EXPECT_EQ(QpdfProblems(pdf_), "");
    return font;
  }

  TempDir dir_;
  std::filesystem::path pdf_ = dir_ / "fonts.pdf";
  FontsDocument doc_;
};

TEST_F(FontEmbeddingTest, SubstituteFaceIsEmbeddedAsASubsetWithItsGlyphNumbers) {
  TPdfFontTrueType& font = Write("Times New Roman");
  // The subset checks below need a substitute face. With the real one installed, the test is
  // skipped.
  if (!font.FaceIsSubstitute()) GTEST_SKIP() << "the real Times New Roman is installed here";

  EXPECT_NE(TextOf(pdf_).find("ДУБЛИКАТ (№ 2021)"), std::string::npos) << TextOf(pdf_);
  EXPECT_NE(TextOf(pdf_).find("Иванова Мария"), std::string::npos);
  const std::vector<FontLine> fonts = ListFonts(pdf_);
  ASSERT_EQ(fonts.size(), 2u);
  EXPECT_EQ(fonts[0].name, "TimesNewRoman");
  EXPECT_EQ(fonts[0].type, "TrueType");
  EXPECT_EQ(fonts[0].embedded, "yes");
  EXPECT_EQ(fonts[1].name, "TimesNewRoman");
  EXPECT_EQ(fonts[1].type, "CID TrueType");
  EXPECT_EQ(fonts[1].embedded, "yes");

  // The program read back: used characters keep their glyph numbers, others are gone.
  ASSERT_NE(font.FontFile2(), nullptr);
  const std::filesystem::path program = dir_ / "subset.ttf";
  // qpdf writes the decoded FontFile2 stream of the saved file into subset.ttf.
  const auto shown =
      RunCommand("qpdf --show-object=" + std::to_string(font.FontFile2()->ObjectNumber()) +
                 " --filtered-stream-data " + ShellQuote(pdf_.string()) + " > " +
                 ShellQuote(program.string()));
  ASSERT_EQ(shown.status, 0) << shown.output;
  const std::string bytes = ReadFile(program);
  // The embedded program must be under a quarter of the full face file.
  EXPECT_LT(bytes.size(), font.Face().FileBytes().size() / 4);

  FT_Library library = nullptr;
  ASSERT_EQ(FT_Init_FreeType(&library), 0);
  FT_Face original = nullptr, subset = nullptr;
  // The original face is opened from its file and its index in that file, to compare glyph
  // numbers.
  ASSERT_EQ(FT_New_Face(library, font.Face().file().c_str(), font.Face().index(), &original), 0);
  ASSERT_EQ(FT_New_Memory_Face(library, reinterpret_cast<const FT_Byte*>(bytes.data()),
                               static_cast<FT_Long>(bytes.size()), 0, &subset),
            0);
  // Each drawn character, from both lines, must be present and keep the glyph number it has in the
  // original face.
  for (char32_t c : std::u32string(U"ДУБЛИКАТИвнаярМ(№ 2021)")) {
    EXPECT_EQ(FT_Get_Char_Index(subset, c), FT_Get_Char_Index(original, c)) << static_cast<int>(c);
    EXPECT_NE(FT_Get_Char_Index(subset, c), 0u) << static_cast<int>(c);
  }
  // FT_Get_Char_Index gives 0 for a character the subset's character map no longer holds.
  for (char32_t c : std::u32string(U"ЖЯzQ"))
    EXPECT_EQ(FT_Get_Char_Index(subset, c), 0u) << "unused " << static_cast<int>(c);
  // The faces are released before the library they were opened with.
  FT_Done_Face(subset);
  FT_Done_Face(original);
  FT_Done_FreeType(library);
}

TEST_F(FontEmbeddingTest, RealFaceIsReferencedByName) {
  TPdfFontTrueType& font = Write("Liberation Serif");
  // Liberation Serif is expected to be found as a real face, so the font carries no FontFile2 and
  // its descriptor names none.
  EXPECT_FALSE(font.FaceIsSubstitute());
  EXPECT_EQ(font.FontFile2(), nullptr);
  EXPECT_EQ(font.FontDescriptor()->ValueByName("FontFile2"), nullptr);

  EXPECT_NE(TextOf(pdf_).find("ДУБЛИКАТ (№ 2021)"), std::string::npos) << TextOf(pdf_);
  const std::vector<FontLine> fonts = ListFonts(pdf_);
  ASSERT_EQ(fonts.size(), 2u);
  // Both the single-byte font and its companion are listed by the face's name and are not
  // embedded.
  for (const FontLine& f : fonts) {
    EXPECT_EQ(f.name, "LiberationSerif");
    EXPECT_EQ(f.embedded, "no");
  }
}

}  // namespace
}  // namespace certfill::pdf
