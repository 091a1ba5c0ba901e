// The working data of one run: the workbook the import read, the chosen layout profile, and what
// the page generators share. One object is passed through the workflow; nothing is global.
#pragma once

#include <array>
#include <vector>

#include "app/workbook/workbook_import.h"

namespace certfill {

inline constexpr int kProfileLines = 125;
using PosArray = std::array<int, kProfileLines>;

struct AppState : Workbook {
  PosArray posarray{};  // layout profile of the chosen manufacturer, all 0 before a choice
  int lposy = 0;        // top of the line after the last text placed on a page
  // Reprinting: the pupil rows (from 0, sorted) to write; empty writes every pupil.
  std::vector<int> chosen_rows;
};

}  // namespace certfill
