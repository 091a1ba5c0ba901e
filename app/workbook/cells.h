// The map of the pupils' workbook: every sheet, row, column and cell the program reads, and the
// tables the import fills. This is the one place that knows where a value lives in the workbook;
// everything else names it from here.
//
// All numbers are indices from 0 into `Tables`: tables[sheet][row][column], where sheet 0 is the
// first sheet, row 0 is row 1 and column 0 is column A.
#pragma once

#include <array>
#include <string>

namespace certfill {

inline constexpr int kSheets = 3;
inline constexpr int kTableRows = 50;
inline constexpr int kTableColumns = 50;

// tables[s][r][c] is the text of sheet s + 1, row r + 1, column c + 1 (column 1 is A).
using SheetTable = std::array<std::array<std::string, kTableColumns>, kTableRows>;
using Tables = std::array<SheetTable, kSheets>;

// delta[0][k] horizontal, delta[1][k] vertical correction of item k, in millimetres.
inline constexpr int kCorrections = 10;
using Delta = std::array<std::array<int, kCorrections>, 2>;

namespace cells {

// Sheets by position.
inline constexpr int kMarksSheet = 0;     // sheet 1: pupils, marks, numbers
inline constexpr int kListSheet = 1;      // sheet 2: pupils and the subject list of blank page 1
inline constexpr int kSettingsSheet = 2;  // sheet 3: date of issue, texts, shifts, corrections

// Sheets 1 and 2: the subject headings in row 2, one pupil per row in rows 3-42.
inline constexpr int kHeadingRow = 1;
inline constexpr int kFirstPupilRow = 2;
inline constexpr int kLastPupilRow = 41;

// Pupil columns of sheet 1 (the surname column is B on sheet 2 as well).
inline constexpr int kSurname = 1;     // B
inline constexpr int kName = 2;        // C
inline constexpr int kPatronymic = 3;  // D
inline constexpr int kBirthDate = 4;   // E
inline constexpr int kFirstMark = 5;   // F
inline constexpr int kLastMark = 46;   // AU
inline constexpr int kNumber = 47;     // AV
inline constexpr int kDuplicate = 48;  // AW

// Sheet 2: any value in E-AK lists the subject of that column's heading on blank page 1.
inline constexpr int kFirstListed = 4;  // E
inline constexpr int kLastListed = 36;  // AK

// Sheet 3.
struct Cell {
  int row, column;
};
inline constexpr int kIssuerFirstRow = 2, kIssuerLastRow = 7;  // A3-A8: six lines, one block
inline constexpr int kIssuerColumn = 0;
inline constexpr Cell kIssueDay{2, 2};                         // C3
inline constexpr Cell kIssueMonth{2, 3};                       // D3: month in the genitive
inline constexpr Cell kIssueYear{2, 4};                        // E3
inline constexpr int kSignerFirstRow = 2, kSignerLastRow = 4;  // F3-F5, right aligned
inline constexpr int kSignerColumn = 5;
inline constexpr Cell kSignerSlash{3, 5};  // F4: non-empty prints "/" too
inline constexpr Cell kNarrowText{2, 6};   // G3
inline constexpr Cell kQrText{2, 7};       // H3: part of the QR code

// Page shifts in millimetres, rows 12-14 (title page, blank page 1, blank page 2):
// column C to the right, column D down.
inline constexpr int kShiftRows[3] = {11, 12, 13};
inline constexpr int kRightColumn = 2;  // C
inline constexpr int kDownColumn = 3;   // D
// Corrections of single items, rows 17-26 in columns C (right) and D (down).
inline constexpr int kFirstCorrectionRow = 16;

// The read rectangles, from A1: what the import reads of each sheet.
struct Rect {
  int rows, columns;
};
inline constexpr Rect kReadRects[kSheets] = {{42, 49}, {42, 37}, {26, 8}};
inline constexpr int kImportCells = 42 * 49 + 42 * 37 + 26 * 8;

// Whether the pages use the cell: print it, list a subject by it, or place an item by it. A
// cell of a pupil row counts whether or not the row has a pupil.
inline bool ReadByPages(int sheet, int row, int column) {
  if (sheet == kSettingsSheet) {
    auto at = [&](Cell c) { return row == c.row && column == c.column; };
    const bool shifts = row >= kShiftRows[0] && row <= kShiftRows[2];
    const bool corrections = row >= kFirstCorrectionRow && row < kFirstCorrectionRow + kCorrections;
    return (column == kIssuerColumn && row >= kIssuerFirstRow && row <= kIssuerLastRow) ||
           at(kIssueDay) || at(kIssueMonth) || at(kIssueYear) ||
           (column == kSignerColumn && row >= kSignerFirstRow && row <= kSignerLastRow) ||
           at(kNarrowText) || at(kQrText) ||
           ((column == kRightColumn || column == kDownColumn) && (shifts || corrections));
  }
  const bool marks = sheet == kMarksSheet;
  const int first = marks ? kFirstMark : kFirstListed, last = marks ? kLastMark : kLastListed;
  if (row == kHeadingRow) return column >= first && column <= last;
  if (row < kFirstPupilRow || row > kLastPupilRow) return false;
  return column == kSurname || (column >= first && column <= last) ||
         (marks && column >= kName && column <= kDuplicate);
}

}  // namespace cells

// The letters of a column index from 0, as the spreadsheet shows them: 0 is "A", 47 is "AV",
// 16383 is "XFD". A negative index gives "".
inline std::string ColumnName(int column) {
  std::string letters;
  for (int n = column + 1; n > 0; n = (n - 1) / 26)
    letters.insert(letters.begin(), static_cast<char>('A' + (n - 1) % 26));
  return letters;
}

// "C12" for row index 11, column index 2 (both from 0).
inline std::string CellName(int row, int column) {
  return ColumnName(column) + std::to_string(row + 1);
}

// "E–AK" for the columns from `first` to `last`; "A3–A8" for a range of cells.
inline std::string ColumnRange(int first, int last) {
  return ColumnName(first) + "–" + ColumnName(last);
}
inline std::string CellRange(int row1, int column1, int row2, int column2) {
  return CellName(row1, column1) + "–" + CellName(row2, column2);
}

}  // namespace certfill
