#include "tests/pdf/draw/draw_test_util.h"

#include "pdf/draw/replay_engine.h"

namespace certfill::pdf::testing {

std::unique_ptr<TPdfDocumentGDI> NewProgramDocument() {
  auto doc = std::make_unique<TPdfDocumentGDI>();
  doc->SetScreenLogPixels(254);
  doc->SetDefaultPaperSize(psA4);
  doc->SetDefaultPageLandscape(true);
  return doc;
}

std::string ReplayCurrentPage(TPdfDocumentGDI& doc, TPdfEnum* engine) {
  TPdfPageGDI* page = doc.CurrentPage();
  page->FlushPageCanvas();
  if (!page->PageMetaFile()) return {};
  page->SetPageCurrentMetaFile();
  doc.Canvas().SetPage(page);
  doc.Canvas().RenderMetaFile(*page->PageCurrentMetaFile(), 1, 1, 0, 0, tpSetTextJustification, 99,
                              101, tcClipReference, engine);
  page->ReleasePageCurrentMetaFile();
  return doc.Canvas().Contents()->Writer().ToPDFString();
}

}  // namespace certfill::pdf::testing
