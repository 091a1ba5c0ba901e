// TPdfDictionary: key/value elements in insertion order, written
// "<</Type/Pages/Kids[4 0 R]/Count 1>>" with no spaces but those a value needs. Adding a key
// that exists frees the old element and appends the new one at the end. Internal elements are
// kept for lookups and never written. Lookups by key are linear, exact and case-sensitive.
#pragma once

#include <concepts>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "pdf/object.h"
#include "pdf/text.h"

namespace certfill::pdf {

class TPdfArray;

class TPdfDictionaryElement {
 public:
  // EPdfInvalidValue "TPdfDictionaryElement" without a value.
  TPdfDictionaryElement(std::string_view AKey, std::unique_ptr<TPdfObject> AValue, bool AInternal);
  const std::string& Key() const { return FKey.Value(); }
  const TPdfName& KeyName() const { return FKey; }
  // The value as stored (a placeholder for an indirect object).
  TPdfObject* Value() const { return FValue.get(); }
  bool IsInternal() const { return FIsInternal; }

 private:
  TPdfName FKey;
  std::unique_ptr<TPdfObject> FValue;
  bool FIsInternal;
};

class TPdfDictionary : public TPdfObject {
 public:
  explicit TPdfDictionary(TPdfObjectMgr* AObjectMgr = nullptr) : FObjectMgr(AObjectMgr) {}

  // Replaces any element with that key by a new last element owning AValue, which must be
  // direct (EPdfInvalidOperation "AddItem" otherwise). Returns the value.
  template <std::derived_from<TPdfObject> T>
  T* AddItem(std::string_view AKey, std::unique_ptr<T> AValue, bool AInternal = false) {
    T* value = AValue.get();
    Append(AKey, std::unique_ptr<TPdfObject>(std::move(AValue)), AInternal, true);
    return value;
  }
  // For an indirect object: the element holds a new placeholder with its number. A direct
  // object cannot be shared this way (EPdfInvalidOperation "AddItem"); nullptr is refused with
  // EPdfInvalidValue "TPdfDictionaryElement". Returns AValue.
  TPdfObject* AddItem(std::string_view AKey, TPdfObject* AValue);
  // A name value: AddItem("Type", "Pages").
  TPdfName* AddItem(std::string_view AKey, std::string_view AName);
  TPdfName* AddItem(std::string_view AKey, const char* AName) {
    return AddItem(AKey, std::string_view(AName));
  }
  TPdfNumber* AddItem(std::string_view AKey, int32_t AValue);
  TPdfText* AddItemText(std::string_view AKey, std::string_view AValue);
  TPdfTextUTF8* AddItemTextUTF8(std::string_view AKey, std::string_view AValue);
  TPdfTextString* AddItemTextString(std::string_view AKey, std::u16string_view AValue);

  // Removes and frees the first element with that key; nothing when there is none.
  void RemoveItem(std::string_view AKey);

  // The value of the first element with that key, a placeholder resolved through the object
  // manager; nullptr when absent (or unresolvable).
  TPdfObject* ValueByName(std::string_view AKey) const;
  // The same, nullptr unless the value is of the class named.
  TPdfNumber* PdfNumberByName(std::string_view AKey) const;
  TPdfReal* PdfRealByName(std::string_view AKey) const;
  TPdfText* PdfTextByName(std::string_view AKey) const;
  TPdfName* PdfNameByName(std::string_view AKey) const;
  TPdfBoolean* PdfBooleanByName(std::string_view AKey) const;
  TPdfArray* PdfArrayByName(std::string_view AKey) const;
  TPdfDictionary* PdfDictionaryByName(std::string_view AKey) const;
  // String values; empty when absent.
  std::string PdfTextValueByName(std::string_view AKey) const;
  std::string PdfTextUTF8ValueByName(std::string_view AKey) const;
  std::u16string PdfTextStringValueByName(std::string_view AKey) const;
  // The value of the "Type" name, or empty.
  std::string TypeOf() const;

  // Elements in order; nullptr when out of range.
  const TPdfDictionaryElement* Items(int Index) const;
  int ItemCount() const { return static_cast<int>(FArray.size()); }

  TPdfObjectMgr* ObjectMgr() const { return FObjectMgr; }
  void SetObjectMgr(TPdfObjectMgr* mgr) { FObjectMgr = mgr; }
  bool SpaceNotNeeded() const override { return true; }

 protected:
  void InternalWriteTo(TPdfWrite& W) override;

 private:
  void Append(std::string_view AKey, std::unique_ptr<TPdfObject> AValue, bool AInternal,
              bool mustBeDirect);
  const TPdfDictionaryElement* Find(std::string_view AKey) const;

  std::vector<std::unique_ptr<TPdfDictionaryElement>> FArray;
  TPdfObjectMgr* FObjectMgr;
};

}  // namespace certfill::pdf
