// The fonts of one document: every font in order of registration with its resource name
// ("F0", "F1", ...), the lookup of installed families by name, and the completion of all fonts
// before the file is ended.
//
// A document owns one registry, made after the document (it takes the document's object
// table and family list) and with the font source the document measures with, so the widths
// written are those the text was measured with. Both must outlive the registry. Clear() drops
// the fonts; call it before the document frees its object table (NewDoc, destruction), since
// the fonts point into it. Not thread-safe.
#pragma once

#include <concepts>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "pdf/document.h"
#include "pdf/font/font_source.h"
#include "pdf/font/ttf_font.h"

namespace certfill::pdf {

class TPdfFontRegistry {
 public:
  TPdfFontRegistry(TPdfDocument& ADoc, FontSource& AFontSource);
  TPdfFontRegistry(const TPdfFontRegistry&) = delete;
  TPdfFontRegistry& operator=(const TPdfFontRegistry&) = delete;

  TPdfDocument& Doc() const { return fDoc; }
  FontSource& Fonts() const { return fFontSource; }
  // All fonts in order of registration.
  const std::vector<std::unique_ptr<TPdfFont>>& FontList() const { return FFontList; }
  // The fallback face's index in the family list, or -1.
  int FontFallBackIndex() const { return fDoc.FontFallBackIndex(); }

  // The index of an installed family (ASCII case ignored), or -1. The last name found is
  // remembered, so asking again for it costs one comparison.
  int GetTrueTypeFontIndex(std::string_view AName);
  // The face index a text in font AName is written with: TrueTypeFamilyFor (family_lookup.h),
  // the rule the measuring device follows too. The last name asked for is remembered.
  int FindFontIndex(std::string_view AName, bool AIsFixedWidth);

  // The first single-byte TrueType font of that face, style and character set, or null.
  TPdfFontTrueType* GetRegisteredTrueTypeFont(int AFontIndex, TPdfFontStyles AStyle,
                                              int ACharSet) const;
  // The first single-byte TrueType font made from an equal logical font (weight, italic,
  // underline, strike-out, character set, face name ignoring ASCII case), or null.
  TPdfFontTrueType* GetRegisteredTrueTypeFont(const TLogFont& ALogFont) const;
  // The registered font of that face, style and character set (a negative one meaning the
  // document's), made and registered when there is none yet. EPdfInvalidValue
  // "GetTrueTypeFont" for an index outside the family list.
  TPdfFontTrueType* FindOrCreateTrueTypeFont(int AFontIndex, TPdfFontStyles AStyle, int ACharSet);

  // Takes the font, gives it the next short cut and its "Name" entry; returns it.
  TPdfFont* RegisterFont(std::unique_ptr<TPdfFont> AFont);
  template <std::derived_from<TPdfFont> T>
  T* RegisterFont(std::unique_ptr<T> AFont) {
    return static_cast<T*>(RegisterFont(std::unique_ptr<TPdfFont>(std::move(AFont))));
  }

  // The PDF name of family aFontIndex in AStyle, served by AFont's face.
  std::string TTFFontPostcriptName(int aFontIndex, TPdfFontStyles AStyle,
                                   const TPdfFontTrueType& AFont) const;

  // Completes every font in order of registration; the document calls it when it ends a file.
  void PrepareForSaving();
  // Drops every font (their objects stay with the document's object table).
  void Clear();

 private:
  TPdfDocument& fDoc;
  FontSource& fFontSource;
  std::vector<std::unique_ptr<TPdfFont>> FFontList;
  std::string FTrueTypeFontLastName;
  int FTrueTypeFontLastIndex = -1;
  std::string FPreviousRasterFontName;
  int FPreviousRasterFontIndex = -1;
  bool fHasPreviousRasterFont = false;
};

}  // namespace certfill::pdf
