// A reader for .xlsx workbooks that yields each cell as the text a spreadsheet shows for it.
// Sheets are addressed by position in the workbook, never by name. Parts are parsed as they
// inflate, a chunk at a time, so memory does not grow with their size. The reader refuses archives
// whose parts would inflate past 64 MiB each, 80 MiB together or more than 200 times their packed
// size, more than a million shared strings, more than 64 MiB of text in the cells read from one
// sheet, malformed XML and XML that declares a document type; every refusal is an EWorkbookError
// with a Russian message naming the file and the part or cell.
#pragma once

#include <filesystem>
#include <memory>
#include <stdexcept>

#include "app/workbook/book_sink.h"
#include "app/workbook/cells.h"

namespace certfill {

class EWorkbookError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class XlsxBook {
 public:
  // Opens the archive and reads the workbook, its relationships, styles and shared strings.
  explicit XlsxBook(const std::filesystem::path& file);
  ~XlsxBook();
  XlsxBook(const XlsxBook&) = delete;
  XlsxBook& operator=(const XlsxBook&) = delete;

  int SheetCount() const;

  // Hands what lies in the rectangle `rect` from A1 of sheet `position` (from 0) to `sink`, as
  // sheet `position`: its name and visibility, its non-empty cells, formulas without a stored
  // result, numbers whose format is not rendered, hidden rows and columns, merged cells. Cells
  // outside are skipped.
  void ReadSheet(int position, cells::Rect rect, BookSink& sink) const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace certfill
