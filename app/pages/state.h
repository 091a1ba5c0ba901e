// The working data of one run: the workbook the import read, the chosen layout profile and the
// pupils chosen for a reprint. One object is passed through the workflow; nothing is global. The
// page generators only read it, so the three files can be built from one state side by side.
#pragma once

#include <array>
#include <vector>

#include "app/workbook/workbook_import.h"

namespace certfill {

// The layout profile of a manufacturer: its 125 lines as integers, in millimetres (a line that
// is no number reads 0). Only page_layout.cc knows which line places what.
inline constexpr int kProfileLines = 125;
using LayoutProfile = std::array<int, kProfileLines>;

struct AppState : Workbook {
  LayoutProfile profile{};  // of the chosen manufacturer, all 0 before a choice
  // Reprinting: the pupil rows (from 0, sorted) to write; empty writes every pupil.
  std::vector<int> chosen_rows;
};

}  // namespace certfill
