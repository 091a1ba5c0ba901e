/*
 * Maps a requested face name to an index in a sorted list of installed family names, comparing
 * without regard to ASCII case. FindFamily binary-searches with a case-folded order and then
 * checks for equality. TrueTypeFamilyFor tries each rule in turn until one gives an index: the
 * exact name, "Courier New" for fixed pitch, a prefix alias, the caller's fallback index, then
 * "Arial".
 */
#include "pdf/font/family_lookup.h"

#include <algorithm>

#include "pdf/font_families.h"

namespace certfill::pdf {

namespace {

// Folding to lower case, as FamilyNameLess does, so that the search order is the list's order.
char AsciiLower(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool StartsWithIgnoringAsciiCase(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() &&
         EqualIgnoringAsciiCase(text.substr(0, prefix.size()), prefix);
}

// Order ignoring ASCII case only: FamilyNameLess breaks ties by the bytes, which a
// case-insensitive search must not do.
bool LessIgnoringAsciiCase(std::string_view a, std::string_view b) {
  return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    return static_cast<unsigned char>(AsciiLower(x)) < static_cast<unsigned char>(AsciiLower(y));
  });
}

}  // namespace

bool EqualIgnoringAsciiCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return AsciiLower(x) == AsciiLower(y);
         });
}

int FindFamily(const std::vector<std::string>& families, std::string_view name) {
  // The search only works if the list's order agrees with this case-folded comparison; it lands on
  // the first name that is not below `name`.
  auto it = std::lower_bound(
      families.begin(), families.end(), name,
      [](const std::string& f, std::string_view n) { return LessIgnoringAsciiCase(f, n); });
  // lower_bound gives only a position, so equality is checked; "arial" matches "Arial" here, while
  // a missing name returns -1.
  if (it == families.end() || !EqualIgnoringAsciiCase(*it, name)) return -1;
  return static_cast<int>(it - families.begin());
}

int TrueTypeFamilyFor(const std::vector<std::string>& families, int fallbackIndex,
                      std::string_view name, bool fixedPitch) {
  int index = FindFamily(families, name);
  if (index < 0 && fixedPitch) index = FindFamily(families, "Courier New");
  static constexpr std::string_view kPrefixes[][2] = {
      {"TIMES", "Times New Roman"}, {"HELVETICA", "Arial"}, {"COURIER", "Courier New"}};
  for (const auto& [prefix, family] : kPrefixes) {
    // Stops at the first rule that finds an index; a prefix whose mapped family is not installed
    // leaves index at -1 for the next rule.
    if (index >= 0) break;
    if (StartsWithIgnoringAsciiCase(name, prefix)) index = FindFamily(families, family);
  }
  // A fallback index outside the list is ignored rather than returned.
  if (index < 0 && fallbackIndex >= 0 && fallbackIndex < static_cast<int>(families.size()))
    index = fallbackIndex;
  // Can still return -1 when "Arial" is not installed.
  if (index < 0) index = FindFamily(families, "Arial");
  return index;
}

}  // namespace certfill::pdf
