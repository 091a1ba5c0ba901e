#include "app/workbook/cell_text.h"

#include <charconv>
#include <cmath>
#include <cstdio>

namespace certfill {

namespace {

struct CivilDate {
  int year, month, day;
};

// Days since 1970-01-01 to a Gregorian date (proleptic), after H. Hinnant's civil_from_days.
CivilDate CivilFromDays(long long z) {
  z += 719468;
  const long long era = (z >= 0 ? z : z - 146096) / 146097;
  const long long doe = z - era * 146097;
  const long long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const long long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const long long mp = (5 * doy + 2) / 153;
  const int d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  const int m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  return {static_cast<int>(yoe + era * 400 + (m <= 2)), m, d};
}

std::string DateText(int day, int month, int year) {
  char buf[40];
  std::snprintf(buf, sizeof buf, "%02d.%02d.%04d", day, month, year);
  return buf;
}

}  // namespace

std::string GeneralNumberText(double value) {
  if (value == 0) return "0";  // also for -0
  char buf[64];
  auto result = std::fabs(value) < 1e15 && value == std::trunc(value)
                    ? std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed)
                    : std::to_chars(buf, buf + sizeof buf, value);
  std::string text(buf, result.ptr);
  for (char& c : text) {
    if (c == '.') c = ',';
    if (c == 'e') c = 'E';
  }
  return text;
}

std::string DateSerialText(double serial, bool date1904) {
  if (!std::isfinite(serial) || serial < 0 || serial >= 2958466) return "";
  const long long days = static_cast<long long>(std::floor(serial));
  // Days from 1970-01-01 to the epochs: 1899-12-31 is -25568, 1904-01-01 is -24107.
  if (date1904) {
    CivilDate d = CivilFromDays(-24107 + days);
    return d.year > 9999 ? "" : DateText(d.day, d.month, d.year);
  }
  if (days == 0) return "00.01.1900";
  if (days == 60) return "29.02.1900";
  // The 1900 system counts a 29 February 1900 that never was: later serials are one too high.
  CivilDate d = CivilFromDays(-25568 + days - (days > 60 ? 1 : 0));
  return d.year > 9999 ? "" : DateText(d.day, d.month, d.year);
}

bool IsDateFormat(int num_fmt_id, std::string_view code) {
  if ((num_fmt_id >= 14 && num_fmt_id <= 22) || (num_fmt_id >= 45 && num_fmt_id <= 47)) return true;
  for (size_t i = 0; i < code.size(); ++i) {
    switch (code[i]) {
      case '"': {
        size_t close = code.find('"', i + 1);
        if (close == std::string_view::npos) return false;
        i = close;
        break;
      }
      case '[': {
        size_t close = code.find(']', i + 1);
        if (close == std::string_view::npos) return false;
        i = close;
        break;
      }
      case '\\':  // escaped character
      case '_':   // space as wide as the next character
      case '*':   // repeat the next character
        ++i;
        break;
      case 'd':
      case 'D':
      case 'm':
      case 'M':
      case 'y':
      case 'Y':
        return true;
      default:
        break;
    }
  }
  return false;
}

std::string IsoDateText(std::string_view iso) {
  int year = 0, month = 0, day = 0;
  if (iso.size() < 10 || iso[4] != '-' || iso[7] != '-') return "";
  auto number = [&](size_t pos, size_t len, int& out) {
    auto [end, ec] = std::from_chars(iso.data() + pos, iso.data() + pos + len, out);
    return ec == std::errc() && end == iso.data() + pos + len;
  };
  if (!number(0, 4, year) || !number(5, 2, month) || !number(8, 2, day)) return "";
  if (month < 1 || month > 12 || day < 1 || day > 31) return "";
  return DateText(day, month, year);
}

}  // namespace certfill
