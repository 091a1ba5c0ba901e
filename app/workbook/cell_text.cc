#include "app/workbook/cell_text.h"

#include <charconv>
#include <cmath>
#include <cstdio>

namespace certfill {

namespace {

struct CivilDate {
  int year, month, day;
};

// Days since 1970-01-01 to a Gregorian date (proleptic) and back, after H. Hinnant's
// civil_from_days and days_from_civil.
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

long long DaysFromCivil(long long y, unsigned m, unsigned d) {
  y -= m <= 2;
  const long long era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<long long>(doe) - 719468;
}

// 1899-12-30, the day before serial 1 of the 1900 system counted without its phantom day.
constexpr long long k1899 = -25569;
// 1904-01-01.
constexpr long long k1904 = -24107;

std::string DateText(CivilDate d) {
  if (d.year < 1 || d.year > 9999) return "";
  char buf[40];
  std::snprintf(buf, sizeof buf, "%02d.%02d.%04d", d.day, d.month, d.year);
  return buf;
}

// Reads `digits` decimal digits at `at` of `text`.
bool Digits(std::string_view text, size_t at, size_t digits, int& out) {
  if (at + digits > text.size()) return false;
  auto [end, ec] = std::from_chars(text.data() + at, text.data() + at + digits, out);
  return ec == std::errc() && end == text.data() + at + digits;
}

}  // namespace

double ShownValue(double value) {
  if (!std::isfinite(value) ||
      (std::fabs(value) < 9007199254740992.0 && value == std::trunc(value)))
    return value;
  char buf[40];
  const auto printed =
      std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific, 14);
  double shown = value;
  std::from_chars(buf, printed.ptr, shown);
  return shown;
}

std::string GeneralNumberText(double value) {
  value = ShownValue(value);
  if (value == 0) return "0";  // also for -0
  char buf[64];
  const bool whole = value == std::trunc(value) && std::fabs(value) < 9007199254740992.0;
  auto result = whole ? std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed)
                : std::fabs(value) >= 1e15
                    ? std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific)
                    : std::to_chars(buf, buf + sizeof buf, value);
  std::string text(buf, result.ptr);
  for (char& c : text) {
    if (c == '.') c = ',';
    if (c == 'e') c = 'E';
  }
  return text;
}

std::string DateSerialText(double serial, DateSystem system) {
  if (!std::isfinite(serial) || std::fabs(serial) > 1e7) return "";
  const long long days = static_cast<long long>(std::floor(serial));
  switch (system) {
    case DateSystem::k1904:
      return DateText(CivilFromDays(k1904 + days));
    case DateSystem::kFrom1899:
      return DateText(CivilFromDays(k1899 + days));
    case DateSystem::k1900:
      break;
  }
  if (days == 0) return "00.01.1900";
  if (days == 60) return "29.02.1900";
  // The 1900 system counts a 29 February 1900 that never was: serials 1-59 are one day later
  // in the calendar than those after it.
  return DateText(CivilFromDays(k1899 + days + (days > 0 && days < 60 ? 1 : 0)));
}

std::optional<double> IsoDateSerial(std::string_view iso) {
  int year = 0, month = 0, day = 0;
  if (iso.size() < 10 || iso[4] != '-' || iso[7] != '-' || !Digits(iso, 0, 4, year) ||
      !Digits(iso, 5, 2, month) || !Digits(iso, 8, 2, day))
    return std::nullopt;
  if (month < 1 || month > 12 || day < 1 || day > 31) return std::nullopt;
  const long long days =
      DaysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day));
  if (CivilFromDays(days).day != day) return std::nullopt;  // 31 April and the like
  double serial = static_cast<double>(days - k1899);
  if (iso.size() == 10) return serial;
  int hour = 0, minute = 0;
  double second = 0;
  if (iso.size() < 19 || iso[10] != 'T' || iso[13] != ':' || iso[16] != ':' ||
      !Digits(iso, 11, 2, hour) || !Digits(iso, 14, 2, minute))
    return std::nullopt;
  auto [end, ec] = std::from_chars(iso.data() + 17, iso.data() + iso.size(), second);
  if (ec != std::errc() || (end != iso.data() + iso.size() && *end != 'Z') || hour > 23 ||
      minute > 59 || second < 0 || second >= 60)
    return std::nullopt;
  return serial + (hour * 3600 + minute * 60 + second) / 86400;
}

std::optional<double> IsoDurationDays(std::string_view iso) {
  double sign = 1;
  if (!iso.empty() && iso.front() == '-') {
    sign = -1;
    iso.remove_prefix(1);
  }
  if (iso.empty() || iso.front() != 'P') return std::nullopt;
  iso.remove_prefix(1);
  double days = 0;
  bool time = false, any = false;
  while (!iso.empty()) {
    if (iso.front() == 'T' && !time) {
      time = true;
      iso.remove_prefix(1);
      continue;
    }
    double n = 0;
    auto [end, ec] = std::from_chars(iso.data(), iso.data() + iso.size(), n);
    if (ec != std::errc() || end == iso.data() + iso.size() || n < 0) return std::nullopt;
    const char unit = *end;
    if (!time && unit == 'D')
      days += n;
    else if (time && unit == 'H')
      days += n / 24;
    else if (time && unit == 'M')
      days += n / 1440;
    else if (time && unit == 'S')
      days += n / 86400;
    else
      return std::nullopt;
    any = true;
    iso.remove_prefix(static_cast<size_t>(end - iso.data()) + 1);
  }
  if (!any) return std::nullopt;
  return sign * days;
}

}  // namespace certfill
