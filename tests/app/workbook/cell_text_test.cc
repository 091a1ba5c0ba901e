#include "app/workbook/cell_text.h"

#include <gtest/gtest.h>

namespace certfill {
namespace {

TEST(GeneralNumberText, DigitsOrShortestWithComma) {
  const std::pair<double, const char*> cases[] = {
      {5, "5"},
      {-2, "-2"},
      {2021, "2021"},
      {0, "0"},
      {-0.0, "0"},
      {4.5, "4,5"},
      {0.1, "0,1"},
      {-0.25, "-0,25"},
      {1.0 / 3, "0,3333333333333333"},
      {123456789012345, "123456789012345"},
      {1e20, "1E+20"},
  };
  for (auto [value, text] : cases) EXPECT_EQ(GeneralNumberText(value), text) << value;
}

TEST(DateSerialText, Systems1900And1904) {
  struct Case {
    double serial;
    bool date1904;
    const char* text;
  };
  const Case cases[] = {
      {1, false, "01.01.1900"},
      {59, false, "28.02.1900"},
      {60, false, "29.02.1900"},
      {61, false, "01.03.1900"},
      {38051, false, "05.03.2004"},
      {36525.75, false, "31.12.1999"},
      {2958465, false, "31.12.9999"},
      {0, true, "01.01.1904"},
      {36589, true, "05.03.2004"},
      {0, false, "00.01.1900"},
      {-1, false, ""},
      {2958466, false, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(DateSerialText(c.serial, c.date1904), c.text) << c.serial;
}

TEST(IsDateFormat, BuiltInIdsAndCodes) {
  for (int id : {14, 15, 17, 22, 45, 47}) EXPECT_TRUE(IsDateFormat(id, "")) << id;
  for (int id : {0, 1, 2, 10, 23, 44, 49}) EXPECT_FALSE(IsDateFormat(id, "")) << id;
  const std::pair<const char*, bool> codes[] = {
      {"dd.mm.yyyy", true}, {"[$-419]d mmmm yyyy", true},
      {"YYYY-MM-DD", true}, {"General", false},
      {"0.00", false},      {"#,##0\" руб.\"", false},
      {"\"day\" 0", false}, {"[Red]0.0", false},
      {"0\\d", false},      {"_m0", false},
      {"0.00E+00", false},
  };
  for (auto [code, date] : codes) EXPECT_EQ(IsDateFormat(164, code), date) << code;
}

TEST(IsoDateText, DateCells) {
  EXPECT_EQ(IsoDateText("2004-03-05"), "05.03.2004");
  EXPECT_EQ(IsoDateText("1999-12-31T10:00:00"), "31.12.1999");
  EXPECT_EQ(IsoDateText("2004-13-05"), "");
  EXPECT_EQ(IsoDateText("05.03.2004"), "");
}

}  // namespace
}  // namespace certfill
