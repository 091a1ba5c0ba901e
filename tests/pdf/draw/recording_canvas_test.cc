/*
 * Checks how the recording canvas turns drawing calls into a page's list of records: the canvas
 * size in logical units, font heights, text measured from the face the font objects use, when
 * font, brush and pen records appear and how they are reused, one recording per page, and errors
 * on misuse.
 */
#include "pdf/draw/recording_canvas.h"

#include <gtest/gtest.h>

#include <numeric>
#include <vector>

#include "pdf/draw/document_gdi.h"
#include "pdf/font/family_lookup.h"
#include "pdf/errors.h"
#include "tests/pdf/draw/draw_test_util.h"

namespace certfill::pdf {
namespace {

using testing::NewProgramDocument;

// Record types from index `from` on, so a test can compare only what its last calls added.
std::vector<uint32_t> Types(const TRecording& r, size_t from = 0) {
  std::vector<uint32_t> types;
  for (size_t i = from; i < r.Records().size(); ++i) types.push_back(RecordType(r.Records()[i]));
  return types;
}

template <class T>
const T& Nth(const TRecording& r, size_t i) {
  // at() and std::get throw on a bad index or a record of another type, so a wrong position fails
  // the test instead of reading garbage.
  return std::get<T>(r.Records().at(i));
}

TEST(PageCanvasSizeTest, IsTheMediaBoxInLogicalUnits) {
  struct Case {
    int lpi;
    bool landscape;
    TSize size;
  } cases[] = {{254, true, {2970, 2099}}, {254, false, {2099, 2970}}, {96, false, {793, 1123}}};
  for (const Case& c : cases) {
    TPdfDocumentGDI doc;
    EXPECT_EQ(doc.PageCanvasSize(), (TSize{0, 0}));  // no page yet
    doc.SetScreenLogPixels(c.lpi);
    doc.SetDefaultPageLandscape(c.landscape);
    doc.AddPage();
    EXPECT_EQ(doc.PageCanvasSize(), c.size) << c.lpi << " " << c.landscape;
  }
}

TEST(CanvasFontTest, SizeInPointsGivesTheEmHeightAt96Dpi) {
  auto doc = NewProgramDocument();
  doc->AddPage();
  TCanvasFont& font = doc->PageCanvas().Font();
  EXPECT_EQ(font.Name(), "Tahoma");
  EXPECT_EQ(font.Size(), 8);
  // Height is minus the points times 96 / 72, rounded: 29 gives -38.67, so -39; 52 gives -69; 100
  // gives -133.
  for (auto [points, height] : {std::pair{29, -39}, {52, -69}, {100, -133}}) {
    font.SetSize(points);
    EXPECT_EQ(font.Height(), height) << points;
    EXPECT_EQ(font.Size(), points);
  }
}

// What is measured, what is recorded and what the font objects will write come from one face
// at one em: the one that serves "Times New Roman".
TEST(CanvasFontTest, MeasuringTimesAgreesWithTheRecordAndTheFontSource) {
  auto doc = NewProgramDocument();
  doc->AddPage();
  TRecordingCanvas& canvas = doc->PageCanvas();
  canvas.Font().SetName("Times");
  canvas.Font().SetSize(29);
  const std::string text = "ДУБЛИКАТ 2021 «Ё»";
  const int width = canvas.TextWidth(text);
  const int height = canvas.TextHeight(text);
  canvas.TextOut(100, 200, text);

  const int family =
      TrueTypeFamilyFor(doc->TrueTypeFonts(), doc->FontFallBackIndex(), "Times", false);
  ASSERT_GE(family, 0);
  EXPECT_EQ(doc->TrueTypeFonts()[family], "Times New Roman");
  // -39 is the height for 29 points, the same em the canvas recorded.
  const ScaledFont direct = doc->Fonts().Resolve("Times New Roman").face->At(-39);
  const std::vector<int> advances = direct.Advances(text);

  const TRecording& rec = *doc->CurrentPage()->PageCurrentMetaFile();
  // The text record comes second to last; the last is the pen move to the text's end.
  const auto& out = std::get<TEmrExtTextOutW>(rec.Records().at(rec.Records().size() - 2));
  EXPECT_EQ(out.Dx, std::vector<int32_t>(advances.begin(), advances.end()));
  EXPECT_EQ(width, std::accumulate(advances.begin(), advances.end(), 0));
  EXPECT_GT(width, 0);
  EXPECT_EQ(height, direct.Metrics().height);
  // The bounds are inclusive, so the right edge is x + width - 1 and the bottom y + height - 1.
  EXPECT_EQ(out.rclBounds, (TInclusiveRect{100, 200, 100 + width - 1, 200 + height - 1}));
}

TEST(RecordingCanvasTest, RecordsFontBrushAndPenWhenFirstNeededInOrder) {
  auto doc = NewProgramDocument();
  doc->AddPage();
  TRecordingCanvas& canvas = doc->PageCanvas();
  const TRecording& rec = *doc->CurrentPage()->PageCurrentMetaFile();
  EXPECT_EQ(Types(rec), (std::vector<uint32_t>{TEmrHeader::kType}));

  canvas.Font().SetName("Times");
  canvas.Font().SetSize(29);
  canvas.Font().SetColor(0x0000FF);
  canvas.TextOut(50, 60, "Aé");
  // The positions match what Nth reads below: font creation at 1, text color at 3, brush at 4,
  // background mode at 7, text at 8 and the pen move at 9.
  EXPECT_EQ(Types(rec, 1), (std::vector<uint32_t>{82, 37, 24, 39, 37, 25, 18, 84, 27}));
  EXPECT_EQ(Nth<TEmrExtCreateFontIndirectW>(rec, 1).elfw.lfHeight, -39);
  EXPECT_EQ(Nth<TEmrExtCreateFontIndirectW>(rec, 1).elfw.lfFaceName, "Times");
  EXPECT_EQ(Nth<TEmrSetTextColor>(rec, 3).crColor, 0x0000FFu);
  EXPECT_EQ(Nth<TEmrCreateBrushIndirect>(rec, 4).lbColor, 0xFFFFFFu);
  EXPECT_EQ(Nth<TEmrSetBkMode>(rec, 7).iMode, static_cast<uint32_t>(OPAQUE));
  const auto& out = Nth<TEmrExtTextOutW>(rec, 8);
  EXPECT_EQ(out.ptlReference, (TPoint{50, 60}));
  EXPECT_EQ(out.fOptions, 0u);
  EXPECT_TRUE(out.rcl.IsEmpty());
  EXPECT_EQ(out.text, u"Aé");
  // After the text the pen moves by the sum of the advances to the text's end, and PenPos reports
  // the same point.
  EXPECT_EQ(Nth<TEmrMoveToEx>(rec, 9).ptl, (TPoint{50 + out.Dx[0] + out.Dx[1], 60}));
  EXPECT_EQ(canvas.PenPos(), Nth<TEmrMoveToEx>(rec, 9).ptl);

  // The brush is selected already; the pen comes now. A font change deselects the font, and
  // the font is recorded again only when it is used.
  const size_t before = rec.Records().size();
  canvas.LineTo(300, 400);
  canvas.Font().SetSize(52);
  canvas.Font().SetSize(52);  // no change
  canvas.Pen().SetColor(0xFF0000);
  canvas.FillRect({0, 0, 10, 10});
  EXPECT_EQ(Types(rec, before), (std::vector<uint32_t>{38, 37, 20, 54, 37, 76}));
  // The font change selects the stock system font instead of creating the new font, which is
  // created only when used.
  EXPECT_EQ(Nth<TEmrSelectObject>(rec, before + 4).ihObject, ENHMETA_STOCK_OBJECT | SYSTEM_FONT);

  // Back to the first font: selected again by its handle, not created anew.
  canvas.Font().SetSize(29);
  const size_t again = rec.Records().size();
  canvas.TextWidth("x");
  EXPECT_EQ(Types(rec, again), (std::vector<uint32_t>{37, 24}));
  // The first font created took handle 1, so going back to size 29 reuses it.
  EXPECT_EQ(Nth<TEmrSelectObject>(rec, again).ihObject, 1u);

  doc->CurrentPage()->FlushPageCanvas();
  const TRecording& done = *doc->CurrentPage()->PageMetaFile();
  // Flushing closes the recording with three selections and a final record.
  EXPECT_EQ(Types(done, done.Records().size() - 4), (std::vector<uint32_t>{37, 37, 37, 14}));
  const auto& header = Nth<TEmrHeader>(done, 0);
  EXPECT_EQ(header.nHandles, 3u);  // font 29, brush, pen; font 52 and the red pen never used
  // The bounds cover everything drawn: the rectangle from (0, 0), the line to (300, 400) and the
  // text between them.
  EXPECT_EQ(header.rclBounds, (TInclusiveRect{0, 0, 300, 400}));
}

TEST(RecordingCanvasTest, TwoPagesKeepSeparateRecordings) {
  auto doc = NewProgramDocument();
  TPdfPageGDI* first = doc->AddPage();
  doc->PageCanvas().MoveTo(10, 10);
  doc->PageCanvas().LineTo(20, 20);
  doc->AddPage();
  // AddPage finished the first page: its canvas is gone but its recording stays.
  ASSERT_EQ(first->PageCurrentCanvas(), nullptr);  // finished by AddPage
  ASSERT_NE(first->PageMetaFile(), nullptr);
  const std::vector<uint32_t> firstTypes = Types(*first->PageMetaFile());
  doc->PageCanvas().MoveTo(30, 30);
  doc->PageCanvas().LineTo(40, 40);
  doc->PageCanvas().FillRect({1, 2, 3, 4});
  doc->CurrentPage()->FlushPageCanvas();
  // Drawing on the second page leaves the first page's recording untouched; its line is still at
  // index 9.
  EXPECT_EQ(Types(*first->PageMetaFile()), firstTypes);
  EXPECT_EQ(Nth<TEmrLineTo>(*first->PageMetaFile(), 9).ptl, (TPoint{20, 20}));
  EXPECT_EQ(Nth<TEmrHeader>(*doc->CurrentPage()->PageMetaFile(), 0).rclBounds,
            (TInclusiveRect{1, 2, 40, 40}));
}

TEST(RecordingCanvasTest, LifecycleErrors) {
  TPdfDocumentGDI doc;
  // The canvas exists only once there is a page; making the recording current while the canvas is
  // still open is an assertion failure, and after Finish any drawing throws.
  EXPECT_THROW(doc.PageCanvas(), EPdfInvalidOperation);
  TPdfPageGDI* page = doc.AddPage();
  TRecordingCanvas& canvas = doc.PageCanvas();
  EXPECT_THROW(page->SetPageCurrentMetaFile(), EPdfAssertionFailed);
  canvas.Finish();
  EXPECT_THROW(canvas.LineTo(1, 1), EPdfInvalidOperation);
}

}  // namespace
}  // namespace certfill::pdf
