#include "app/save.h"

#include <optional>

#include "app/certificate_pages.h"
#include "app/pdf_certificate_document.h"
#include "pdf/draw/font_source.h"

namespace certfill {

std::array<std::filesystem::path, 3> OutputFiles(const std::filesystem::path& folder,
                                                 const std::string& Fname) {
  std::array<std::filesystem::path, 3> files;
  for (size_t i = 0; i < files.size(); ++i) files[i] = folder / (Fname + kOutputSuffixes[i]);
  return files;
}

void SaveCertificates(AppState& state, const std::filesystem::path& folder,
                      const SaveProgress& progress, pdf::FontSource* fonts) {
  using Builder = void (*)(AppState&, CertificateDocument&, const PageProgress&);
  constexpr Builder kBuilders[] = {BuildTitul, BuildBlank1, BuildBlank2};
  const auto files = OutputFiles(folder, state.Fname);
  // The three files measure and write with the same faces.
  std::optional<pdf::FontSource> own;
  if (!fonts) fonts = &own.emplace();
  for (int i = 0; i < 3; ++i) {
    PdfCertificateDocument doc(fonts);
    kBuilders[i](state, doc, [&](int done, int total) {
      if (progress) progress(i, done, total);
    });
    if (!doc.SaveToFile(files[i]))
      throw ESaveError("Не удалось записать файл «" + files[i].string() +
                       "». Проверьте, что папка существует и доступна для записи, а файл не открыт "
                       "в другой программе.");
  }
}

}  // namespace certfill
