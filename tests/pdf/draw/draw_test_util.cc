/*
 * Builds documents for the drawing tests and replays a page's recording as saving does: the canvas
 * is finished, its recording made current, rendered into the canvas's content stream and released,
 * and the content text returned.
 */
#include "tests/pdf/draw/draw_test_util.h"

#include "pdf/draw/replay_engine.h"

namespace certfill::pdf::testing {

std::unique_ptr<TPdfDocumentGDI> NewProgramDocument() {
  auto doc = std::make_unique<TPdfDocumentGDI>();
  doc->SetScreenLogPixels(254);
  doc->SetDefaultPageLandscape(true);
  return doc;
}

std::string ReplayCurrentPage(TPdfDocumentGDI& doc, TPdfEnum* engine) {
  TPdfPageGDI* page = doc.CurrentPage();
  page->FlushPageCanvas();
  // A page with no recording gives the empty string.
  if (!page->PageMetaFile()) return {};
  page->SetPageCurrentMetaFile();
  doc.Canvas().SetPage(page);
  doc.Canvas().RenderMetaFile(*page->PageCurrentMetaFile(), engine);
  page->ReleasePageCurrentMetaFile();
  return doc.Canvas().Contents()->Writer().ToPDFString();
}

size_t Count(const std::string& text, const std::string& what) {
  size_t n = 0;
  // The search restarts one past each match, so overlapping matches count.
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

}  // namespace certfill::pdf::testing
