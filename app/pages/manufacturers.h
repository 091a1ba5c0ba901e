// The twelve printing houses that make certificate blanks, and their built-in layout profiles.
// A profile is 125 text lines: three blocks of 41 lines (title page, blank page 1, blank page 2),
// then two empty lines. Each block starts with an identifying number, the block number (6, 7, 8)
// and a label; the other lines are layout values in whole millimetres.
#pragma once

#include <array>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/pages/state.h"

namespace certfill {

inline constexpr int kManufacturers = 12;

struct Manufacturer {
  std::string name;    // shown in the selector and the status bar
  std::string number;  // running number "1".."12"
};

// Manufacturer table, row i is selector index i.
const std::array<Manufacturer, kManufacturers>& Manufacturers();

// The 125 lines of the profile of table row `index` (0..11); throws std::out_of_range otherwise.
std::vector<std::string> ProfileLines(int index);

// Loads the profile of table row `index` into `profile`: entries 0..122 from lines 0..122, a
// line that is not a decimal integer gives 0; entries 123 and 124 are 0. Throws
// std::out_of_range for an index outside 0..11 and leaves `profile` unchanged then.
void SelectProfile(LayoutProfile& profile, int index);

class EUnknownManufacturer : public std::invalid_argument {
 public:
  using std::invalid_argument::invalid_argument;
};

// The table row a user means: a running number "1".."12", the name inside the quotation marks
// ("Гознак"), or a part of the name that only one row contains; letters in either case.
// EUnknownManufacturer (its message lists the twelve) otherwise.
int FindManufacturer(const std::string& query);

}  // namespace certfill
