// Reprinting chosen pupils: when a blank is spoiled, only the chosen workbook rows are written,
// into files of their own name so that they never replace the whole class's set.
//
// Rows are kept as indices from 0 into the sheets (row 3 of the workbook is 2), sorted and
// without repeats; an empty choice means every pupil. In texts they are workbook row numbers
// 3-42 written as a list of numbers and ranges: "5,7-9".
#pragma once

#include <stdexcept>
#include <string>
#include <vector>

#include "app/pages/state.h"

namespace certfill {

// A row list that cannot be read, or a chosen row without a pupil; the message names it.
class ERowChoice : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// "5,7-9" (spaces allowed around numbers) into rows from 0, sorted, without repeats.
// Throws ERowChoice for an empty list, a part that is no number or range, a reversed range,
// or a row outside 3-42.
std::vector<int> ParseRowList(const std::string& text);

// The rows from 0 as workbook row numbers, runs of consecutive rows as ranges: "5,7-9".
std::string RowListText(const std::vector<int>& rows);

// Throws ERowChoice naming the first chosen row that has no surname on sheet 1 nor on sheet 2.
void CheckChosenRows(const Tables& tables, const std::vector<int>& rows);

// Pupil rows of `sheet` that the next save writes: all of them, or those of `chosen_rows`.
std::vector<int> PupilRows(const AppState& state, int sheet);

// The name the three files begin with: the workbook's name, followed by "_строки_5,7-9" when
// only chosen pupils are written.
std::string OutputName(const AppState& state);

}  // namespace certfill
