// The boxes the page generators write their items into: for each item of a page, the left and
// top of its first line, its width, the font size and the alignment, from the page's layout.
// The generators and the calibration pages both take them from here, so a calibration frame
// stands exactly where the page prints its item.
#pragma once

#include "app/pages/multi_cell.h"
#include "app/pages/page_layout.h"

namespace certfill {

struct ItemBox {
  int x = 0, y = 0;  // left and top, drawing units
  int width = 0;     // drawing units; the QR code is a square of this side
  int points = 0;    // font size; 0 for the QR code
  TextAlign align = alLeft;
};

// Items 1-9 of the title page and of blank page 1, numbered as in page_layout.h.
inline constexpr int kTitulItems = 9;
inline constexpr int kBlank1Items = 9;
inline constexpr int kTitulQrItem = 8;
inline constexpr int kBlank1ListItem = 8;
ItemBox TitulBox(const TitulLayout& l, int item);
ItemBox Blank1Box(const Blank1Layout& l, int item);

// Blank page 2: the first line of each column's subjects and marks, and the duplicate mark.
enum Blank2Item { kSubjects1, kMarks1, kSubjects2, kMarks2, kBlank2Duplicate, kBlank2Items };
ItemBox Blank2Box(const Blank2Layout& l, int item);

}  // namespace certfill
