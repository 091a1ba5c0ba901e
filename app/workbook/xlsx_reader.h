// A reader for .xlsx workbooks that yields each cell as the text a spreadsheet shows for it.
// Sheets are addressed by position in the workbook, never by name. Parts are parsed as they
// inflate, a chunk at a time, so memory does not grow with their size. The reader refuses archives
// whose parts would inflate past 64 MiB each, 80 MiB together or more than 200 times their packed
// size, more than a million shared strings, more than 64 MiB of text in the cells read from one
// sheet, malformed XML and XML that declares a document type; every refusal is an EWorkbookError
// with a Russian message naming the file and the part or cell.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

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

  // Calls `cell(row, column, text)` (both from 0) for every non-empty cell of sheet `position`
  // (from 0) that lies in the first `rows` rows and `columns` columns. Cells outside are skipped.
  using CellVisitor = std::function<void(int row, int column, std::string text)>;
  // `uncalculated`, when given, is called for each cell of the rectangle with a formula whose
  // result the file does not store (a program that writes formulas without calculating them):
  // such a cell reads as empty.
  using FormulaVisitor = std::function<void(int row, int column)>;
  void ReadSheet(int position, int rows, int columns, const CellVisitor& cell,
                 const FormulaVisitor& uncalculated = {}) const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace certfill
