// Import of the pupils' workbook into the working state.
//
// Reads, as text, sheet 1 rows 1-42 columns A-AW, sheet 2 rows 1-42 columns A-AK and sheet 3
// rows 1-26 columns A-H into `tables`; counts the pupils (`attcount`: sheet 1 rows 3-42 with a
// non-empty column B); reads the corrections `delta` from sheet 3 C17:D26 (a cell that is not a
// decimal integer gives 0); sets `Fname` to the workbook's name without folder and extension.
// All or nothing: on any error (EWorkbookError) the state is left exactly as it was.
#pragma once

#include <filesystem>
#include <functional>
#include <string>

#include "app/state.h"
#include "app/xlsx_reader.h"

namespace certfill {

// The cells one import reads: 42 x 49 + 42 x 37 + 26 x 8.
inline constexpr int kImportCells = 3820;

// Called after each cell read with the number of cells read so far and kImportCells.
using ImportProgress = std::function<void(int done, int total)>;

void ImportWorkbook(AppState& state, const std::filesystem::path& XLSFile,
                    const ImportProgress& progress = {});

// The file name without folder and without the part from its last "." on.
std::string WorkbookBaseName(const std::filesystem::path& file);

}  // namespace certfill
