/*
 * Caches pointers into a page's dictionaries and the unit-to-point factor for the canvas.
 */
#include "pdf/canvas.h"

#include "pdf/document.h"
#include "pdf/page.h"

namespace certfill::pdf {

void TPdfCanvas::SetPage(TPdfPage* APage) {
  FPage = APage;
  FPageFontList = nullptr;
  FContents = nullptr;
  if (!APage) return;
  if (TPdfDictionary* resources = APage->PdfDictionaryByName("Resources"))
    FPageFontList = resources->PdfDictionaryByName("Font");
  FContents = dynamic_cast<TPdfStream*>(APage->ValueByName("Contents"));
  // With the default 96 this is 0.75 points per unit.
  FFactor = 72.0f / static_cast<float>(FDoc.ScreenLogPixels());
}

}  // namespace certfill::pdf
