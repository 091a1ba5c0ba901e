#include "app/pages/dates.h"

#include <gtest/gtest.h>

#include "app/workbook/cell_int.h"

namespace certfill {
namespace {

TEST(Monthstr, WritesTheDateInWords) {
  EXPECT_EQ(Monthstr("05.03.2004"), "5 марта 2004 года");
  EXPECT_EQ(Monthstr("5.3.2004"), "5 марта 2004 года");
  EXPECT_EQ(Monthstr("31.12.1999"), "31 декабря 1999 года");
  EXPECT_EQ(Monthstr("29.02.2004"), "29 февраля 2004 года");
  EXPECT_EQ(Monthstr("2004-03-05"), "5 марта 2004 года");
  EXPECT_EQ(Monthstr("01.01.49"), "1 января 2049 года");
  EXPECT_EQ(Monthstr("01.01.50"), "1 января 1950 года");
}

TEST(Monthstr, RefusesWhatIsNoDate) {
  for (const char* text : {"31.02.2004", "", "29.02.1900", "1.13.2004", "0.1.2004", "5 марта 2004",
                           "05.03.204", "05.03.2004г", "2004-3-5", "ИСТИНА"}) {
    try {
      Monthstr(text);
      ADD_FAILURE() << text;
    } catch (const EDateConversion& e) {
      EXPECT_EQ(e.what(), "\"" + std::string(text) + "\" - такой даты нет!");
    }
  }
}

TEST(Outdate, CenturyFollowsTheYear) {
  Tables tables;
  tables[2][2][2] = "25";
  tables[2][2][3] = "июня";
  const std::pair<const char*, const char*> cases[] = {{"21", "25 июня 2021 года"},
                                                       {"79", "25 июня 2079 года"},
                                                       {"80", "25 июня 1980 года"},
                                                       {"99", "25 июня 1999 года"},
                                                       {"05", "25 июня 2005 года"}};
  for (auto [year, text] : cases) {
    tables[2][2][4] = year;
    EXPECT_EQ(outdate(tables), text);
  }
  tables[2][2][4] = "21г";
  EXPECT_THROW(outdate(tables), ECellConversion);
}

}  // namespace
}  // namespace certfill
