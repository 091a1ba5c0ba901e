/*
 * Tests the text put into the QR code. QrDate reads day, month and year from sheet 3 cells C3, D3
 * and E3, and QrPayload joins six trimmed fields for one pupil with '|'.
 */
#include "app/pages/qr_payload.h"

#include <gtest/gtest.h>

namespace certfill {
namespace {

Tables WithIssueDate(const std::string& day, const std::string& month, const std::string& year) {
  Tables t;
  t[2][2][2] = day;
  t[2][2][3] = month;
  t[2][2][4] = year;
  return t;
}

// A lowercase month name, spaces trimmed, becomes its number and a short year gains its century; a
// capitalised or empty month leaves the date in words, and the day is kept as typed.
TEST(QrDate, NumericWhenTheMonthIsNamed) {
  const std::tuple<const char*, const char*, const char*, const char*> cases[] = {
      {"25", "июня", "21", "25.06.2021"},    {"25", "декабря", "21", "25.12.2021"},
      {"1", " января ", "05", "1.01.2005"},  {"25", "Июня", "21", "25 Июня 2021"},
      {"25", "ИЮНЯ", "99", "25 ИЮНЯ 1999"},  {"25", "", "21", "25  2021"},
      {"05", "октября", "30", "05.10.2030"}, {"05", "июня", "5", "05.06.2005"},
      {"05", "июня", "2026", "05.06.2026"},  {"05", "июня", "1985", "05.06.1985"},
  };
  for (auto [day, month, year, text] : cases)
    EXPECT_EQ(QrDate(WithIssueDate(day, month, year)), text);
}

TEST(QrPayload, SixTrimmedFields) {
  Tables t = WithIssueDate("25", "июня", "21");
  t[2][2][7] = " 6901234567\t";
  // Sheet 1 row 5 supplies columns B to D and AV, and cell H3 of sheet 3 gives the fourth field.
  auto& p = t[0][4];
  p[1] = " Иванова ";
  p[2] = "Анна";
  p[3] = "Сергеевна";
  p[47] = "69 0012345";
  EXPECT_EQ(QrPayload(t, 4), "Иванова|Анна|Сергеевна|6901234567|69 0012345|25.06.2021");
  p[3].clear();
  EXPECT_EQ(QrPayload(t, 4), "Иванова|Анна||6901234567|69 0012345|25.06.2021");
  // On one line a line break inside a cell is a space; invisible characters are dropped.
  p[1] = "Иванова-\nПетрова\xE2\x80\x8B";
  EXPECT_EQ(QrPayload(t, 4), "Иванова- Петрова|Анна||6901234567|69 0012345|25.06.2021");
}

}  // namespace
}  // namespace certfill
