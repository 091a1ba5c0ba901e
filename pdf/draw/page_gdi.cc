/*
 * Moves a page's recording between two owners: fPageMetaFile holds the finished one,
 * fPageCurrentMetaFile the one being drawn on or replayed. SetPageCurrentMetaFile takes the
 * finished one (or makes an empty one), CreatePageCanvas puts a surface on it, and FlushPageCanvas
 * or ReleasePageCurrentMetaFile hand it back.
 */
#include "pdf/draw/page_gdi.h"

#include "pdf/document.h"
#include "pdf/errors.h"

namespace certfill::pdf {

TPdfPageGDI::TPdfPageGDI(TPdfDocument& ADoc) : TPdfPage(ADoc) {}

TPdfPageGDI::~TPdfPageGDI() = default;

void TPdfPageGDI::SetPageCurrentMetaFile() {
  CERTFILL_PDF_ASSERT(!fPageCurrentMetaFile);
  const int32_t lpi = fDoc.ScreenLogPixels();
  // For a 595 × 842 point page at 96 pixels per inch: 793 × 1123.
  fPageCanvasSize = {MulDiv(PageWidth(), lpi, 72), MulDiv(PageHeight(), lpi, 72)};
  if (fPageMetaFile) {
    // Continuing the finished recording keeps earlier drawing before anything added now.
    fPageCurrentMetaFile = std::move(fPageMetaFile);
  } else {
    fPageCurrentMetaFile = std::make_unique<TRecording>(fPageCanvasSize);
  }
}

void TPdfPageGDI::CreatePageCanvas(TMeasuringDevice& ADC) {
  SetPageCurrentMetaFile();
  try {
    fPageCurrentCanvas = std::make_unique<TRecordingCanvas>(*fPageCurrentMetaFile, ADC);
  } catch (...) {
    // Hands the recording back so the page is not left with a current recording and no surface,
    // which the next SetPageCurrentMetaFile would assert on.
    ReleasePageCurrentMetaFile();
    throw;
  }
}

void TPdfPageGDI::FlushPageCanvas() {
  if (!fPageCurrentCanvas) return;
  CERTFILL_PDF_ASSERT(fPageCurrentMetaFile);
  // Finish writes the end record and the header's bounds before the surface goes.
  fPageCurrentCanvas->Finish();
  fPageCurrentCanvas.reset();
  ReleasePageCurrentMetaFile();
}

void TPdfPageGDI::ReleasePageCurrentMetaFile() {
  if (fPageCurrentMetaFile) fPageMetaFile = std::move(fPageCurrentMetaFile);
}

}  // namespace certfill::pdf
