/*
 * Keeps a document's fonts in one list in order of registration, each named "F" plus its position
 * in the list when it was added. FindOrCreateTrueTypeFont finds or makes the single-byte TrueType
 * font for a face index, style and character set: it searches the list first and registers a new
 * font only on a miss. Unicode companions share the list, but both lookups skip them. Both name
 * lookups remember their last answer.
 */
#include "pdf/font/font_registry.h"

#include <algorithm>
#include <utility>

#include "pdf/font/family_lookup.h"
#include "pdf/errors.h"

namespace certfill::pdf {

TPdfFontRegistry::TPdfFontRegistry(TPdfDocument& ADoc, FontSource& AFontSource)
    : fDoc(ADoc), fFontSource(AFontSource) {}

int TPdfFontRegistry::GetTrueTypeFontIndex(std::string_view AName) {
  // Only a found name is remembered, so a name that gave -1 is searched again each time; the index
  // test keeps the name from being consulted before a first success.
  if (FTrueTypeFontLastIndex >= 0 && EqualIgnoringAsciiCase(AName, FTrueTypeFontLastName))
    return FTrueTypeFontLastIndex;
  const int index = FindFamily(fDoc.TrueTypeFonts(), AName);
  if (index < 0) return -1;
  FTrueTypeFontLastName = AName;
  FTrueTypeFontLastIndex = index;
  return index;
}

int TPdfFontRegistry::FindFontIndex(std::string_view AName, bool AIsFixedWidth) {
  // Unlike GetTrueTypeFontIndex, the name is compared exactly, and any result is remembered, -1
  // included.
  if (fHasPreviousRasterFont && AName == FPreviousRasterFontName) return FPreviousRasterFontIndex;
  FPreviousRasterFontIndex =
      TrueTypeFamilyFor(fDoc.TrueTypeFonts(), FontFallBackIndex(), AName, AIsFixedWidth);
  FPreviousRasterFontName = AName;
  fHasPreviousRasterFont = true;
  return FPreviousRasterFontIndex;
}

TPdfFontTrueType* TPdfFontRegistry::GetRegisteredTrueTypeFont(int AFontIndex, TPdfFontStyles AStyle,
                                                              int ACharSet) const {
  for (const auto& font : FFontList) {
    // Fonts store their family index plus one, so face 0 matches a stored 1; the cast takes any
    // non-Unicode font with that index to be a TPdfFontTrueType.
    if (font->TrueTypeFontsIndex() != AFontIndex + 1 || font->IsUnicode()) continue;
    auto* ttf = static_cast<TPdfFontTrueType*>(font.get());
    if (ttf->Style() == AStyle && ttf->LogFont().lfCharSet == ACharSet) return ttf;
  }
  return nullptr;
}

TPdfFontTrueType* TPdfFontRegistry::GetRegisteredTrueTypeFont(const TLogFont& ALogFont) const {
  for (const auto& font : FFontList) {
    // TrueType fonts made here store at least 1, so 0 is skipped; the cast takes every other
    // non-Unicode font to be a TPdfFontTrueType.
    if (font->TrueTypeFontsIndex() == 0 || font->IsUnicode()) continue;
    auto* ttf = static_cast<TPdfFontTrueType*>(font.get());
    const TLogFont& lf = ttf->LogFont();
    if (lf.lfWeight == ALogFont.lfWeight && lf.lfItalic == ALogFont.lfItalic &&
        lf.lfUnderline == ALogFont.lfUnderline && lf.lfStrikeOut == ALogFont.lfStrikeOut &&
        lf.lfCharSet == ALogFont.lfCharSet &&
        EqualIgnoringAsciiCase(lf.lfFaceName, ALogFont.lfFaceName))
      return ttf;
  }
  return nullptr;
}

TPdfFontTrueType* TPdfFontRegistry::FindOrCreateTrueTypeFont(int AFontIndex, TPdfFontStyles AStyle,
                                                             int ACharSet) {
  const std::vector<std::string>& families = fDoc.TrueTypeFonts();
  if (AFontIndex < 0 || static_cast<size_t>(AFontIndex) >= families.size())
    throw EPdfInvalidValue("GetTrueTypeFont");
  if (ACharSet < 0) ACharSet = fDoc.CharSet();
  if (TPdfFontTrueType* found = GetRegisteredTrueTypeFont(AFontIndex, AStyle, ACharSet))
    return found;
  TLogFont lf;
  lf.lfHeight = -1000;
  lf.lfWeight = (AStyle & pfsBold) ? 700 : 400;
  lf.lfItalic = (AStyle & pfsItalic) ? 1 : 0;
  lf.lfUnderline = (AStyle & pfsUnderline) ? 1 : 0;
  lf.lfStrikeOut = (AStyle & pfsStrikeOut) ? 1 : 0;
  lf.lfCharSet = static_cast<uint8_t>(ACharSet);
  lf.lfFaceName = families[static_cast<size_t>(AFontIndex)];
  return RegisterFont(std::make_unique<TPdfFontTrueType>(*this, AFontIndex, AStyle, lf, nullptr));
}

TPdfFont* TPdfFontRegistry::RegisterFont(std::unique_ptr<TPdfFont> AFont) {
  CERTFILL_PDF_ASSERT(AFont != nullptr);
  // The short cut is the list size before the push, so the third font registered gets "F2"; after
  // Clear the numbering starts again at F0.
  AFont->fShortCut = "F" + std::to_string(FFontList.size());
  AFont->Data().AddItem("Name", std::string_view(AFont->fShortCut));
  FFontList.push_back(std::move(AFont));
  return FFontList.back().get();
}

std::string TPdfFontRegistry::TTFFontPostcriptName(int aFontIndex, TPdfFontStyles AStyle,
                                                   const TPdfFontTrueType& AFont) const {
  const std::string& family = fDoc.TrueTypeFonts().at(static_cast<size_t>(aFontIndex));
  // For a plain ASCII family the name table is not fetched from the face, since the free function
  // then builds the name from the family alone.
  const bool sevenBit = std::all_of(family.begin(), family.end(),
                                    [](char c) { return static_cast<unsigned char>(c) < 128; });
  return pdf::TTFFontPostcriptName(family, AStyle, sevenBit ? "" : AFont.Face().Table("name"));
}

void TPdfFontRegistry::PrepareForSaving() {
  for (const auto& font : FFontList)
    if (font->TrueTypeFontsIndex() != 0) font->PrepareForSaving();
}

void TPdfFontRegistry::Clear() {
  FFontList.clear();
}

}  // namespace certfill::pdf
