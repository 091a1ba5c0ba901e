/*
 * Checks how date texts become Russian words. DateInWords takes a day.month.year or ISO date and
 * throws EDateConversion quoting the text. IssueDateInWords builds the issue date from the day,
 * month-word and year cells of sheet 3, and reports a bad year as ECellConversion naming that
 * cell.
 */
#include "app/pages/dates.h"

#include <gtest/gtest.h>

#include "app/workbook/cell_int.h"

namespace certfill {
namespace {

TEST(DateInWords, WritesTheDateInWords) {
  EXPECT_EQ(DateInWords("05.03.2004"), "5 марта 2004 года");
  EXPECT_EQ(DateInWords("5.3.2004"), "5 марта 2004 года");
  EXPECT_EQ(DateInWords("31.12.1999"), "31 декабря 1999 года");
  EXPECT_EQ(DateInWords("29.02.2004"), "29 февраля 2004 года");
  EXPECT_EQ(DateInWords("2004-03-05"), "5 марта 2004 года");
  // A two-digit year below 50 falls in the 2000s and from 50 on in the 1900s: 49 gives 2049, 50
  // gives 1950.
  EXPECT_EQ(DateInWords("01.01.49"), "1 января 2049 года");
  EXPECT_EQ(DateInWords("01.01.50"), "1 января 1950 года");
  // Blank characters pasted around a date, and an ISO date stored as text with its midnight.
  for (const char* text : {"\t05.03.2004\n", "\xC2\xA0" "05.03.2004 \r\n", "2004-03-05 00:00:00",
                           "2004-03-05T00:00:00"})
    EXPECT_EQ(DateInWords(text), "5 марта 2004 года") << text;
}

TEST(DateInWords, RefusesWhatIsNoDate) {
  // Each must throw: 31 February, 29 February 1900 (not a leap year), month or day out of range, a
  // three-digit year, trailing letters, ISO without leading zeros, or a time other than an ISO
  // midnight.
  for (const char* text : {"31.02.2004", "", "29.02.1900", "1.13.2004", "0.1.2004", "5 марта 2004",
                           "05.03.204", "05.03.2004г", "2004-3-5", "ИСТИНА",
                           "2004-03-05 10:30:00", "05.03.2004 00:00:00"}) {
    try {
      DateInWords(text);
      ADD_FAILURE() << text;
    } catch (const EDateConversion& e) {
      EXPECT_EQ(e.what(), "\"" + std::string(text) + "\" - такой даты нет!");
    }
  }
}

TEST(Outdate, TwoDigitsFollowTheCenturyRuleAFullYearStandsAsIs) {
  Tables tables;
  tables[2][2][2] = "25";
  tables[2][2][3] = "июня";
  // The issue year pivots differently: up to 79 is 20xx, from 80 is 19xx, and four digits must lie
  // in 1900..2099.
  const std::pair<const char*, const char*> cases[] = {
      {"21", "25 июня 2021 года"},   {"79", "25 июня 2079 года"},   {"80", "25 июня 1980 года"},
      {"99", "25 июня 1999 года"},   {"05", "25 июня 2005 года"},   {"5", "25 июня 2005 года"},
      {"0", "25 июня 2000 года"},    {"2026", "25 июня 2026 года"}, {"1900", "25 июня 1900 года"},
      {"2099", "25 июня 2099 года"}, {" 26 ", "25 июня 2026 года"}};
  for (auto [year, text] : cases) {
    tables[2][2][4] = year;
    EXPECT_EQ(IssueDateInWords(tables), text) << year;
  }
  // Every rejected year reports tables[2][2][4] as cell E3 of sheet 3.
  for (const char* year : {"21г", "", "100", "1899", "2100", "-5", "2,5", "214748364"}) {
    tables[2][2][4] = year;
    try {
      IssueDateInWords(tables);
      ADD_FAILURE() << year;
    } catch (const ECellConversion& e) {
      EXPECT_EQ(std::string(e.what()).rfind("Лист 3, ячейка E3: ", 0), 0u) << e.what();
    }
  }
}

}  // namespace
}  // namespace certfill
