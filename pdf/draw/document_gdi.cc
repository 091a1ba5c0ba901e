/*
 * Links the PDF document to its measuring device, font registry and canvas, and turns each page's
 * recording into content when saving. Construction runs base document, then FDC (which reads the
 * document's TrueType font list and fallback index), then the canvas that references both. Pages
 * are added with AddPage and drawn through PageCanvas. SaveToStream replays every page that has a
 * recording through RenderPage and flushes it. SaveToStreamDirectPageFlush lets direct saving
 * replay the current page early and drop its recording. FreeDoc empties the canvas caches, then
 * the registry, then the base document.
 */
#include "pdf/draw/document_gdi.h"

#include "pdf/errors.h"

namespace certfill::pdf {

TPdfDocumentGDI::TPdfDocumentGDI(uint32_t ACodePage, FontSource* ASharedFonts)
    : TPdfDocument(ACodePage, ASharedFonts ? &ASharedFonts->InstalledFamilies() : nullptr),
      FDC(std::make_unique<TMeasuringDevice>(FTrueTypeFonts, fFontFallBackIndex, ASharedFonts)) {
  // Made after FDC, whose object the canvas keeps a reference to.
  FCanvas = std::make_unique<TPdfCanvasGDI>(*this, *FDC);
}

// The pages (and their surfaces, which measure with FDC) go while FDC is still here.
TPdfDocumentGDI::~TPdfDocumentGDI() {
  TPdfDocumentGDI::FreeDoc();
}

TPdfFontRegistry& TPdfDocumentGDI::FontRegistry() {
  // Built lazily on FDC's font source, so the fonts written match those the surface measured with.
  if (!fFontRegistry) fFontRegistry = std::make_unique<TPdfFontRegistry>(*this, FDC->Fonts());
  return *fFontRegistry;
}

void TPdfDocumentGDI::FreeDoc() {
  // The canvas drops its font pointers before the registry frees the fonts. Both happen before the
  // base class frees the objects the fonts point into.
  Canvas().ForgetFonts();
  if (fFontRegistry) fFontRegistry->Clear();
  TPdfDocument::FreeDoc();
}

void TPdfDocumentGDI::PrepareFontsForSaving() {
  if (fFontRegistry) fFontRegistry->PrepareForSaving();
}

std::unique_ptr<TPdfPage> TPdfDocumentGDI::CreatePage() {
  return std::make_unique<TPdfPageGDI>(*this);
}

TPdfPageGDI* TPdfDocumentGDI::CurrentPage() const {
  return fRawPages.empty() ? nullptr : static_cast<TPdfPageGDI*>(fRawPages.back());
}

TPdfPageGDI* TPdfDocumentGDI::AddPage() {
  // The previous page's surface is finished first, so its drawing ends up in its recording before
  // the new page becomes current.
  if (TPdfPageGDI* previous = CurrentPage()) previous->FlushPageCanvas();
  auto* page = static_cast<TPdfPageGDI*>(TPdfDocument::AddPage());
  // Its content exists only once the document is saved.
  if (TPdfObject* contents = page->ValueByName("Contents")) contents->SetSaveAtTheEnd(true);
  return page;
}

TRecordingCanvas& TPdfDocumentGDI::PageCanvas() {
  TPdfPageGDI* page = CurrentPage();
  if (!page) throw EPdfInvalidOperation("PageCanvas");
  if (!page->PageCurrentCanvas()) page->CreatePageCanvas(*FDC);
  return *page->PageCurrentCanvas();
}

TSize TPdfDocumentGDI::PageCanvasSize() {
  if (!CurrentPage()) return {};
  // Called only for its side effect of making the surface, whose size is then read.
  PageCanvas();
  return CurrentPage()->PageCanvasSize();
}

void TPdfDocumentGDI::RenderPage(TPdfPageGDI& page) {
  // The page's current recording is set before the replay and released on both the normal and the
  // error path.
  page.SetPageCurrentMetaFile();
  try {
    Canvas().SetPage(&page);
    Canvas().RenderMetaFile(*page.PageCurrentMetaFile());
  } catch (...) {
    page.ReleasePageCurrentMetaFile();
    throw;
  }
  page.ReleasePageCurrentMetaFile();
}

void TPdfDocumentGDI::SaveToStream(TByteStream& AStream, const TPdfDateTime& ForceModDate) {
  TPdfPageGDI* last = CurrentPage();
  if (!last) throw EPdfInvalidOperation("GetPage");
  try {
    SaveToStreamDirectBegin(AStream, ForceModDate);
    for (TPdfPage* p : fRawPages) {
      auto& page = static_cast<TPdfPageGDI&>(*p);
      page.FlushPageCanvas();
      if (!page.PageMetaFile()) continue;  // never drawn on: its content stays empty
      RenderPage(page);
      TPdfDocument::SaveToStreamDirectPageFlush(false);
    }
    // Rebinds the canvas to the last page after the replay moved it from page to page, so drawing
    // after the save targets that page. The error path does the same.
    Canvas().SetPage(last);
    SaveToStreamDirectEnd();
  } catch (...) {
    Canvas().SetPage(last);
    AbortSave();
    throw;
  }
}

void TPdfDocumentGDI::SaveToStreamDirectPageFlush(bool FlushCurrentPageNow) {
  TPdfPageGDI* page = CurrentPage();
  bool rendered = false;
  // Only while writing directly, and only for a current page that has a surface but no finished
  // recording.
  if (SaveToStreamWriter() && page && page->PageCurrentCanvas() && !page->PageMetaFile()) {
    page->FlushPageCanvas();
    TPdfObject* contents = page->ValueByName("Contents");
    // Overrides the save-at-the-end set by AddPage, so this page's content is written with this
    // flush.
    if (contents) contents->ForceSaveNow();
    RenderPage(*page);
    // Set only when the page had a Contents entry, so a recording is dropped only once its content
    // has been written.
    rendered = contents != nullptr;
  }
  TPdfDocument::SaveToStreamDirectPageFlush(FlushCurrentPageNow);
  // Its content is in the stream now: a long document holds one page's recording at a time.
  if (rendered) page->DropPageMetaFile();
}

}  // namespace certfill::pdf
