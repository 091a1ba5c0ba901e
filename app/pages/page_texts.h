// The texts the pages print for a pupil, made in one place for the page generators and the proof
// sheet, so that the proof a graduate signs says what the blanks will say. The dates are in
// dates.h, the marks' words and the duplicate flag in certificate_pages.h.
#pragma once

#include <string>
#include <vector>

#include "app/pages/state.h"

namespace certfill {

// Names and headings are printed without the blanks and line breaks at their ends (PrintedName).

// A surname (column B of sheet 1 or 2) as the pages print it.
std::string PrintedSurname(const std::string& cell);

// The first name and patronymic on one line (sheet 1 columns C and D), as the title page and
// page 1 print them.
std::string NameAndPatronymic(const Tables& tables, int row);

// One entry of a pupil's subject list: the column of its heading, the subject and, on page 2,
// the mark as printed (with its word).
struct SubjectEntry {
  int column;
  std::string subject, mark;
};

// The subjects page 1 lists for the pupil of `row`: the sheet 2 headings of E-AK (not blank)
// whose cell in the pupil's row is not empty, in column order.
std::vector<SubjectEntry> Page1Subjects(const Tables& tables, int row);

// The subjects page 2 lists with their marks: the sheet 1 headings of F-AU (not blank) with a
// mark in the pupil's row, in column order; the mark as MarkText(mark, short_mark_words) gives it.
std::vector<SubjectEntry> Page2Marks(const Tables& tables, int row, bool short_mark_words);

}  // namespace certfill
