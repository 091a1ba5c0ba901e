// Dates as the certificates print them.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

#include "app/pages/findings.h"
#include "app/pages/state.h"

namespace certfill {

// Raised when a date cell holds no real date; the message is the cell text in double quotes
// followed by " - такой даты нет!".
class EDateConversion : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct Date {
  int year, month, day;
};

// Reads the Russian short date "d.m.yyyy" (one or two digits for day and month; a two-digit year
// is 20yy below 50, else 19yy) or ISO "yyyy-mm-dd", also with a time of midnight
// ("yyyy-mm-dd 00:00:00", "yyyy-mm-ddT00:00:00"). Blank characters around it (spaces, tabs,
// line breaks, no-break spaces) are ignored. The date must exist; false otherwise.
bool ParseShortDate(std::string_view text, Date& date);

// Month names in the genitive, kMonthsGenitive[1] = "января" ... kMonthsGenitive[12] = "декабря".
extern const char* const kMonthsGenitive[13];

// "5 марта 2004 года" for the date in `text`; EDateConversion when it holds no date.
std::string DateInWords(const std::string& text);

// The year of issue from sheet 3 E3: a whole number 0-99 is the last two digits of the year
// (below 80 the 2000s, else the 1900s), 1900-2099 is the year itself. Anything else is an
// ECellConversion error naming E3; reported to a collecting `report`, it gives 0.
int IssueYear(const Tables& tables, const Findings& report = {});

// The date of issue in words from sheet 3 (day C3, month name D3, year E3 as IssueYear reads
// it): C3 + " " + D3 + " " + the four-digit year + " года".
std::string IssueDateInWords(const Tables& tables, const Findings& report = {});

}  // namespace certfill
