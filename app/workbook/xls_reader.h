// A reader for Excel 97-2003 workbooks (.xls: BIFF8 records in an OLE2 compound file) that
// yields each cell as the text a spreadsheet shows for it, with the rules of the .xlsx reader:
// a number its digits with a decimal comma, a number under a date format dd.mm.yyyy, a string
// exactly (shared or in the cell), a boolean ИСТИНА or ЛОЖЬ, an error its code («#DIV/0!»), a
// formula its stored result. Sheets are the worksheets by position (chart sheets do not count).
//
// The file is read whole (DetectWorkbookFormat refuses files over 64 MiB); only the cells of
// the read rectangles are kept. Refused with an EWorkbookError naming the file: a file whose
// records cannot be followed, an Excel 5.0/95 workbook, a workbook encrypted with a password
// (FILEPASS), more than a million shared strings, too few worksheets, more than 64 MiB of text
// in the cells read from one sheet.
#pragma once

#include <filesystem>
#include <span>

#include "app/workbook/cells.h"
#include "app/workbook/workbook_format.h"

namespace certfill {

// Visits the non-empty cells of the first rects.size() sheets, each within its rectangle.
void ReadXlsWorkbook(const std::filesystem::path& file, std::span<const cells::Rect> rects,
                     const SheetCellVisitor& cell);

}  // namespace certfill
