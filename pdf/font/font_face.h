// One TrueType face loaded into memory, and that face realised at a font height.
//
// A FontFace is made by a FontSource (font_source.h), which owns it; the file is read once and
// every later measurement and table comes from memory. ScaledFont is a cheap value (face + scale)
// valid while the owning FontSource lives. Thread-safe: documents built on several threads
// share the faces (the FreeType calls are serialised, the caches are atomic).
//
// Heights are LOGFONT heights in logical units: negative = the em height (-39 is an em of 39),
// positive = the cell height (ascent + descent), turned into an em through the face's Windows
// ascent and descent. Every value in logical units is the font-unit value scaled to the em and
// rounded to the nearest integer (halves away from zero), each character on its own; a text's
// width is the sum of its characters' rounded advances, so all callers agree to the unit.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

struct FT_FaceRec_;
struct FT_LibraryRec_;

namespace certfill::pdf {

// A font file that cannot be read, or is not a scalable TrueType (sfnt) face.
class EFontFileError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Text metrics as the Windows text metrics report them, in logical units.
struct TextMetrics {
  int ascent = 0;            // Windows ascent (OS/2 usWinAscent) above the baseline
  int descent = 0;           // Windows descent below the baseline, positive
  int height = 0;            // ascent + descent: the cell height
  int internal_leading = 0;  // height - em
  // Windows layout: bit 0 set = variable pitch (sic), 2 = vector, 4 = TrueType; high nibble =
  // family (0x10 roman, 0x20 swiss, 0x30 modern, 0x40 script, 0x50 decorative).
  // Times New Roman and its substitutes give 0x17.
  int pitch_and_family = 0;
  bool fixed_pitch = false;  // monospaced face
};

// Outline metrics, in logical units.
struct OutlineMetrics {
  int ascent = 0;           // typographic ascender (OS/2 sTypoAscender)
  int descent = 0;          // typographic descender, negative
  double italic_angle = 0;  // degrees counter-clockwise from vertical: 0 upright, < 0 leaning right
  int box_left = 0, box_bottom = 0, box_right = 0, box_top = 0;  // the face's bounding box
};

// value × num / den rounded to the nearest integer, halves away from zero; den > 0.
int64_t ScaleFontUnits(int64_t value, int64_t num, int64_t den);

class ScaledFont;

class FontFace {
 public:
  // Reads the file into memory and opens face `index` of it. Throws EFontFileError.
  FontFace(FT_LibraryRec_* library, const std::string& file, int index);
  ~FontFace();
  FontFace(const FontFace&) = delete;
  FontFace& operator=(const FontFace&) = delete;

  const std::string& family() const { return family_; }  // the face's own family name
  const std::string& style() const { return style_; }    // "Regular", "Bold Italic", ...
  const std::string& file() const { return file_; }
  int index() const { return index_; }  // face index within the file (collections)
  int units_per_em() const { return units_per_em_; }

  // The face at a LOGFONT height (see above); 0 has no size and throws std::invalid_argument.
  ScaledFont At(int logfont_height) const;

  // Whether the face's character map has a glyph for `c`.
  bool HasCharacter(char32_t c) const;

  // Advances of the 256 Windows-1252 codes (index = byte) at an em of 1000 units.
  std::array<int, 256> WinAnsiWidths() const;

  // A raw table by its tag ("cmap", "head", "OS/2"; shorter tags are padded with spaces, as
  // in "cvt "); empty when the face has no such table. The tag is at most 4 bytes, else throws
  // std::invalid_argument.
  std::string Table(std::string_view tag) const;
  // The whole font file (for a collection, all of it; see index()).
  const std::string& FileBytes() const { return bytes_; }

 private:
  friend class ScaledFont;
  int AdvanceUnits(char32_t c) const;  // font units; glyph 0's advance for a missing glyph
  // The cache entry of a character with a CacheSlot, looked up first when needed: its
  // advance in font units, with kNoGlyph set when the character map has no glyph for it.
  int32_t CharEntry(char32_t c) const;
  static constexpr int32_t kNoGlyph = int32_t{1} << 30;

  std::string file_;
  int index_;
  std::string bytes_;  // must outlive face_: FreeType reads from it
  std::unique_ptr<FT_FaceRec_, void (*)(FT_FaceRec_*)> face_;
  std::string family_, style_;
  int units_per_em_ = 0;
  int win_ascent_ = 0, win_descent_ = 0;
  int typo_ascent_ = 0, typo_descent_ = 0;
  double italic_angle_ = 0;
  int box_[4] = {0, 0, 0, 0};  // xMin, yMin, xMax, yMax
  int pitch_and_family_ = 0;
  bool fixed_pitch_ = false;
  std::vector<int32_t> advances_;  // per glyph, font units
  // The characters of Russian and Latin text have a place in the caches: U+0000–U+04FF (Latin,
  // Cyrillic) and U+2000–U+21FF (dashes, quotes, the ellipsis, №); others have none (-1).
  static constexpr int kCacheSlots = 0x500 + 0x200;
  static int CacheSlot(char32_t c) {
    if (c < 0x500) return static_cast<int>(c);
    if (c >= 0x2000 && c < 0x2200) return static_cast<int>(c - 0x2000 + 0x500);
    return -1;
  }
  // Their advances with the kNoGlyph bit, by CacheSlot, filled on use; -1 not looked up yet.
  using Cache = std::unique_ptr<std::atomic<int32_t>[]>;
  static Cache NewCache();
  Cache char_advances_;
  // The same characters' advances scaled, per scale (num, den) in use; -1 not computed yet.
  mutable std::map<std::pair<int64_t, int64_t>, Cache> scaled_advances_;
  mutable std::mutex mutex_;  // the FreeType face and the map above
  int GlyphAdvanceUnits(unsigned glyph) const;
};

// A face at one font height. Valid while the face's FontSource lives.
class ScaledFont {
 public:
  const FontFace& face() const { return *face_; }
  int em() const;  // em height in logical units

  TextMetrics Metrics() const;
  OutlineMetrics Outline() const;
  int TextHeight() const { return Metrics().height; }

  // Advance of one character (any code point), in logical units.
  int Advance(char32_t c) const;
  // The same, kept per size for the common characters: what measuring after every character
  // asks for.
  int CachedAdvance(char32_t c) const {
    if (const int slot = FontFace::CacheSlot(c); slot >= 0) {
      const int32_t advance = advances_[slot].load(std::memory_order_relaxed);
      if (advance >= 0) return advance;
    }
    return AdvanceToCache(c);
  }
  // A UTF-8 text as UTF-16 (malformed bytes as Advances counts them, each U+FFFD) into `text`
  // and one advance per UTF-16 unit into `dx` (the advance on the first unit of a surrogate
  // pair, 0 on the second), both replaced; returns the sum of the advances.
  int Utf16WithAdvances(std::string_view utf8, std::u16string& text,
                        std::vector<int32_t>& dx) const;
  // One advance per code point of a UTF-8 text; a malformed byte counts as U+FFFD.
  std::vector<int> Advances(std::string_view utf8) const;
  // The sum of Advances(utf8).
  int TextWidth(std::string_view utf8) const;

 private:
  friend class FontFace;
  ScaledFont(const FontFace& face, int64_t num, int64_t den);
  int Scale(int64_t font_units) const;
  int AdvanceToCache(char32_t c) const;

  const FontFace* face_;
  int64_t num_, den_;               // logical units per font unit = num_ / den_
  std::atomic<int32_t>* advances_;  // the face's scaled advances at this size
};

}  // namespace certfill::pdf
