// Import of the pupils' workbook into the working state.
//
// Reads, as text, sheet 1 rows 1-42 columns A-AW, sheet 2 rows 1-42 columns A-AK and sheet 3
// rows 1-26 columns A-H into `tables`; counts the pupils (`pupil_count`: sheet 1 rows 3-42 with a
// non-empty column B); reads the corrections `delta` from sheet 3 C17:D26 (a cell that is not a
// decimal integer gives 0); sets `book_name` to the workbook's name without folder and extension.
// All or nothing: on any error (EWorkbookError) the state is left exactly as it was.
#pragma once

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

// What one import yields.
struct Workbook {
  Tables tables;      // empty texts until the first import
  int pupil_count = 0;   // pupils on sheet 1 (rows 3-42 with a surname)
  Delta delta{};      // corrections from sheet 3, C17:D26
  std::string book_name;  // workbook file name without folder and extension
  // What the pages never see, for the check to tell: the first non-empty cell of each row
  // 43-50 of the pupils' sheets (a pupil past the last row read), and the cells read as empty
  // because their formula's result is not stored (.xlsx written by a program that does not
  // calculate).
  std::vector<CellRef> unread;
  std::vector<CellRef> uncalculated;
};

using cells::kImportCells;

// Called after each cell read with the number of cells read so far and kImportCells.
using ImportProgress = std::function<void(int done, int total)>;

void ImportWorkbook(Workbook& state, const std::filesystem::path& file,
                    const ImportProgress& progress = {});

// The file name without folder and without the part from its last "." on.
std::string WorkbookBaseName(const std::filesystem::path& file);

}  // namespace certfill
