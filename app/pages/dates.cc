/*
 * Turns date cells and the year of issue into the words the certificates print. ParseShortDate
 * reduces a cell text to a checked Date, either in dotted Russian order or in dashed ISO form, and
 * DateInWords builds on it, throwing EDateConversion on failure. IssueYear reads the settings year
 * and reports a bad cell through Findings; IssueDateInWords joins the day and month cells,
 * unchecked, with that year.
 */
#include "app/pages/dates.h"

#include <charconv>

#include "app/pages/printable.h"
#include "app/workbook/cell_int.h"

namespace certfill {

namespace {

// True only when every character belongs to one non-negative int: "07" gives 7, while "7a", "" or
// "-7" fail; the empty check runs before front() reads.
bool ReadNumber(std::string_view s, int& out) {
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
  return !s.empty() && ec == std::errc() && end == s.data() + s.size() && s.front() != '-' &&
         s.front() != '+';
}

bool IsLeap(int y) {
  return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

bool Exists(const Date& d) {
  // February has 28 days plus one in a leap year, so 29.02.2004 exists and 29.02.1900 does not;
  // the month is range-checked first, so kDays is only indexed 0..11.
  static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (d.year < 1 || d.year > 9999 || d.month < 1 || d.month > 12 || d.day < 1) return false;
  return d.day <= kDays[d.month - 1] + (d.month == 2 && IsLeap(d.year) ? 1 : 0);
}

}  // namespace

const char* const kMonthsGenitive[13] = {"",        "января", "февраля", "марта",   "апреля",
                                         "мая",     "июня",   "июля",    "августа", "сентября",
                                         "октября", "ноября", "декабря"};

bool ParseShortDate(std::string_view text, Date& date) {
  text = PrintedName(text);  // the blanks a spreadsheet pastes around a date
  // A date a program wrote as text with its time: only midnight is a plain date.
  for (std::string_view midnight : {" 00:00:00", "T00:00:00"}) {
    // The length and text[4] checks limit the cut to ISO dates: "2004-03-05 00:00:00" becomes
    // "2004-03-05", while any other time stays and later fails.
    if (text.size() == 10 + midnight.size() && text.ends_with(midnight) && text[4] == '-')
      text.remove_suffix(midnight.size());
  }
  Date d{};
  // The first '.' or '-' decides the form and the second separator must match it, so "05.03-2004"
  // fails.
  const size_t first = text.find_first_of(".-");
  if (first == std::string_view::npos) return false;
  const char sep = text[first];
  const size_t second = text.find(sep, first + 1);
  if (second == std::string_view::npos) return false;
  std::string_view a = text.substr(0, first), b = text.substr(first + 1, second - first - 1),
                   c = text.substr(second + 1);
  if (sep == '-') {  // ISO yyyy-mm-dd
    if (a.size() != 4 || b.size() != 2 || c.size() != 2) return false;
    if (!ReadNumber(a, d.year) || !ReadNumber(b, d.month) || !ReadNumber(c, d.day)) return false;
  } else {
    if (a.size() > 2 || b.size() > 2 || (c.size() != 2 && c.size() != 4)) return false;
    if (!ReadNumber(a, d.day) || !ReadNumber(b, d.month) || !ReadNumber(c, d.year)) return false;
    // 5.3.04 reads as 2004 and 5.3.75 as 1975.
    if (c.size() == 2) d.year += d.year < 50 ? 2000 : 1900;
  }
  if (!Exists(d)) return false;
  date = d;
  return true;
}

std::string DateInWords(const std::string& text) {
  Date d;
  if (!ParseShortDate(text, d)) throw EDateConversion("\"" + text + "\" - такой даты нет!");
  return std::to_string(d.day) + " " + kMonthsGenitive[d.month] + " " + std::to_string(d.year) +
         " года";
}

int IssueYear(const Tables& tables, const Findings& report) {
  using namespace cells;
  const std::string& text = tables[kSettingsSheet][kIssueYear.row][kIssueYear.column];
  const std::optional<int> year = ParseDecimalInt(text);
  // 4 gives 2004 and 85 gives 1985; 2100 or 150 fall through to the error.
  if (year && *year >= 0 && *year <= 99) return *year + (*year < 80 ? 2000 : 1900);
  if (year && *year >= 1900 && *year <= 2099) return *year;
  // A collecting report keeps the error and 0 is returned so the pages go on; otherwise this
  // throws.
  report.Error<ECellConversion>(
      kSettingsSheet, kIssueYear.row, kIssueYear.column,
      (text.empty() ? std::string("ячейка пуста") : Quote(text)) +
          " — год выдачи: нужны две последние цифры года (0–99) или год целиком (1900–2099)");
  return 0;
}

std::string IssueDateInWords(const Tables& tables, const Findings& report) {
  using namespace cells;
  const SheetTable& settings = tables[kSettingsSheet];
  return settings[kIssueDay.row][kIssueDay.column] + " " +
         settings[kIssueMonth.row][kIssueMonth.column] + " " +
         std::to_string(IssueYear(tables, report)) + " года";
}

}  // namespace certfill
