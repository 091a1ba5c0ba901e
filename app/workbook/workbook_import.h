// Import of the pupils' workbook into the working state.
//
// Reads, as text, sheet 1 rows 1-42 columns A-AW, sheet 2 rows 1-42 columns A-AK and sheet 3
// rows 1-26 columns A-H into `tables`; counts the pupils (`pupil_count`: sheet 1 rows 3-42 with a
// non-empty column B); reads the corrections `delta` from sheet 3 C17:D26 (a cell that is not a
// decimal integer gives 0); sets `book_name` to the workbook's name without folder and extension.
// All or nothing: on any error (EWorkbookError) the state is left exactly as it was.
#pragma once

#include <array>
#include <bitset>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "app/workbook/cells.h"
#include "app/workbook/xlsx_reader.h"

namespace certfill {

struct CellRef {
  int sheet, row, column;  // from 0
  bool operator==(const CellRef&) const = default;
};

// A cell's text is kept up to this many characters: no blank holds more, and a workbook of long
// texts in every cell would otherwise fill the memory with copies of them.
inline constexpr size_t kMaxCellCharacters = 2000;

// What the spreadsheet shows of a sheet that was read.
struct SheetView {
  std::string name;
  bool hidden = false;
  std::bitset<kTableRows> hidden_rows;
  std::bitset<kTableColumns> hidden_columns;
  bool operator==(const SheetView&) const = default;
};

// A number shown in the General format because its format is one the import does not render.
struct UnrenderedCell {
  CellRef cell;
  std::string format;  // its code
  bool operator==(const UnrenderedCell&) const = default;
};

// A cell whose text is longer than kMaxCellCharacters: only the first are kept.
struct CutCell {
  CellRef cell;
  size_t characters;  // of the whole text
  bool operator==(const CutCell&) const = default;
};

// What one import yields.
struct Workbook {
  Tables tables;          // empty texts until the first import
  int pupil_count = 0;    // pupils on sheet 1 (rows 3-42 with a surname)
  Delta delta{};          // corrections from sheet 3, C17:D26
  std::string book_name;  // workbook file name without folder and extension
  // What the pages never see, for the check to tell: the first non-empty cell of each row
  // 43-50 of the pupils' sheets and the first one further below (a pupil past the last row
  // read), and the cells read as empty
  // because their formula's result is not stored (a workbook written by a program that does
  // not calculate).
  std::vector<CellRef> unread;
  std::vector<CellRef> uncalculated;
  // What the clerk does not see in the spreadsheet, or sees otherwise: the three sheets read,
  // the non-empty cells hidden under a merged cell, numbers whose format is not rendered, and
  // texts cut to kMaxCellCharacters.
  std::array<SheetView, kSheets> sheets;
  std::vector<CellRef> covered;
  std::vector<UnrenderedCell> unrendered;
  std::vector<CutCell> cut;
};

using cells::kImportCells;

// Called after each cell read with the number of cells read so far and kImportCells.
using ImportProgress = std::function<void(int done, int total)>;

void ImportWorkbook(Workbook& state, const std::filesystem::path& file,
                    const ImportProgress& progress = {});

// The file name without folder and without the part from its last "." on.
std::string WorkbookBaseName(const std::filesystem::path& file);

}  // namespace certfill
