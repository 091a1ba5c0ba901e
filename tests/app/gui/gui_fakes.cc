/*
 * Builds small PDF files by hand and writes three of them in place of a real save. TinyPdf lays
 * out a catalog, a page tree and a font, then a page and its content stream for each page. It
 * records each object's byte offset as the object is appended, then ends with a cross-reference
 * table and a trailer that point at those offsets. FakeSave::operator() first records the call and
 * the folder, so a scripted failure is still counted. It then names the files through OutputFiles
 * and OutputName and fills them with TinyPdf.
 */
#include "tests/app/gui/gui_fakes.h"

#include <QString>
#include <algorithm>
#include <cstdint>
#include <cstdio>

#include "app/gui/main_window.h"
#include "app/pages/pupil_choice.h"
#include "app/save.h"
#include "tests/support/test_support.h"

namespace certfill::testing {

std::string TinyPdf(int pages, const std::string& label) {
  // Objects: 1 catalog, 2 page tree, 3 font, then a page and its content per page.
  std::vector<std::string> objects;
  std::string kids;
  // Page i is object 4 + 2i and its content stream is object 5 + 2i; for example, pages = 2 gives
  // kids "4 0 R 6 0 R ".
  for (int i = 0; i < pages; ++i) kids += std::to_string(4 + 2 * i) + " 0 R ";
  objects.push_back("<< /Type /Catalog /Pages 2 0 R >>");
  objects.push_back("<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(pages) + " >>");
  objects.push_back("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
  for (int i = 0; i < pages; ++i) {
    objects.push_back(
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 842 595] /Resources << /Font "
        "<< /F1 3 0 R >> >> /Contents " +
        std::to_string(5 + 2 * i) + " 0 R >>");
    std::string text =
        "BT /F1 48 Tf 100 300 Td (" + label + " " + std::to_string(i + 1) + ") Tj ET";
    // The /Length must equal the byte count of the text between the stream and endstream lines, so
    // it is taken from text.size().
    objects.push_back("<< /Length " + std::to_string(text.size()) + " >>\nstream\n" + text +
                      "\nendstream");
  }
  std::string pdf = "%PDF-1.3\n";
  std::vector<size_t> offsets;
  for (size_t i = 0; i < objects.size(); ++i) {
    // The offset is taken before the object is appended, so it points at the "N 0 obj" line that
    // the xref entry must locate.
    offsets.push_back(pdf.size());
    pdf += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
  }
  size_t xref = pdf.size();
  // The xref starts with the free entry for object 0, so its count is one more than the number of
  // objects.
  pdf += "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f \n";
  for (size_t offset : offsets) {
    char line[24];
    // Each xref entry is a 10-digit offset, a 5-digit generation, "n" and a line end, 20
    // characters in all; line[24] leaves room for the terminating zero.
    std::snprintf(line, sizeof line, "%010zu 00000 n \n", offset);
    pdf += line;
  }
  pdf += "trailer\n<< /Size " + std::to_string(objects.size() + 1) +
         " /Root 1 0 R >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
  return pdf;
}

void FakeSave::operator()(AppState& state, const std::filesystem::path& folder) {
  ++calls;
  folders.push_back(folder);
  // The call count and folder are already recorded, so tests can still see an attempt that throws.
  if (error) throw std::runtime_error(*error);
  auto files = OutputFiles(folder, OutputName(state));
  // A workbook with zero pupils still gets a one-page title file, because max(1, 0) is 1.
  int pupils = std::max(1, state.pupil_count);
  WriteFile(files[0], TinyPdf(pupils, label + " titul"));
  WriteFile(files[1], TinyPdf(2, label + " blank1"));
  WriteFile(files[2], TinyPdf(3, label + " blank2"));
}

}  // namespace certfill::testing
