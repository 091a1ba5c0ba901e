/*
 * Writes PDF objects either in place or as definitions: WriteTo emits a direct object's value but
 * only a reference for indirect and placeholder objects, while WriteValueTo wraps an indirect
 * object's value in obj and endobj. SetObjectNumber switches an object between direct and indirect
 * by the sign of its number.
 */
#include "pdf/object.h"

#include "pdf/errors.h"
#include "pdf/pdf_write.h"

namespace certfill::pdf {

void TPdfObject::WriteTo(TPdfWrite& W) {
  if (FObjectType == otDirectObject) {
    InternalWriteTo(W);
  } else {
    W.AddWithSpace(FObjectNumber).AddWithSpace(FGenerationNumber).Add('R');
  }
}

void TPdfObject::WriteValueTo(TPdfWrite& W) {
  if (FObjectType != otIndirectObject) throw EPdfInvalidOperation("WriteValueTo");
  W.AddWithSpace(FObjectNumber).AddWithSpace(FGenerationNumber).Add("obj\n");
  InternalWriteTo(W);
  W.Add("\nendobj\n");
}

void TPdfObject::SetObjectNumber(int32_t value) {
  FObjectNumber = value;
  // Zero and negative numbers make the object direct again, so -1 returns it to its starting
  // state.
  FObjectType = value > 0 ? otIndirectObject : otDirectObject;
}

void TPdfNull::InternalWriteTo(TPdfWrite& W) {
  W.Add("null");
}

void TPdfBoolean::InternalWriteTo(TPdfWrite& W) {
  W.Add(FValue ? "true" : "false");
}

void TPdfNumber::InternalWriteTo(TPdfWrite& W) {
  W.Add(FValue);
}

void TPdfReal::InternalWriteTo(TPdfWrite& W) {
  W.Add(FValue);
}

TPdfVirtualObject::TPdfVirtualObject(int32_t AObjectId) {
  // Marked virtual, neither direct nor indirect, so WriteTo takes the reference branch and
  // WriteValueTo refuses it.
  FObjectType = otVirtualObject;
  FObjectNumber = AObjectId;
}

// Only reached when someone calls InternalWriteTo directly; WriteTo writes the reference.
void TPdfVirtualObject::InternalWriteTo(TPdfWrite& W) {
  W.AddWithSpace(FObjectNumber).AddWithSpace(FGenerationNumber).Add('R');
}

}  // namespace certfill::pdf
