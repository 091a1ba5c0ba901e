/*
 * Holds the built-in layout profiles of the twelve blank makers and resolves what a user types to
 * a table row, with Manufacturers() and kProfiles sharing that row index. ProfileLines expands a
 * compact ProfileData row into the profile's text lines: block headers, two separate values, the
 * 29 used values, and zeros elsewhere. SelectProfile turns those lines into integers.
 * FindManufacturer tries a running number first, then names compared after Lower.
 */
#include "app/pages/manufacturers.h"

#include <stdexcept>

#include "app/workbook/cell_int.h"

namespace certfill {

namespace {

// Profile lines that carry values; every other line of 0..122 is "0".
constexpr std::array<int, 29> kUsedLines = {3,  4,  6,  7,  8,  10, 15,  16,  17, 18,
                                            19, 27, 44, 45, 46, 47, 48,  49,  56, 57,
                                            58, 85, 86, 97, 98, 99, 100, 109, 110};

// One row of kProfiles per maker, in the order of Manufacturers(); ProfileLines spreads it over
// the profile lines.
struct ProfileData {
  int id;                    // lines 0, 41, 82
  int line5;                 // not used by the pages; part of the profile all the same
  int line28;                // not used by the pages; part of the profile all the same
  std::array<int, 29> used;  // values of kUsedLines, in that order
};

// clang-format off
constexpr std::array<ProfileData, kManufacturers> kProfiles = {{
  {63, 95, 0, {117, 114, 48, 22, 110, 114, 148, 55, 165, 139, 6, 12, 175, 24, 149, 78, 138, 164, 73, 218, 17, 13, 196, 14, 102, 150, 238, 37, 37}},
  {69, 93, 1, {116, 112, 46, 22, 110, 114, 143, 55, 161, 136, 9, 15, 180, 12, 153, 88, 147, 166, 73, 218, 14, 17, 204, 13, 99, 148, 235, 42, 43}},
  {60, 93, 0, {115, 112, 47, 21, 109, 114, 145, 55, 165, 139, 7, 15, 178, 16, 157, 71, 141, 171, 73, 218, 16, 21, 196, 11, 97, 150, 237, 42, 42}},
  {67, 94, 1, {116, 115, 47, 21, 109, 115, 145, 55, 165, 139, 15, 15, 179, 13, 157, 72, 142, 171, 73, 218, 15, 21, 195, 11, 98, 150, 236, 43, 43}},
  {65, 93, 0, {115, 113, 47, 21, 110, 117, 146, 55, 165, 141, 9, 15, 169, 15, 151, 71, 141, 163, 71, 218, 14, 21, 196, 11, 98, 150, 237, 42, 42}},
  {70, 95, 1, {114, 111, 47, 21, 112, 115, 147, 55, 165, 139, 5, 12, 177, 14, 157, 72, 142, 170, 73, 219, 16, 20, 195, 11, 97, 149, 235, 43, 43}},
  {68, 94, 1, {123, 113, 46, 24, 112, 119, 143, 55, 165, 139, 4, 19, 168, 22, 149, 80, 131, 162, 73, 218, 10, 15, 201, 11, 95, 150, 234, 46, 46}},
  {62, 92, 1, {115, 115, 47, 21, 109, 113, 145, 55, 165, 140, 7, 16, 175, 17, 158, 71, 142, 169, 73, 217, 17, 20, 196, 13, 98, 150, 236, 42, 41}},
  {61, 103, 1, {116, 115, 47, 17, 115, 111, 145, 55, 165, 139, 5, 16, 173, 20, 150, 68, 133, 161, 73, 218, 16, 16, 200, 18, 94, 151, 228, 44, 44}},
  {71, 103, 1, {116, 115, 47, 17, 115, 111, 145, 55, 165, 139, 5, 16, 173, 20, 150, 68, 133, 161, 73, 218, 16, 16, 200, 18, 94, 151, 228, 44, 44}},
  {66, 88, 1, {109, 117, 42, 18, 117, 113, 147, 55, 165, 133, 5, 10, 159, 21, 130, 91, 139, 149, 70, 218, 14, 27, 187, 18, 115, 150, 247, 25, 25}},
  {64, 92, 1, {114, 114, 47, 21, 108, 113, 145, 55, 165, 140, 7, 16, 165, 21, 145, 108, 145, 159, 73, 218, 10, 20, 191, 17, 95, 149, 227, 46, 46}},
}};
// clang-format on

// Lower case of ASCII and Russian letters, for matching what a user types.
std::string Lower(const std::string& s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    unsigned char c = s[i];
    if (c >= 'A' && c <= 'Z') {
      out += static_cast<char>(c + 32);
    } else if (c == 0xD0 && i + 1 < s.size()) {
      unsigned char d = s[++i];
      // The small letter's second byte is 0x20 higher: А is D0 90, а is D0 B0.
      if (d >= 0x90 && d <= 0x9F) {  // А-П -> а-п
        out += '\xD0';
        out += static_cast<char>(d + 0x20);
      } else if (d >= 0xA0 && d <= 0xAF) {  // Р-Я -> р-я
        out += '\xD1';
        out += static_cast<char>(d - 0x20);
      } else if (d == 0x81) {  // Ё -> ё
        out += "\xD1\x91";
      } else {
        out += static_cast<char>(c);
        out += static_cast<char>(d);
      }
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

constexpr std::array<const char*, 3> kBlockLabels = {"Титул", "Бланк 1", "Бланк 2"};

}  // namespace

// Built once, on the first call; row i has running number i + 1.
const std::array<Manufacturer, kManufacturers>& Manufacturers() {
  static const std::array<Manufacturer, kManufacturers> table = {{
      {"ЗАО \"Лит\"", "1"},
      {"ЗАО \"Сибпро\"", "2"},
      {"ОАО \"Киржачская типография\"", "3"},
      {"ОАО \"Кострома\"", "4"},
      {"ООО \"ББС\"", "5"},
      {"ООО \"Знак\"", "6"},
      {"ООО \"Неопринт\"", "7"},
      {"ООО \"Полиграфзащита+\"", "8"},
      {"ООО \"Спецбланк Москва\"", "9"},
      {"ООО \"Спецзнак\"", "10"},
      {"ФГУП \"Гознак\"", "11"},
      {"ФГУП \"Типография №12\"", "12"},
  }};
  return table;
}

std::vector<std::string> ProfileLines(int index) {
  if (index < 0 || index >= kManufacturers) throw std::out_of_range("manufacturer index");
  const ProfileData& p = kProfiles[index];
  std::vector<std::string> lines(kProfileLines, "0");
  for (int block = 0; block < 3; ++block) {
    lines[block * 41] = std::to_string(p.id);
    lines[block * 41 + 1] = std::to_string(6 + block);
    lines[block * 41 + 2] = kBlockLabels[block];
  }
  lines[5] = std::to_string(p.line5);
  lines[28] = std::to_string(p.line28);
  for (size_t k = 0; k < kUsedLines.size(); ++k) lines[kUsedLines[k]] = std::to_string(p.used[k]);
  lines[123].clear();
  lines[124].clear();
  return lines;
}

int FindManufacturer(const std::string& query) {
  // A number is tried first, so "12" picks row 11 even though that row's name also holds "12";
  // "13" falls through to the names.
  if (auto number = ParseDecimalInt(query); number && *number >= 1 && *number <= kManufacturers)
    return *number - 1;
  const std::string q = Lower(query);
  std::vector<int> partial;
  for (int i = 0; i < kManufacturers && !q.empty(); ++i) {
    const std::string name = Lower(Manufacturers()[i].name);
    const size_t open = name.find('"');
    // Compares the part between the first quote and the last character, which is the closing quote
    // in every name here. An exact match returns at once, so "знак" gives row 5 though "Спецзнак"
    // and "Гознак" also contain it.
    if (name.substr(open + 1, name.size() - open - 2) == q) return i;
    if (name.find(q) != std::string::npos) partial.push_back(i);
  }
  // Exactly one partial match wins; none or several end in the exception, whose message lists
  // every row.
  if (partial.size() == 1) return partial.front();
  std::string list;
  for (int i = 0; i < kManufacturers; ++i)
    list += "\n  " + std::to_string(i + 1) + " " + Manufacturers()[i].name;
  throw EUnknownManufacturer(std::string(partial.empty() ? "Нет изготовителя бланков «" : "Под «") +
                             query +
                             (partial.empty() ? "»" : "» подходят несколько изготовителей") +
                             ". Укажите номер или название:" + list);
}

void SelectProfile(LayoutProfile& profile, int index) {
  const std::vector<std::string> lines = ProfileLines(index);
  // All lines are built before the first write, so a bad index throws with profile untouched;
  // entries 123 and 124 are not written here.
  for (int n = 0; n <= 122; ++n) profile[n] = IntOr(lines[n], 0);
}

}  // namespace certfill
