/*
 * Checks how stored numbers become cell text: General numbers, date serials under three date
 * systems, and ISO dates and durations read back as day serials.
 */
#include "app/workbook/cell_text.h"

#include <gtest/gtest.h>

namespace certfill {
namespace {

TEST(GeneralNumberText, DigitsOrFifteenSignificantWithComma) {
  // Integers below 2^53 print whole. Other values round to 15 significant digits with a decimal
  // comma, and large magnitudes switch to E notation.
  const std::pair<double, const char*> cases[] = {
      {5, "5"},
      {-2, "-2"},
      {2021, "2021"},
      {0, "0"},
      {-0.0, "0"},
      {4.5, "4,5"},
      {0.1, "0,1"},
      {-0.25, "-0,25"},
      {1.0 / 3, "0,333333333333333"},
      {3 * 1.1 - 0.3, "3"},  // 3.0000000000000004
      {-2.0 / 3, "-0,666666666666667"},
      {123456789012345, "123456789012345"},
      {9007199254740991, "9007199254740991"},  // an integer below 2^53 keeps its digits
      {1e20, "1E+20"},
      {12345678901234567890.0, "1,23456789012346E+19"},
  };
  for (auto [value, text] : cases) EXPECT_EQ(GeneralNumberText(value), text) << value;
}

TEST(DateSerialText, ThreeSystems) {
  struct Case {
    double serial;
    DateSystem system;
    const char* text;
  };
  // kFrom1899 puts serial 1 on 31.12.1899 but meets k1900 by 2004, where 38051 is 05.03.2004 in
  // both. k1904 starts at serial 0.
  constexpr DateSystem k1900 = DateSystem::k1900, k1904 = DateSystem::k1904,
                       k1899 = DateSystem::kFrom1899;
  // Under k1900, serial 60 is 29.02.1900 and 0 prints as 00.01.1900. Past 31.12.9999 the text is
  // empty, and the fraction of a day is dropped, as in 36525.75.
  const Case cases[] = {
      {1, k1900, "01.01.1900"},
      {59, k1900, "28.02.1900"},
      {60, k1900, "29.02.1900"},
      {61, k1900, "01.03.1900"},
      {38051, k1900, "05.03.2004"},
      {36525.75, k1900, "31.12.1999"},
      {2958465, k1900, "31.12.9999"},
      {0, k1904, "01.01.1904"},
      {36589, k1904, "05.03.2004"},
      {0, k1900, "00.01.1900"},
      {2958466, k1900, ""},
      {38051, k1899, "05.03.2004"},
      {1, k1899, "31.12.1899"},
      // Before the epochs, as dates of the calendar (LibreOffice writes such .xls).
      {-1, k1900, "29.12.1899"},
      {-36522, k1900, "01.01.1800"},
      {-1, k1904, "31.12.1903"},
      {-693594, k1899, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(DateSerialText(c.serial, c.system), c.text) << c.serial;
}

TEST(IsoDateSerial, DatesAndTimes) {
  // The time of day adds a fraction, and dates before the 1900 epoch give negative serials.
  EXPECT_EQ(IsoDateSerial("2004-03-05"), 38051);
  EXPECT_EQ(IsoDateSerial("1999-12-31T18:00:00"), 36525.75);
  EXPECT_EQ(IsoDateSerial("1899-12-29"), -1);
  for (const char* bad : {"2004-13-05", "2004-02-30", "05.03.2004", "2004-03-05T25:00:00", ""})
    EXPECT_FALSE(IsoDateSerial(bad)) << bad;
  // Durations become days: 36 hours is 1.5.
  EXPECT_EQ(IsoDurationDays("PT36H00M00S"), 1.5);
  EXPECT_EQ(IsoDurationDays("P1DT12H"), 1.5);
  EXPECT_EQ(IsoDurationDays("-PT12H"), -0.5);
  for (const char* bad : {"PT", "36:00", "PT1X", ""}) EXPECT_FALSE(IsoDurationDays(bad)) << bad;
}

}  // namespace
}  // namespace certfill
