// Placing a registered XObject (an image) on the current page.
#include <string>

#include "pdf/draw/canvas_gdi.h"
#include "pdf/draw/document_gdi.h"
#include "pdf/errors.h"
#include "pdf/page.h"

namespace certfill::pdf {

void TPdfCanvasGDI::DrawXObjectPrepare(std::string_view AXObjectName) {
  // Only a TPdfDocumentGDI holds the XObject registry; on any other document the name counts as
  // unknown.
  auto* doc = dynamic_cast<TPdfDocumentGDI*>(&FDoc);
  TPdfXObject* x = doc ? doc->GetXObject(AXObjectName) : nullptr;
  if (!x) throw EPdfInvalidValue("DrawXObject: unknown " + std::string(AXObjectName));
  auto* resources = FPage ? dynamic_cast<TPdfDictionary*>(FPage->GetResources("XObject")) : nullptr;
  // Both a missing page and a page without an XObject resource dictionary end here.
  if (!resources) throw EPdfInvalidValue("DrawXObject: no XObject");
  // The XObject enters each page's resources at most once per name.
  if (!resources->ValueByName(AXObjectName)) resources->AddItem(AXObjectName, x);
}

void TPdfCanvasGDI::DrawXObject(float X, float Y, float AWidth, float AHeight,
                                std::string_view AXObjectName) {
  DrawXObjectPrepare(AXObjectName);
  GSave();
  // Maps the image's unit square onto AWidth × AHeight at (X, Y). For example 100 × 50 at (10, 20)
  // writes "100 0 0 50 10 20 cm".
  ConcatToCTM(AWidth, 0, 0, AHeight, X, Y);
  ExecuteXObject(AXObjectName);
  GRestore();
}

void TPdfCanvasGDI::DrawXObjectEx(float X, float Y, float AWidth, float AHeight, float ClipX,
                                  float ClipY, float ClipWidth, float ClipHeight,
                                  std::string_view AXObjectName) {
  DrawXObjectPrepare(AXObjectName);
  GSave();
  // The clip is set before "cm", so the clip box is in page coordinates, not image coordinates.
  Rectangle(ClipX, ClipY, ClipWidth, ClipHeight);
  Clip();
  if (FContents) FContents->Writer().Add("n\n");  // ends the clip path; nothing is painted
  // "n" was written directly rather than through NewPath, so no path is left pending.
  FNewPath = false;
  ConcatToCTM(AWidth, 0, 0, AHeight, X, Y);
  ExecuteXObject(AXObjectName);
  GRestore();
}

void TPdfCanvasGDI::ExecuteXObject(std::string_view xObject) {
  // The name is escaped here, while the resource dictionary stores it as given.
  if (FContents) FContents->Writer().Add('/').AddEscapeName(xObject).Add(" Do\n");
}

void TPdfCanvasGDI::ConcatToCTM(float a, float b, float c, float d, float e, float f,
                                int Decimals) {
  if (!FContents) return;
  FContents->Writer()
      .AddWithSpace(double{a}, Decimals)
      .AddWithSpace(double{b}, Decimals)
      .AddWithSpace(double{c}, Decimals)
      .AddWithSpace(double{d}, Decimals)
      .AddWithSpace(double{e}, Decimals)
      .AddWithSpace(double{f}, Decimals)
      .Add("cm\n");
}

}  // namespace certfill::pdf
