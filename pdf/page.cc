/*
 * Builds the page dictionary with a four-number media box and keeps the page's text state, with
 * range checks on its setters. The media box array is kept in FMediaBox so the size getters read
 * its items 2 and 3 directly instead of looking the key up each time.
 */
#include "pdf/page.h"

#include <algorithm>

#include "pdf/document.h"
#include "pdf/errors.h"
#include "pdf/xref.h"

namespace certfill::pdf {

TPdfPage::TPdfPage(TPdfDocument& ADoc) : TPdfDictionary(&ADoc.Xref()), fDoc(ADoc) {
  FMediaBox =
      AddItem("MediaBox", std::make_unique<TPdfArray>(
                              &ADoc.Xref(), std::initializer_list<int32_t>{
                                                0, 0, static_cast<int32_t>(ADoc.DefaultPageWidth()),
                                                static_cast<int32_t>(ADoc.DefaultPageHeight())}));
  FSaveAtTheEnd = true;
}

TPdfNumber* TPdfPage::MediaBoxItem(int index) const {
  // The cast yields null if an item of the array were not a number, which the assertion stops.
  auto* item = dynamic_cast<TPdfNumber*>(FMediaBox->Items(index));
  CERTFILL_PDF_ASSERT(item);  // the media box is ours: four numbers from the constructor
  return item;
}

int32_t TPdfPage::PageWidth() const {
  return MediaBoxItem(2)->Value();
}
int32_t TPdfPage::PageHeight() const {
  return MediaBoxItem(3)->Value();
}
TPdfObject* TPdfPage::GetResources(std::string_view AName) const {
  TPdfDictionary* resources = PdfDictionaryByName("Resources");
  return resources ? resources->ValueByName(AName) : nullptr;
}

void TPdfPage::SetFontSize(float AValue) {
  // The negated range test also rejects NaN, which fails both comparisons, and leaves the old size
  // in place.
  if (!(AValue >= 0 && AValue <= PDF_MAX_FONTSIZE)) throw EPdfInvalidValue("SetFontSize");
  FFontSize = AValue;
}

void TPdfPage::SetWordSpace(float AValue) {
  // Written as a negated test so NaN is rejected as well.
  if (!(AValue >= 0)) throw EPdfInvalidValue("SetWordSpace");
  FWordSpace = AValue;
}

void TPdfPage::SetHorizontalScaling(float AValue) {
  // 5 becomes 10 and 500 becomes 300; values inside the range are kept as given.
  FHorizontalScaling = std::clamp(AValue, PDF_MIN_HORIZONTALSCALING, PDF_MAX_HORIZONTALSCALING);
}

}  // namespace certfill::pdf
