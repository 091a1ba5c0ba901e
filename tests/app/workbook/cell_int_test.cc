/*
 * Pins down two things: how cell text is parsed to an int, and how cells are named. Each test
 * feeds fixed inputs to the workbook helpers and compares exact results or exception messages.
 */
#include "app/workbook/cell_int.h"

#include <gtest/gtest.h>

namespace certfill {
namespace {

TEST(ParseDecimalInt, AcceptsOnlyDecimalIntegers) {
  struct Case {
    const char* text;
    std::optional<int> value;
  };
  // A value passes only as digits with at most one sign and surrounding spaces, inside the int
  // range. A Unicode minus, an en dash or a full-width hyphen counts as a minus only when it
  // touches the digits.
  const Case cases[] = {
      {"0", 0},
      {"5", 5},
      {"-2", -2},
      {"+7", 7},
      {" 12 ", 12},
      {"2147483647", 2147483647},
      {"-2147483648", -2147483647 - 1},
      {"", std::nullopt},
      {" ", std::nullopt},
      {"2,5", std::nullopt},
      {"2.0", std::nullopt},
      {"1e3", std::nullopt},
      {"0x10", std::nullopt},
      {"+-1", std::nullopt},
      {"--1", std::nullopt},
      {"2147483648", std::nullopt},
      {"Титул", std::nullopt},
      {"12 3", std::nullopt},
      {"\u22122", -2},  // the minus sign
      {"\u2013 5", std::nullopt},
      {"\u20137", -7},  // an en dash
      {"\uFF0D3", -3},
      {"\u2212", std::nullopt},
      {"\u2212-1", std::nullopt},
      {"\u2212+1", std::nullopt},
      {"2\u2212", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(ParseDecimalInt(c.text), c.value) << "«" << c.text << "»";
}

TEST(CellName, LettersAndRow) {
  // Arguments are zero-based, row first and then column, so (11, 2) is C12.
  EXPECT_EQ(CellName(0, 0), "A1");
  EXPECT_EQ(CellName(11, 2), "C12");
  EXPECT_EQ(CellName(41, 25), "Z42");
  EXPECT_EQ(CellName(2, 26), "AA3");
  EXPECT_EQ(CellName(2, 48), "AW3");
  EXPECT_EQ(CellName(0, 16383), "XFD1");
  EXPECT_EQ(ColumnName(cells::kNumber), "AV");
  EXPECT_EQ(ColumnRange(cells::kFirstListed, cells::kLastListed), "E–AK");
  EXPECT_EQ(CellRange(16, 2, 25, 2), "C17–C26");
}

TEST(CellInt, ErrorNamesSheetCellAndText) {
  Tables tables;
  tables[2][11][2] = "2,5";
  tables[2][11][3] = "-3";
  EXPECT_EQ(CellInt(tables, 2, 11, 3), -3);
  try {
    CellInt(tables, 2, 11, 2);
    FAIL() << "no error";
  } catch (const ECellConversion& e) {
    // The sheet is named from one: index 2 is sheet 3.
    EXPECT_STREQ(e.what(), "Лист 3, ячейка C12: «2,5» — нужно целое число");
  }
  try {
    // An untouched cell reads as empty and fails with its own message.
    CellInt(tables, 2, 12, 2);
    FAIL() << "no error";
  } catch (const ECellConversion& e) {
    EXPECT_STREQ(e.what(), "Лист 3, ячейка C13: ячейка пуста — нужно целое число");
  }
}

}  // namespace
}  // namespace certfill
