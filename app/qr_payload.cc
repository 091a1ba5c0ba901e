/*
 * Builds a pupil's QR text: six trimmed fields joined by "|". They are three cells of the pupil's
 * sheet 1 row (columns B–D), sheet 3 cell H3, the pupil's column AV, and the issue date from sheet
 * 3 row 3.
 */
#include "app/qr_payload.h"

#include <string_view>

#include "app/dates.h"

namespace certfill {

namespace {

// Leading and trailing spaces and control characters go.
std::string Trim(std::string_view s) {
  // The unsigned cast keeps UTF-8 bytes of Cyrillic text (0x80 and up) from counting as blank.
  auto blank = [](char c) { return static_cast<unsigned char>(c) <= ' '; };
  while (!s.empty() && blank(s.front())) s.remove_prefix(1);
  while (!s.empty() && blank(s.back())) s.remove_suffix(1);
  return std::string(s);
}

}  // namespace

std::string QrDate(const Tables& tables) {
  const auto& row3 = tables[2][2];
  const std::string& day = row3[2];
  const std::string& year = row3[4];
  const std::string month = Trim(row3[3]);
  for (int n = 1; n <= 12; ++n) {
    // Only the month is trimmed before matching. For example, day "5", a month equal to Mes[3] and
    // year "24" give "5.03.2024".
    if (month == Mes[n]) return day + (n < 10 ? ".0" : ".") + std::to_string(n) + ".20" + year;
  }
  // A month that matches none of Mes[1..12] is kept as written, so the date stays readable rather
  // than being dropped.
  return day + " " + row3[3] + " 20" + year;
}

std::string QrPayload(const Tables& tables, int row) {
  const auto& pupil = tables[0][row];
  const std::string fields[] = {pupil[1],        pupil[2],  pupil[3],
                                tables[2][2][7], pupil[47], QrDate(tables)};
  std::string payload;
  for (size_t i = 0; i < std::size(fields); ++i) payload += (i ? "|" : "") + Trim(fields[i]);
  return payload;
}

}  // namespace certfill
