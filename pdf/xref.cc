/*
 * Owns the indirect objects, each numbered by its position in the table, and writes the
 * cross-reference table. Each object's number is set when it is registered.
 */
#include "pdf/xref.h"

#include "pdf/errors.h"
#include "pdf/pdf_write.h"

namespace certfill::pdf {

TPdfXrefEntry::TPdfXrefEntry()
    : FEntryType(PDF_FREE_ENTRY), FGenerationNumber(PDF_MAX_GENERATION_NUM) {}

TPdfXrefEntry::TPdfXrefEntry(std::unique_ptr<TPdfObject> AValue)
    : FEntryType(PDF_IN_USE_ENTRY),
      FGenerationNumber(AValue->GenerationNumber()),
      FValue(std::move(AValue)) {}

void TPdfXrefEntry::SaveToPdfWrite(TPdfWrite& W) const {
  // Each part is zero-padded and followed by a space, so each line is 11+6+1+2 = 20 bytes. Entry 0
  // gives "0000000000 65535 f \n", and an unwritten offset of -1 is written as zeros.
  W.Add(FByteOffset, 10).Add(FGenerationNumber, 5).Add(FEntryType).Add(" \n");
}

TPdfXref::TPdfXref() {
  FXrefEntries.emplace_back();
}

TPdfObject* TPdfXref::AddObject(std::unique_ptr<TPdfObject> AObject) {
  if (!AObject || AObject->ObjectType() != otDirectObject) throw EPdfInvalidOperation("AddObject");
  TPdfObject* object = AObject.get();
  FXrefEntries.emplace_back(std::move(AObject));
  // The free head holds index 0, so the first registered object gets number 1.
  object->SetObjectNumber(ItemCount() - 1);
  return object;
}

TPdfObject* TPdfXref::GetObject(int32_t ObjectID) const {
  if (ObjectID < 0 || ObjectID >= ItemCount()) return nullptr;
  return FXrefEntries[ObjectID].Value();
}

void TPdfXref::WriteTo(TPdfWrite& W) const {
  // A single subsection that starts at object 0 and covers every entry, including the free head.
  W.Add("xref\n0 ").Add(ItemCount()).Add('\n');
  for (const TPdfXrefEntry& entry : FXrefEntries) entry.SaveToPdfWrite(W);
}

}  // namespace certfill::pdf
