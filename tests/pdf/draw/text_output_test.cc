// Text records replayed into page content: the operators byte for byte, the fitting to the
// recorded width, and whole files read back by independent PDF tools.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "text/code_page.h"
#include "pdf/draw/document_gdi.h"
#include "pdf/draw/replay_engine.h"
#include "pdf/font/font_registry.h"
#include "pdf/font/ttf_font.h"
#include "tests/pdf/draw/draw_test_util.h"
#include "tests/pdf/pdf_test_util.h"
#include "tests/support/test_support.h"

namespace certfill::pdf {
namespace {

using certfill::testing::QpdfProblems;
using certfill::testing::RunCommand;
using certfill::testing::ShellQuote;
using certfill::testing::TempDir;
using testing::NewProgramDocument;
using testing::ReplayCurrentPage;

constexpr float kPointsPerUnit = 72.0f / 254.0f;

std::string Real(double v) {
  return testing::Written([&](TPdfWrite& w) { w.AddWithSpace(v); });
}

// The glyph numbers of a text in a single-byte font's face, as the companion writes them.
std::string GlyphHex(TPdfFontTrueType& font, std::u16string_view text) {
  return testing::Written([&](TPdfWrite& w) {
    for (char16_t c : text) w.AddHex4(font.UsedWide()[font.FindOrAddUsedWideChar(c)].Glyph);
  });
}

class TextOutputTest : public ::testing::Test {
 protected:
  void SetUp() override {
    doc_ = NewProgramDocument();
    doc_->AddPage();
    Canvas().Font().SetName("Times");
    Canvas().Font().SetSize(29);  // an em of 39 units, 11.06 points
    lf_ = Canvas().Font().LogFont();
  }
  TRecordingCanvas& Canvas() { return doc_->PageCanvas(); }
  TPdfFontTrueType& Font(size_t i) {
    return static_cast<TPdfFontTrueType&>(*doc_->FontRegistry().FontList().at(i));
  }
  // The baseline of a top-left aligned text drawn at y, in points, as the content writes it.
  std::string Td(int x, int y) {
    const TRealizedFont& f = doc_->DC().Realize(lf_);
    return Real(x * kPointsPerUnit) +
           Real(595 - static_cast<float>(y + f.metrics.ascent) * kPointsPerUnit) + "Td\n";
  }

  std::unique_ptr<TPdfDocumentGDI> doc_;
  TLogFont lf_;
};

TEST_F(TextOutputTest, RussianTextIsOneGlyphStringOfTheCompanionAfterTheFontOfThePage) {
  Canvas().TextOut(100, 200, "ДУБЛИКАТ");
  const std::string content = ReplayCurrentPage(*doc_);

  ASSERT_EQ(doc_->FontRegistry().FontList().size(), 2u);
  TPdfFontTrueType& ttf = Font(0);
  EXPECT_EQ(ttf.Name(), "TimesNewRoman");  // "Times" is written as "Times New Roman"
  EXPECT_EQ(ttf.UnicodeFont(), &Font(1));
  const std::string glyphs = GlyphHex(ttf, u"ДУБЛИКАТ");
  ASSERT_EQ(glyphs.size(), 32u);
  EXPECT_EQ(glyphs.find("0000"), std::string::npos) << glyphs;
  EXPECT_EQ(content, "q\n/F0 11.06 Tf\n0 0 0 rg\nBT\n" + Td(100, 200) + "/F1 11.06 Tf\n<" + glyphs +
                         "> Tj\nET\nQ\n");
  // Both fonts are resources of the page.
  EXPECT_NE(doc_->CurrentPage()->GetResources("Font"), nullptr);
  EXPECT_NE(doc_->Canvas().PageFontList()->ValueByName("F0"), nullptr);
  EXPECT_NE(doc_->Canvas().PageFontList()->ValueByName("F1"), nullptr);
}

TEST_F(TextOutputTest, RunsSwitchFontsAtEveryBoundaryAndTheStateIsWrittenOnlyOnChange) {
  Canvas().TextOut(100, 200, "2021");
  Canvas().TextOut(100, 300, "2022");
  const std::string digitsOnly = ReplayCurrentPage(*doc_);
  // Digits are 19.5 units wide at this em and recorded as 20 each: the text is stretched to
  // the recorded width.
  EXPECT_NE(digitsOnly.find("BT\n" + Td(100, 200) + "(2021) Tj\nET\n"), std::string::npos)
      << digitsOnly;
  EXPECT_NE(digitsOnly.find("BT\n" + Td(100, 300) + "(2022) Tj\nET\n"), std::string::npos)
      << digitsOnly;
  EXPECT_EQ(digitsOnly.find("Tf"), digitsOnly.rfind("Tf")) << "one font for both texts";
  EXPECT_EQ(digitsOnly.find("rg"), digitsOnly.rfind("rg")) << "one colour for both texts";
  EXPECT_EQ(doc_->FontRegistry().FontList().size(), 1u) << "no companion without a need";

  doc_->AddPage();
  Canvas().Font().SetName("Times");
  Canvas().Font().SetSize(29);
  Canvas().TextOut(100, 200, "июня года");
  const std::string content = ReplayCurrentPage(*doc_);
  TPdfFontTrueType& ttf = Font(0);
  // The recorded and the PDF widths of a space may differ by a unit: fitting is checked below.
  const size_t bt = content.find("BT\n");
  ASSERT_NE(bt, std::string::npos) << content;
  EXPECT_EQ(content.substr(0, content.find('\n', content.find('\n') + 1) + 1), "q\n/F0 11.06 Tf\n")
      << "a new page writes its font again";
  EXPECT_NE(content.find("BT\n" + Td(100, 200) + "/F1 11.06 Tf\n<" + GlyphHex(ttf, u"июня") +
                         "> Tj\n/F0 11.06 Tf\n( ) Tj\n/F1 11.06 Tf\n<" + GlyphHex(ttf, u"года") +
                         "> Tj\nET\n"),
            std::string::npos)
      << content;
}

TEST_F(TextOutputTest, SingleByteRunsEscapeDelimitersAndWriteTheNoBreakSpaceAsASpace) {
  Canvas().TextOut(0, 0, "a(b)c\\d\u00A0e");
  const std::string content = ReplayCurrentPage(*doc_);
  EXPECT_NE(content.find("(a\\(b\\)c\\\\d e) Tj\n"), std::string::npos) << content;
  EXPECT_TRUE(Font(0).WinAnsiUsed().test(32)) << "its width is the space's";
  EXPECT_FALSE(Font(0).WinAnsiUsed().test(0xA0));
}

// Replays the page after giving its only text record advances that add up to the PDF width
// plus delta units.
struct FitCase {
  const char* text;
  int delta;
  bool wordSpacing, scaling;
};

class FittingTest : public TextOutputTest, public ::testing::WithParamInterface<FitCase> {};

TEST_P(FittingTest, DifferenceGoesOverTheSpacesOrIntoTheScaleAndIsUndoneAfterTheText) {
  const FitCase& fit = GetParam();
  Canvas().TextOut(100, 200, fit.text);
  TPdfPageGDI* page = doc_->CurrentPage();
  page->FlushPageCanvas();
  page->SetPageCurrentMetaFile();
  // The PDF width in units, as the replay computes it, from the font selected for the text.
  doc_->Canvas().SetPage(page);
  doc_->Canvas().SetFont(lf_, 39 * kPointsPerUnit);
  const std::u16string text = text::Utf8ToUtf16(fit.text);
  const int d =
      static_cast<int>(std::nearbyint(doc_->Canvas().UnicodeTextWidth(text) / kPointsPerUnit));
  for (TEmrRecord& r : page->PageCurrentMetaFile()->Records()) {
    if (auto* t = std::get_if<TEmrExtTextOutW>(&r)) {
      std::fill(t->Dx.begin(), t->Dx.end(), 0);
      t->Dx.back() = d + fit.delta;
      t->rclBounds.Right = t->rclBounds.Left + d + fit.delta - 1;
    }
  }
  page->ReleasePageCurrentMetaFile();
  const std::string content = ReplayCurrentPage(*doc_);

  const int spaces = static_cast<int>(std::count(text.begin(), text.end(), u' '));
  const std::string tw =
      Real(static_cast<float>(fit.delta) * kPointsPerUnit / static_cast<float>(spaces)) + "Tw\n";
  const float hscale = static_cast<float>(d + fit.delta) * 100 / static_cast<float>(d);
  const std::string tz = testing::Written([&](TPdfWrite& w) { w.Add(double{hscale}); }) + " Tz\n";
  const size_t bt = content.find("BT\n"), et = content.find("ET\n");
  ASSERT_NE(et, std::string::npos) << content;
  const std::string before = content.substr(0, bt), after = content.substr(et + 3);
  EXPECT_EQ(before.find("Tw"),
            fit.wordSpacing ? before.find(tw) + tw.size() - 3 : std::string::npos)
      << content;
  EXPECT_EQ(before.find("Tz"), fit.scaling ? before.find(tz) + tz.size() - 3 : std::string::npos)
      << content;
  EXPECT_EQ(after,
            std::string(fit.wordSpacing ? "0 Tw\n" : "") + (fit.scaling ? "100 Tz\n" : "") + "Q\n");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FittingTest,
    ::testing::Values(FitCase{"ab cd", 0, false, false},  // the widths agree
                      FitCase{"ab cd", 3, true, false},   // over the one space
                      FitCase{"a b c", 1, false, true},   // less than a unit per space
                      FitCase{"ab cd", -3, false, true},  // narrower: scaled
                      FitCase{"abcd", 3, false, true},    // no space: scaled
                      FitCase{"abcdefghijklmnopqrstuvwxyzabcdefghijklmnop", 3, false, false}));
// The last one is inside the 99-101 % band.

TEST_F(TextOutputTest, WinAnsiCodesAgreeWithTheCodePage) {
  for (int b = 1; b < 256; ++b)
    EXPECT_EQ(WinAnsiCodeOf(text::CodePageToUnicode(1252, static_cast<uint8_t>(b))), b) << b;
  EXPECT_EQ(WinAnsiCodeOf(u'Д'), -1);
  EXPECT_EQ(WinAnsiCodeOf(u'№'), -1);
  // Every other unit: a code exactly when a byte of the code page stands for it.
  std::vector<int> code(0x10000, -1);
  for (int b = 0; b < 256; ++b) {
    const char16_t c = text::CodePageToUnicode(1252, static_cast<uint8_t>(b));
    if (code[c] < 0) code[c] = b;
  }
  for (int c = 0; c < 0x10000; ++c)
    ASSERT_EQ(WinAnsiCodeOf(static_cast<char16_t>(c)), code[c]) << std::hex << c;
}

TEST_F(TextOutputTest, ANewDocumentStartsWithFreshFonts) {
  Canvas().TextOut(0, 0, "Иванов");
  ReplayCurrentPage(*doc_);
  doc_->NewDoc();
  EXPECT_TRUE(doc_->FontRegistry().FontList().empty());
  doc_->AddPage();
  Canvas().Font().SetName("Times");
  Canvas().Font().SetSize(29);
  Canvas().TextOut(0, 0, "Петров");
  EXPECT_NE(ReplayCurrentPage(*doc_).find("/F0 11.06 Tf\n"), std::string::npos);
  TempDir dir;
  ASSERT_TRUE(doc_->SaveToFile(dir / "again.pdf"));
  EXPECT_EQ(QpdfProblems(dir / "again.pdf"), "");
}

// ---- whole files ----

struct Word {
  std::string text;
  double xMin, yMin;
};

// The words pdftotext finds, with their boxes (points from the top-left corner).
std::vector<Word> Words(const std::filesystem::path& pdf) {
  const auto r = RunCommand("pdftotext -bbox " + ShellQuote(pdf.string()) + " -");
  EXPECT_EQ(r.status, 0) << r.output;
  std::vector<Word> words;
  std::istringstream in(r.output);
  for (std::string line; std::getline(in, line);) {
    double x0, y0, x1, y1;
    char text[256];
    if (std::sscanf(line.c_str(),
                    " <word xMin=\"%lf\" yMin=\"%lf\" xMax=\"%lf\" yMax=\"%lf\">%255[^<]", &x0, &y0,
                    &x1, &y1, text) == 5)
      words.push_back({text, x0, y0});
  }
  return words;
}

TEST(TextFileTest, RussianTextReadsBackInItsPlaceWithTheFontsListed) {
  TempDir dir;
  const auto pdf = dir / "text.pdf";
  auto doc = NewProgramDocument();
  doc->AddPage();
  TRecordingCanvas& c = doc->PageCanvas();
  c.Font().SetName("Times");
  c.Font().SetSize(29);
  c.TextOut(200, 300, "ДУБЛИКАТ № 2021");
  c.Font().SetSize(52);
  c.TextOut(200, 700, "Иванова Мария Петровна");
  c.Font().SetSize(29);
  c.TextOut(1500, 1200, "15 июня 2021 года");
  const TLogFont base = c.Font().LogFont();  // the surface goes with the save
  ASSERT_TRUE(doc->SaveToFile(pdf));
  EXPECT_EQ(QpdfProblems(pdf), "");

  const auto text = RunCommand("pdftotext -layout " + ShellQuote(pdf.string()) + " -");
  for (const char* line : {"ДУБЛИКАТ № 2021", "Иванова Мария Петровна", "15 июня 2021 года"})
    EXPECT_NE(text.output.find(line), std::string::npos) << line << "\n" << text.output;

  // Each text's first word starts where it was drawn, on the baseline the face's Windows
  // ascent below y. pdftotext puts the top of a word the font's typographic ascent above it.
  struct Placed {
    const char* word;
    int x, y, points;
  };
  const auto& ttf = static_cast<TPdfFontTrueType&>(*doc->FontRegistry().FontList()[0]);
  const std::vector<Word> words = Words(pdf);
  for (const Placed& p : {Placed{"ДУБЛИКАТ", 200, 300, 29}, Placed{"Иванова", 200, 700, 52},
                          Placed{"15", 1500, 1200, 29}}) {
    const auto w =
        std::find_if(words.begin(), words.end(), [&](const Word& w) { return w.text == p.word; });
    ASSERT_NE(w, words.end()) << p.word;
    TLogFont lf = base;
    lf.lfHeight = -(p.points * 96 + 36) / 72;
    const int ascent = doc->DC().Realize(lf).metrics.ascent;
    const double size = -lf.lfHeight * kPointsPerUnit;
    EXPECT_NEAR(w->xMin, p.x * kPointsPerUnit, 0.5) << p.word;
    EXPECT_NEAR(w->yMin, (p.y + ascent) * kPointsPerUnit - ttf.Ascent() * size / 1000, 0.3)
        << p.word;
  }

  const auto fonts = RunCommand("pdffonts " + ShellQuote(pdf.string()));
  ASSERT_EQ(fonts.status, 0) << fonts.output;
  const bool substitute =
      static_cast<TPdfFontTrueType&>(*doc->FontRegistry().FontList()[0]).FaceIsSubstitute();
  std::istringstream lines(fonts.output);
  std::vector<std::string> rows;
  for (std::string line; std::getline(lines, line);)
    if (line.rfind("TimesNewRoman ", 0) == 0) rows.push_back(line);
  ASSERT_EQ(rows.size(), 2u) << fonts.output;
  EXPECT_NE(rows[0].find(" TrueType "), std::string::npos) << rows[0];
  EXPECT_NE(rows[1].find(" CID TrueType "), std::string::npos) << rows[1];
  for (const std::string& row : rows)
    EXPECT_NE(row.find(substitute ? " yes " : " no "), std::string::npos) << row;

  if (const char* keep = std::getenv("CERTFILL_KEEP_TEXT_PDF")) {
    std::filesystem::copy_file(pdf, keep, std::filesystem::copy_options::overwrite_existing);
  }
}

}  // namespace
}  // namespace certfill::pdf
