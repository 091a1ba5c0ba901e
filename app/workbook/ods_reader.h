// A reader for OpenDocument spreadsheets (.ods) that yields each cell as the text a spreadsheet
// shows for it, with the rules of the .xlsx reader: a string is its office:string-value, or
// else its paragraphs joined with "\n" (text:s, text:tab and text:line-break as the spaces, tab
// and break they stand for); a float, percentage, currency, date or time its value as the cell's
// number style shows it (ods_styles.h, number_format.h); a date without a style dd.mm.yyyy, a
// time without one its paragraph; a boolean, or a number under a boolean style, ИСТИНА or ЛОЖЬ;
// any other cell its paragraphs. The locale-formatted paragraph of a number or date is never
// used. A formula without a stored value reads as empty and is told to the sink.
//
// Sheets are the spreadsheet's tables by position, hidden ones too. styles.xml is read whole,
// content.xml as a stream whose parsing stops after the last table wanted (the rest is inflated
// all the same, for the archive's checksum of the part); repeated rows and cells
// (number-rows-repeated, number-columns-repeated) are visited only where they fall inside the
// read rectangles, so a repeat count of a million costs nothing. Covered cells hold their place
// in the row; merged cells, hidden rows and hidden columns are told to the sink.
//
// Refused with an EWorkbookError naming the file and the part: a part that would inflate past
// 64 MiB or more than 200 times its packed size, a part whose data or checksum is damaged,
// malformed XML, a document type declaration, more than 64 MiB of text in the cells read from
// one sheet, too few tables.
#pragma once

#include <filesystem>
#include <span>

#include "app/workbook/book_sink.h"
#include "app/workbook/cells.h"
#include "app/workbook/workbook_format.h"

namespace certfill {

// Hands what lies in the rectangles of the first rects.size() sheets to `sink`.
void ReadOdsWorkbook(const std::filesystem::path& file, std::span<const cells::Rect> rects,
                     BookSink& sink);

}  // namespace certfill
