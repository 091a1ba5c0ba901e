// The installed font families a document knows, and its fallback face, from fontconfig. The drawing
// layer's font source builds on these.
#pragma once

#include <string>
#include <string_view>
#include <vector>

struct _FcConfig;  // fontconfig's configuration

namespace certfill::pdf {

// The family names of the installed scalable TrueType/OpenType faces, plus the common Windows
// names that fontconfig serves with a metric-compatible face where the real one is missing
// ("Times New Roman", "Arial", "Courier New" by Liberation Serif, Sans and Mono, and a few
// more). Without duplicates (exact comparison), sorted by FamilyNameLess. Listed with `config`
// when given (a font source's own), else with fontconfig's current configuration.
std::vector<std::string> InstalledFontFamilies(_FcConfig* config = nullptr);

// Byte-wise order ignoring the case of ASCII letters; names equal but for case are ordered by
// their bytes, so the order never depends on the input order.
bool FamilyNameLess(std::string_view a, std::string_view b);

// The fallback face for characters a font lacks: "Arial Unicode MS" when installed (ASCII case
// ignored), else the first family whose name contains "Unicode", else -1.
int FontFallBackIndex(const std::vector<std::string>& families);

}  // namespace certfill::pdf
