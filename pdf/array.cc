/*
 * Implements TPdfArray's construction, item storage and output. Items live as unique_ptrs in
 * FArray. An indirect object is never stored itself: PlaceholderFor turns it into a
 * TPdfVirtualObject carrying its object number, and Items turns that back into the object through
 * FObjectMgr. RawItem returns what is actually stored. InternalWriteTo writes the items between
 * brackets, with a separating space only where an item needs one.
 */
#include "pdf/array.h"

#include <algorithm>

#include "pdf/errors.h"
#include "pdf/pdf_write.h"
#include "pdf/text.h"

namespace certfill::pdf {

// The list is viewed as a span, so both forms share one loop.
TPdfArray::TPdfArray(TPdfObjectMgr* AObjectMgr, std::initializer_list<int32_t> values)
    : TPdfArray(AObjectMgr, std::span<const int32_t>(values.begin(), values.size())) {}

TPdfArray::TPdfArray(TPdfObjectMgr* AObjectMgr, std::span<const int32_t> values)
    : FObjectMgr(AObjectMgr) {
  for (int32_t v : values) FArray.push_back(std::make_unique<TPdfNumber>(v));
}

TPdfArray::TPdfArray(TPdfObjectMgr* AObjectMgr, std::span<const uint16_t> values)
    : FObjectMgr(AObjectMgr) {
  for (uint16_t v : values) FArray.push_back(std::make_unique<TPdfNumber>(v));
}

std::unique_ptr<TPdfArray> TPdfArray::CreateNames(TPdfObjectMgr* AObjectMgr,
                                                  std::initializer_list<std::string_view> names) {
  auto array = std::make_unique<TPdfArray>(AObjectMgr);
  for (std::string_view n : names) array->FArray.push_back(std::make_unique<TPdfName>(n));
  return array;
}

std::unique_ptr<TPdfArray> TPdfArray::CreateReals(TPdfObjectMgr* AObjectMgr,
                                                  std::span<const double> reals) {
  auto array = std::make_unique<TPdfArray>(AObjectMgr);
  for (double r : reals) array->FArray.push_back(std::make_unique<TPdfReal>(r));
  return array;
}

int TPdfArray::IndexOf(const TPdfObject* AItem) const {
  for (size_t i = 0; i < FArray.size(); ++i)
    if (FArray[i].get() == AItem) return static_cast<int>(i);
  return -1;
}

// There are three cases. An indirect object gives a new placeholder. A direct object this array
// already owns gives nullptr, so the callers report its index or do nothing. Any other pointer
// throws, including nullptr or a direct object held elsewhere.
std::unique_ptr<TPdfObject> TPdfArray::PlaceholderFor(TPdfObject* AItem) const {
  if (AItem && AItem->ObjectType() == otIndirectObject)
    return std::make_unique<TPdfVirtualObject>(AItem->ObjectNumber());
  if (AItem && IndexOf(AItem) >= 0) return nullptr;
  throw EPdfInvalidOperation("AddItem");
}

int TPdfArray::AddItem(std::unique_ptr<TPdfObject> AItem) {
  if (!AItem || AItem->ObjectType() == otIndirectObject) throw EPdfInvalidOperation("AddItem");
  FArray.push_back(std::move(AItem));
  return ItemCount() - 1;
}

int TPdfArray::AddItem(TPdfObject* AItem) {
  auto stored = PlaceholderFor(AItem);
  // Only direct duplicates are caught. Adding indirect object #5 twice stores two placeholders, at
  // indices 0 and 1.
  if (!stored) return IndexOf(AItem);
  FArray.push_back(std::move(stored));
  return ItemCount() - 1;
}

void TPdfArray::InsertItem(int Index, std::unique_ptr<TPdfObject> AItem) {
  if (!AItem || AItem->ObjectType() == otIndirectObject) throw EPdfInvalidOperation("AddItem");
  // With 4 items, Index -3 becomes 0 and Index 10 becomes 4, which appends.
  Index = std::clamp(Index, 0, ItemCount());
  FArray.insert(FArray.begin() + Index, std::move(AItem));
}

void TPdfArray::InsertItem(int Index, TPdfObject* AItem) {
  auto stored = PlaceholderFor(AItem);
  if (!stored) return;
  Index = std::clamp(Index, 0, ItemCount());
  FArray.insert(FArray.begin() + Index, std::move(stored));
}

TPdfObject* TPdfArray::RawItem(int Index) const {
  return Index >= 0 && Index < ItemCount() ? FArray[Index].get() : nullptr;
}

TPdfObject* TPdfArray::Items(int Index) const {
  TPdfObject* item = RawItem(Index);
  // Without an object manager, an in-range placeholder still yields nullptr.
  if (item && item->ObjectType() == otVirtualObject)
    return FObjectMgr ? FObjectMgr->GetObject(item->ObjectNumber()) : nullptr;
  return item;
}

TPdfName* TPdfArray::FindName(std::string_view AName) const {
  for (const auto& item : FArray)
    if (auto* name = dynamic_cast<TPdfName*>(item.get()); name && name->Value() == AName)
      return name;
  return nullptr;
}

bool TPdfArray::RemoveName(std::string_view AName) {
  TPdfName* name = FindName(AName);
  if (!name) return false;
  // IndexOf cannot return -1 here, because the name was found in FArray.
  FArray.erase(FArray.begin() + IndexOf(name));
  return true;
}

void TPdfArray::InternalWriteTo(TPdfWrite& W) {
  W.Add('[');
  for (size_t i = 0; i < FArray.size(); ++i) {
    // The first item never gets a space. Later items get one unless SpaceNotNeeded is true, which
    // is how "[1 2/A(b)]" comes out.
    if (i > 0 && !FArray[i]->SpaceNotNeeded()) W.Add(' ');
    FArray[i]->WriteTo(W);
  }
  W.Add(']');
}

}  // namespace certfill::pdf
