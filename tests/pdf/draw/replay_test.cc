/*
 * Checks how a page's recorded drawing is replayed into PDF content: the mapping from logical
 * units to points, the operators written for lines and fills, the font state handed to text
 * records, and the stack of saved states. Each test builds a fresh document with
 * NewProgramDocument, adds a page and draws on PageCanvas. ReplayCurrentPage then returns the
 * page's content string. TextSpy replaces the text handler, so text records and the state around
 * them can be inspected without any text output. The last test checks that an exception from a
 * record still leaves the content closed by Q.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pdf/draw/document_gdi.h"
#include "pdf/draw/replay_engine.h"
#include "pdf/errors.h"
#include "tests/pdf/draw/draw_test_util.h"
#include "tests/pdf/pdf_test_util.h"
#include "tests/support/test_support.h"

namespace certfill::pdf {
namespace {

using testing::NewProgramDocument;
using testing::ReplayCurrentPage;

// Formats v the way the PDF writer writes a number, trailing space included, so expected strings
// compare byte for byte.
std::string Real(double v) {
  return testing::Written([&](TPdfWrite& w) { w.AddWithSpace(v); });
}

TEST(MappingTest, LogicalUnitsToPointsOnA4Landscape) {
  auto doc = NewProgramDocument();
  doc->AddPage();
  doc->PageCanvas().MoveTo(0, 0);
  ReplayCurrentPage(*doc);  // leaves the canvas mapped as for the page
  const TPdfCanvasGDI& c = doc->Canvas();
  // The scale is 72/254 points per unit, so 2970 by 2099 units fill the 841.89 by 595 point
  // landscape page. Y is flipped, so unit 0 lands at 595.
  EXPECT_FLOAT_EQ(c.FDevScaleX, 0.28346458f);
  EXPECT_EQ(Real(c.I2X(0)) + Real(c.I2Y(0)), "0 595 ");
  EXPECT_EQ(Real(c.I2X(2970)) + Real(c.I2Y(2099)), "841.89 0 ");
  EXPECT_EQ(Real(c.I2X(100)), "28.35 ");

  // With true, the far edges move in by one unit and the edges are ordered. Right is 299 units,
  // 84.76, and Top is 595 minus 299 units, 510.24, so Top is smaller than Bottom at 595 minus 100
  // units, 566.65.
  const TPdfRect r = c.RectI({100, 100, 300, 300}, true);
  EXPECT_EQ(Real(r.Left) + Real(r.Right) + Real(r.Top) + Real(r.Bottom),
            "28.35 84.76 510.24 566.65 ");
  const TPdfRect raw = c.RectI({100, 100, 300, 300}, false);
  EXPECT_GT(raw.Top, raw.Bottom);  // y flipped, not swapped back
}

// One replay case: a name for the failure message, the drawing done on the page canvas, and the
// exact content expected.
struct LineCase {
  const char* name;
  void (*draw)(TRecordingCanvas&);
  const char* content;
};

const LineCase kLineCases[] = {
    {"first line of a page writes the pen settings",
     [](TRecordingCanvas& c) {
       // (100, 200) maps to 28.35 and 595 - 56.69 = 538.31. A pen width of 1 unit is written as
       // 0.28 w.
       c.MoveTo(100, 200);
       c.LineTo(500, 200);
     },
     "q\n0 0 0 RG\n[] 0 d\n1 J\n0.28 w\n28.35 538.31 m\n141.73 538.31 l\nS\nQ\n"},
    {"a second line writes the pen settings no more",
     [](TRecordingCanvas& c) {
       c.MoveTo(100, 200);
       c.LineTo(500, 200);
       c.MoveTo(500, 200);
       c.LineTo(500, 600);
     },
     "q\n0 0 0 RG\n[] 0 d\n1 J\n0.28 w\n28.35 538.31 m\n141.73 538.31 l\nS\n"
     "141.73 538.31 m\n141.73 424.92 l\nS\nQ\n"},
    {"a line without a move starts at (0, 0)", [](TRecordingCanvas& c) { c.LineTo(100, 100); },
     "q\n0 0 0 RG\n[] 0 d\n1 J\n0.28 w\n0 595 m\n28.35 566.65 l\nS\nQ\n"},
    {"a fill with the white brush remembers its colour",
     [](TRecordingCanvas& c) {
       // A fill also loses its far edge: 100..300 gives a 199-unit side, 56.41 points, and 0..10
       // gives 9 units, 2.55.
       c.FillRect({100, 100, 300, 300});
       c.FillRect({0, 0, 10, 10});
     },
     "q\nn\n1 1 1 rg\n28.35 510.24 56.41 56.41 re\nf\nn\n0 592.45 2.55 2.55 re\nf\nQ\n"},
    {"pen colour, width and dashes are written when they change, with no stray stroke",
     [](TRecordingCanvas& c) {
       c.MoveTo(0, 0);
       c.LineTo(10, 0);
       // Colour 0x0000FF is written as 1 0 0, and width 3 becomes 0.85 w. The next segment starts
       // again from the current point with its own stroke.
       c.Pen().SetColor(0x0000FF);
       c.Pen().SetWidth(3);
       c.Pen().SetStyle(psDash);
       c.LineTo(20, 0);
       // Going back to solid rewrites only the dash pattern and the cap, not the colour or the
       // width, because those did not change.
       c.Pen().SetStyle(psSolid);
       c.LineTo(30, 0);
     },
     "q\n0 0 0 RG\n[] 0 d\n1 J\n0.28 w\n0 595 m\n2.83 595 l\nS\n"
     "1 0 0 RG\n[4 4 ] 0 d\n1 J\n0.85 w\n2.83 595 m\n5.67 595 l\nS\n"
     "[] 0 d\n1 J\n5.67 595 m\n8.5 595 l\nS\nQ\n"},
    {"an invisible pen and a clear brush draw nothing",
     [](TRecordingCanvas& c) {
       c.Pen().SetStyle(psClear);
       c.Brush().SetStyle(bsClear);
       c.MoveTo(10, 10);
       c.LineTo(20, 20);
       c.FillRect({0, 0, 10, 10});
     },
     "q\nQ\n"},
    {"a red brush after the white one",
     [](TRecordingCanvas& c) {
       c.FillRect({0, 0, 10, 10});
       c.Brush().SetColor(0x0000FF);
       c.FillRect({0, 0, 10, 10});
     },
     "q\nn\n1 1 1 rg\n0 592.45 2.55 2.55 re\nf\nn\n1 0 0 rg\n0 592.45 2.55 2.55 re\nf\nQ\n"},
};

TEST(LinesAndFillsTest, ReplayToTheseOperators) {
  for (const LineCase& c : kLineCases) {
    auto doc = NewProgramDocument();
    doc->AddPage();
    c.draw(doc->PageCanvas());
    EXPECT_EQ(ReplayCurrentPage(*doc), c.content) << c.name;
  }
}

// Stands in for the text output: sees each text record with the graphics state around it.
class TextSpy : public TPdfEnum {
 public:
  using TPdfEnum::TPdfEnum;
  // Throws on request before recording anything. Otherwise it keeps the record together with the
  // font state and the clip box current at that moment.
  void TextOut(const TEmrExtTextOutW& R) override {
    if (throwOnText) throw std::runtime_error("text failed");
    records.push_back(R);
    states.push_back(State().font);
    clips.push_back(GetClipRect());
  }
  bool throwOnText = false;
  std::vector<TEmrExtTextOutW> records;
  std::vector<TPdfEnumStateFont> states;
  std::vector<TPdfBox> clips;
};

TEST(ReplayTextTest, TextRecordsReachTheHandlerWithTheSelectedFont) {
  auto doc = NewProgramDocument();
  doc->AddPage();
  TRecordingCanvas& canvas = doc->PageCanvas();
  canvas.Font().SetName("Times");
  canvas.Font().SetSize(29);
  canvas.Font().SetColor(0x336699);
  canvas.TextOut(100, 200, "ДУБЛИКАТ");
  const int width = canvas.TextWidth("ДУБЛИКАТ");
  canvas.Font().SetSize(52);
  canvas.TextOut(10, 20, "2021");
  // The expected ascent and descent come from the face that "Times" resolves to at the height of
  // 29 points.
  const TextMetrics m29 = doc->Fonts().Resolve("Times New Roman").face->At(-39).Metrics();

  TextSpy spy(doc->Canvas());
  // The spy replaces the text output, so only the saved-state bracket remains in the content.
  EXPECT_EQ(ReplayCurrentPage(*doc, &spy), "q\nQ\n");  // the spy stands in for the text output
  ASSERT_EQ(spy.records.size(), 2u);
  EXPECT_EQ(spy.records[0].text, u"ДУБЛИКАТ");
  EXPECT_EQ(spy.records[0].Dx.size(), 8u);
  EXPECT_EQ(spy.records[0].ptlReference, (TPoint{100, 200}));
  const TPdfEnumStateFont& f = spy.states[0];
  EXPECT_EQ(f.LogFont.lfFaceName, "Times");
  // 29 points at 96 per inch round to a height of -39 units, and 52 points to -69, as checked
  // below.
  EXPECT_EQ(f.LogFont.lfHeight, -39);
  EXPECT_EQ(f.spec.cell, 39);
  EXPECT_EQ(f.spec.ascent, m29.ascent);
  EXPECT_EQ(f.spec.descent, m29.descent);
  EXPECT_EQ(f.color, 0x336699);
  EXPECT_EQ(f.BkMode, OPAQUE);
  EXPECT_EQ(f.BkColor, 0xFFFFFF);
  EXPECT_EQ(f.align, 0);
  EXPECT_EQ(spy.states[1].LogFont.lfHeight, -69);
  EXPECT_EQ(spy.states[1].spec.cell, 69);
  // The clip box is the box around the page's drawing: both texts.
  const TPdfBox clip = spy.clips[0];
  // The box runs from the second text's x to the first text's right edge, one unit in from x plus
  // its width, and reaches up to y 20 mapped to points.
  EXPECT_FLOAT_EQ(clip.Left, doc->Canvas().I2X(10));
  EXPECT_FLOAT_EQ(clip.Left + clip.Width, doc->Canvas().I2X(100 + width - 1));
  EXPECT_FLOAT_EQ(clip.Top + clip.Height, doc->Canvas().I2Y(20));
}

TEST(ReplayEngineTest, SavedStatesAreRestoredAndBounded) {
  auto doc = NewProgramDocument();
  doc->AddPage();
  doc->Canvas().SetPage(doc->CurrentPage());
  TPdfEnum e(doc->Canvas());
  // Nothing has been saved yet, so restoring fails.
  EXPECT_THROW(e.RestoreDC(), EPdfAssertionFailed);
  e.State().pen.color = 0x123456;
  e.EnumEMFFunc(TEmrSaveDC{});
  e.State().pen.color = 0xFF;
  e.EnumEMFFunc(TEmrRestoreDC{});
  EXPECT_EQ(e.State().pen.color, 0x123456);
  // The restore above emptied the stack, so kMaxStates - 1 saves fill it and the next one fails.
  for (int i = 1; i < TPdfEnum::kMaxStates; ++i) e.SaveDC();
  EXPECT_EQ(e.nDC, TPdfEnum::kMaxStates - 1);
  EXPECT_THROW(e.SaveDC(), EPdfAssertionFailed);

  // Handles outside the table and unknown objects are ignored.
  e.EnumEMFFunc(TEmrHeader{{}, 1});
  e.EnumEMFFunc(TEmrSelectObject{7});
  e.EnumEMFFunc(TEmrCreatePen{0, PS_SOLID, {1, 0}, 0xFF});
  e.EnumEMFFunc(TEmrDeleteObject{2});
  EXPECT_EQ(e.State().pen.color, 0x123456);
}

TEST(ReplayEngineTest, AFailingRecordStillClosesTheSavedState) {
  auto doc = NewProgramDocument();
  doc->AddPage();
  doc->PageCanvas().LineTo(10, 10);
  doc->PageCanvas().TextOut(0, 0, "x");
  doc->PageCanvas().LineTo(20, 20);
  TextSpy spy(doc->Canvas());
  spy.throwOnText = true;
  EXPECT_THROW(ReplayCurrentPage(*doc, &spy), std::runtime_error);
  // The exception escapes the replay, so the content is read from the canvas stream itself.
  const std::string content = doc->Canvas().Contents()->Writer().ToPDFString();
  EXPECT_EQ(content.substr(0, 2), "q\n");
  EXPECT_EQ(content.substr(content.size() - 4), "S\nQ\n");
  // 5.67 would be the last line's end, 20 units. Its absence shows the replay stopped at the text
  // record.
  EXPECT_EQ(content.find("5.67"), std::string::npos) << content;  // nothing after the text
}

}  // namespace
}  // namespace certfill::pdf
