/*
 * Builds the PDF objects for TrueType faces: a single-byte WinAnsi font and, on demand, a Unicode
 * companion written as a Type0 font whose Identity-H codes are glyph numbers. The companion shares
 * the face, name and descriptor of its single-byte font and reads the face's whole format 4 cmap
 * into a sorted character list. Characters asked for through either font are collected in the
 * single-byte font's list, which both use at save time. PrepareForSaving writes widths, the CID
 * font and ToUnicode map, and for a substituted face embeds a subset in the shared descriptor.
 */
#include "pdf/font/ttf_font.h"

#include <hb-subset.h>
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <utility>

#include "pdf/array.h"
#include "text/code_page.h"
#include "pdf/document.h"
#include "pdf/errors.h"
#include "pdf/font/font_registry.h"
#include "pdf/text.h"

namespace certfill::pdf {

namespace {

// Big-endian fields of a raw table; 0 past its end, so a truncated table reads as empty.
uint16_t U16(std::string_view t, size_t at) {
  // Written as a subtraction so a large at cannot overflow; reading past the end gives 0, which
  // callers then treat as an empty count or offset.
  if (at > t.size() || t.size() - at < 2) return 0;
  return static_cast<uint16_t>((static_cast<uint8_t>(t[at]) << 8) |
                               static_cast<uint8_t>(t[at + 1]));
}
uint32_t U32(std::string_view t, size_t at) {
  // Each half is checked on its own, so a field with only its first two bytes present reads as
  // those bytes shifted up, with a zero low half.
  return (static_cast<uint32_t>(U16(t, at)) << 16) | U16(t, at + 2);
}
bool Fits(std::string_view t, size_t at, size_t len) {
  return at <= t.size() && t.size() - at >= len;
}

uint16_t ClampWidth(int width) {
  // Negative widths become 0 and widths above 65535 become 65535, the range of the stored widths.
  return static_cast<uint16_t>(std::clamp(width, 0, 65535));
}

// The byte of c in a code page, or -1.
int CodePageByteOf(uint32_t codePage, char16_t c) {
  // The lowest byte wins when several map to c; each call makes up to 256 lookups.
  for (int b = 0; b < 256; ++b)
    if (text::CodePageToUnicode(codePage, static_cast<uint8_t>(b)) == c) return b;
  return -1;
}

struct HbBlobDeleter {
  void operator()(hb_blob_t* b) const { hb_blob_destroy(b); }
};
struct HbFaceDeleter {
  void operator()(hb_face_t* f) const { hb_face_destroy(f); }
};
struct HbInputDeleter {
  void operator()(hb_subset_input_t* i) const { hb_subset_input_destroy(i); }
};

}  // namespace

char16_t WinAnsiToUnicodeChar(uint8_t code) {
  // EmbedSubset uses this to turn used single-byte codes back into characters for the subset.
  return text::CodePageToUnicode(1252, code);
}

int WinAnsiRow80CodeOf(char16_t c) {
  // The code page's 0x80..0x9F row, kept here.
  static constexpr char16_t kRow80[32] = {
      0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
      0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
      0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};
  // Gives 0x80 plus c's position in the table, so position 5 gives 0x85, or -1 when c is not in
  // the row.
  for (int i = 0; i < 32; ++i)
    if (kRow80[i] == c) return 0x80 + i;
  return -1;
}

std::string TrueTypeFontName(std::string_view AName, TPdfFontStyles AStyle) {
  std::string result;
  bool sevenBit = true;
  for (char ch : AName) {
    const auto b = static_cast<uint8_t>(ch);
    if (b > 127) sevenBit = false;
    // Only printable ASCII other than the space is kept: "Times New Roman" with pfsBold becomes
    // "TimesNewRoman,Bold".
    if (b > 32 && b < 127) result += ch;
  }
  // A name of other letters would lose all of them; the checksum keeps such names apart.
  if (!sevenBit) {
    // The checksum covers the whole name in its original bytes and is written as eight lowercase
    // hex digits.
    const uLong crc =
        crc32(0L, reinterpret_cast<const Bytef*>(AName.data()), static_cast<uInt>(AName.size()));
    char hex[9];
    std::snprintf(hex, sizeof hex, "%08lx", static_cast<unsigned long>(crc & 0xFFFFFFFFUL));
    result += hex;
  }
  if ((AStyle & pfsBold) && (AStyle & pfsItalic))
    result += ",BoldItalic";
  else if (AStyle & pfsItalic)
    result += ",Italic";
  else if (AStyle & pfsBold)
    result += ",Bold";
  return result;
}

std::string TTFFontPostcriptName(std::string_view AFamily, TPdfFontStyles AStyle,
                                 std::string_view ANameTable) {
  if (std::all_of(AFamily.begin(), AFamily.end(),
                  [](char ch) { return static_cast<uint8_t>(ch) < 128; }))
    return TrueTypeFontName(AFamily, AStyle);
  const std::string_view t = ANameTable;
  // The header holds the record count at 2 and the string storage offset at 4; 12-byte records
  // start at 6, and the loop stops at the first record that does not fit.
  const uint16_t count = U16(t, 2);
  const size_t strings = U16(t, 4);
  for (size_t i = 0; i < count && Fits(t, 6 + 12 * i, 12); ++i) {
    const size_t rec = 6 + 12 * i;
    // Only a record with platform 3, encoding 1, language 1033 and name ID 6 is used; its string
    // is big-endian UTF-16.
    if (U16(t, rec) != 3 || U16(t, rec + 2) != 1 || U16(t, rec + 4) != 1033 || U16(t, rec + 6) != 6)
      continue;
    const size_t len = U16(t, rec + 8), at = strings + U16(t, rec + 10);
    // A string running past the table ends the search, and the family name is used instead.
    if (!Fits(t, at, len)) break;
    std::u16string name;
    for (size_t k = 0; k + 1 < len; k += 2) name.push_back(static_cast<char16_t>(U16(t, at + k)));
    const std::string utf8 = text::Utf16ToUtf8(name);
    if (!utf8.empty()) return TrueTypeFontName(utf8, AStyle);
    // The first matching record decides: if it converts to nothing, the family name is used rather
    // than a later record.
    break;
  }
  // No PostScript name: the family's own name still gives a unique, valid one.
  return TrueTypeFontName(AFamily, AStyle);
}

uint16_t AdvanceToThousandths(uint32_t advance, uint32_t unitsPerEm) {
  // Example: an advance of 1229 in a 2048-unit em gives 1229000 / 2048 = 600, truncated; the
  // 64-bit product cannot overflow, and a zero em gives 0 instead of dividing.
  if (unitsPerEm == 0) return 0;
  return static_cast<uint16_t>(std::min<uint64_t>(uint64_t{advance} * 1000 / unitsPerEm, 65535));
}

TPdfCharacterMap ReadCharacterMap(std::string_view cmap, std::string_view head,
                                  std::string_view hhea, std::string_view hmtx, bool fixedWidth) {
  TPdfCharacterMap map;
  // The Windows subtables: Unicode wins, the symbol one serves a symbol face.
  size_t offset = 0;
  // The header has the subtable count at 2 and 8-byte records from 4: platform, encoding, offset.
  // A Windows symbol subtable is remembered, the last one seen, and the search goes on; the first
  // Windows Unicode subtable ends it.
  const uint16_t tables = U16(cmap, 2);
  for (size_t i = 0; i < tables && Fits(cmap, 4 + 8 * i, 8); ++i) {
    const size_t rec = 4 + 8 * i;
    if (U16(cmap, rec) != 3) continue;
    const uint16_t encoding = U16(cmap, rec + 2);
    if (encoding == 0) {
      map.symbol = true;
      offset = U32(cmap, rec + 4);
    } else if (encoding == 1) {
      map.symbol = false;
      offset = U32(cmap, rec + 4);
      break;
    }
  }
  // Only a format 4 subtable at an even offset with its 14-byte header present is read; anything
  // else gives an empty map with the symbol flag as found.
  if (offset == 0 || offset % 2 != 0 || !Fits(cmap, offset, 14) || U16(cmap, offset) != 4)
    return map;
  // The tables must hold the fields read: units per em at 18 in head, and the metrics count at 34
  // in hhea.
  if (head.size() < 54 || hhea.size() < 36 || hmtx.empty()) return map;

  const size_t segCountX2 = U16(cmap, offset + 6);
  // The four arrays follow one another, each segCountX2 bytes long, with a two-byte pad between
  // the end codes and the start codes; checking the last array covers the three before it.
  const size_t ends = offset + 14, starts = ends + segCountX2 + 2;
  const size_t deltas = starts + segCountX2, rangeOffsets = deltas + segCountX2;
  if (!Fits(cmap, rangeOffsets, segCountX2)) return map;

  const uint32_t unitsPerEm = U16(head, 18);
  // The count is capped by the 4-byte records actually present, so a header claiming more cannot
  // read past hmtx.
  const size_t numberOfHMetrics = std::min<size_t>(U16(hhea, 34), hmtx.size() / 4);
  const auto advance = [&](uint16_t glyph) -> uint32_t {
    // Glyphs past the metrics share the last advance, as the face's own rule has it.
    if (numberOfHMetrics == 0) return 0;
    return U16(hmtx, 4 * std::min<size_t>(glyph, numberOfHMetrics - 1));
  };
  const uint16_t defaultWidth = AdvanceToThousandths(advance(0), unitsPerEm);

  for (size_t s = 0; s < segCountX2; s += 2) {
    const uint32_t end = U16(cmap, ends + s), start = U16(cmap, starts + s);
    // The delta is added modulo 65536. Example: with delta 0xFFE3, 'A' (65) maps to glyph 36,
    // since 65 + 65507 = 65572 wraps.
    const uint16_t delta = U16(cmap, deltas + s);
    const uint16_t rangeOffset = U16(cmap, rangeOffsets + s);
    // Every code of a segment is listed, mapped or not; a segment whose start lies above its end
    // yields nothing.
    for (uint32_t c = start; c <= end; ++c) {
      uint16_t glyph;
      if (rangeOffset == 0) {
        glyph = static_cast<uint16_t>(c + delta);
      } else {
        // The range offset counts from its own slot in the array, so the glyph number lies
        // rangeOffset bytes past that slot, two bytes further per code after start.
        const size_t at = rangeOffsets + s + rangeOffset + 2 * (c - start);
        const uint16_t g = U16(cmap, at);  // 0 outside the table
        glyph = g != 0 ? static_cast<uint16_t>(g + delta) : 0;
      }
      TUsedWide entry;
      // An unmapped code keeps a default entry and its place, so a later lookup finds the code and
      // learns it has no glyph.
      if (glyph != 0) {
        entry.Glyph = glyph;
        entry.Width = fixedWidth ? defaultWidth : AdvanceToThousandths(advance(glyph), unitsPerEm);
      }
      map.chars.push_back(static_cast<uint16_t>(c));
      map.entries.push_back(entry);
    }
  }
  // Lookups are binary searches: a face with disordered or overlapping segments is put in
  // order, the first mapping of a character winning.
  if (!std::is_sorted(map.chars.begin(), map.chars.end())) {
    std::vector<size_t> order(map.chars.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = i;
    // The stable sort keeps equal codes in segment order, so the dedupe below keeps the first
    // segment's mapping.
    std::stable_sort(order.begin(), order.end(),
                     [&](size_t a, size_t b) { return map.chars[a] < map.chars[b]; });
    TPdfCharacterMap sorted;
    sorted.symbol = map.symbol;
    for (size_t i : order) {
      if (!sorted.chars.empty() && sorted.chars.back() == map.chars[i]) continue;
      sorted.chars.push_back(map.chars[i]);
      sorted.entries.push_back(map.entries[i]);
    }
    map = std::move(sorted);
  } else {
    // Segments may still touch (a final 0xFFFF segment after one ending there).
    size_t out = 0;
    for (size_t i = 0; i < map.chars.size(); ++i) {
      if (out > 0 && map.chars[out - 1] == map.chars[i]) continue;
      map.chars[out] = map.chars[i];
      map.entries[out] = map.entries[i];
      ++out;
    }
    map.chars.resize(out);
    map.entries.resize(out);
  }
  return map;
}

TPdfTTF::TPdfTTF(TPdfFontTrueType& aUnicodeTTF) {
  const FontFace& face = *aUnicodeTTF.fFace;
  // The companion's list becomes the face's whole cmap, sorted by character, each entry with its
  // glyph and width.
  TPdfCharacterMap map =
      ReadCharacterMap(face.Table("cmap"), face.Table("head"), face.Table("hhea"),
                       face.Table("hmtx"), aUnicodeTTF.fFixedWidth);
  aUnicodeTTF.fUsedWideChar = std::move(map.chars);
  aUnicodeTTF.fUsedWide = std::move(map.entries);
  aUnicodeTTF.fIsSymbolFont = map.symbol;
}

TPdfFontTrueType::TPdfFontTrueType(TPdfFontRegistry& ARegistry, int AFontIndex,
                                   TPdfFontStyles AStyle, const TLogFont& ALogFont,
                                   TPdfFontTrueType* AWinAnsiFont)
    : fStyle(AStyle), fRegistry(ARegistry), fLogFont(ALogFont) {
  TPdfDocument& doc = ARegistry.Doc();
  TPdfXref& xref = doc.Xref();
  // The family index is stored plus one, so every TrueType font made here has a nonzero index.
  fTrueTypeFontsIndex = AFontIndex + 1;

  // Given a single-byte font, this one becomes its companion: same face, name, descriptor and
  // widths, its own Type0 dictionary, and the face's full character map.
  if (AWinAnsiFont != nullptr) {
    fWinAnsiFont = AWinAnsiFont;
    fUnicode = true;
    fUnicodeFont = this;
    fFace = AWinAnsiFont->fFace;
    fFaceIsSubstitute = AWinAnsiFont->fFaceIsSubstitute;
    fName = AWinAnsiFont->fName;
    fFontDescriptor = AWinAnsiFont->fFontDescriptor;
    fData = xref.AddObject(std::make_unique<TPdfDictionary>(&xref));
    fData->SetSaveAtTheEnd(true);
    fData->AddItem("Type", "Font");
    fData->AddItem("BaseFont", std::string_view(fName));
    fData->AddItem("Subtype", "Type0");
    fData->AddItem("Encoding", "Identity-H");
    fFixedWidth = AWinAnsiFont->fFixedWidth;
    fDefaultWidth = AWinAnsiFont->fDefaultWidth;
    fM = AWinAnsiFont->fM;
    fOTM = AWinAnsiFont->fOTM;
    TPdfTTF ttf(*this);
    fAscent = fOTM.ascent;
    fDescent = fOTM.descent;
    return;
  }

  const std::string& family = doc.TrueTypeFonts().at(static_cast<size_t>(AFontIndex));
  const FontMatch match =
      ARegistry.Fonts().Resolve(family, (AStyle & pfsBold) != 0, (AStyle & pfsItalic) != 0);
  fFace = match.face;
  fFaceIsSubstitute = match.substitute;
  fWinAnsiFont = this;
  // The face is resolved before the name is built, because a non-ASCII family needs this face's
  // name table.
  fName = ARegistry.TTFFontPostcriptName(AFontIndex, AStyle, *this);
  fData = xref.AddObject(std::make_unique<TPdfDictionary>(&xref));
  fData->SetSaveAtTheEnd(true);
  fData->AddItem("Type", "Font");
  fData->AddItem("BaseFont", std::string_view(fName));
  fData->AddItem("Subtype", "TrueType");
  fData->AddItem("Encoding", "WinAnsiEncoding");

  // Metrics at an em of 1000 units come out in the thousandths that the PDF dictionaries use.
  const ScaledFont em1000 = fFace->At(-1000);
  fM = em1000.Metrics();
  fOTM = em1000.Outline();
  const std::array<int, 256> widths = fFace->WinAnsiWidths();
  fDefaultWidth = ClampWidth(widths[32]);
  // A clear bit 0 of pitch_and_family counts as fixed width, and every code from 32 to 255 then
  // gets the space's width.
  fFixedWidth = (fM.pitch_and_family & 1) == 0;
  for (int code = 32; code < 256; ++code)
    fWinAnsiWidth[code - 32] = fFixedWidth ? fDefaultWidth : ClampWidth(widths[code]);

  fFontDescriptor = xref.AddObject(std::make_unique<TPdfDictionary>(&xref));
  fFontDescriptor->SetSaveAtTheEnd(true);
  fFontDescriptor->AddItem("Type", "FontDescriptor");
  fFontDescriptor->AddItem("FontName", std::string_view(fName));
  fFontDescriptor->AddItem("Ascent", fOTM.ascent);
  fFontDescriptor->AddItem("CapHeight", 666);
  fFontDescriptor->AddItem("Descent", fOTM.descent);
  // Degrees, as the format wants them.
  fFontDescriptor->AddItem("ItalicAngle", std::make_unique<TPdfReal>(fOTM.italic_angle));
  fFontDescriptor->AddItem("StemV", 87);
  fFontDescriptor->AddItem("Flags", fLogFont.lfCharSet == SYMBOL_CHARSET ? 4 : 32);
  fFontDescriptor->AddItem(
      "FontBBox", std::make_unique<TPdfArray>(
                      &xref, std::initializer_list<int32_t>{fOTM.box_left, fOTM.box_bottom,
                                                            fOTM.box_right, fOTM.box_top}));
  // The companion shares this descriptor object, so the FontFile2 that EmbedSubset adds later
  // serves both fonts.
  fData->AddItem("FontDescriptor", fFontDescriptor);
  fAscent = fOTM.ascent;
  fDescent = fOTM.descent;
}

TPdfFontTrueType* TPdfFontTrueType::CreateAssociatedUnicodeFont() {
  // The companion is made once and registered, so it gets its own short cut and is completed by
  // the registry's PrepareForSaving.
  if (fUnicodeFont == nullptr) {
    fUnicodeFont = fRegistry.RegisterFont(std::make_unique<TPdfFontTrueType>(
        fRegistry, fTrueTypeFontsIndex - 1, fStyle, fLogFont, this));
  }
  return fUnicodeFont;
}

int TPdfFontTrueType::FindOrAddUsedWideChar(char16_t aWideChar) {
  // Calls on the companion pass to its single-byte font, whose list is the one written and subset
  // for both.
  if (fWinAnsiFont != this) return fWinAnsiFont->FindOrAddUsedWideChar(aWideChar);
  const auto at = std::lower_bound(fUsedWideChar.begin(), fUsedWideChar.end(), aWideChar);
  const auto index = static_cast<int>(at - fUsedWideChar.begin());
  // The list stays sorted, so a character already present costs one binary search and keeps its
  // index.
  if (at != fUsedWideChar.end() && *at == aWideChar) return index;

  // This may create and register the companion, which fills only its own list, so index stays
  // valid.
  const TPdfFontTrueType& companion = *CreateAssociatedUnicodeFont();
  const auto find = [&](char16_t c) -> TUsedWide {
    const auto& chars = companion.fUsedWideChar;
    const auto it = std::lower_bound(chars.begin(), chars.end(), c);
    if (it == chars.end() || *it != c) return {};
    return companion.fUsedWide[static_cast<size_t>(it - chars.begin())];
  };
  TUsedWide entry = find(aWideChar);
  // Example: for a symbol face where the code page gives the character byte 0x41, the glyph is
  // looked up at U+F041.
  if (entry.Int() == 0 && companion.fIsSymbolFont) {
    // Symbol faces map their characters at 0xF000 + the byte of the code page.
    const int byte = CodePageByteOf(fRegistry.Doc().CodePage(), aWideChar);
    if (byte >= 0) entry = find(static_cast<char16_t>(0xF000 + byte));
  }
  // A character without a glyph is inserted too, with an empty entry, so asking for it again skips
  // the search.
  fUsedWideChar.insert(fUsedWideChar.begin() + index, aWideChar);
  fUsedWide.insert(fUsedWide.begin() + index, entry);
  return index;
}

TUsedWide TPdfFontTrueType::AddUsedWideEntry(char16_t aWideChar) {
  // An entry never changes once the character is in the list.
  const TUsedWide entry = fUsedWide[static_cast<size_t>(FindOrAddUsedWideChar(aWideChar))];
  // The cache slot is the character's low byte: U+0414 goes to slot 0x14, replacing the character
  // that was there.
  fWideCache[aWideChar & 0xFF] = {aWideChar, entry};
  return entry;
}

void TPdfFontTrueType::PrepareForSaving() {
  // A companion writes its CID font; a single-byte font writes its widths and embeds a subset only
  // when its face stood in for the family asked for.
  if (fUnicode) {
    PrepareUnicodeForSaving();
  } else {
    PrepareWinAnsiForSaving();
    if (fFaceIsSubstitute) EmbedSubset();
  }
}

void TPdfFontTrueType::PrepareWinAnsiForSaving() {
  fFirstChar = 0;
  fLastChar = 0;
  for (int code = 32; code < 256; ++code) {
    if (!fWinAnsiUsed.test(static_cast<size_t>(code))) continue;
    // Codes start at 32, so 0 can mean that no code is used.
    if (fFirstChar == 0) fFirstChar = code;
    fLastChar = code;
  }
  // A font written with its companion only still needs its widths to be a valid font: the
  // space stands in for them.
  const bool none = fFirstChar == 0;
  const int32_t first = none ? 32 : fFirstChar, last = none ? 32 : fLastChar;
  std::string widths = "[";
  for (int32_t code = first; code <= last; ++code) {
    const bool used = none || fWinAnsiUsed.test(static_cast<size_t>(code));
    // Unused codes inside the range get width 0. Example: if only 65 and 67 are used, FirstChar is
    // 65, LastChar is 67 and Widths is [wA 0 wC ].
    widths += std::to_string(used ? fWinAnsiWidth[static_cast<size_t>(code - 32)] : 0);
    widths += ' ';
  }
  widths += ']';
  fData->AddItem("FirstChar", first);
  fData->AddItem("LastChar", last);
  fData->AddItem("Widths", std::make_unique<TPdfRawText>(widths));
}

void TPdfFontTrueType::PrepareUnicodeForSaving() {
  TPdfDocument& doc = fRegistry.Doc();
  TPdfXref& xref = doc.Xref();
  const TPdfFontTrueType& ttf = *fWinAnsiFont;
  const std::vector<uint16_t>& chars = ttf.fUsedWideChar;
  const std::vector<TUsedWide>& used = ttf.fUsedWide;

  // The descendant is made only once, so it keeps its object number across saves.
  if (fDescendantFont == nullptr) {
    fDescendantFont = xref.AddObject(std::make_unique<TPdfDictionary>(&xref));
    fDescendantFont->SetSaveAtTheEnd(true);
  }
  // Every key again, in order, so a second save writes the same dictionary.
  TPdfDictionary& cid = *fDescendantFont;
  cid.AddItem("Type", "Font");
  cid.AddItem("Subtype", "CIDFontType2");
  cid.AddItem("BaseFont", std::string_view(fName));
  auto info = std::make_unique<TPdfDictionary>(&xref);
  info->AddItem("Supplement", 0);
  info->AddItemText("Ordering", "Identity");
  info->AddItemText("Registry", "Adobe");
  cid.AddItem("CIDSystemInfo", std::move(info));

  // The code space must hold every glyph number written, so it runs from the lowest glyph of
  // a used character to the highest, whatever the order of the characters.
  fFirstChar = 0;
  fLastChar = 0;
  // With no used characters, both stay 0.
  if (!used.empty()) {
    const auto [low, high] = std::minmax_element(
        used.begin(), used.end(), [](TUsedWide a, TUsedWide b) { return a.Glyph < b.Glyph; });
    fFirstChar = low->Glyph;
    fLastChar = high->Glyph;
  }
  cid.AddItem("DW", ttf.fDefaultWidth);
  if (!fFixedWidth) {
    std::string w = "[";
    // Each glyph gets its own one-element run, written "g[w]"; characters without a glyph are left
    // out.
    for (const TUsedWide& e : used) {
      if (e.Int() == 0) continue;
      w += std::to_string(e.Glyph) + "[" + std::to_string(e.Width) + "]";
    }
    w += ']';
    cid.AddItem("W", std::make_unique<TPdfRawText>(w));
  } else {
    // Removed rather than left alone, so no W entry stays in the dictionary of a fixed-width font.
    cid.RemoveItem("W");
  }
  cid.AddItem("FontDescriptor", ttf.fFontDescriptor);
  auto descendants = std::make_unique<TPdfArray>(&xref);
  descendants->AddItem(fDescendantFont);
  fData->AddItem("DescendantFonts", std::move(descendants));

  // Made again at each save, under the same object number: a new one would leave the last
  // save's map in the file as an object nobody refers to.
  if (fToUnicode == nullptr)
    fToUnicode = TPdfStream::CreateRegistered(doc);
  else
    fToUnicode->Restart();
  TPdfStream* toUnicode = fToUnicode;
  TPdfWrite& W = toUnicode->Writer();
  W.Add("/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n/CIDSystemInfo\n<<\n")
      .Add("/Registry (")
      .Add(fShortCut)
      .Add("+0)\n/Ordering (UCS)\n/Supplement 0\n>> def\n/CMapName /")
      .Add(fShortCut)
      // The codes are two bytes each (Identity-H): the code space is every two-byte code, as
      // a range spans each byte separately.
      .Add("+0 def\n/CMapType 2 def\n1 begincodespacerange\n<0000> <FFFF>\nendcodespacerange\n");
  constexpr size_t kChunk = 99;  // bfchar blocks are limited to 100 entries
  // Blocks are cut by position in the list, so a block may hold fewer than 99 mappings, or none if
  // no character in it has a glyph; the count written is that of the mapped ones.
  for (size_t from = 0; from < chars.size(); from += kChunk) {
    const size_t to = std::min(from + kChunk, chars.size());
    const auto count = std::count_if(used.begin() + static_cast<ptrdiff_t>(from),
                                     used.begin() + static_cast<ptrdiff_t>(to),
                                     [](TUsedWide e) { return e.Int() != 0; });
    W.Add(static_cast<int64_t>(count)).Add(" beginbfchar\n");
    for (size_t i = from; i < to; ++i) {
      if (used[i].Int() == 0) continue;
      // Each line maps a two-byte code, which is the glyph number under Identity-H, to its
      // character in hex: glyph 36 for 'A' gives <0024> <0041>.
      W.Add('<').AddHex4(used[i].Glyph).Add("> <").AddHex4(chars[i]).Add(">\n");
    }
    W.Add("endbfchar\n");
  }
  W.Add("endcmap\nCMapName currentdict /CMap defineresource pop\nend\nend");
  fData->AddItem("ToUnicode", toUnicode);
}

void TPdfFontTrueType::EmbedSubset() {
  const std::string& bytes = fFace->FileBytes();
  // The blob reads the face's bytes in place, read-only, and is released before this function
  // returns.
  std::unique_ptr<hb_blob_t, HbBlobDeleter> blob(
      hb_blob_create(bytes.data(), static_cast<unsigned>(bytes.size()), HB_MEMORY_MODE_READONLY,
                     nullptr, nullptr));
  std::unique_ptr<hb_face_t, HbFaceDeleter> face(
      hb_face_create(blob.get(), static_cast<unsigned>(fFace->index())));
  std::unique_ptr<hb_subset_input_t, HbInputDeleter> input(hb_subset_input_create_or_fail());
  if (!input) throw std::bad_alloc();

  // The characters of both fonts: the single-byte font finds its glyphs through the cmap,
  // the companion by glyph number, which the subset keeps as they are.
  hb_set_t* unicodes = hb_subset_input_unicode_set(input.get());
  hb_set_t* glyphs = hb_subset_input_glyph_set(input.get());
  for (int code = 32; code < 256; ++code)
    if (fWinAnsiUsed.test(static_cast<size_t>(code)))
      hb_set_add(unicodes, WinAnsiToUnicodeChar(static_cast<uint8_t>(code)));
  for (size_t i = 0; i < fUsedWideChar.size(); ++i) {
    if (fUsedWide[i].Glyph == 0) continue;
    hb_set_add(unicodes, fUsedWideChar[i]);
    hb_set_add(glyphs, fUsedWide[i].Glyph);
  }
  hb_subset_input_set_flags(input.get(), HB_SUBSET_FLAGS_RETAIN_GIDS);
  // A PDF reader shapes nothing: the layout tables are dead weight.
  hb_set_t* drop = hb_subset_input_set(input.get(), HB_SUBSET_SETS_DROP_TABLE_TAG);
  for (const char* tag : {"GSUB", "GPOS", "GDEF", "BASE", "JSTF", "kern", "DSIG"})
    hb_set_add(drop, hb_tag_from_string(tag, 4));

  std::unique_ptr<hb_face_t, HbFaceDeleter> subset(hb_subset_or_fail(face.get(), input.get()));
  // A failed subset, or an empty result, throws EFontFileError naming the font file, and nothing
  // is attached to the descriptor.
  if (!subset) throw EFontFileError("Cannot make a subset of the font " + fFace->file());
  std::unique_ptr<hb_blob_t, HbBlobDeleter> program(hb_face_reference_blob(subset.get()));
  unsigned length = 0;
  const char* data = hb_blob_get_data(program.get(), &length);
  if (data == nullptr || length == 0)
    throw EFontFileError("Cannot make a subset of the font " + fFace->file());

  if (fFontFile2 == nullptr)
    fFontFile2 = TPdfStream::CreateRegistered(fRegistry.Doc());
  else
    fFontFile2->Restart();  // the subset of this save, under the last save's object number
  // Length1 is the byte length of the whole subset program.
  fFontFile2->Attributes().AddItem("Length1", static_cast<int32_t>(length));
  fFontFile2->Writer().Add(data, length);
  fFontDescriptor->AddItem("FontFile2", fFontFile2);
}

}  // namespace certfill::pdf
