// The pages of the three files, one page per pupil, drawn on a CertificateDocument:
//  - BuildTitul: the title page, for sheet 1 rows 3-42 with a surname in column B;
//  - BuildBlank1: page 1 of the blank (dates in words, the subject list of sheet 2 with the
//    free part crossed out), for sheet 2 rows 3-42 with a surname in column B;
//  - BuildBlank2: page 2 of the blank (the subjects of sheet 1 with their marks in two columns,
//    free parts crossed out), for the same rows as page 1.
// What they find wrong goes to `report` (findings.h). Errors: ECellConversion (a page shift or
// the year of issue), EDateConversion (a date of birth that is no date), EMissingPupil (a pupil
// of sheet 2 with no surname on sheet 1), ESubjectOverflow (a pupil's subjects do not fit the
// page), EQrPayloadTooLong (a title page's QR code cannot hold the pupil's data),
// EUnprintableCharacter (a character the face has no glyph for). Warnings, when collecting:
// characters the pages drop, texts wider or taller than their box, a QR code too dense to scan
// reliably. Each returns the top of the line after the last text of the last page.
#pragma once

#include <functional>
#include <stdexcept>

#include "app/pages/findings.h"
#include "app/pages/page_surface.h"
#include "app/pages/state.h"

namespace certfill {

class ESubjectOverflow : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A pupil's QR payload that no QR symbol can hold; raised after the page's code was drawn.
class EQrPayloadTooLong : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class EMissingPupil : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class EUnprintableCharacter : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Called after each page with the pages done and the pages of the file.
using PageProgress = std::function<void(int done, int total)>;

// Pupil rows (from 0) of a sheet: rows 3-42 whose column B is not empty.
std::vector<int> PupilRows(const Tables& tables, int sheet);

// The mark followed by its word: "5 (отлично)", "3 (удовл.)" when `short_words`, "зачтено".
std::string MarkText(const std::string& mark, bool short_words);

// Whether a duplicate flag (column AW) marks a duplicate: exactly "Да".
bool IsDuplicate(const std::string& flag);

// The largest QR symbol that still scans reliably at 20 mm: version 20 (97 modules a side).
inline constexpr int kMaxReliableQrRows = 97;

int BuildTitul(const AppState& state, CertificateDocument& doc, const PageProgress& progress = {},
               const Findings& report = {});
int BuildBlank1(const AppState& state, CertificateDocument& doc, const PageProgress& progress = {},
                const Findings& report = {});
int BuildBlank2(const AppState& state, CertificateDocument& doc, const PageProgress& progress = {},
                const Findings& report = {});

}  // namespace certfill
