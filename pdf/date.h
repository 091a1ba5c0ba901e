// Dates of the information dictionary: the 17-character form "D:YYYYMMDDHHMMSSZ",
// written as given with no time-zone conversion.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace certfill::pdf {

// A calendar date and time of day, whole seconds. All zero is "no date".
struct TPdfDateTime {
  int Year = 0, Month = 0, Day = 0, Hour = 0, Minute = 0, Second = 0;

  bool IsZero() const { return *this == TPdfDateTime{}; }
  friend bool operator==(const TPdfDateTime&, const TPdfDateTime&) = default;
};

// "D:20210610140509Z" for 10 June 2021 14:05:09.
std::string DateTimeToPdfDate(const TPdfDateTime& dt);
// The date of a text in that form, fields read at their positions after the two leading
// characters (at least 16 characters: the "Z" may be missing); nothing
// when a field is not a number or out of range (hour < 24, minutes and seconds < 60, a real
// day of the Gregorian calendar).
std::optional<TPdfDateTime> PdfDateToDateTime(std::string_view text);

// "Now" for the documents: the local date and time, or, when SOURCE_DATE_EPOCH holds a number
// of seconds since 1970, that moment in UTC, so that output can be reproduced (a number before
// 1970 or after 9999 counts as the first or last second of that span).
TPdfDateTime PdfNow();

}  // namespace certfill::pdf
