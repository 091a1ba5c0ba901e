#include "pdf/draw/document_gdi.h"

#include <gtest/gtest.h>

#include <string>

#include "pdf/errors.h"
#include "tests/pdf/draw/draw_test_util.h"
#include "tests/support/test_support.h"

namespace certfill::pdf {
namespace {

using certfill::testing::QpdfProblems;
using certfill::testing::ReadFile;
using certfill::testing::TempDir;
using testing::Count;
using testing::NewProgramDocument;

// A crossing-out Z and a filled square, as the blank pages and the QR code draw them.
void DrawZ(TRecordingCanvas& c, int x) {
  c.MoveTo(x, 300);
  c.LineTo(x + 800, 300);
  c.MoveTo(x + 800, 300);
  c.LineTo(x, 1500);
  c.MoveTo(x, 1500);
  c.LineTo(x + 800, 1500);
}

TEST(DocumentGdiTest, PagesWithLinesAndFillsAreWrittenAndCheckClean) {
  TempDir dir;
  auto doc = NewProgramDocument();
  doc->SetCompressionMethod(cmNone);
  doc->Info().SetAuthor("Школа № 1");
  doc->AddPage();
  DrawZ(doc->PageCanvas(), 200);
  doc->PageCanvas().Brush().SetColor(0x000000);
  doc->PageCanvas().FillRect({2000, 300, 2600, 900});
  doc->AddPage();  // nothing drawn on it
  doc->AddPage();
  DrawZ(doc->PageCanvas(), 1500);
  doc->PageCanvas().Font().SetName("Times");
  doc->PageCanvas().Font().SetSize(29);
  doc->PageCanvas().TextOut(100, 100, "Текст");

  const auto file = dir / "lines.pdf";
  ASSERT_TRUE(doc->SaveToFile(file));
  EXPECT_EQ(QpdfProblems(file), "");
  const std::string pdf = ReadFile(file);
  EXPECT_EQ(Count(pdf, "stream\nq\n0 0 0 RG\n[] 0 d\n1 J\n0.28 w\n"), 2u);
  EXPECT_EQ(Count(pdf, "\nstream\n\nendstream"), 1u);                 // the untouched page
  EXPECT_EQ(Count(pdf, "56.69 509.96 m\n283.46 509.96 l\nS\n"), 1u);  // (200, 300) - (1000, 300)
  EXPECT_EQ(Count(pdf, "n\n0 0 0 rg\n566.93 340.17 169.8 169.8 re\nf\nQ\n"), 1u);

  // Saving again writes the same pages again, and nothing more: every object of the second
  // file is one of the first, none left over from the first save's fonts.
  const auto again = dir / "again.pdf";
  ASSERT_TRUE(doc->SaveToFile(again));
  EXPECT_EQ(QpdfProblems(again), "");
  const std::string second = ReadFile(again);
  EXPECT_EQ(Count(second, "S\n"), Count(pdf, "S\n"));
  EXPECT_EQ(Count(second, " 0 obj\n"), Count(pdf, " 0 obj\n"));
}

TEST(DocumentGdiTest, DrawingOnAfterSavingKeepsTheEarlierDrawing) {
  TempDir dir;
  auto doc = NewProgramDocument();
  doc->SetCompressionMethod(cmNone);
  doc->AddPage();
  doc->PageCanvas().MoveTo(0, 100);
  doc->PageCanvas().LineTo(1000, 100);
  ASSERT_TRUE(doc->SaveToFile(dir / "one.pdf"));
  doc->PageCanvas().Pen().SetColor(0x0000FF);
  doc->PageCanvas().MoveTo(0, 200);
  doc->PageCanvas().LineTo(1000, 200);
  ASSERT_TRUE(doc->SaveToFile(dir / "two.pdf"));
  const std::string pdf = ReadFile(dir / "two.pdf");
  EXPECT_EQ(QpdfProblems(dir / "two.pdf"), "");
  EXPECT_EQ(Count(pdf, "0 566.65 m\n283.46 566.65 l\nS\n"), 1u);
  EXPECT_EQ(Count(pdf, "1 0 0 RG\n"), 1u);
  EXPECT_EQ(Count(pdf, "0 538.31 m\n283.46 538.31 l\nS\n"), 1u);
}

// Pages written while the document is built: each page is replayed at its flush.
TEST(DocumentGdiTest, DirectSavingReplaysThePageAtItsFlush) {
  auto doc = NewProgramDocument();
  doc->SetCompressionMethod(cmNone);
  TMemoryByteStream out;
  doc->SaveToStreamDirectBegin(out);
  for (int y : {100, 200}) {
    doc->AddPage();
    doc->PageCanvas().MoveTo(0, y);
    doc->PageCanvas().LineTo(1000, y);
    doc->SaveToStreamDirectPageFlush();
  }
  doc->SaveToStreamDirectEnd();
  // Without the replay at the flush, the pages' content would be written empty at the end.
  EXPECT_EQ(Count(out.Data(), "0 566.65 m\n283.46 566.65 l\nS\nQ\n"), 1u);
  EXPECT_EQ(Count(out.Data(), "0 538.31 m\n283.46 538.31 l\nS\nQ\n"), 1u);
  TempDir dir;
  certfill::testing::WriteFile(dir / "direct.pdf", out.Data());
  EXPECT_EQ(QpdfProblems(dir / "direct.pdf"), "");
}

TEST(DocumentGdiTest, SavingWithoutAPageFails) {
  TempDir dir;
  TPdfDocumentGDI doc;
  TMemoryByteStream out;
  EXPECT_THROW(doc.SaveToStream(out), EPdfInvalidOperation);
  EXPECT_FALSE(doc.SaveToFile(dir / "none.pdf"));
  EXPECT_FALSE(std::filesystem::exists(dir / "none.pdf"));
}

TEST(DocumentGdiTest, ASharedFontSourceMeasuresTheSame) {
  FontSource fonts;
  auto own = NewProgramDocument();
  TPdfDocumentGDI shared(0, &fonts);
  shared.SetScreenLogPixels(254);
  for (TPdfDocumentGDI* doc : {own.get(), &shared}) {
    doc->AddPage();
    doc->PageCanvas().Font().SetName("Times");
    doc->PageCanvas().Font().SetSize(52);
  }
  EXPECT_EQ(&shared.Fonts(), &fonts);
  EXPECT_EQ(own->PageCanvas().TextWidth("Иванова Мария"),
            shared.PageCanvas().TextWidth("Иванова Мария"));
}

}  // namespace
}  // namespace certfill::pdf
