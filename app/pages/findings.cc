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
  // Only the characters quoted are looked at: the text may be thousands long. A line break in a
  // cell (Alt+Enter) shows as a sign: the message stays one line.
  std::string out = "«";
  size_t end = 0;
  for (size_t n = 0; n < kQuoted && end < text.size(); ++n) {
    const size_t length = Utf8CharLength(text, end);
    const std::string_view c = text.substr(end, length);
    end += length;
    if (c == "\r" && end < text.size() && text[end] == '\n') continue;
    out += c == "\n" || c == "\r" ? std::string("↵") : std::string(c);
  }
  return out + (end < text.size() ? "…»" : "»");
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
