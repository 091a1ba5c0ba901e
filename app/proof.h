// The proof sheet: before the numbered blanks are printed, each graduate reads and signs what
// they will say. One A4 portrait page per pupil (a second one only when the pupil's lists do not
// fit one) with the surname, first name and patronymic, the date of birth in words, the number
// of column AV, the duplicate mark, the date of issue, the subject list of page 1 and every
// subject with its mark as page 2 prints it; then the check's findings for that pupil and for
// the data every page uses, and a line for the graduate's signature. The texts come from the
// functions the pages print with (page_texts.h, dates.h, certificate_pages.h), so the proof
// cannot say one thing and the blanks another.
//
// The pupils are those the next save writes: every row 3-42 with a surname on sheet 1 or 2, or
// the chosen rows (state.chosen_rows). The file is OutputName(state) + "_Сверка.pdf", written
// whole or not at all, with the dates of the other files (SOURCE_DATE_EPOCH) and their font.
#pragma once

#include <filesystem>
#include <optional>
#include <vector>

#include "app/pages/findings.h"
#include "app/pages/page_surface.h"
#include "app/pages/state.h"

namespace certfill {

namespace pdf {
class FontSource;
}

inline constexpr const char* kProofSuffix = "_Сверка.pdf";

// folder / (OutputName(state) + kProofSuffix).
std::filesystem::path ProofFile(const AppState& state, const std::filesystem::path& folder);

// The rows (from 0) that get a proof page: PupilRows of sheet 1 and of sheet 2 together.
std::vector<int> ProofRows(const AppState& state);

// Adds the proof pages of ProofRows(state) to `doc`. `maker`: the manufacturer (table row
// 0..11) whose page 2 the marks are shown for, which decides between " (удовл.)" and
// " (удовлетворительно)"; without one the full word, and a note names the manufacturers that
// print the short one. `findings`: the check's, in its order.
void BuildProofSheet(const AppState& state, std::optional<int> maker,
                     const std::vector<Finding>& findings, CertificateDocument& doc);

// Checks the workbook (CheckWorkbook for `maker`, or for all twelve) and writes the proof sheet
// into `folder`, findings and all: the proof is how the graduate and the clerk see them.
// Returns the findings. Throws EPageFontMissing without the pages' face, ENoPupils when no row
// has a pupil, ESaveError naming the file that could not be written (an earlier file of that
// name stays intact). `fonts` as for the save.
std::vector<Finding> WriteProofSheet(const AppState& state, std::optional<int> maker,
                                     const std::filesystem::path& folder,
                                     pdf::FontSource* fonts = nullptr);

}  // namespace certfill
