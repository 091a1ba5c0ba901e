// Calibration pages: for one manufacturer's layout, the title page and both blank pages as one
// A4 landscape page each, with a millimetre grid and a labelled frame at every item's box (left,
// top, width, the height of its first line), drawn where the page generators print that item
// with the same page shifts and corrections. Printed on plain paper at actual size and held
// against a blank to the light, they show which shift or correction to enter on sheet 3.
#pragma once

#include <array>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/pages/page_surface.h"
#include "app/pages/state.h"

namespace certfill {

namespace pdf {
class FontSource;
}

class ECalibrationWrite : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The state the pages are drawn from: the profile of manufacturer `maker` (table row 0..11) and
// the page shifts and corrections of `book`, or none (all 0) without a book.
AppState CalibrationState(int maker, const Workbook* book = nullptr);

// The frame of one item as the calibration page draws it: its box (left, top, right, bottom in
// drawing units; the height is that of the item's first line, or the QR code's side) and its name
// with the correction cells that move it.
struct CalibrationFrame {
  pdf::TRect rect;
  std::string label;
};

// The frames of every item of `page` (0 title page, 1 blank page 1, 2 blank page 2) for the
// state's profile, page shift and corrections; `measure` gives the height of a line of text.
// ECellConversion when the page shift is not a whole number.
std::vector<CalibrationFrame> CalibrationFrames(const AppState& state, int page,
                                                PageSurface& measure);

// Adds the calibration page of `page` (0 title page, 1 blank page 1, 2 blank page 2) for the
// state's profile, page shift and corrections; `maker` names the manufacturer in the heading.
// ECellConversion when the page shift is not a whole number.
void BuildCalibration(const AppState& state, int maker, int page, CertificateDocument& doc);

// "Калибровка_N_Titul.pdf", "Калибровка_N_Blank_1.pdf", "Калибровка_N_Blank_2.pdf" in
// `folder`, N the manufacturer's running number.
std::array<std::filesystem::path, 3> CalibrationFiles(const std::filesystem::path& folder,
                                                      int maker);

// Writes the three files as one set: all of them replace the earlier ones, or none does. ECalibrationWrite naming the file that could not be written; ECellConversion as
// above. `fonts`, when given, is shared by the three documents and must outlive the call.
std::array<std::filesystem::path, 3> WriteCalibration(const AppState& state, int maker,
                                                      const std::filesystem::path& folder,
                                                      pdf::FontSource* fonts = nullptr);

}  // namespace certfill
