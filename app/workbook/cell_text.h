// How stored cell values read as text, the way a spreadsheet shows them in a Russian locale:
// numbers to the 15 significant digits it shows, in the General format as digits with a
// decimal comma, date serial numbers as dd.mm.yyyy.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace certfill {

// How a workbook counts its date serial numbers.
enum class DateSystem {
  k1900,      // .xlsx/.xls default: 1 is 1 January 1900, with the phantom 29 February 1900 (60)
  k1904,      // 0 is 1 January 1904
  kFrom1899,  // OpenDocument: 0 is 30 December 1899, no phantom day
};

// `value` as a spreadsheet holds it for showing: rounded to 15 significant digits, unless it is
// an integer below 2^53, which stays as it is (3.0000000000000004 is 3, 1/3 is 0.333333333333333).
double ShownValue(double value);

// Text of a number in the General format, after ShownValue: "5", "-2", "4,5", "1E+20".
std::string GeneralNumberText(double value);

// Text of a date serial number: "05.03.2004"; the time of day is dropped. Before the epoch of
// its system a serial counts back in the Gregorian calendar (-1 in the 1900 system is
// 29 December 1899). Empty when the date falls outside the years 1-9999.
std::string DateSerialText(double serial, DateSystem system);

// An ISO date or date-time ("2004-03-05", "2004-03-05T10:20:00.5") as a serial number of the
// kFrom1899 system; nothing when the text is no such date.
std::optional<double> IsoDateSerial(std::string_view iso);

// An ISO duration as OpenDocument stores times ("PT36H00M00S", "-PT1H", "P1DT2H") in days;
// nothing when the text is no such duration.
std::optional<double> IsoDurationDays(std::string_view iso);

}  // namespace certfill
