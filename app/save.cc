#include "app/save.h"

#include <unistd.h>

#include <optional>

#include "app/pages/certificate_pages.h"
#include "app/pages/pdf_certificate_document.h"
#include "app/workbook/cells.h"
#include "pdf/font/font_source.h"

namespace certfill {

std::array<std::filesystem::path, 3> OutputFiles(const std::filesystem::path& folder,
                                                 const std::string& Fname) {
  std::array<std::filesystem::path, 3> files;
  for (size_t i = 0; i < files.size(); ++i) files[i] = folder / (Fname + kOutputSuffixes[i]);
  return files;
}

namespace {

// What keeps a file from being written, as far as the folder tells.
std::string WhyNotWritten(const std::filesystem::path& file) {
  namespace fs = std::filesystem;
  std::error_code ec;
  const fs::path folder = file.has_parent_path() ? file.parent_path() : fs::path(".");
  if (!fs::exists(folder, ec)) return "папки «" + folder.string() + "» нет";
  if (!fs::is_directory(folder, ec)) return "«" + folder.string() + "» — не папка";
  if (fs::is_directory(file, ec)) return "на месте файла находится папка с тем же именем";
  if (access(folder.c_str(), W_OK) != 0) return "нет прав на запись в папку";
  const fs::space_info space = fs::space(folder, ec);
  if (!ec && space.available < (1u << 20)) return "на диске нет места";
  return "файл занят другой программой или диск недоступен";
}

using Builder = void (*)(AppState&, CertificateDocument&, const PageProgress&, const Findings&);

// Makes the document, draws its pages, writes the file whole or not at all.
void Create(AppState& state, const std::filesystem::path& Value, int file, pdf::FontSource& fonts,
            Builder build, const PageProgress& progress) {
  // Titles list the pupils of sheet 1, both blank pages those of sheet 2.
  const int sheet = file == 0 ? cells::kMarksSheet : cells::kListSheet;
  if (PupilRows(state.tables, sheet).empty())
    throw ENoPupils("Лист " + std::to_string(sheet + 1) + ": нет ни одного ученика (в столбце " +
                    ColumnName(cells::kSurname) + " строк " +
                    std::to_string(cells::kFirstPupilRow + 1) + "–" +
                    std::to_string(cells::kLastPupilRow + 1) + " нет фамилий) — файл «" +
                    state.Fname + kOutputSuffixes[file] + "» не создан.");
  const std::filesystem::path target = OutputFiles(Value, state.Fname)[file];
  PdfCertificateDocument doc(&fonts);
  build(state, doc, progress, Findings());
  if (!doc.SaveToFile(target))
    throw ESaveError("Не удалось записать файл «" + target.string() +
                     "»: " + WhyNotWritten(target) + ".");
}

}  // namespace

void CreateTitul(AppState& state, const std::filesystem::path& Value, pdf::FontSource& fonts,
                 const PageProgress& progress) {
  Create(state, Value, 0, fonts, BuildTitul, progress);
}

void CreateBlank1(AppState& state, const std::filesystem::path& Value, pdf::FontSource& fonts,
                  const PageProgress& progress) {
  Create(state, Value, 1, fonts, BuildBlank1, progress);
}

void CreateBlank2(AppState& state, const std::filesystem::path& Value, pdf::FontSource& fonts,
                  const PageProgress& progress) {
  Create(state, Value, 2, fonts, BuildBlank2, progress);
}

void SaveCertificates(AppState& state, const std::filesystem::path& folder,
                      const SaveProgress& progress, pdf::FontSource* fonts) {
  // The three files measure and write with the same faces.
  std::optional<pdf::FontSource> own;
  try {
    if (!fonts) fonts = &own.emplace();
  } catch (const pdf::EFontNotFound&) {
    fonts = nullptr;
  }
  RequirePageFace(fonts);
  using Generator =
      void (*)(AppState&, const std::filesystem::path&, pdf::FontSource&, const PageProgress&);
  constexpr Generator kGenerators[] = {CreateTitul, CreateBlank1, CreateBlank2};
  for (int i = 0; i < 3; ++i) {
    kGenerators[i](state, folder, *fonts, [&](int done, int total) {
      if (progress) progress(i, done, total);
    });
  }
}

}  // namespace certfill
