/*
 * Turns a pupil's row of the workbook tables into the strings the pages print. Names are trimmed
 * through PrintedName, and subject lists come from walking a fixed column range left to right.
 */
#include "app/pages/page_texts.h"

#include "app/pages/certificate_pages.h"
#include "app/pages/printable.h"

namespace certfill {

using namespace cells;

std::string PrintedSurname(const std::string& cell) {
  return std::string(PrintedName(cell));
}

std::string NameAndPatronymic(const Tables& tables, int row) {
  const auto& pupil = tables[kMarksSheet][row];
  return std::string(PrintedName(pupil[kName])) + " " +
         std::string(PrintedName(pupil[kPatronymic]));
}

std::vector<SubjectEntry> Page1Subjects(const Tables& tables, int row) {
  const SheetTable& list = tables[kListSheet];
  std::vector<SubjectEntry> entries;
  for (int x = kFirstListed; x <= kLastListed; ++x) {
    const std::string_view heading = PrintedName(list[kHeadingRow][x]);
    // A column counts only when both its heading and the pupil's cell are non-empty; page 1
    // entries keep the mark empty.
    if (!heading.empty() && !list[row][x].empty()) entries.push_back({x, std::string(heading), {}});
  }
  return entries;
}

std::vector<SubjectEntry> Page2Marks(const Tables& tables, int row, bool short_mark_words) {
  const SheetTable& marks = tables[kMarksSheet];
  std::vector<SubjectEntry> entries;
  for (int x = kFirstMark; x <= kLastMark; ++x) {
    const std::string_view heading = PrintedName(marks[kHeadingRow][x]);
    // This uses the same filter as Page1Subjects, on sheet 1's mark columns, and the printed mark
    // comes from MarkText.
    if (!heading.empty() && !marks[row][x].empty())
      entries.push_back({x, std::string(heading), MarkText(marks[row][x], short_mark_words)});
  }
  return entries;
}

}  // namespace certfill
