/*
 * Turns a typed row list into sorted, repeat-free sheet rows and back, checks that each chosen row
 * holds a pupil, and narrows a save's pupil rows and output name to that choice. ParseRowList's
 * result is what chosen_rows is meant to hold: PupilRows relies on its sorted order for
 * binary_search, and RowListText writes it back in a form ParseRowList reads again.
 */
#include "app/pages/pupil_choice.h"

#include <algorithm>
#include <charconv>

#include "app/pages/certificate_pages.h"
#include "app/workbook/cells.h"

namespace certfill {

using namespace cells;

namespace {

// Only spaces and tabs are cut; an all-blank part becomes empty, which RowNumber then refuses.
std::string Trim(const std::string& s) {
  const size_t first = s.find_first_not_of(" \t");
  if (first == std::string::npos) return {};
  return s.substr(first, s.find_last_not_of(" \t") - first + 1);
}

// A workbook row number 3-42 as a row from 0; `part` names the list entry in the message.
int RowNumber(const std::string& text, const std::string& part) {
  const std::string t = Trim(text);
  int value = 0;
  // from_chars takes no "+" sign and no inner spaces, and the end check refuses trailing text such
  // as "5а"; a second dash, as in "7-8-9", leaves "8-9" here, which fails.
  auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), value);
  if (t.empty() || ec != std::errc() || end != t.data() + t.size())
    throw ERowChoice("Строки: «" + part + "» — нужен номер строки или диапазон, например 5,7-9");
  if (value < kFirstPupilRow + 1 || value > kLastPupilRow + 1)
    throw ERowChoice("Строки: " + t + " — ученики записаны в строках " +
                     std::to_string(kFirstPupilRow + 1) + "–" + std::to_string(kLastPupilRow + 1));
  return value - 1;
}

}  // namespace

std::vector<int> ParseRowList(const std::string& text) {
  std::vector<int> rows;
  size_t start = 0;
  // The test is <= so that the part after the last comma is read too: an empty text or a trailing
  // comma yields an empty part, and the list is refused.
  while (start <= text.size()) {
    size_t comma = text.find(',', start);
    if (comma == std::string::npos) comma = text.size();
    const std::string part = text.substr(start, comma - start);
    const size_t dash = part.find('-');
    if (dash == std::string::npos) {
      rows.push_back(RowNumber(part, Trim(part)));
    } else {
      const int first = RowNumber(part.substr(0, dash), Trim(part));
      const int last = RowNumber(part.substr(dash + 1), Trim(part));
      if (last < first)
        throw ERowChoice("Строки: «" + Trim(part) +
                         "» — диапазон идёт от меньшего номера к большему");
      for (int y = first; y <= last; ++y) rows.push_back(y);
    }
    start = comma + 1;
  }
  // Overlapping ranges and repeats merge: "9,7-8,8" gives 6,7,8.
  std::sort(rows.begin(), rows.end());
  rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
  return rows;
}

std::string RowListText(const std::vector<int>& rows) {
  std::string text;
  for (size_t i = 0; i < rows.size();) {
    size_t j = i;
    while (j + 1 < rows.size() && rows[j + 1] == rows[j] + 1) ++j;
    if (!text.empty()) text += ',';
    text += std::to_string(rows[i] + 1);
    // A run of two rows is written as a list, not a range: rows 6,7 give "7,8"; rows 4,6,7,8 give
    // "5,7-9".
    if (j > i) text += (j == i + 1 ? "," : "-") + std::to_string(rows[j] + 1);
    i = j + 1;
  }
  return text;
}

void CheckChosenRows(const Tables& tables, const std::vector<int>& rows) {
  for (int y : rows) {
    if (tables[kMarksSheet][y][kSurname].empty() && tables[kListSheet][y][kSurname].empty())
      throw ERowChoice("Строка " + std::to_string(y + 1) +
                       ": нет ученика — в столбце B листов 1 и 2 пусто");
  }
}

std::vector<int> PupilRows(const AppState& state, int sheet) {
  std::vector<int> rows = PupilRows(state.tables, sheet);
  if (state.chosen_rows.empty()) return rows;
  // binary_search needs chosen_rows sorted, as ParseRowList leaves it.
  std::erase_if(rows, [&](int y) {
    return !std::binary_search(state.chosen_rows.begin(), state.chosen_rows.end(), y);
  });
  return rows;
}

std::string OutputName(const AppState& state) {
  if (state.chosen_rows.empty()) return state.book_name;
  return state.book_name + "_строки_" + RowListText(state.chosen_rows);
}

}  // namespace certfill
