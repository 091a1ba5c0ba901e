// Integer values of workbook texts, in two strengths:
//  - CellInt: the strict conversion used for page shifts and the year of issue; a text that
//    is not a decimal integer raises ECellConversion naming the sheet, the cell and the text.
//  - IntOr: the lenient one used for corrections and profile lines; anything that is not
//    a decimal integer gives the default.
// A decimal integer is an optional sign and the digits 0-9, fitting in 32 bits; spaces around it
// are allowed. A minus may also be the minus sign U+2212 or a dash (U+2010-U+2014, U+FE63,
// U+FF0D), as typed or pasted from a text.
#pragma once

#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "app/workbook/cells.h"

namespace certfill {

class ECellConversion : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

std::optional<int> ParseDecimalInt(std::string_view text);

inline int IntOr(std::string_view text, int fallback) {
  return ParseDecimalInt(text).value_or(fallback);
}

// tables[sheet][row][column] as an integer; sheet, row, column from 0.
int CellInt(const Tables& tables, int sheet, int row, int column);

}  // namespace certfill
