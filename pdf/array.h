// TPdfArray: an ordered list of objects that it owns, written "[1 2/A(b)]".
// Adding an indirect object stores a new placeholder with its number; reading an item back
// resolves a placeholder through the object manager (nullptr without one).
#pragma once

#include <initializer_list>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

#include "pdf/object.h"

namespace certfill::pdf {

class TPdfName;

class TPdfArray : public TPdfObject {
 public:
  explicit TPdfArray(TPdfObjectMgr* AObjectMgr = nullptr) : FObjectMgr(AObjectMgr) {}
  // One TPdfNumber per value.
  TPdfArray(TPdfObjectMgr* AObjectMgr, std::initializer_list<int32_t> values);
  TPdfArray(TPdfObjectMgr* AObjectMgr, std::span<const int32_t> values);
  TPdfArray(TPdfObjectMgr* AObjectMgr, std::span<const uint16_t> values);
  static std::unique_ptr<TPdfArray> CreateNames(TPdfObjectMgr* AObjectMgr,
                                                std::initializer_list<std::string_view> names);
  static std::unique_ptr<TPdfArray> CreateReals(TPdfObjectMgr* AObjectMgr,
                                                std::span<const double> reals);

  // Appends a direct object (or placeholder), which the array then owns; returns its index.
  // EPdfInvalidOperation "AddItem" for an indirect object passed this way (the object table
  // owns those: pass a plain pointer).
  int AddItem(std::unique_ptr<TPdfObject> AItem);
  // For an indirect object: appends a new placeholder with its number. For a direct object
  // already in the array: its index, nothing added. Anything else: EPdfInvalidOperation.
  int AddItem(TPdfObject* AItem);
  // The same at a position (clamped into 0..ItemCount); nothing happens when already present.
  void InsertItem(int Index, std::unique_ptr<TPdfObject> AItem);
  void InsertItem(int Index, TPdfObject* AItem);

  // The item, a placeholder resolved through the object manager; nullptr when out of range.
  TPdfObject* Items(int Index) const;
  // The item as stored (placeholders unresolved).
  TPdfObject* RawItem(int Index) const;
  int ItemCount() const { return static_cast<int>(FArray.size()); }
  // The first item that is a name with exactly that value.
  TPdfName* FindName(std::string_view AName) const;
  // Removes and frees that name; whether one was found.
  bool RemoveName(std::string_view AName);

  TPdfObjectMgr* ObjectMgr() const { return FObjectMgr; }
  void SetObjectMgr(TPdfObjectMgr* mgr) { FObjectMgr = mgr; }
  bool SpaceNotNeeded() const override { return true; }

 protected:
  void InternalWriteTo(TPdfWrite& W) override;

 private:
  int IndexOf(const TPdfObject* AItem) const;
  // What to store for a plain pointer (a new placeholder), or nullptr when it is already here.
  std::unique_ptr<TPdfObject> PlaceholderFor(TPdfObject* AItem) const;

  std::vector<std::unique_ptr<TPdfObject>> FArray;
  TPdfObjectMgr* FObjectMgr;
};

}  // namespace certfill::pdf
