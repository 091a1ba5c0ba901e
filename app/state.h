// The working data of one run: what the import read, the chosen layout profile, and what the
// page generators share. One object is passed through the workflow; nothing is global.
#pragma once

#include <array>
#include <string>

namespace certfill {

inline constexpr int kSheets = 3;
inline constexpr int kTableRows = 50;
inline constexpr int kTableColumns = 50;
inline constexpr int kProfileLines = 125;

// tables[s][r][c] is the text of sheet s + 1, row r + 1, column c + 1 (column 1 is A).
using SheetTable = std::array<std::array<std::string, kTableColumns>, kTableRows>;
using Tables = std::array<SheetTable, kSheets>;

// delta[0][k] horizontal, delta[1][k] vertical correction of item k, in millimetres.
using Delta = std::array<std::array<int, 10>, 2>;

using PosArray = std::array<int, kProfileLines>;

struct AppState {
  Tables tables;        // empty texts until the first import
  int attcount = 0;     // pupils on sheet 1 (rows 3-42 with a surname)
  Delta delta{};        // corrections from sheet 3, C17:D26
  std::string Fname;    // workbook file name without folder and extension
  PosArray posarray{};  // layout profile of the chosen manufacturer, all 0 before a choice
  int lposy = 0;        // top of the line after the last text placed on a page
};

}  // namespace certfill
