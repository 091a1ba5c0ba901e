// Where the items of the three pages go: for every item, the box it is written into, computed
// once per document from the chosen layout profile (millimetres), the page shift of sheet 3
// (C12:D14, whole millimetres, strict integers) and the item corrections `delta`. This is the
// one place that reads the profile; the page generators and the calibration pages take the
// boxes from here, so a calibration frame stands exactly where the page prints its item.
// Shifts and corrections beyond ±100 mm (kMaxShiftMm) put text off the sheet and are errors.
#pragma once

#include "app/pages/findings.h"
#include "app/pages/multi_cell.h"
#include "app/pages/state.h"

namespace certfill {

// The box of one item: the left and top of its first line, its width (drawing units), its
// font size and the alignment of its lines. The QR code is a square of side `width`, without
// a font.
struct ItemBox {
  int x = 0, y = 0;
  int width = 0;
  int points = 0;
  TextAlign align = alLeft;
  int correction = -1;  // the item correction that moves it (delta[..][k], sheet 3 row 17 + k),
                        // -1 for an item without one
};

// The free part of a list, crossed out with a Z: a stroke along its top, a diagonal from the
// top right to the bottom left and a stroke along its bottom (drawing units). The top stroke is
// drawn only when the bottom lies more than `top_room` below the top, the rest of the Z only
// when more than `z_room`.
struct CrossOutArea {
  int left = 0, right = 0, bottom = 0;
  int gap = 0;  // from the end of the list (the top of the line after it) to the top stroke
  int top_room = 0, z_room = 0;
};

// The title page.
struct TitulLayout {
  ItemBox surname;              // sheet 1 B, in the name band
  ItemBox name_and_patronymic;  // sheet 1 C and D on one line, below the surname
  ItemBox narrow_text;          // sheet 3 G3, in the narrow field below the name band
  ItemBox issuer;               // sheet 3 A3-A8, six lines below the name band
  ItemBox slash;                // "/" when F4 is not empty
  ItemBox signer;               // sheet 3 F3-F5, right-aligned
  ItemBox issue_date;           // sheet 3 C3-E3 in words
  ItemBox qr_code;              // the pupil's QR code, a 20 mm square
  ItemBox duplicate;            // "ДУБЛИКАТ" on duplicates
};

// Page 1 of the blank.
struct Blank1Layout {
  ItemBox number;               // sheet 1 AV, at the top of the band of the pupil's name
  ItemBox surname;              // sheet 2 B
  ItemBox name_and_patronymic;  // sheet 1 C and D on one line
  ItemBox birth_date;           // sheet 1 E in words, below the band
  ItemBox issue_date;           // sheet 3 C3-E3 in words
  ItemBox slash;                // "/" when F4 is not empty
  ItemBox signer;               // sheet 3 F3-F5, right-aligned
  ItemBox subjects;             // the first line of the subject list (sheet 2 headings)
  int subjects_limit = 0;       // an entry fits when its last line starts above this
  CrossOutArea cross_out;       // below the subject list
  ItemBox duplicate;            // "ДУБЛИКАТ" on duplicates
};

// Page 2 of the blank: the subjects of sheet 1 with their marks, in two columns.
struct Blank2Layout {
  struct Column {
    ItemBox subject, mark;   // the first line of the column: a subject and its mark beside it
    int bottom = 0;          // the bottom of the column
    int entries_limit = 0;   // an entry fits when its last line starts above this
    CrossOutArea cross_out;  // below the column's last entry
    int unused_top = 0;      // the top of the Z of a column the list never reached
  };
  Column columns[2];
  bool short_mark_words = false;  // a mark column too narrow for " (удовлетворительно)"
  ItemBox duplicate;              // "ДУБЛИКАТ" on duplicates
};

inline constexpr int kMaxShiftMm = 100;

// Each reports an ECellConversion error when its page shift is no whole number or one of its
// shifts or corrections lies beyond ±kMaxShiftMm (reported ones count as 0).
TitulLayout ComputeTitulLayout(const AppState& state, const Findings& report = {});
Blank1Layout ComputeBlank1Layout(const AppState& state, const Findings& report = {});
Blank2Layout ComputeBlank2Layout(const AppState& state, const Findings& report = {});

}  // namespace certfill
