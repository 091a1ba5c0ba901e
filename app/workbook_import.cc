/*
 * Reads fixed rectangles from the workbook's first three sheets into a new table, counts the
 * filled pupil rows, parses the corrections from the third sheet, and only then moves all results
 * into the state.
 */
#include "app/workbook_import.h"

#include <memory>

#include "app/cell_int.h"

namespace certfill {

namespace {

struct SheetRect {
  int rows, columns;
};
// The rectangles give 42·49 + 42·37 + 26·8 = 3820 cells, which equals kImportCells.
constexpr SheetRect kRects[kSheets] = {{42, 49}, {42, 37}, {26, 8}};

}  // namespace

std::string WorkbookBaseName(const std::filesystem::path& file) {
  std::string name = file.filename().string();
  // Cuts at the last dot: "class.v2.xlsx" gives "class.v2", and a name with no dot is kept whole.
  size_t dot = name.rfind('.');
  return dot == std::string::npos ? name : name.substr(0, dot);
}

void ImportWorkbook(AppState& state, const std::filesystem::path& XLSFile,
                    const ImportProgress& progress) {
  XlsxBook book(XLSFile);
  // A fresh table: cells the workbook leaves empty must not keep an earlier workbook's text.
  auto tables = std::make_unique<Tables>();
  int attcount = 0;
  int done = 0;
  for (int s = 0; s < kSheets; ++s) {
    SheetTable& sheet = (*tables)[s];
    book.ReadSheet(
        s, kRects[s].rows, kRects[s].columns,
        [&](int row, int column, std::string text) { sheet[row][column] = std::move(text); });
    for (int row = 0; row < kRects[s].rows; ++row) {
      for (int column = 0; column < kRects[s].columns; ++column) {
        // Row 2 from 0 is the sheet's third row, and column 1 is column B.
        if (s == 0 && row >= 2 && column == 1 && !sheet[row][1].empty()) ++attcount;
        // Counts every cell of the rectangle, filled or empty, so that done ends at kImportCells.
        if (progress) progress(++done, kImportCells);
      }
    }
  }

  Delta delta{};
  for (int i = 0; i < 2; ++i) {
    // Zero-based rows 16–25 and columns 2–3 are C17:D26.
    for (int k = 0; k < 10; ++k) delta[i][k] = StrToIntDef((*tables)[2][16 + k][2 + i], 0);
  }

  // The state is assigned only here, so an exception thrown earlier leaves it untouched.
  state.tables = std::move(*tables);
  state.attcount = attcount;
  state.delta = delta;
  state.Fname = WorkbookBaseName(XLSFile);
}

}  // namespace certfill
