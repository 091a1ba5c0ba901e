// How a stored cell value reads as text, the way a spreadsheet shows it in a Russian locale:
// integral numbers as digits, other numbers in their shortest exact form with a decimal comma,
// numbers under a date format as dd.mm.yyyy.
#pragma once

#include <string>
#include <string_view>

namespace certfill {

// Text of a number in the General format: "5", "-2", "4,5".
std::string GeneralNumberText(double value);

// Text of a date serial number: "05.03.2004". The 1900 system counts its phantom 29 February
// 1900 (serial 60); the 1904 system starts at 1 January 1904. The time of day is dropped.
// Returns an empty string when the serial lies outside the years 1900/1904-9999.
std::string DateSerialText(double serial, bool date1904);

// Whether a number format shows a date: the built-in ids 14-22 and 45-47, or a format code
// with d, m or y outside quoted text, brackets and escapes.
bool IsDateFormat(int num_fmt_id, std::string_view format_code);

// "2004-03-05" or "2004-03-05T10:00:00" as "05.03.2004"; empty when the text is no ISO date.
std::string IsoDateText(std::string_view iso);

}  // namespace certfill
