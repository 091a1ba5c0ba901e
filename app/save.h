// The save sequence: the title page, blank page 1 and blank page 2 of every pupil, written into
// one folder as Fname + "_Titul.pdf", "_Blank_1.pdf" and "_Blank_2.pdf", in that order (with
// chosen pupils only, OutputName(state) + the suffix: "ИМЯ_строки_5,7-9_Titul.pdf"). Each
// file is written whole or not at all (an earlier file of that name stays intact); the first
// error stops the sequence, files written before it stay. Errors reach the caller as they are
// (cell conversions, dates, subjects that do not fit), and a file that cannot be written raises
// ESaveError naming it.
#pragma once

#include <array>
#include <filesystem>
#include <functional>
#include <stdexcept>

#include "app/pages/certificate_pages.h"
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

// The three output paths for the workbook name `Fname` in `folder`.
std::array<std::filesystem::path, 3> OutputFiles(const std::filesystem::path& folder,
                                                 const std::string& Fname);

// Called after each page: the file (0 title, 1 blank page 1, 2 blank page 2), the pages done
// and the pages of that file.
using SaveProgress = std::function<void(int file, int done, int total)>;

// The three generators: each makes its document, draws a page per pupil and writes it to
// Value / (Fname + its suffix). `fonts` as below; `progress` gets (pages done, pages).
void CreateTitul(AppState& state, const std::filesystem::path& Value, pdf::FontSource& fonts,
                 const PageProgress& progress = {});
void CreateBlank1(AppState& state, const std::filesystem::path& Value, pdf::FontSource& fonts,
                  const PageProgress& progress = {});
void CreateBlank2(AppState& state, const std::filesystem::path& Value, pdf::FontSource& fonts,
                  const PageProgress& progress = {});

// `fonts`: a font source kept by the caller across saves (the window keeps one, so a second
// save does not find and load the faces again); without one the save makes its own.
void SaveCertificates(AppState& state, const std::filesystem::path& folder,
                      const SaveProgress& progress = {}, pdf::FontSource* fonts = nullptr);

}  // namespace certfill
