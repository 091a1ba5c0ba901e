// Where the items of the three pages go, in drawing units (tenths of a millimetre), computed
// once per document from the chosen layout profile (millimetres), the page shift of sheet 3
// (C12:D14, whole millimetres, strict integers) and the item corrections `delta`. Shifts and
// corrections beyond ±100 mm (kMaxShiftMm) put text off the sheet and are errors.
#pragma once

#include <array>

#include "app/pages/findings.h"
#include "app/pages/state.h"

namespace certfill {

// Title page. Items 1-9: surname, first name and patronymic, G3, lines A3-A8, mark "/",
// lines F3-F5, date of issue, QR code (its top-left corner), duplicate mark.
struct TitulLayout {
  std::array<int, 10> px{}, py{};  // index 1..9
  int pw3 = 0;                     // width of item 3
};

// Blank page 1. Items 1-9: text of AV, surname, first name and patronymic, date of birth in
// words, date of issue, mark "/", lines F3-F5, subject list, duplicate mark.
struct Blank1Layout {
  std::array<int, 10> px{}, py{};  // index 1..9
  int pw1 = 0;                     // width of the subject list
};

// Blank page 2: two columns of subjects with their marks.
struct Blank2Layout {
  int px1 = 0, px2 = 0, px3 = 0, px4 = 0;  // subject and mark left edges, columns 1 and 2
  int py1 = 0, py3 = 0;                    // tops of the columns
  int py5 = 0, py7 = 0;                    // bottoms of the columns
  int pw1 = 0, pw2 = 0, pw3 = 0, pw4 = 0;  // subject and mark widths, columns 1 and 2
  int px9 = 0, py9 = 0;                    // duplicate mark
};

inline constexpr int kMaxShiftMm = 100;

// Each reports an ECellConversion error when its page shift is no whole number or one of its
// shifts or corrections lies beyond ±kMaxShiftMm (reported ones count as 0).
TitulLayout ComputeTitulLayout(const AppState& state, const Findings& report = {});
Blank1Layout ComputeBlank1Layout(const AppState& state, const Findings& report = {});
Blank2Layout ComputeBlank2Layout(const AppState& state, const Findings& report = {});

}  // namespace certfill
