/*
 * Maps font names to positions in the document's sorted list of TrueType families and keeps the
 * PDF fonts registered for the document, each under a short resource name. A lookup goes from name
 * to family index (GetTrueTypeFontIndex, or FindFontIndex with its substitutions), then to a
 * registered font by index, style and character set, which FindOrCreateTrueTypeFont makes and
 * registers when none matches. Two one-entry caches (last TrueType name, previous raster name)
 * skip repeated searches; the index they hold is a position in fDoc.TrueTypeFonts(). RegisterFont
 * numbers names by list position, so after Clear numbering starts again at F0.
 */
#include "pdf/draw/font_registry.h"

#include <algorithm>
#include <utility>

#include "pdf/errors.h"

namespace certfill::pdf {

namespace {

char AsciiLower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// Byte order ignoring the case of ASCII letters: the primary order of the family list.
int CompareIgnoringCase(std::string_view a, std::string_view b) {
  const size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    // Cast to unsigned char so bytes above 127 sort after all ASCII letters instead of as negative
    // values.
    const auto x = static_cast<unsigned char>(AsciiLower(a[i]));
    const auto y = static_cast<unsigned char>(AsciiLower(b[i]));
    if (x != y) return x < y ? -1 : 1;
  }
  // A common prefix puts the shorter string first: "arial" sorts before "Arial Black".
  return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

bool EqualIgnoringCase(std::string_view a, std::string_view b) {
  return CompareIgnoringCase(a, b) == 0;
}

bool StartsWithIgnoringCase(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && EqualIgnoringCase(text.substr(0, prefix.size()), prefix);
}

}  // namespace

TPdfFontRegistry::TPdfFontRegistry(TPdfDocument& ADoc, FontSource& AFontSource)
    : fDoc(ADoc), fFontSource(AFontSource) {}

int TPdfFontRegistry::GetTrueTypeFontIndex(std::string_view AName) {
  // The cache hit ignores case, so "ARIAL" right after "Arial" returns the cached index without a
  // search.
  if (FTrueTypeFontLastIndex >= 0 && EqualIgnoringCase(AName, FTrueTypeFontLastName))
    return FTrueTypeFontLastIndex;
  const std::vector<std::string>& families = fDoc.TrueTypeFonts();
  // Binary search: the family list must be sorted by CompareIgnoringCase, and lower_bound gives
  // the first family not below AName.
  const auto it = std::lower_bound(
      families.begin(), families.end(), AName,
      [](const std::string& f, std::string_view n) { return CompareIgnoringCase(f, n) < 0; });
  // A miss returns -1 and leaves the cache as it was.
  if (it == families.end() || !EqualIgnoringCase(*it, AName)) return -1;
  FTrueTypeFontLastName = AName;
  FTrueTypeFontLastIndex = static_cast<int>(it - families.begin());
  return FTrueTypeFontLastIndex;
}

int TPdfFontRegistry::FindFontIndex(std::string_view AName, bool AIsFixedWidth) {
  // This cache compares bytes exactly, so "arial" after "Arial" takes the full path, and it keeps
  // whatever index the fallbacks below produced, -1 included.
  if (fHasPreviousRasterFont && AName == FPreviousRasterFontName) return FPreviousRasterFontIndex;
  int index = GetTrueTypeFontIndex(AName);
  // A fixed-width name that is not a family tries Courier New before any prefix replacement.
  if (index < 0 && AIsFixedWidth) index = GetTrueTypeFontIndex("Courier New");
  static constexpr std::pair<std::string_view, std::string_view> kReplacements[] = {
      {"TIMES", "Times New Roman"}, {"HELVETICA", "Arial"}, {"COURIER", "Courier New"}};
  // First match wins: "Helvetica-Bold", when not itself a family, starts with "HELVETICA" ignoring
  // case and takes Arial's index.
  for (const auto& [prefix, family] : kReplacements) {
    if (index >= 0) break;
    if (StartsWithIgnoringCase(AName, prefix)) index = GetTrueTypeFontIndex(family);
  }
  // Last resorts in order: the document's fallback, then Arial; when Arial is missing too the
  // result stays -1.
  if (index < 0) index = FontFallBackIndex();
  if (index < 0) index = GetTrueTypeFontIndex("Arial");
  FPreviousRasterFontName = AName;
  FPreviousRasterFontIndex = index;
  fHasPreviousRasterFont = true;
  return index;
}

TPdfFontTrueType* TPdfFontRegistry::GetRegisteredTrueTypeFont(int AFontIndex, TPdfFontStyles AStyle,
                                                              int ACharSet) const {
  for (const auto& font : FFontList) {
    // Registered fonts carry their family index plus one, 0 marking fonts without a family;
    // Unicode fonts are skipped before the cast.
    if (font->TrueTypeFontsIndex() != AFontIndex + 1 || font->IsUnicode()) continue;
    auto* ttf = static_cast<TPdfFontTrueType*>(font.get());
    // Style and character set must both match; the earliest registered match wins.
    if (ttf->Style() == AStyle && ttf->LogFont().lfCharSet == ACharSet) return ttf;
  }
  return nullptr;
}

TPdfFontTrueType* TPdfFontRegistry::GetRegisteredTrueTypeFont(const TPdfLogFont& ALogFont) const {
  for (const auto& font : FFontList) {
    // Matches on log-font fields instead of the family index; the face name ignores case and the
    // height is not compared.
    if (font->TrueTypeFontsIndex() == 0 || font->IsUnicode()) continue;
    auto* ttf = static_cast<TPdfFontTrueType*>(font.get());
    const TPdfLogFont& lf = ttf->LogFont();
    if (lf.lfWeight == ALogFont.lfWeight && lf.lfItalic == ALogFont.lfItalic &&
        lf.lfUnderline == ALogFont.lfUnderline && lf.lfStrikeOut == ALogFont.lfStrikeOut &&
        lf.lfCharSet == ALogFont.lfCharSet && EqualIgnoringCase(lf.lfFaceName, ALogFont.lfFaceName))
      return ttf;
  }
  return nullptr;
}

TPdfFontTrueType* TPdfFontRegistry::FindOrCreateTrueTypeFont(int AFontIndex, TPdfFontStyles AStyle,
                                                             int ACharSet) {
  const std::vector<std::string>& families = fDoc.TrueTypeFonts();
  // Out-of-range indexes throw before the character set or any registered font is looked at.
  if (AFontIndex < 0 || static_cast<size_t>(AFontIndex) >= families.size())
    throw EPdfInvalidValue("GetTrueTypeFont");
  // A negative character set stands for the document's own.
  if (ACharSet < 0) ACharSet = fDoc.CharSet();
  if (TPdfFontTrueType* found = GetRegisteredTrueTypeFont(AFontIndex, AStyle, ACharSet))
    return found;
  TPdfLogFont lf;
  // Every font made here is described at the same height, -1000, whatever size it is drawn at.
  lf.lfHeight = -1000;
  // Each style flag sets one log-font field (bold 700, otherwise 400), so the log-font overload
  // can find the font again.
  lf.lfWeight = (AStyle & pfsBold) ? 700 : 400;
  lf.lfItalic = (AStyle & pfsItalic) ? 1 : 0;
  lf.lfUnderline = (AStyle & pfsUnderline) ? 1 : 0;
  lf.lfStrikeOut = (AStyle & pfsStrikeOut) ? 1 : 0;
  lf.lfCharSet = static_cast<uint8_t>(ACharSet);
  lf.lfFaceName = families[static_cast<size_t>(AFontIndex)];
  // The new font gets its short name and its Name entry in RegisterFont.
  return RegisterFont(std::make_unique<TPdfFontTrueType>(*this, AFontIndex, AStyle, lf, nullptr));
}

TPdfFont* TPdfFontRegistry::RegisterFont(std::unique_ptr<TPdfFont> AFont) {
  CERTFILL_PDF_ASSERT(AFont != nullptr);
  // Numbered from the list size before the push: the first font is F0, the second F1.
  AFont->fShortCut = "F" + std::to_string(FFontList.size());
  AFont->Data().AddItem("Name", std::string_view(AFont->fShortCut));
  FFontList.push_back(std::move(AFont));
  return FFontList.back().get();
}

std::string TPdfFontRegistry::TTFFontPostcriptName(int aFontIndex, TPdfFontStyles AStyle,
                                                   const TPdfFontTrueType& AFont) const {
  // at() throws std::out_of_range for an index outside the family list.
  const std::string& family = fDoc.TrueTypeFonts().at(static_cast<size_t>(aFontIndex));
  // The face's "name" table is read only for a family name with a byte of 128 or above.
  const bool sevenBit = std::all_of(family.begin(), family.end(),
                                    [](char c) { return static_cast<unsigned char>(c) < 128; });
  return pdf::TTFFontPostcriptName(family, AStyle, sevenBit ? "" : AFont.Face().Table("name"));
}

void TPdfFontRegistry::PrepareForSaving() {
  // Only fonts with a family index are prepared.
  for (const auto& font : FFontList)
    if (font->TrueTypeFontsIndex() != 0) font->PrepareForSaving();
}

void TPdfFontRegistry::Clear() {
  // Dropping every font restarts short names at F0.
  FFontList.clear();
}

}  // namespace certfill::pdf
