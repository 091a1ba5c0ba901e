// Dates as the certificates print them.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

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
// is 20yy below 50, else 19yy) or ISO "yyyy-mm-dd". The date must exist; false otherwise.
bool ParseShortDate(std::string_view text, Date& date);

// Month names in the genitive, Mes[1] = "января" ... Mes[12] = "декабря".
extern const char* const Mes[13];

// "5 марта 2004 года" for the date in S; EDateConversion when S holds no date.
std::string Monthstr(const std::string& S);

// The date of issue in words from sheet 3 (day C3, month name D3, two-digit year E3):
// C3 + " " + D3 + " 20" or " 19" (E3 below 80 or not) + E3 + " года". E3 must be an integer
// (ECellConversion naming the cell otherwise).
std::string outdate(const Tables& tables);

}  // namespace certfill
