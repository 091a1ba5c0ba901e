// The save: the title page, blank page 1 and blank page 2 of every pupil, written into one
// folder as book_name + "_Titul.pdf", "_Blank_1.pdf" and "_Blank_2.pdf" (with chosen pupils only,
// OutputName(state) + the suffix: "ИМЯ_строки_5,7-9_Titul.pdf"). The three files are one
// set: each is written to a temporary file, and only when all three are complete are they
// renamed into place, so a failed save leaves the earlier set of that name exactly as it was
// and nothing else behind. Errors reach the caller as they are (cell conversions, dates,
// subjects that do not fit; of several, the one of the first file), and a file that cannot be
// written raises ESaveError naming it and saying which earlier files are unchanged.
#pragma once

#include <array>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <vector>

#include "app/pages/certificate_pages.h"
#include "app/pages/findings.h"
#include "app/pages/state.h"

namespace certfill {

namespace pdf {
class FontSource;
}

class ESaveError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A file would have no page: no pupil has a surname in column B of its sheet.
class ENoPupils : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

inline constexpr std::array<const char*, 3> kOutputSuffixes = {"_Titul.pdf", "_Blank_1.pdf",
                                                               "_Blank_2.pdf"};

// The three output paths for the workbook name `book_name` in `folder`.
std::array<std::filesystem::path, 3> OutputFiles(const std::filesystem::path& folder,
                                                 const std::string& book_name);

// Called after each page: the file (0 title, 1 blank page 1, 2 blank page 2), the pages done
// and the pages of that file.
using SaveProgress = std::function<void(int file, int done, int total)>;

// What a failed save tells about the earlier files of that set: «Прежние файлы «…», «…» не
// изменены.» naming those that exist, or empty when there are none.
std::string EarlierSetNote(const std::filesystem::path& folder, const std::string& book_name);

// The three generators: each makes its document, draws a page per pupil and writes it to
// folder / (book_name + its suffix). `fonts` as below; `progress` gets (pages done, pages).
void CreateTitul(AppState& state, const std::filesystem::path& folder, pdf::FontSource& fonts,
                 const PageProgress& progress = {});
void CreateBlank1(AppState& state, const std::filesystem::path& folder, pdf::FontSource& fonts,
                  const PageProgress& progress = {});
void CreateBlank2(AppState& state, const std::filesystem::path& folder, pdf::FontSource& fonts,
                  const PageProgress& progress = {});

// `fonts`: a font source kept by the caller (tests give one of their own configuration); null
// takes the process's source (ProcessFonts). `threads`: the three files are built and written
// side by side on up to that many threads when it is 2 or more (0: as many as the machine has
// cores); the bytes are the same either way. `progress` is called on the calling thread only,
// file after file.
void SaveCertificates(AppState& state, const std::filesystem::path& folder,
                      const SaveProgress& progress = {}, pdf::FontSource* fonts = nullptr,
                      unsigned threads = 0);

// The check and the save in one go, as the command line and the window save: every finding of
// CheckWorkbook for the layout chosen in state.profile, each page laid out once, and the three
// files written as SaveCertificates writes them when none of the findings is an error. With an
// error nothing is written. Returns the findings in CheckWorkbook's order. Chosen pupils
// (state.chosen_rows) are written alone; the check still covers every pupil, but only the
// errors of the chosen ones and of the common data stop them (ScopeToChosenRows), and chosen
// rows that leave a file without a page are an error. Throws as
// SaveCertificates does for what is not the workbook's data: names too long, files that cannot
// be written, no face for the pages.
std::vector<Finding> CheckAndSave(AppState& state, const std::filesystem::path& folder,
                                  const SaveProgress& progress = {},
                                  pdf::FontSource* fonts = nullptr, unsigned threads = 0);

// The font source the saves and checks of this process share: made at its first use
// (fontconfig's set-up, the family list and the pages' face are found once) and kept. Throws
// EPageFontMissing, at each call until a face is found, when none can print the pages.
pdf::FontSource& ProcessFonts();

// Runs `task` (which must not throw) on the thread that builds files beside the calling one
// in the saves, after what that thread was given before. A caller with work to do before a
// save can start it there at once, and the save finds that core awake: the command line reads
// the workbook on it while the fonts are set up.
void RunOnSaveThread(std::function<void()> task);

// `given` after RequirePageFace, or ProcessFonts() when null.
pdf::FontSource* PageFontSource(pdf::FontSource* given);

}  // namespace certfill
