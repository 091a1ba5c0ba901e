#include "app/pages/findings.h"

#include <algorithm>

#include "app/pages/multi_cell.h"
#include "app/workbook/cell_int.h"

namespace certfill {

std::string Finding::Cell() const {
  return CellName(row, column);
}

std::string FindingText(const Finding& f) {
  return "Лист " + std::to_string(f.sheet + 1) + ", ячейка " + f.Cell() + ": " + f.message;
}

std::string Quote(std::string_view text) {
  constexpr size_t kQuoted = 40;
  const std::vector<std::string> chars = Utf8Characters(text);
  std::string out = "«";
  for (size_t i = 0; i < chars.size() && i < kQuoted; ++i) {
    // A line break in a cell (Alt+Enter) shows as a sign: the message stays one line.
    if (chars[i] == "\r" && i + 1 < chars.size() && chars[i + 1] == "\n") continue;
    out += chars[i] == "\n" || chars[i] == "\r" ? "↵" : chars[i];
  }
  return out + (chars.size() > kQuoted ? "…»" : "»");
}

void Findings::Warning(int sheet, int row, int column, std::string message) const {
  if (list_) Add({Finding::kWarning, sheet, row, column, std::move(message)});
}

void Findings::Add(Finding f) const {
  // Every page of a file meets the same settings: each finding is said once.
  if (list_ && std::find(list_->begin(), list_->end(), f) == list_->end())
    list_->push_back(std::move(f));
}

}  // namespace certfill
