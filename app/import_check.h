// The findings of what the import saw that the clerk may not see in the spreadsheet, or sees
// otherwise than the blanks will print it: formulas without a stored result, sheets, rows and
// columns the spreadsheet hides, values hidden under merged cells, numbers whose format the
// import does not render, and texts too long for any blank.
#pragma once

#include <stdexcept>

#include "app/pages/findings.h"
#include "app/workbook/workbook_import.h"

namespace certfill {

// A cell the pages print whose value the workbook does not give as it will be printed: a
// formula without its stored result, a text longer than any blank holds.
class EUnreadValue : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Errors for the cells the pages print that cannot come out right, warnings for the rest.
void CheckImport(const Workbook& book, const Findings& report);

// Whether a cell the pages print was cut to kMaxCellCharacters: then laying out the pages
// would only measure a text no blank holds, and the check leaves them.
bool HasCutPrintedCell(const Workbook& book);

}  // namespace certfill
