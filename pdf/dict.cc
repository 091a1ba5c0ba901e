/*
 * Implements the dictionary's storage, lookups and output. Every add goes through Append, which
 * builds the element, drops any element with the same key and appends, so keys stay unique and a
 * re-added key moves to the end. Indirect objects are stored as numbered placeholders and resolved
 * through the object manager on lookup; the typed getters are dynamic_casts over that lookup.
 */
#include "pdf/dict.h"

#include <algorithm>

#include "pdf/array.h"
#include "pdf/errors.h"
#include "pdf/pdf_write.h"

namespace certfill::pdf {

TPdfDictionaryElement::TPdfDictionaryElement(std::string_view AKey,
                                             std::unique_ptr<TPdfObject> AValue, bool AInternal)
    : FKey(AKey), FValue(std::move(AValue)), FIsInternal(AInternal) {
  // Every stored element therefore has a value, which ValueByName and InternalWriteTo dereference
  // without checking.
  if (!FValue) throw EPdfInvalidValue("TPdfDictionaryElement");
}

void TPdfDictionary::Append(std::string_view AKey, std::unique_ptr<TPdfObject> AValue,
                            bool AInternal, bool mustBeDirect) {
  // Only the templated AddItem passes mustBeDirect; an indirect object goes through the pointer
  // overload instead. A null AValue passes here and is refused by the element constructor.
  if (mustBeDirect && AValue && AValue->ObjectType() == otIndirectObject)
    throw EPdfInvalidOperation("AddItem");
  // Build the element first: a refused value leaves the dictionary as it was.
  auto element = std::make_unique<TPdfDictionaryElement>(AKey, std::move(AValue), AInternal);
  // Since all adds come here, a key has at most one element; e.g. adding Count 0 then Count 1
  // leaves a single Count, last.
  RemoveItem(AKey);
  FArray.push_back(std::move(element));
}

TPdfObject* TPdfDictionary::AddItem(std::string_view AKey, TPdfObject* AValue) {
  if (!AValue) throw EPdfInvalidValue("TPdfDictionaryElement");
  if (AValue->ObjectType() != otIndirectObject) throw EPdfInvalidOperation("AddItem");
  // The element owns only a new placeholder holding AValue's number; AValue stays owned by whoever
  // registered it.
  Append(AKey, std::make_unique<TPdfVirtualObject>(AValue->ObjectNumber()), false, false);
  return AValue;
}

TPdfName* TPdfDictionary::AddItem(std::string_view AKey, std::string_view AName) {
  return AddItem(AKey, std::make_unique<TPdfName>(AName));
}

TPdfNumber* TPdfDictionary::AddItem(std::string_view AKey, int32_t AValue) {
  return AddItem(AKey, std::make_unique<TPdfNumber>(AValue));
}

TPdfText* TPdfDictionary::AddItemText(std::string_view AKey, std::string_view AValue) {
  return AddItem(AKey, std::make_unique<TPdfText>(AValue));
}

TPdfTextUTF8* TPdfDictionary::AddItemTextUTF8(std::string_view AKey, std::string_view AValue) {
  return AddItem(AKey, std::make_unique<TPdfTextUTF8>(AValue));
}

TPdfTextString* TPdfDictionary::AddItemTextString(std::string_view AKey,
                                                  std::u16string_view AValue) {
  return AddItem(AKey, std::make_unique<TPdfTextString>(AValue));
}

void TPdfDictionary::RemoveItem(std::string_view AKey) {
  auto it =
      std::find_if(FArray.begin(), FArray.end(), [&](const auto& e) { return e->Key() == AKey; });
  if (it != FArray.end()) FArray.erase(it);
}

const TPdfDictionaryElement* TPdfDictionary::Find(std::string_view AKey) const {
  for (const auto& e : FArray)
    if (e->Key() == AKey) return e.get();
  return nullptr;
}

TPdfObject* TPdfDictionary::ValueByName(std::string_view AKey) const {
  const TPdfDictionaryElement* e = Find(AKey);
  if (!e) return nullptr;
  TPdfObject* value = e->Value();
  // Without an object manager a placeholder yields nullptr, never the placeholder itself.
  if (value->ObjectType() == otVirtualObject)
    return FObjectMgr ? FObjectMgr->GetObject(value->ObjectNumber()) : nullptr;
  return value;
}

TPdfNumber* TPdfDictionary::PdfNumberByName(std::string_view AKey) const {
  return dynamic_cast<TPdfNumber*>(ValueByName(AKey));
}
TPdfReal* TPdfDictionary::PdfRealByName(std::string_view AKey) const {
  return dynamic_cast<TPdfReal*>(ValueByName(AKey));
}
TPdfText* TPdfDictionary::PdfTextByName(std::string_view AKey) const {
  return dynamic_cast<TPdfText*>(ValueByName(AKey));
}
TPdfName* TPdfDictionary::PdfNameByName(std::string_view AKey) const {
  return dynamic_cast<TPdfName*>(ValueByName(AKey));
}
TPdfBoolean* TPdfDictionary::PdfBooleanByName(std::string_view AKey) const {
  return dynamic_cast<TPdfBoolean*>(ValueByName(AKey));
}
TPdfArray* TPdfDictionary::PdfArrayByName(std::string_view AKey) const {
  return dynamic_cast<TPdfArray*>(ValueByName(AKey));
}
TPdfDictionary* TPdfDictionary::PdfDictionaryByName(std::string_view AKey) const {
  return dynamic_cast<TPdfDictionary*>(ValueByName(AKey));
}

std::string TPdfDictionary::PdfTextValueByName(std::string_view AKey) const {
  TPdfText* t = PdfTextByName(AKey);
  // A value of another class gives the empty string too, like an absent key.
  return t ? t->Value() : std::string();
}
std::string TPdfDictionary::PdfTextUTF8ValueByName(std::string_view AKey) const {
  auto* t = dynamic_cast<TPdfTextUTF8*>(ValueByName(AKey));
  return t ? t->Value() : std::string();
}
std::u16string TPdfDictionary::PdfTextStringValueByName(std::string_view AKey) const {
  auto* t = dynamic_cast<TPdfTextString*>(ValueByName(AKey));
  return t ? t->Value() : std::u16string();
}

std::string TPdfDictionary::TypeOf() const {
  TPdfName* n = PdfNameByName("Type");
  return n ? n->Value() : std::string();
}

const TPdfDictionaryElement* TPdfDictionary::Items(int Index) const {
  // Negative or too-large indexes give nullptr.
  return Index >= 0 && Index < ItemCount() ? FArray[Index].get() : nullptr;
}

void TPdfDictionary::InternalWriteTo(TPdfWrite& W) {
  W.Add("<<");
  for (const auto& e : FArray) {
    if (e->IsInternal()) continue;
    W.Add('/').AddEscapeName(e->Key());
    // Values with SpaceNotNeeded, such as a nested dictionary, follow the key directly, as in
    // /Font<<...>>; others get a space, as in /Count 1.
    if (!e->Value()->SpaceNotNeeded()) W.Add(' ');
    e->Value()->WriteTo(W);
  }
  W.Add(">>");
}

}  // namespace certfill::pdf
