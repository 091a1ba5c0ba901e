/*
 * Reports the cells of an imported workbook whose printed value can differ from what the
 * spreadsheet shows. CheckImport runs three checks, and their findings come in that order: values
 * the file does not give (formulas without a stored result, texts cut to kMaxCellCharacters),
 * numbers whose format is not reproduced, and things the spreadsheet hides. Every check first asks
 * Printed whether the blanks print the cell, and mostly reports only those cells or reports them
 * more severely. HasCutPrintedCell uses the same test, so a caller can skip page layout when a cut
 * text would be printed.
 */
#include "app/import_check.h"

#include <algorithm>
#include <string>

#include "app/workbook/cells.h"

namespace certfill {

namespace {

using namespace cells;

// Whether the pages print the cell: one they read, in a row with a pupil when it is a pupil
// row (a surname counts always: it makes the pupil).
bool Printed(const Tables& t, const CellRef& c) {
  if (!ReadByPages(c.sheet, c.row, c.column)) return false;
  // Cells of the settings sheet, of rows above the pupil rows, and of the surname column pass as
  // soon as the pages read them, without looking at the surname.
  if (c.sheet == kSettingsSheet || c.row < kFirstPupilRow || c.column == kSurname) return true;
  // Any other column of a pupil row is printed only when that row of the same sheet has a surname;
  // a mark in a row with an empty surname is not.
  return !t[c.sheet][c.row][kSurname].empty();
}

// Formulas without a stored result, and texts cut because no blank holds them.
void CheckUnreadValues(const Workbook& book, const Findings& report) {
  const std::string what =
      "в ячейке формула, но её значение в файле не сохранено, и она читается как пустая (книгу "
      "записала программа, которая не вычисляет формулы)";
  const std::string fix = "Откройте книгу в программе электронных таблиц и сохраните её заново";
  for (const CellRef& c : book.uncalculated) {
    // A printed formula is an error because its blank field would be empty; an unprinted one is
    // still worth a warning.
    if (Printed(book.tables, c))
      report.Error<EUnreadValue>(c.sheet, c.row, c.column,
                                 what + ": на бланке здесь будет пусто. " + fix);
    else
      report.Warning(c.sheet, c.row, c.column, what + ". " + fix);
  }
  // Unlike formulas, a cut text that is not printed is not reported at all.
  for (const CutCell& c : book.cut) {
    if (Printed(book.tables, c.cell))
      report.Error<EUnreadValue>(c.cell.sheet, c.cell.row, c.cell.column,
                                 "в ячейке " + std::to_string(c.characters) +
                                     " символов — столько не уместит ни один бланк (не больше " +
                                     std::to_string(kMaxCellCharacters) + "). Сократите текст");
  }
}

void CheckUnrendered(const Workbook& book, const Findings& report) {
  for (const UnrenderedCell& u : book.unrendered) {
    const CellRef& c = u.cell;
    if (Printed(book.tables, c))
      report.Warning(c.sheet, c.row, c.column,
                     "число напечатается как " + Quote(book.tables[c.sheet][c.row][c.column]) +
                         ": его формат " + Quote(u.format) +
                         " программа не воспроизводит, и в таблице оно может выглядеть иначе. "
                         "Проверьте число или задайте ячейке обычный числовой формат");
  }
}

// What the spreadsheet hides: sheets taken by position, pupils in hidden rows, data in hidden
// columns, values under merged cells.
void CheckHidden(const Workbook& book, const Findings& report) {
  // Indexed by the sheet's position s: the word tells which place in the reading order the hidden
  // sheet took.
  static const char* const kTaken[] = {"первым", "вторым", "третьим"};
  for (int s = 0; s < kSheets; ++s) {
    const SheetView& sheet = book.sheets[s];
    // A sheet finding has no cell of its own, so it is placed at row 0, column 0.
    if (sheet.hidden)
      report.Warning(s, 0, 0,
                     "лист " + Quote(sheet.name) +
                         " скрыт, но листы читаются по порядку, а не по имени, и " + kTaken[s] +
                         " листом взят он. Покажите скрытый лист и проверьте, что листы идут "
                         "в нужном порядке");
  }
  const Tables& t = book.tables;
  // Only these two sheets are searched for hidden rows and columns; the settings sheet is not.
  for (int s : {kMarksSheet, kListSheet}) {
    const SheetView& sheet = book.sheets[s];
    for (int y = kFirstPupilRow; y <= kLastPupilRow; ++y)
      if (sheet.hidden_rows[y] && !t[s][y][kSurname].empty())
        report.Warning(s, y, kSurname,
                       "строка " + std::to_string(y + 1) + " скрыта, но ученик " +
                           Quote(t[s][y][kSurname]) +
                           " из неё попадёт в бланки. Если ученик выбыл, удалите строку или "
                           "очистите фамилию; иначе покажите строку");
    for (int x = 0; x < kTableColumns; ++x) {
      if (!sheet.hidden_columns[x]) continue;
      for (int y = kFirstPupilRow; y <= kLastPupilRow; ++y) {
        // A hidden column with no printed value in any pupil row gives no finding.
        if (t[s][y][x].empty() || !Printed(t, {s, y, x})) continue;
        report.Warning(s, y, x,
                       "столбец " + ColumnName(x) + " скрыт, но его значения (здесь " +
                           Quote(t[s][y][x]) +
                           ") попадут в бланки. Покажите столбец и проверьте их");
        // One warning per hidden column, at its first printed value, so a hidden column of thirty
        // marks reports once.
        break;
      }
    }
  }
  for (const CellRef& c : book.covered) {
    if (Printed(t, c))
      report.Warning(c.sheet, c.row, c.column,
                     "значение " + Quote(t[c.sheet][c.row][c.column]) +
                         " скрыто под объединённой ячейкой: в таблице его не видно, а на "
                         "бланке оно будет. Отмените объединение или очистите ячейку");
  }
}

}  // namespace

void CheckImport(const Workbook& book, const Findings& report) {
  CheckUnreadValues(book, report);
  CheckUnrendered(book, report);
  CheckHidden(book, report);
}

bool HasCutPrintedCell(const Workbook& book) {
  // Only cut texts count here; formulas without a stored result do not stop the layout.
  return std::any_of(book.cut.begin(), book.cut.end(),
                     [&](const CutCell& c) { return Printed(book.tables, c.cell); });
}

}  // namespace certfill
