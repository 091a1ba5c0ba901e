#include "app/workbook/cell_int.h"

#include <charconv>
#include <string>

namespace certfill {

namespace {

// Signs a typed or pasted minus comes as: the minus sign U+2212 (which the program's own
// messages print), the dashes U+2010-U+2014, the small and full-width hyphen-minus.
constexpr std::string_view kMinusSigns[] = {"\u2212", "\u2010", "\u2011", "\u2012",
                                            "\u2013", "\u2014", "\uFE63", "\uFF0D"};

}  // namespace

std::optional<int> ParseDecimalInt(std::string_view text) {
  auto is_space = [](char c) { return c == ' ' || c == '\t'; };
  while (!text.empty() && is_space(text.front())) text.remove_prefix(1);
  while (!text.empty() && is_space(text.back())) text.remove_suffix(1);
  for (std::string_view minus : kMinusSigns) {
    if (text.starts_with(minus))
      return ParseDecimalInt("-" + std::string(text.substr(minus.size())));
  }
  if (!text.empty() && text.front() == '+') {
    text.remove_prefix(1);
    if (!text.empty() && text.front() == '-') return std::nullopt;
  }
  if (text.empty()) return std::nullopt;
  int value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, 10);
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

int CellInt(const Tables& tables, int sheet, int row, int column) {
  const std::string& text = tables[sheet][row][column];
  if (auto value = ParseDecimalInt(text)) return *value;
  std::string found = text.empty() ? "ячейка пуста" : "«" + text + "»";
  throw ECellConversion("Лист " + std::to_string(sheet + 1) + ", ячейка " + CellName(row, column) +
                        ": " + found + " — нужно целое число");
}

}  // namespace certfill
