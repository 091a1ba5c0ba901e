// The document's images: finding or making the image of a bitmap, and the XObject registry
// (the document's XObjectList, in registration order; each entry carries its "Name").
#include <string>

#include "pdf/draw/document_gdi.h"
#include "pdf/errors.h"

namespace certfill::pdf {

namespace {

// An XObject without a "Name" entry gives an empty string.
std::string NameOf(TPdfXObject& x) {
  const TPdfName* name = x.Attributes().PdfNameByName("Name");
  return name ? name->Value() : std::string();
}

}  // namespace

std::string TPdfDocumentGDI::CreateOrGetImage(const Bitmap& B, const std::optional<TPdfBox>& DrawAt,
                                              const std::optional<TPdfBox>& ClipRc) {
  const int w = B.Width(), h = B.Height();
  // The hash is computed on every call, also when an identical image is found.
  const THash128Rec hash = BitmapHash(B);
  std::string name = GetXObjectImageName(hash, w, h);
  if (name.empty()) {
    auto image = std::make_unique<TPdfImage>(this, B);
    // The hash is stored before registering so later calls can find and reuse this image.
    image->fHash = hash;
    // The count is taken before adding: with two XObjects registered, the new image is "Img2".
    name = "Img" + std::to_string(XObjectList().ItemCount());
    AddXObject(name, std::move(image));
  }
  if (DrawAt) {
    if (ClipRc) {
      // DrawAt and ClipRc are boxes whose Top field is the lower edge, passed as the PDF y of the
      // image and of the clip.
      Canvas().DrawXObjectEx(DrawAt->Left, DrawAt->Top, DrawAt->Width, DrawAt->Height, ClipRc->Left,
                             ClipRc->Top, ClipRc->Width, ClipRc->Height, name);
    } else {
      Canvas().DrawXObject(DrawAt->Left, DrawAt->Top, DrawAt->Width, DrawAt->Height, name);
    }
  }
  return name;
}

std::string TPdfDocumentGDI::GetXObjectImageName(const THash128Rec& Hash, int Width,
                                                 int Height) const {
  TPdfArray& list = *FXObjectList;
  for (int i = 0; i < list.ItemCount(); ++i) {
    auto* image = dynamic_cast<TPdfImage*>(list.Items(i));
    if (!image || image->fPixelWidth != Width || image->fPixelHeight != Height) continue;
    // A zero hash never matches, so images without a hash are not reused. Of several matches, the
    // first in registration order wins.
    if (image->fHash.IsZero() || !(image->fHash == Hash)) continue;
    std::string name = NameOf(*image);
    if (!name.empty()) return name;
  }
  return {};
}

TPdfXObject* TPdfDocumentGDI::AddXObject(std::string_view AName,
                                         std::unique_ptr<TPdfXObject> AXObject) {
  // The duplicate-name check runs before the object is validated.
  if (GetXObjectIndex(AName) >= 0)
    throw EPdfInvalidValue("AddXObject: dup name " + std::string(AName));
  if (!AXObject || AXObject->Attributes().TypeOf() != "XObject" ||
      !AXObject->Attributes().ValueByName("Subtype"))
    throw EPdfInvalidValue("AddXObject: invalid TPdfImage " + std::string(AName));
  // The object table owns the XObject from here on; x stays valid as long as the table does.
  TPdfXObject* x = Xref().AddObject(std::move(AXObject));
  x->Attributes().SetObjectMgr(&Xref());
  RegisterXObject(x, AName);
  return x;
}

int TPdfDocumentGDI::RegisterXObject(TPdfObject* AObject, std::string_view AName) {
  if (!AObject) throw EPdfInvalidValue("RegisterXObject: no AObject");
  auto* x = dynamic_cast<TPdfXObject*>(AObject);
  if (!x || x->Attributes().TypeOf() != "XObject")
    throw EPdfInvalidValue("RegisterXObject: no XObject");
  // The table owns its objects; one made elsewhere cannot be handed over by a plain pointer
  // (AddXObject takes new ones).
  if (x->ObjectType() != otIndirectObject || Xref().GetObject(x->ObjectNumber()) != x)
    throw EPdfInvalidOperation("RegisterXObject");
  // An already named XObject keeps its name and is not added again, even when AName differs.
  if (x->Attributes().ValueByName("Name")) return -1;
  if (GetXObjectIndex(AName) >= 0)
    throw EPdfInvalidValue("RegisterXObject: dup name " + std::string(AName));
  // The returned index is the XObject's position in XObjectList.
  const int index = FXObjectList->AddItem(x);
  x->Attributes().AddItem("Name", AName);
  return index;
}

TPdfXObject* TPdfDocumentGDI::GetXObject(std::string_view AName) const {
  const int index = GetXObjectIndex(AName);
  return index < 0 ? nullptr : dynamic_cast<TPdfXObject*>(FXObjectList->Items(index));
}

int TPdfDocumentGDI::GetXObjectIndex(std::string_view AName) const {
  TPdfArray& list = *FXObjectList;
  for (int i = 0; i < list.ItemCount(); ++i) {
    auto* x = dynamic_cast<TPdfXObject*>(list.Items(i));
    // Linear search in registration order; the first XObject with that name wins.
    if (x && NameOf(*x) == AName) return i;
  }
  return -1;
}

}  // namespace certfill::pdf
