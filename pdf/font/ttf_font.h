// The font objects of a page's text. Each face and style is written as a pair of font
// resources: a single-byte TrueType font with the WinAnsi encoding for the characters that
// Windows-1252 holds, and a companion composite font (Type0 over a CIDFontType2, Identity-H)
// that addresses every other character, Cyrillic among them, by glyph number. The companion is
// made on the first character without a Windows-1252 code.
//
// Fonts are made and owned by the document's font registry (font_registry.h); their
// dictionaries belong to the document's object table and are written at the end of the file,
// after PrepareForSaving has completed them (widths, descendant font, ToUnicode map and, for a
// face that only substitutes for the family asked for, an embedded subset of the face).
// Widths are in thousandths of an em. Not thread-safe.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "pdf/dict.h"
#include "pdf/font/font_face.h"
#include "pdf/font/log_font.h"
#include "pdf/pdf_write.h"
#include "pdf/stream.h"

namespace certfill::pdf {

class TPdfFontRegistry;

// A set of the styles below (bits 1, 2, 4, 8).
enum TPdfFontStyle : uint8_t {
  pfsBold = 1,
  pfsItalic = 2,
  pfsUnderline = 4,
  pfsStrikeOut = 8,
};
using TPdfFontStyles = uint8_t;

// The Windows-1252 code of a byte 0x80..0x9F's character (the row 0x80 of the code page), or -1.
int WinAnsiRow80CodeOf(char16_t c);
// The Windows-1252 code of a UTF-16 unit, or -1 when the code page has none. Asked for every
// character of every text: Latin-1 and the ranges the row 0x80 leaves out (Cyrillic among them)
// are answered in line.
inline int WinAnsiCodeOf(char16_t c) {
  if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) return c;
  if (c > 0x2122 || (c > 0x2DC && c < 0x2013) || (c > 0x192 && c < 0x2C6) ||
      (c >= 0x100 && c < 0x152))
    return -1;
  return WinAnsiRow80CodeOf(c);
}
// The character a Windows-1252 code stands for.
char16_t WinAnsiToUnicodeChar(uint8_t code);

// The PDF name of a font: bytes outside 33..126 dropped; when the name was not 7-bit text,
// the CRC-32 of the unfiltered name follows as 8 lowercase hex digits; then ",BoldItalic",
// ",Italic" or ",Bold". "Times New Roman" gives "TimesNewRoman".
std::string TrueTypeFontName(std::string_view AName, TPdfFontStyles AStyle);
// The name of an installed family: TrueTypeFontName of the family when it is 7-bit text, else
// of the face's PostScript name (the Windows English record of the "name" table), and when the
// table has none, of the family after all.
std::string TTFFontPostcriptName(std::string_view AFamily, TPdfFontStyles AStyle,
                                 std::string_view ANameTable);

// Base of all fonts: the font dictionary Data (registered in the object table, held back to
// the end of the file) and what the text writer needs of it.
class TPdfFont {
 public:
  virtual ~TPdfFont() = default;
  TPdfFont(const TPdfFont&) = delete;
  TPdfFont& operator=(const TPdfFont&) = delete;

  TPdfDictionary& Data() const { return *fData; }
  const std::string& Name() const { return fName; }
  // The resource name "F0", "F1", ... (set when registered).
  const std::string& ShortCut() const { return fShortCut; }
  int32_t FirstChar() const { return fFirstChar; }
  int32_t LastChar() const { return fLastChar; }
  uint16_t DefaultWidth() const { return fDefaultWidth; }
  int32_t Ascent() const { return fAscent; }
  int32_t Descent() const { return fDescent; }
  bool IsUnicode() const { return fUnicode; }
  // 1 + the face's index in the document's family list; 0 for a font that is not TrueType.
  int TrueTypeFontsIndex() const { return fTrueTypeFontsIndex; }
  // The single-byte codes written with this font; the text writer marks them.
  TPdfWinAnsiUsed& WinAnsiUsed() { return fWinAnsiUsed; }

  // Completes the font's objects before the file is ended. Nothing here.
  virtual void PrepareForSaving() {}

 protected:
  TPdfFont() = default;
  friend class TPdfFontRegistry;  // gives the short cut

  TPdfDictionary* fData = nullptr;
  std::string fName;
  std::string fShortCut;
  int32_t fFirstChar = 0;
  int32_t fLastChar = 0;
  uint16_t fDefaultWidth = 0;
  int32_t fAscent = 0;
  int32_t fDescent = 0;
  bool fUnicode = false;
  int fTrueTypeFontsIndex = 0;
  TPdfWinAnsiUsed fWinAnsiUsed;
};

class TPdfFontWinAnsi : public TPdfFont {
 public:
  // Widths of codes 32..255.
  const std::array<uint16_t, 224>& WinAnsiWidth() const { return fWinAnsiWidth; }

 protected:
  std::array<uint16_t, 224> fWinAnsiWidth{};
};

// Width and glyph of a character; an entry that is all zero means the face has no glyph.
struct TUsedWide {
  uint16_t Width = 0;
  uint16_t Glyph = 0;
  uint32_t Int() const { return (static_cast<uint32_t>(Glyph) << 16) | Width; }
};

class TPdfFontTrueType : public TPdfFontWinAnsi {
 public:
  // A single-byte font (AWinAnsiFont null) or the companion of AWinAnsiFont, for the face that
  // serves family AFontIndex of the document in AStyle. Registers its objects; the caller
  // registers the font itself (TPdfFontRegistry::RegisterFont). Throws what the font source
  // throws when no face can be found.
  TPdfFontTrueType(TPdfFontRegistry& ARegistry, int AFontIndex, TPdfFontStyles AStyle,
                   const TLogFont& ALogFont, TPdfFontTrueType* AWinAnsiFont);

  TPdfFontStyles Style() const { return fStyle; }
  const TLogFont& LogFont() const { return fLogFont; }
  const FontFace& Face() const { return *fFace; }
  // The face serving the font is not the family asked for; its subset is then embedded.
  bool FaceIsSubstitute() const { return fFaceIsSubstitute; }
  bool FixedWidth() const { return fFixedWidth; }
  bool IsSymbolFont() const { return fIsSymbolFont; }
  const TextMetrics& M() const { return fM; }
  const OutlineMetrics& OTM() const { return fOTM; }
  TPdfDictionary* FontDescriptor() const { return fFontDescriptor; }
  TPdfStream* FontFile2() const { return fFontFile2; }
  // The companion (itself for a companion; null until made) and the single-byte font.
  TPdfFontTrueType* UnicodeFont() const { return fUnicodeFont; }
  TPdfFontTrueType* WinAnsiFont() const { return fWinAnsiFont; }
  // Sorted characters and their entries: in a single-byte font the characters used through
  // the companion; in a companion the whole character map of the face.
  const std::vector<uint16_t>& UsedWideChar() const { return fUsedWideChar; }
  const std::vector<TUsedWide>& UsedWide() const { return fUsedWide; }

  // The index of aWideChar in the single-byte font's used list, adding it (and making the
  // companion) first when needed.
  int FindOrAddUsedWideChar(char16_t aWideChar);
  // The single-byte font's entry of aWideChar in that list, added as above when needed.
  TUsedWide UsedWideEntry(char16_t aWideChar) {
    const WideSlot& slot = fWinAnsiFont->fWideCache[aWideChar & 0xFF];
    if (slot.c == aWideChar && aWideChar != 0) return slot.entry;
    return fWinAnsiFont->AddUsedWideEntry(aWideChar);
  }
  // Width in thousandths of an em (0 when the face has no glyph for it).
  uint16_t GetWideCharWidth(char16_t aWideChar) {
    const TPdfFontTrueType& ttf = *fWinAnsiFont;
    const int code = WinAnsiCodeOf(aWideChar);
    if (code >= 0) return code > 31 ? ttf.fWinAnsiWidth[code - 32] : ttf.fDefaultWidth;
    return UsedWideEntry(aWideChar).Width;
  }
  // Makes the companion of a single-byte font when it has none; returns it.
  TPdfFontTrueType* CreateAssociatedUnicodeFont();

  void PrepareForSaving() override;

 private:
  friend class TPdfTTF;
  TUsedWide AddUsedWideEntry(char16_t aWideChar);  // UsedWideEntry past its table
  void PrepareWinAnsiForSaving();
  void PrepareUnicodeForSaving();
  void EmbedSubset();

  TPdfFontStyles fStyle;
  TPdfFontRegistry& fRegistry;
  std::vector<uint16_t> fUsedWideChar;
  std::vector<TUsedWide> fUsedWide;
  const FontFace* fFace = nullptr;  // owned by the registry's font source
  bool fFaceIsSubstitute = false;
  bool fFixedWidth = false;
  TPdfDictionary* fFontDescriptor = nullptr;
  TPdfStream* fFontFile2 = nullptr;
  TPdfDictionary* fDescendantFont = nullptr;  // the companion's CIDFont, made at saving
  TPdfStream* fToUnicode = nullptr;           // the companion's character map, made at saving
  TPdfFontTrueType* fUnicodeFont = nullptr;
  TPdfFontTrueType* fWinAnsiFont = nullptr;
  bool fIsSymbolFont = false;
  TLogFont fLogFont;
  TextMetrics fM;
  OutlineMetrics fOTM;
  // The entries asked for last, by the low byte of the character (a character 0 is never
  // kept): texts ask for the same few letters again and again.
  struct WideSlot {
    char16_t c = 0;
    TUsedWide entry;
  };
  std::array<WideSlot, 256> fWideCache{};
};

// A face's whole character map as the companion keeps it: characters in the order of the
// format-4 segments (ascending in any sound face), each with its width and glyph.
struct TPdfCharacterMap {
  std::vector<uint16_t> chars;
  std::vector<TUsedWide> entries;
  bool symbol = false;  // the map is the Windows symbol subtable
};

// Reads the map from raw "cmap", "head", "hhea" and "hmtx" tables: the Windows Unicode
// format-4 subtable, or the symbol one when the face has no Unicode one. A missing or broken
// table leaves the map empty; every read is bounds-checked. A fixed-width face gives every
// character the width of glyph 0.
TPdfCharacterMap ReadCharacterMap(std::string_view cmap, std::string_view head,
                                  std::string_view hhea, std::string_view hmtx, bool fixedWidth);

// Fills a companion's character map from its face.
class TPdfTTF {
 public:
  explicit TPdfTTF(TPdfFontTrueType& aUnicodeTTF);
};

// Width in thousandths of an em of an advance in font units, truncated: 1229 at 2048 gives 600.
uint16_t AdvanceToThousandths(uint32_t advance, uint32_t unitsPerEm);

}  // namespace certfill::pdf
