// Which installed family a requested face name is written and measured with. The surface's
// measuring and the PDF fonts both go through here, so "Times" is measured with the very face
// that the text is later written in ("Times New Roman").
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace certfill::pdf {

// Whether two family names are equal but for the case of ASCII letters.
bool EqualIgnoringAsciiCase(std::string_view a, std::string_view b);

// Index of `name` in `families` (sorted by FamilyNameLess), comparing without regard to the
// case of ASCII letters; -1 when absent.
int FindFamily(const std::vector<std::string>& families, std::string_view name);

// The index of the family that serves `name` (the one rule for measuring and for the PDF fonts):
// the family itself; else "Courier New" when a fixed pitch is asked for; else "Times New Roman",
// "Arial" or "Courier New" for a name that begins with "TIMES", "HELVETICA" or "COURIER" (ASCII
// case ignored); else the fallback face (fallbackIndex, -1 for none); else "Arial". -1 when even
// that is not installed.
int TrueTypeFamilyFor(const std::vector<std::string>& families, int fallbackIndex,
                      std::string_view name, bool fixedPitch);

}  // namespace certfill::pdf
