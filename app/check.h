// The check of a loaded workbook: every error and warning at once, before any blank is used.
// It runs the page generators of the save on documents that are measured with the save's fonts
// and never written, with a collecting Findings (app/pages/findings.h), and adds what only a
// reader of the whole workbook sees (pupils on one sheet only, marks, month names,
// corrections). A clean check means a save that succeeds and prints what the workbook says.
//
// Without a manufacturer the pages are checked for all twelve: a finding that only some of
// them give says which. Findings come errors first, then by sheet, row and column.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "app/pages/findings.h"
#include "app/pages/state.h"
#include "app/workbook/workbook_import.h"

namespace certfill {

namespace pdf {
class FontSource;
}

// `maker`: table row 0..11 of the manufacturer, or none for all. `fonts` as for the save; null
// takes the process's source. Throws EPageFontMissing when no face can print the pages.
std::vector<Finding> CheckWorkbook(const Workbook& book, std::optional<int> maker,
                                   pdf::FontSource* fonts = nullptr);

// The part of the check that needs no page: pupils on one sheet only, marks, month names,
// corrections, rows the import did not read, and what the import saw that the clerk may not
// (import_check.h).
void CheckWholeWorkbook(const Workbook& book, const Findings& report);

// What the three page generators find for the layout in state.profile, every pupil laid out
// (chosen rows or not) on documents that are never written.
void CheckPages(const AppState& state, pdf::FontSource& fonts, const Findings& report);

// With the rows of sheet 1 or 2 moved (the check's one error says so), what the pages find on
// those sheets only follows from the move: leaves those findings out of `page_findings`.
void DropFindingsOfMovedSheets(const Tables& tables, std::vector<Finding>& page_findings);

// A reprint of the pupils in `rows` (from 0): an error in another pupil's row of sheet 1 or 2
// does not stop it and becomes a warning that says so. Errors of the data every page uses
// (sheet 3, the subject headings) still stop it. Sorted findings stay sorted.
void ScopeToChosenRows(const std::vector<int>& rows, std::vector<Finding>& findings);

// Errors first, then by sheet, row and column; findings of one cell keep their order.
void SortFindings(std::vector<Finding>& findings);

bool HasErrors(const std::vector<Finding>& findings);

// "ошибка" or "предупреждение".
std::string LevelName(Finding::Level level);

// "ошибка: лист 3, ячейка E3: …" — one line of the plain report, without the line break.
std::string FindingLine(const Finding& finding);

// "Ошибок: 1, предупреждений: 2." or "Ошибок и предупреждений нет."
std::string FindingsSummary(const std::vector<Finding>& findings);

}  // namespace certfill
