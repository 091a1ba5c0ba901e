/*
 * Builds the QR text of a title page from the pupil's sheet-1 row and the sheet-3 settings: each
 * field is made printable, trimmed and joined by "|", with the date of issue rewritten in digits
 * when its month cell names a month.
 */
#include "app/pages/qr_payload.h"

#include <string_view>

#include "app/pages/dates.h"
#include "app/pages/printable.h"

namespace certfill {

namespace {

// Leading and trailing spaces and control characters go.
std::string Trim(std::string_view s) {
  // Bytes from 0x80 up count as text, so a no-break space at an end is kept.
  auto blank = [](char c) { return static_cast<unsigned char>(c) <= ' '; };
  while (!s.empty() && blank(s.front())) s.remove_prefix(1);
  while (!s.empty() && blank(s.back())) s.remove_suffix(1);
  return std::string(s);
}

}  // namespace

std::string QrDate(const Tables& tables) {
  const SheetTable& settings = tables[cells::kSettingsSheet];
  const std::string& day = settings[cells::kIssueDay.row][cells::kIssueDay.column];
  // A bad E3 is the date of issue's error on the same page; here it stands as written.
  std::vector<Finding> said_elsewhere;
  const int full_year = IssueYear(tables, Findings(said_elsewhere));
  const std::string year =
      full_year ? std::to_string(full_year)
                : settings[cells::kIssueYear.row][cells::kIssueYear.column];
  const std::string& month_cell = settings[cells::kIssueMonth.row][cells::kIssueMonth.column];
  const std::string month = Trim(month_cell);
  // The trimmed month must equal a genitive name exactly; n = 3 gives day + ".03." + year, n = 11
  // gives day + ".11." + year.
  for (int n = 1; n <= 12; ++n) {
    if (month == kMonthsGenitive[n])
      return day + (n < 10 ? ".0" : ".") + std::to_string(n) + "." + year;
  }
  return day + " " + month_cell + " " + year;
}

std::string QrPayload(const Tables& tables, int row) {
  using namespace cells;
  const auto& pupil = tables[kMarksSheet][row];
  const std::string& qr_text = tables[kSettingsSheet][kQrText.row][kQrText.column];
  const std::string fields[] = {pupil[kSurname], pupil[kName],   pupil[kPatronymic],
                                qr_text,         pupil[kNumber], QrDate(tables)};
  std::string payload;
  // Empty fields still get their separator, so six fields give five "|" even when some are blank.
  for (size_t i = 0; i < std::size(fields); ++i) payload += (i ? "|" : "") + Trim(PrintableText(fields[i], " "));
  return payload;
}

}  // namespace certfill
