// A reader for Excel 97-2003 workbooks (.xls, BIFF) through libfreexl that yields each cell as
// the text a spreadsheet shows for it, with the rules of the .xlsx reader: a number its digits
// with a decimal comma, a cell under a date format dd.mm.yyyy, a string exactly; a time of day
// as hh:mm:ss. Sheets are the worksheets by position.
//
// The library reads the whole file: files over 64 MiB are refused before reading (see
// DetectWorkbookFormat). Refused with an EWorkbookError naming the file: a file the library
// cannot parse, a workbook encrypted with a password (a FILEPASS record), too few sheets, more
// than 64 MiB of text in the cells read from one sheet.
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
