// TPdfXref: the object table. Entry 0 is the free-list head; every other entry owns
// one indirect object, numbered by its index in order of registration (1, 2, 3, ...). Writes the
// cross-reference table: "xref\n0 <count>\n" and one 20-byte line per entry.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "pdf/object.h"

namespace certfill::pdf {

inline constexpr char PDF_IN_USE_ENTRY = 'n';
inline constexpr char PDF_FREE_ENTRY = 'f';
inline constexpr int32_t PDF_MAX_GENERATION_NUM = 65535;

class TPdfXrefEntry {
 public:
  // Entry 0: type "f", generation 65535, no object.
  TPdfXrefEntry();
  // An entry of type "n" owning the object.
  explicit TPdfXrefEntry(std::unique_ptr<TPdfObject> AValue);

  char EntryType() const { return FEntryType; }
  // -1 until the object is written.
  int64_t ByteOffset() const { return FByteOffset; }
  void SetByteOffset(int64_t offset) { FByteOffset = offset; }
  int32_t GenerationNumber() const { return FGenerationNumber; }
  TPdfObject* Value() const { return FValue.get(); }
  // "oooooooooo ggggg t \n": exactly 20 bytes.
  void SaveToPdfWrite(TPdfWrite& W) const;

 private:
  char FEntryType;
  int64_t FByteOffset = -1;
  int32_t FGenerationNumber;
  int32_t FObjectStreamIndex = -1;  // object streams are not used
  std::unique_ptr<TPdfObject> FValue;
};

class TPdfXref : public TPdfObjectMgr {
 public:
  TPdfXref();
  using TPdfObjectMgr::AddObject;
  // EPdfInvalidOperation "AddObject" for nullptr or an object that is not direct.
  TPdfObject* AddObject(std::unique_ptr<TPdfObject> AObject) override;
  TPdfObject* GetObject(int32_t ObjectID) const override;
  int ItemCount() const { return static_cast<int>(FXrefEntries.size()); }
  // The entry of an object number (0 <= n < ItemCount).
  TPdfXrefEntry& Items(int n) { return FXrefEntries.at(n); }
  const TPdfXrefEntry& Items(int n) const { return FXrefEntries.at(n); }
  void WriteTo(TPdfWrite& W) const;

 private:
  std::vector<TPdfXrefEntry> FXrefEntries;
};

}  // namespace certfill::pdf
