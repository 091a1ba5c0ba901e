/*
 * Maps the information dictionary and the catalog onto typed getters and setters over a wrapped
 * TPdfDictionary. Getters return empty or zero values when no dictionary is wrapped or the key is
 * missing; setters write into the wrapped dictionary without checking it, so SetData must come
 * first.
 */
#include "pdf/info.h"

#include "text/code_page.h"
#include "pdf/errors.h"

namespace certfill::pdf {

void TPdfDictionaryWrapper::SetData(TPdfDictionary* AData) {
  FData = AData;
  if (FData) FData->SetSaveAtTheEnd(true);
}

std::string TPdfInfo::Get(std::string_view key) const {
  return FData ? FData->PdfTextUTF8ValueByName(key) : std::string();
}

void TPdfInfo::Set(std::string_view key, std::string_view utf8) {
  FData->AddItemTextString(key, text::Utf8ToUtf16(utf8));
}

TPdfDateTime TPdfInfo::GetDate(std::string_view key) const {
  if (!FData) return {};
  TPdfText* text = FData->PdfTextByName(key);
  if (!text) return {};
  // A date that does not parse reads as a default TPdfDateTime, the same as a missing one.
  return PdfDateToDateTime(text->Value()).value_or(TPdfDateTime{});
}

void TPdfInfo::SetCreationDate(const TPdfDateTime& v) {
  FData->AddItemText("CreationDate", DateTimeToPdfDate(v));
}

void TPdfInfo::SetModDate(const TPdfDateTime& v) {
  FData->AddItemText("ModDate", DateTimeToPdfDate(v));
}

TPdfDictionary* TPdfCatalog::Pages() const {
  TPdfDictionary* pages = FData ? FData->PdfDictionaryByName("Pages") : nullptr;
  if (!pages) throw EPdfInvalidOperation("GetPages");
  return pages;
}

void TPdfCatalog::SetPages(TPdfDictionary* AValue) {
  // A null or non-Pages dictionary is ignored without an error.
  if (AValue && AValue->TypeOf() == "Pages") FData->AddItem("Pages", AValue);
}

}  // namespace certfill::pdf
