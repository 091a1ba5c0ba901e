#include "pdf/font/font_source.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>

#include "pdf/font_families.h"
#include FT_FREETYPE_H

#include <map>
#include <mutex>
#include <optional>
#include <string_view>
#include <tuple>
#include <utility>

namespace certfill::pdf {

namespace {

struct ConfigDeleter {
  void operator()(FcConfig* c) const { FcConfigDestroy(c); }
};
struct PatternDeleter {
  void operator()(FcPattern* p) const { FcPatternDestroy(p); }
};
struct FontSetDeleter {
  void operator()(FcFontSet* s) const { FcFontSetDestroy(s); }
};
struct LibraryDeleter {
  void operator()(FT_Library l) const { FT_Done_FreeType(l); }
};

bool IsUsable(FcPattern* font) {
  FcBool scalable = FcFalse;
  FcChar8* format = nullptr;
  FcChar8* file = nullptr;
  // Only TrueType outlines: the PDF font objects and the subsetter need the glyf-based tables.
  return FcPatternGetBool(font, FC_SCALABLE, 0, &scalable) == FcResultMatch && scalable &&
         FcPatternGetString(font, FC_FONTFORMAT, 0, &format) == FcResultMatch &&
         std::string_view(reinterpret_cast<const char*>(format)) == "TrueType" &&
         FcPatternGetString(font, FC_FILE, 0, &file) == FcResultMatch;
}

// Whether any of the face's family names (fontconfig keeps one per language) is `family`.
bool HasFamily(FcPattern* font, const std::string& family) {
  FcChar8* name = nullptr;
  for (int i = 0; FcPatternGetString(font, FC_FAMILY, i, &name) == FcResultMatch; ++i) {
    if (FcStrCmpIgnoreCase(name, reinterpret_cast<const FcChar8*>(family.c_str())) == 0)
      return true;
  }
  return false;
}

}  // namespace

struct FontSource::Impl {
  std::mutex mutex;  // everything below
  std::unique_ptr<FcConfig, ConfigDeleter> config;
  std::unique_ptr<FT_LibraryRec_, LibraryDeleter> library;
  // Declared after the library: faces are closed before it.
  std::map<std::pair<std::string, int>, std::unique_ptr<FontFace>> faces;
  std::map<std::tuple<std::string, bool, bool>, FontMatch> matches;
  std::optional<std::vector<std::string>> families;

  const FontFace& Face(const std::string& file, int index) {
    auto& slot = faces[{file, index}];
    if (!slot) {
      try {
        slot = std::make_unique<FontFace>(library.get(), file, index);
      } catch (...) {
        faces.erase({file, index});
        throw;
      }
    }
    return *slot;
  }
};

FontSource::FontSource() : impl_(std::make_unique<Impl>()) {
  // A configuration of our own rather than fontconfig's process-wide current one.
  impl_->config.reset(FcInitLoadConfigAndFonts());
  if (!impl_->config) throw EFontNotFound("fontconfig could not load its configuration");
  FT_Library library = nullptr;
  if (FT_Init_FreeType(&library) != 0) throw EFontNotFound("FreeType could not start");
  impl_->library.reset(library);
}

FontSource::~FontSource() = default;

FontMatch FontSource::Resolve(const std::string& family, bool bold, bool italic) {
  const auto key = std::make_tuple(family, bold, italic);
  std::lock_guard lock(impl_->mutex);
  if (auto it = impl_->matches.find(key); it != impl_->matches.end()) return it->second;

  std::unique_ptr<FcPattern, PatternDeleter> pattern(FcPatternCreate());
  if (!pattern) throw EFontNotFound("Out of memory looking for the font " + family);
  FcPatternAddString(pattern.get(), FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
  FcPatternAddInteger(pattern.get(), FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
  FcPatternAddInteger(pattern.get(), FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
  FcPatternAddBool(pattern.get(), FC_SCALABLE, FcTrue);
  FcConfigSubstitute(impl_->config.get(), pattern.get(), FcMatchPattern);
  FcDefaultSubstitute(pattern.get());

  // The sorted list rather than the single best match: the best one may be a bitmap or a CFF
  // face, and the fonts in the list carry their own family names (not merged with the request).
  FcResult result = FcResultNoMatch;
  std::unique_ptr<FcFontSet, FontSetDeleter> fonts(
      FcFontSort(impl_->config.get(), pattern.get(), FcFalse, nullptr, &result));
  FcPattern* chosen = nullptr;
  for (int i = 0; fonts && i < fonts->nfont && chosen == nullptr; ++i) {
    if (IsUsable(fonts->fonts[i])) chosen = fonts->fonts[i];
  }
  if (chosen == nullptr)
    throw EFontNotFound("No installed TrueType face serves the font " + family);

  FcChar8* file = nullptr;
  int index = 0;
  FcPatternGetString(chosen, FC_FILE, 0, &file);
  FcPatternGetInteger(chosen, FC_INDEX, 0, &index);
  FontMatch match;
  match.face = &impl_->Face(reinterpret_cast<const char*>(file), index);
  match.substitute = !HasFamily(chosen, family);
  impl_->matches.emplace(key, match);
  return match;
}

const std::vector<std::string>& FontSource::InstalledFamilies() {
  std::lock_guard lock(impl_->mutex);
  if (!impl_->families) impl_->families = InstalledFontFamilies(impl_->config.get());
  return *impl_->families;
}

}  // namespace certfill::pdf
