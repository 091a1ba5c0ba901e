// What the template writer says to a workbook file, whatever its format: sheets in order, and
// in each, texts, numbers and dates with how they look, column widths, row heights and the
// frozen heading rows and columns.
#pragma once

#include <string>

namespace certfill {

// How a cell looks: labels explain, headings are the subject names the pages print.
enum class Look { kPlain, kLabel, kHeading };

// One sheet being written. Rows and columns count from 0; widths are in characters, heights in
// points.
class SheetOut {
 public:
  virtual ~SheetOut() = default;
  virtual void Text(int row, int column, const std::string& text, Look look = Look::kPlain) = 0;
  virtual void Number(int row, int column, double value) = 0;
  virtual void Date(int row, int column, int year, int month, int day) = 0;
  virtual void Columns(int first, int last, double width) = 0;
  virtual void RowHeight(int row, double height) = 0;
  virtual void Freeze(int rows, int columns) = 0;
};

class BookOut {
 public:
  virtual ~BookOut() = default;
  virtual SheetOut& Sheet(const std::string& name) = 0;
  virtual void Close() = 0;
};

}  // namespace certfill
