/*
 * Turns a logical font into an installed face at the requested height and keeps each result for
 * the device's life. Realize chooses the family by the TrueTypeFamilyFor rule, resolves it through
 * a shared font source or one that Fonts() makes on first use, and stores the scaled font with its
 * metrics.
 */
#include "pdf/font/measuring_device.h"

#include "pdf/font/family_lookup.h"

namespace certfill::pdf {

TMeasuringDevice::TMeasuringDevice(const std::vector<std::string>& families, int fallbackIndex,
                                   FontSource* sharedFonts)
    : fFamilies(families), fFallbackIndex(fallbackIndex), fFonts(sharedFonts) {}

TMeasuringDevice::~TMeasuringDevice() = default;

FontSource& TMeasuringDevice::Fonts() {
  if (!fFonts) {
    fOwnFonts = std::make_unique<FontSource>();
    fFonts = fOwnFonts.get();
  }
  return *fFonts;
}

const TRealizedFont& TMeasuringDevice::Realize(const TLogFont& lf) {
  // The last hit is tried first, then a linear scan; entries are held by pointer, so references
  // stay valid as the vector grows.
  if (fLast < fRealized.size() && fRealized[fLast].first == lf) return *fRealized[fLast].second;
  for (size_t i = 0; i < fRealized.size(); ++i) {
    if (fRealized[i].first == lf) {
      fLast = i;
      return *fRealized[i].second;
    }
  }
  const bool fixed = (lf.lfPitchAndFamily & 3) == FIXED_PITCH;
  const int index = TrueTypeFamilyFor(fFamilies, fFallbackIndex, lf.lfFaceName, fixed);
  std::string family = index >= 0 ? fFamilies[index] : lf.lfFaceName;
  const FontMatch match = Fonts().Resolve(family, lf.lfWeight >= 600, lf.lfItalic != 0);
  const ScaledFont font = match.face->At(lf.lfHeight != 0 ? lf.lfHeight : kDefaultHeight);
  auto realized =
      std::make_unique<TRealizedFont>(TRealizedFont{font, font.Metrics(), std::move(family)});
  fRealized.emplace_back(lf, std::move(realized));
  fLast = fRealized.size() - 1;
  return *fRealized.back().second;
}

}  // namespace certfill::pdf
