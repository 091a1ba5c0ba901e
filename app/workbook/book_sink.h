// What a workbook reader hands over as it reads: the text of each non-empty cell of the read
// rectangles, each cell once, as the spreadsheet shows it, and what the spreadsheet would not
// show the clerk. Sheets, rows and columns count from 0; a reader tells only of the cells, rows
// and columns of its read rectangles.
#pragma once

#include <string>

namespace certfill {

class BookSink {
 public:
  virtual ~BookSink() = default;
  // The sheet taken in position `sheet` is named `name`; `hidden` when the spreadsheet hides it.
  virtual void Sheet(int sheet, const std::string& name, bool hidden) = 0;
  virtual void Cell(int sheet, int row, int column, std::string text) = 0;
  // A cell with a formula whose result the file does not store: it reads as empty.
  virtual void Uncalculated(int sheet, int row, int column) = 0;
  // A number shown as in the General format because its format `code` is not rendered.
  virtual void Unrendered(int sheet, int row, int column, const std::string& code) = 0;
  virtual void HiddenRow(int sheet, int row) = 0;
  virtual void HiddenColumn(int sheet, int column) = 0;
  // The cells from (row1, column1) to (row2, column2) are merged into one, which shows only the
  // value of the first.
  virtual void Merged(int sheet, int row1, int column1, int row2, int column2) = 0;
  // The first cell with a value below the read rectangle's rows (within its columns): a reader
  // says it once per sheet, without reading the cell.
  virtual void Below(int sheet, int row, int column) = 0;
};

}  // namespace certfill
