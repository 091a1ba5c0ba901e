#include "pdf/font/font_face.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_ADVANCES_H
#include FT_TRUETYPE_TABLES_H

#include <fstream>
#include <iterator>

namespace certfill::pdf {

namespace {

// Windows-1252 bytes 0x80-0x9F; the five bytes the code page leaves undefined stand for the
// code point of the same value, as the platform's conversion does.
constexpr char16_t kWinAnsiHigh[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

char32_t WinAnsiToUnicode(unsigned char byte) {
  return byte >= 0x80 && byte < 0xA0 ? kWinAnsiHigh[byte - 0x80] : byte;
}

constexpr char32_t kReplacement = 0xFFFD;

// Decodes one code point at `pos` and advances past it. Malformed input yields U+FFFD: a
// byte that cannot start a sequence is skipped alone, a sequence cut short by a byte that does
// not continue it ends before that byte, and a complete sequence that is overlong, a surrogate
// or beyond U+10FFFF is skipped whole. The PDF layer's UTF-16 conversion follows the same rules,
// so a text has as many advances as it has characters there.
char32_t NextCodePoint(std::string_view s, size_t& pos) {
  const auto byte = [&](size_t i) { return static_cast<unsigned char>(s[i]); };
  const unsigned char lead = byte(pos++);
  if (lead < 0x80) return lead;
  int extra;
  char32_t cp, min;
  if ((lead & 0xE0) == 0xC0) {
    extra = 1, cp = lead & 0x1F, min = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    extra = 2, cp = lead & 0x0F, min = 0x800;
  } else if ((lead & 0xF8) == 0xF0) {
    extra = 3, cp = lead & 0x07, min = 0x10000;
  } else {
    return kReplacement;
  }
  for (int i = 0; i < extra; ++i) {
    if (pos >= s.size() || (byte(pos) & 0xC0) != 0x80) return kReplacement;
    cp = (cp << 6) | (byte(pos++) & 0x3F);
  }
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return kReplacement;
  return cp;
}

// The family nibble of the Windows pitch-and-family byte, from the face's PANOSE numbers and
// its IBM family class (OS/2), as the platform derives it for TrueType faces.
int FamilyNibble(const TT_OS2* os2, bool fixed) {
  if (fixed) return 0x30;  // modern
  if (os2 == nullptr) return 0;
  const int kind = os2->panose[0], serif = os2->panose[1];
  if (kind == 3) return 0x40;                                // script
  if (kind == 4 || kind == 5) return 0x50;                   // decorative, pictorial
  if (kind == 2 && serif >= 11 && serif <= 13) return 0x20;  // sans serif
  if (kind == 2 && serif >= 2 && serif <= 10) return 0x10;   // serif
  switch (os2->sFamilyClass >> 8) {
    case 1:
    case 2:
    case 3:
    case 4:
    case 5:
    case 7:
      return 0x10;
    case 8:
      return 0x20;
    case 10:
      return 0x40;
    case 9:
    case 12:
      return 0x50;
    default:
      return 0;
  }
}

}  // namespace

int64_t ScaleFontUnits(int64_t value, int64_t num, int64_t den) {
  const int64_t product = value * num;
  const int64_t half = den / 2;
  // Halves away from zero; for odd den the half is not an integer, so truncation is exact.
  if (den % 2 == 0) return product >= 0 ? (product + half) / den : (product - half) / den;
  return product >= 0 ? (2 * product + den) / (2 * den) : (2 * product - den) / (2 * den);
}

FontFace::Cache FontFace::NewCache() {
  Cache cache(new std::atomic<int32_t>[kCacheSlots]);
  for (int slot = 0; slot < kCacheSlots; ++slot) cache[slot].store(-1, std::memory_order_relaxed);
  return cache;
}

FontFace::FontFace(FT_LibraryRec_* library, const std::string& file, int index)
    : file_(file),
      index_(index),
      face_(nullptr, [](FT_FaceRec_* f) { FT_Done_Face(f); }),
      char_advances_(NewCache()) {
  // Read at its exact size: the bytes stay for the life of the face.
  std::ifstream in(file, std::ios::binary | std::ios::ate);
  const std::streamoff size = in ? static_cast<std::streamoff>(in.tellg()) : -1;
  if (size > 0) {
    bytes_.resize(static_cast<size_t>(size));
    in.seekg(0);
    in.read(bytes_.data(), size);
  }
  if (size <= 0 || !in) throw EFontFileError("Cannot read the font file " + file);

  FT_Face face = nullptr;
  if (FT_New_Memory_Face(library, reinterpret_cast<const FT_Byte*>(bytes_.data()),
                         static_cast<FT_Long>(bytes_.size()), index, &face) != 0)
    throw EFontFileError("Not a font file: " + file);
  face_.reset(face);
  if (!FT_IS_SFNT(face) || !FT_IS_SCALABLE(face) || face->units_per_EM == 0)
    throw EFontFileError("Not a scalable TrueType face: " + file);
  FT_Select_Charmap(face, FT_ENCODING_UNICODE);  // a symbol-only face keeps its own map

  family_ = face->family_name ? face->family_name : "";
  style_ = face->style_name ? face->style_name : "";
  units_per_em_ = face->units_per_EM;

  const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
  const auto* hhea = static_cast<const TT_HoriHeader*>(FT_Get_Sfnt_Table(face, FT_SFNT_HHEA));
  const auto* post = static_cast<const TT_Postscript*>(FT_Get_Sfnt_Table(face, FT_SFNT_POST));
  if (os2 != nullptr && os2->version == 0xFFFF) os2 = nullptr;  // FreeType's "no OS/2 table"
  if (os2 != nullptr && os2->usWinAscent + os2->usWinDescent > 0) {
    win_ascent_ = os2->usWinAscent;
    win_descent_ = os2->usWinDescent;
  } else if (hhea != nullptr) {
    win_ascent_ = hhea->Ascender;
    win_descent_ = -hhea->Descender;
  }
  if (os2 != nullptr && (os2->sTypoAscender != 0 || os2->sTypoDescender != 0)) {
    typo_ascent_ = os2->sTypoAscender;
    typo_descent_ = os2->sTypoDescender;
  } else if (hhea != nullptr) {
    typo_ascent_ = hhea->Ascender;
    typo_descent_ = hhea->Descender;
  }
  if (post != nullptr) italic_angle_ = static_cast<double>(post->italicAngle) / 65536.0;
  box_[0] = static_cast<int>(face->bbox.xMin);
  box_[1] = static_cast<int>(face->bbox.yMin);
  box_[2] = static_cast<int>(face->bbox.xMax);
  box_[3] = static_cast<int>(face->bbox.yMax);

  fixed_pitch_ =
      FT_IS_FIXED_WIDTH(face) || (os2 != nullptr && os2->panose[0] == 2 && os2->panose[3] == 9);
  // Vector and TrueType always; bit 0 is the platform's "variable pitch" flag.
  pitch_and_family_ = FamilyNibble(os2, fixed_pitch_) | 0x04 | 0x02 | (fixed_pitch_ ? 0 : 0x01);

  // All advances read once, so measuring touches nothing but this array and the cmap.
  if (face->num_glyphs > 0) {
    std::vector<FT_Fixed> raw(static_cast<size_t>(face->num_glyphs));
    if (FT_Get_Advances(face, 0, static_cast<FT_UInt>(raw.size()), FT_LOAD_NO_SCALE, raw.data()) !=
        0)
      throw EFontFileError("Cannot read the advance widths of " + file);
    advances_.assign(raw.begin(), raw.end());
  }
}

FontFace::~FontFace() = default;

int32_t FontFace::CharEntry(char32_t c) const {
  std::atomic<int32_t>& cached = char_advances_[CacheSlot(c)];
  int32_t entry = cached.load(std::memory_order_relaxed);
  if (entry < 0) {
    std::lock_guard lock(mutex_);
    const FT_UInt glyph = FT_Get_Char_Index(face_.get(), c);
    entry = GlyphAdvanceUnits(glyph) | (glyph == 0 ? kNoGlyph : 0);
    cached.store(entry, std::memory_order_relaxed);
  }
  return entry;
}

bool FontFace::HasCharacter(char32_t c) const {
  if (CacheSlot(c) >= 0) return (CharEntry(c) & kNoGlyph) == 0;
  return FT_Get_Char_Index(face_.get(), c) != 0;
}

int FontFace::AdvanceUnits(char32_t c) const {
  // The characters of Russian and Latin text are looked up in the character map once.
  if (CacheSlot(c) >= 0) return CharEntry(c) & ~kNoGlyph;
  std::lock_guard lock(mutex_);
  return GlyphAdvanceUnits(FT_Get_Char_Index(face_.get(), c));
}

int FontFace::GlyphAdvanceUnits(unsigned glyph) const {
  if (glyph < advances_.size()) return advances_[glyph];
  return advances_.empty() ? 0 : advances_[0];
}

ScaledFont FontFace::At(int logfont_height) const {
  if (logfont_height == 0) throw std::invalid_argument("Font height 0 has no size");
  if (logfont_height < 0)
    return ScaledFont(*this, -static_cast<int64_t>(logfont_height), units_per_em_);
  const int cell = win_ascent_ + win_descent_;
  return ScaledFont(*this, logfont_height, cell > 0 ? cell : units_per_em_);
}

std::array<int, 256> FontFace::WinAnsiWidths() const {
  const ScaledFont font = At(-1000);
  std::array<int, 256> widths{};
  for (int code = 0; code < 256; ++code)
    widths[code] = font.Advance(WinAnsiToUnicode(static_cast<unsigned char>(code)));
  return widths;
}

std::string FontFace::Table(std::string_view tag) const {
  if (tag.size() > 4) throw std::invalid_argument("A font table tag has at most 4 bytes");
  std::string padded(tag);
  padded.resize(4, ' ');
  const FT_ULong ft_tag =
      FT_MAKE_TAG(static_cast<unsigned char>(padded[0]), static_cast<unsigned char>(padded[1]),
                  static_cast<unsigned char>(padded[2]), static_cast<unsigned char>(padded[3]));
  std::lock_guard lock(mutex_);
  FT_ULong length = 0;
  if (FT_Load_Sfnt_Table(face_.get(), ft_tag, 0, nullptr, &length) != 0 || length == 0) return {};
  std::string table(length, '\0');
  if (FT_Load_Sfnt_Table(face_.get(), ft_tag, 0, reinterpret_cast<FT_Byte*>(table.data()),
                         &length) != 0)
    return {};
  return table;
}

ScaledFont::ScaledFont(const FontFace& face, int64_t num, int64_t den)
    : face_(&face), num_(num), den_(den) {
  std::lock_guard lock(face.mutex_);
  FontFace::Cache& cache = face.scaled_advances_[{num, den}];
  if (!cache) cache = FontFace::NewCache();
  advances_ = cache.get();
}

int ScaledFont::Scale(int64_t font_units) const {
  return static_cast<int>(ScaleFontUnits(font_units, num_, den_));
}

int ScaledFont::em() const {
  return Scale(face_->units_per_em_);
}

TextMetrics ScaledFont::Metrics() const {
  TextMetrics m;
  m.ascent = Scale(face_->win_ascent_);
  m.descent = Scale(face_->win_descent_);
  m.height = m.ascent + m.descent;
  m.internal_leading = m.height - em();
  m.pitch_and_family = face_->pitch_and_family_;
  m.fixed_pitch = face_->fixed_pitch_;
  return m;
}

OutlineMetrics ScaledFont::Outline() const {
  OutlineMetrics m;
  m.ascent = Scale(face_->typo_ascent_);
  m.descent = Scale(face_->typo_descent_);
  m.italic_angle = face_->italic_angle_;
  m.box_left = Scale(face_->box_[0]);
  m.box_bottom = Scale(face_->box_[1]);
  m.box_right = Scale(face_->box_[2]);
  m.box_top = Scale(face_->box_[3]);
  return m;
}

int ScaledFont::Advance(char32_t c) const {
  return Scale(face_->AdvanceUnits(c));
}

std::vector<int> ScaledFont::Advances(std::string_view utf8) const {
  std::vector<int> advances;
  advances.reserve(utf8.size());
  for (size_t pos = 0; pos < utf8.size();) advances.push_back(Advance(NextCodePoint(utf8, pos)));
  return advances;
}

int ScaledFont::AdvanceToCache(char32_t c) const {
  const int advance = Advance(c);
  if (const int slot = FontFace::CacheSlot(c); slot >= 0)
    advances_[slot].store(advance, std::memory_order_relaxed);
  return advance;
}

namespace {

// NextCodePoint with ASCII and two-byte characters (Cyrillic) decoded in line.
inline char32_t NextCodePointFast(std::string_view utf8, size_t& pos) {
  const auto lead = static_cast<unsigned char>(utf8[pos]);
  if (lead < 0x80) {
    ++pos;
    return lead;
  }
  if (lead >= 0xC2 && lead < 0xE0 && pos + 1 < utf8.size() &&
      (static_cast<unsigned char>(utf8[pos + 1]) & 0xC0) == 0x80) {
    const char32_t c =
        (char32_t{lead} & 0x1F) << 6 | (static_cast<unsigned char>(utf8[pos + 1]) & 0x3F);
    pos += 2;
    return c;
  }
  return NextCodePoint(utf8, pos);
}

}  // namespace

int ScaledFont::TextWidth(std::string_view utf8) const {
  // Text is measured after every character it grows by: the common characters' scaled
  // advances are kept per size.
  int width = 0;
  for (size_t pos = 0; pos < utf8.size();) width += CachedAdvance(NextCodePointFast(utf8, pos));
  return width;
}

int ScaledFont::Utf16WithAdvances(std::string_view utf8, std::u16string& text,
                                  std::vector<int32_t>& dx) const {
  // Never more units than bytes: a pair comes from four bytes, U+FFFD from one at least.
  text.resize(utf8.size());
  dx.resize(utf8.size());
  size_t n = 0;
  int width = 0;
  for (size_t pos = 0; pos < utf8.size();) {
    char32_t c = NextCodePointFast(utf8, pos);
    const int advance = CachedAdvance(c);
    width += advance;
    dx[n] = advance;
    if (c >= 0x10000) {
      c -= 0x10000;
      text[n++] = static_cast<char16_t>(0xD800 + (c >> 10));
      dx[n] = 0;
      text[n++] = static_cast<char16_t>(0xDC00 + (c & 0x3FF));
    } else {
      text[n++] = static_cast<char16_t>(c);
    }
  }
  text.resize(n);
  dx.resize(n);
  return width;
}

}  // namespace certfill::pdf
