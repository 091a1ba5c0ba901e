#include "app/pages/page_texts.h"

#include "app/pages/certificate_pages.h"

namespace certfill {

using namespace cells;

std::string NameAndPatronymic(const Tables& tables, int row) {
  const auto& pupil = tables[kMarksSheet][row];
  return pupil[kName] + " " + pupil[kPatronymic];
}

std::vector<SubjectEntry> Page1Subjects(const Tables& tables, int row) {
  const SheetTable& list = tables[kListSheet];
  std::vector<SubjectEntry> entries;
  for (int x = kFirstListed; x <= kLastListed; ++x) {
    if (!list[kHeadingRow][x].empty() && !list[row][x].empty())
      entries.push_back({x, list[kHeadingRow][x], {}});
  }
  return entries;
}

std::vector<SubjectEntry> Page2Marks(const Tables& tables, int row, bool short_mark_words) {
  const SheetTable& marks = tables[kMarksSheet];
  std::vector<SubjectEntry> entries;
  for (int x = kFirstMark; x <= kLastMark; ++x) {
    if (!marks[kHeadingRow][x].empty() && !marks[row][x].empty())
      entries.push_back({x, marks[kHeadingRow][x], MarkText(marks[row][x], short_mark_words)});
  }
  return entries;
}

}  // namespace certfill
