// What the QR code of a title page says: surname, first name, patronymic (sheet 1, B-D of the
// pupil's row), the text of sheet 3 H3, the text of column AV, and the date of issue as
// day.month.yyyy - six fields, each trimmed, joined by "|". Inside a field a line break is a
// space and characters that print as nothing are dropped (printable.h).
#pragma once

#include <string>

#include "app/pages/state.h"

namespace certfill {

// The date of issue for the QR code: C3 + ".0" + n + "." + year for the month named in D3
// (n = 1..9; "." + n for 10..12), or C3 + " " + D3 + " " + year when D3 names no month
// exactly. The day is used as written, the year has four digits (IssueYear; E3 as written when
// it is no year).
std::string QrDate(const Tables& tables);

// The payload for the pupil of sheet-1 row `row` (from 0), UTF-8.
std::string QrPayload(const Tables& tables, int row);

}  // namespace certfill
