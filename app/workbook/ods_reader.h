// A reader for OpenDocument spreadsheets (.ods) that yields each cell as the text a spreadsheet
// shows for it, with the rules of the .xlsx reader: a string is its paragraphs joined with
// "\n" (text:s, text:tab and text:line-break as the spaces, tab and break they stand for), a
// float, percentage or currency its office:value as digits with a decimal comma, a date its
// office:date-value as dd.mm.yyyy, a boolean ИСТИНА or ЛОЖЬ; any other cell its paragraphs.
// The locale-formatted paragraph of a number or date is never used.
//
// Sheets are the spreadsheet's tables by position. content.xml is read as a stream and stops
// after the last table wanted; repeated rows and cells (number-rows-repeated,
// number-columns-repeated) are visited only where they fall inside the read rectangles, so a
// repeat count of a million costs nothing. Covered cells hold their place in the row.
//
// Refused with an EWorkbookError naming the file and the part: a content.xml that would inflate
// past 64 MiB or more than 200 times its packed size, malformed XML, a document type
// declaration, more than 64 MiB of text in the cells read from one sheet, too few tables.
#pragma once

#include <filesystem>
#include <span>

#include "app/workbook/cells.h"
#include "app/workbook/workbook_format.h"

namespace certfill {

// Visits the non-empty cells of the first rects.size() sheets, each within its rectangle.
void ReadOdsWorkbook(const std::filesystem::path& file, std::span<const cells::Rect> rects,
                     const SheetCellVisitor& cell);

}  // namespace certfill
