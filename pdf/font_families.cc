#include "pdf/font_families.h"

#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <array>
#include <memory>

namespace certfill::pdf {

namespace {

struct PatternDeleter {
  void operator()(FcPattern* p) const { FcPatternDestroy(p); }
};
struct ObjectSetDeleter {
  void operator()(FcObjectSet* s) const { FcObjectSetDestroy(s); }
};
struct FontSetDeleter {
  void operator()(FcFontSet* s) const { FcFontSetDestroy(s); }
};
using Pattern = std::unique_ptr<FcPattern, PatternDeleter>;

// A Windows family and the faces known to share its metrics. fontconfig's own alias rules
// decide whether one of them serves the name on this machine.
struct MetricAlias {
  const char* windows;
  std::array<const char*, 2> compatible;
};
constexpr MetricAlias kMetricAliases[] = {
    {"Times New Roman", {"Liberation Serif", "Tinos"}},
    {"Arial", {"Liberation Sans", "Arimo"}},
    {"Courier New", {"Liberation Mono", "Cousine"}},
    {"Arial Narrow", {"Liberation Sans Narrow", nullptr}},
    {"Calibri", {"Carlito", nullptr}},
    {"Cambria", {"Caladea", nullptr}},
    {"Georgia", {"Gelasio", nullptr}},
};

char Lower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool EqualIgnoringCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                            [](char x, char y) { return Lower(x) == Lower(y); });
}

// TrueType outlines, or OpenType with CFF outlines: the faces with the sfnt tables that the
// font objects read.
bool IsScalableSfnt(FcPattern* font) {
  FcBool scalable = FcFalse;
  FcChar8* format = nullptr;
  if (FcPatternGetBool(font, FC_SCALABLE, 0, &scalable) != FcResultMatch || !scalable) return false;
  if (FcPatternGetString(font, FC_FONTFORMAT, 0, &format) != FcResultMatch) return false;
  std::string_view f(reinterpret_cast<const char*>(format));
  return f == "TrueType" || f == "CFF";
}

std::vector<std::string> FamiliesOf(FcPattern* font) {
  std::vector<std::string> names;
  FcChar8* family = nullptr;
  for (int i = 0; FcPatternGetString(font, FC_FAMILY, i, &family) == FcResultMatch; ++i)
    names.emplace_back(reinterpret_cast<const char*>(family));
  return names;
}

// Whether fontconfig answers a request for `windows` with one of its metric-compatible faces.
bool ServedByCompatibleFace(FcConfig* config, const MetricAlias& alias) {
  Pattern request(FcPatternCreate());
  if (!request) return false;
  FcPatternAddString(request.get(), FC_FAMILY, reinterpret_cast<const FcChar8*>(alias.windows));
  if (!FcConfigSubstitute(config, request.get(), FcMatchPattern)) return false;
  FcDefaultSubstitute(request.get());
  FcResult result = FcResultNoMatch;
  Pattern match(FcFontMatch(config, request.get(), &result));
  if (!match || result != FcResultMatch || !IsScalableSfnt(match.get())) return false;
  std::vector<std::string> families = FamiliesOf(match.get());
  if (families.empty()) return false;
  // The first family is the face's own name; later ones are localised or style-linked names.
  for (const char* compatible : alias.compatible)
    if (compatible && families.front() == compatible) return true;
  return false;
}

}  // namespace

bool FamilyNameLess(std::string_view a, std::string_view b) {
  size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    auto x = static_cast<unsigned char>(Lower(a[i]));
    auto y = static_cast<unsigned char>(Lower(b[i]));
    if (x != y) return x < y;
  }
  if (a.size() != b.size()) return a.size() < b.size();
  return a < b;
}

std::vector<std::string> InstalledFontFamilies(FcConfig* config) {
  std::vector<std::string> names;
  if (!config && !FcInit()) return names;
  Pattern pattern(FcPatternCreate());
  std::unique_ptr<FcObjectSet, ObjectSetDeleter> objects(
      FcObjectSetBuild(FC_FAMILY, FC_SCALABLE, FC_FONTFORMAT, nullptr));
  if (!pattern || !objects) return names;
  std::unique_ptr<FcFontSet, FontSetDeleter> fonts(
      FcFontList(config, pattern.get(), objects.get()));
  if (fonts) {
    for (int i = 0; i < fonts->nfont; ++i) {
      if (!IsScalableSfnt(fonts->fonts[i])) continue;
      for (std::string& family : FamiliesOf(fonts->fonts[i]))
        if (!family.empty() && family[0] != '@') names.push_back(std::move(family));
    }
  }
  for (const MetricAlias& alias : kMetricAliases) {
    bool installed = std::find(names.begin(), names.end(), alias.windows) != names.end();
    // The face fontconfig answers with is one of those listed: when none of the compatible
    // faces is installed, the answer cannot be one of them, and asking costs a substitution
    // through the whole configuration.
    const bool compatible_installed =
        std::any_of(alias.compatible.begin(), alias.compatible.end(), [&](const char* face) {
          return face && std::find(names.begin(), names.end(), face) != names.end();
        });
    if (!installed && compatible_installed && ServedByCompatibleFace(config, alias))
      names.emplace_back(alias.windows);
  }
  std::sort(names.begin(), names.end(),
            [](const std::string& a, const std::string& b) { return FamilyNameLess(a, b); });
  names.erase(std::unique(names.begin(), names.end()), names.end());
  return names;
}

int FontFallBackIndex(const std::vector<std::string>& families) {
  for (size_t i = 0; i < families.size(); ++i)
    if (EqualIgnoringCase(families[i], "Arial Unicode MS")) return static_cast<int>(i);
  for (size_t i = 0; i < families.size(); ++i)
    if (families[i].find("Unicode") != std::string::npos) return static_cast<int>(i);
  return -1;
}

}  // namespace certfill::pdf
