/*
 * Formats and parses the fixed-width date text and supplies the current moment. Parsing reads six
 * digit-only fields at fixed offsets, then checks them against the Gregorian calendar; PdfNow
 * prefers SOURCE_DATE_EPOCH, read as UTC, over the local clock.
 */
#include "pdf/date.h"

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace certfill::pdf {

namespace {

bool IsLeap(int y) {
  return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

int DaysInMonth(int y, int m) {
  static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // m must be 1..12; e.g. (2000, 2) gives 29, (1900, 2) gives 28.
  return m == 2 && IsLeap(y) ? 29 : kDays[m - 1];
}

bool ParseField(std::string_view text, size_t pos, size_t len, int& out) {
  // Digits are checked first, so from_chars, which would take a leading minus, sees digits only;
  // the caller keeps pos + len inside the text.
  for (size_t i = pos; i < pos + len; ++i)
    if (text[i] < '0' || text[i] > '9') return false;
  std::from_chars(text.data() + pos, text.data() + pos + len, out);
  return true;
}

TPdfDateTime FromTm(const std::tm& tm) {
  return {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec};
}

}  // namespace

std::string DateTimeToPdfDate(const TPdfDateTime& dt) {
  char buf[32];
  // Integers only: %d does not depend on the locale.
  std::snprintf(buf, sizeof buf, "D:%04d%02d%02d%02d%02d%02dZ", dt.Year, dt.Month, dt.Day, dt.Hour,
                dt.Minute, dt.Second);
  return buf;
}

std::optional<TPdfDateTime> PdfDateToDateTime(std::string_view text) {
  if (text.size() < 16) return std::nullopt;  // fields at the positions after "D:"
  TPdfDateTime dt;
  if (!ParseField(text, 2, 4, dt.Year) || !ParseField(text, 6, 2, dt.Month) ||
      !ParseField(text, 8, 2, dt.Day) || !ParseField(text, 10, 2, dt.Hour) ||
      !ParseField(text, 12, 2, dt.Minute) || !ParseField(text, 14, 2, dt.Second))
    return std::nullopt;
  // The month tests come before DaysInMonth, and || stops early, so the table is never indexed
  // with a bad month.
  if (dt.Year < 1 || dt.Month < 1 || dt.Month > 12 || dt.Day < 1 ||
      dt.Day > DaysInMonth(dt.Year, dt.Month) || dt.Hour > 23 || dt.Minute > 59 || dt.Second > 59)
    return std::nullopt;
  return dt;
}

TPdfDateTime PdfNow() {
  std::tm tm{};
  if (const char* epoch = std::getenv("SOURCE_DATE_EPOCH"); epoch && *epoch) {
    // A number outside 1970-01-01 00:00:00 .. 9999-12-31 23:59:59 is taken as the nearest end:
    // a year of five digits (or a negative one) would not fit the date's fixed width.
    constexpr long long kLast = 253'402'300'799;
    std::string_view s(epoch);
    // A negative number is clamped to 0; a lone minus leaves s empty and is rejected.
    const bool negative = s.front() == '-';
    if (negative) s.remove_prefix(1);
    long long seconds = 0;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), seconds);
    if ((ec == std::errc() || ec == std::errc::result_out_of_range) && !s.empty() &&
        end == s.data() + s.size()) {
      // A number with too many digits for long long is clamped like a large value, to 9999-12-31
      // 23:59:59.
      if (ec != std::errc() || seconds > kLast) seconds = kLast;
      std::time_t t = static_cast<std::time_t>(negative ? 0 : seconds);
      if (gmtime_r(&t, &tm)) return FromTm(tm);
    }
  }
  // Reached when the variable is unset, empty, not wholly a number, or gmtime_r fails.
  std::time_t t = std::time(nullptr);
  localtime_r(&t, &tm);
  return FromTm(tm);
}

}  // namespace certfill::pdf
