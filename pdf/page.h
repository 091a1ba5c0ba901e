// TPdfPage: the page dictionary itself, with its media box and the text state the
// text operators keep per page. Pages are made by TPdfDocument::AddPage, which
// registers them in the object table (the table owns them). The drawing layer derives
// TPdfPageGDI from it.
#pragma once

#include <string_view>

#include "pdf/array.h"
#include "pdf/dict.h"

namespace certfill::pdf {

class TPdfDocument;

inline constexpr float PDF_MAX_FONTSIZE = 2000;
inline constexpr float PDF_MIN_HORIZONTALSCALING = 10;
inline constexpr float PDF_MAX_HORIZONTALSCALING = 300;

class TPdfPage : public TPdfDictionary {
 public:
  // A page of the document's default size: "MediaBox" [0 0 width height], held back to the
  // final pass of a save.
  explicit TPdfPage(TPdfDocument& ADoc);

  TPdfDocument& Doc() const { return fDoc; }

  // Items 2 and 3 of the media box, in points.
  int32_t PageWidth() const;
  int32_t PageHeight() const;

  // The entry AName of the page's "Resources" dictionary, or nullptr.
  TPdfObject* GetResources(std::string_view AName) const;

  // Text state; everything starts at 0.
  float FontSize() const { return FFontSize; }
  // 0..PDF_MAX_FONTSIZE, else EPdfInvalidValue "SetFontSize" and the old value is kept.
  void SetFontSize(float AValue);
  float WordSpace() const { return FWordSpace; }
  // 0 or more, else EPdfInvalidValue "SetWordSpace".
  void SetWordSpace(float AValue);
  float HorizontalScaling() const { return FHorizontalScaling; }
  // Clamped into PDF_MIN_HORIZONTALSCALING..PDF_MAX_HORIZONTALSCALING; never an error.
  void SetHorizontalScaling(float AValue);

 protected:
  TPdfNumber* MediaBoxItem(int index) const;

  TPdfDocument& fDoc;
  TPdfArray* FMediaBox;
  float FWordSpace = 0;
  float FFontSize = 0;
  float FHorizontalScaling = 0;
};

}  // namespace certfill::pdf
