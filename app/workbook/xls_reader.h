// A reader for Excel 97-2003 workbooks (.xls: BIFF8 records in an OLE2 compound file) that
// yields each cell as the text a spreadsheet shows for it, with the rules of the .xlsx reader:
// a number as its format shows it (number_format.h), a string exactly (shared or in the cell,
// however many records it spans), a boolean ИСТИНА or ЛОЖЬ, an error its code («#DIV/0!»), a
// formula its stored result. A formula stored without its result (a text result without the
// record that holds it, or the empty text where the formula gives a number) reads as empty and
// is told to the sink. Sheets are the worksheets by position (chart sheets do not count), hidden
// ones too; hidden rows and columns and merged cells are told to the sink.
//
// The file is read whole (DetectWorkbookFormat refuses files over 64 MiB); only the cells of
// the read rectangles are kept. Refused with an EWorkbookError naming the file: a file whose
// records cannot be followed, an Excel 5.0/95 workbook, a workbook encrypted with a password
// (FILEPASS), more than a million shared strings, too few worksheets, more than 64 MiB of text
// in the cells read from one sheet.
#pragma once

#include <filesystem>
#include <span>

#include "app/workbook/book_sink.h"
#include "app/workbook/cells.h"
#include "app/workbook/workbook_format.h"

namespace certfill {

// Hands what lies in the rectangles of the first rects.size() sheets to `sink`.
void ReadXlsWorkbook(const std::filesystem::path& file, std::span<const cells::Rect> rects,
                     BookSink& sink);

}  // namespace certfill
