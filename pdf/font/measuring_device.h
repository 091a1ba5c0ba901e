// The measuring device of a document: realises a logical font as the installed face that
// serves it, at its height, for the surface's measuring and for the replay's font metrics.
// Both ask this one device, so they can never disagree by a unit.
//
// Owns the document's FontSource (made on first use, so a document that never measures never
// starts FreeType), unless it is given one to share. Realised fonts are remembered for the
// device's life; references to them stay valid that long. Not thread-safe.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "pdf/font/font_source.h"
#include "pdf/font/log_font.h"

namespace certfill::pdf {

struct TRealizedFont {
  ScaledFont font;      // the face at the logical font's height
  TextMetrics metrics;  // of `font`
  std::string family;   // the installed family that serves the face name, or the name itself
};

class TMeasuringDevice {
 public:
  // Display resolution for font sizes in points.
  static constexpr int kLogPixelsY = 96;
  // The height used for a logical font of height 0: 12 points.
  static constexpr int kDefaultHeight = -16;

  // families (sorted, see font_families.h) and the fallback index are the document's and must
  // outlive the device. sharedFonts, when given, is used instead of a FontSource of our own and
  // must outlive the device too.
  TMeasuringDevice(const std::vector<std::string>& families, int fallbackIndex,
                   FontSource* sharedFonts = nullptr);
  ~TMeasuringDevice();
  TMeasuringDevice(const TMeasuringDevice&) = delete;
  TMeasuringDevice& operator=(const TMeasuringDevice&) = delete;

  FontSource& Fonts();
  // Throws EFontNotFound / EFontFileError from the font source.
  const TRealizedFont& Realize(const TLogFont& lf);

 private:
  const std::vector<std::string>& fFamilies;
  int fFallbackIndex;
  std::unique_ptr<FontSource> fOwnFonts;
  FontSource* fFonts;
  std::vector<std::pair<TLogFont, std::unique_ptr<TRealizedFont>>> fRealized;
  size_t fLast = 0;  // the entry found last: the same font is asked for many times in a row
};

}  // namespace certfill::pdf
