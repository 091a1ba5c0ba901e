// The page generators' document as a real PDF file: A4 landscape, 254 drawing units per inch
// (a unit is 0.1 mm), author "vevuzidivoz", created now; its catalog asks viewers to print it at
// actual size. Pages are drawn through the surface of the page added last and recorded;
// SaveToFile replays them into the file, atomically (WriteTo into any byte stream).
#pragma once

#include <filesystem>
#include <memory>
#include <stdexcept>

#include "app/pages/page_surface.h"

namespace certfill {

namespace pdf {
class FontSource;
class TByteStream;
class TPdfDocumentGDI;
}  // namespace pdf

// No installed face prints the pages' family as it was measured for the blanks.
class EPageFontMissing : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The pages are laid out for Times New Roman: the face itself or one with the same metrics
// (Liberation Serif, Tinos) must serve it, else the text would come out in other widths or not
// at all. Throws EPageFontMissing, in Russian, naming the family and the package to install;
// a null `fonts` (the font system did not start) counts as no font at all.
void RequirePageFace(pdf::FontSource* fonts);

class PdfCertificateDocument : public CertificateDocument {
 public:
  // `fonts`, when given, is shared with other documents (it must outlive this one), so that
  // the installed faces are found and loaded once for all of them. `landscape` false makes its
  // pages A4 portrait (2100 units wide, 2970 high), for sheets that are read, not blanks.
  explicit PdfCertificateDocument(pdf::FontSource* fonts = nullptr, bool landscape = true);
  ~PdfCertificateDocument() override;

  PageSurface& AddPage() override;
  // True when the whole file was written; false leaves no file and an earlier one intact.
  bool SaveToFile(const std::filesystem::path& file);
  // Writes the whole file into `out`; the stream's errors (EPdfStreamError) reach the caller.
  // After WriteAsDrawn, `out` must be the stream given there: the file is completed.
  void WriteTo(pdf::TByteStream& out);
  // From now on each page is written into `out` as soon as the next one is added, and its
  // recording is let go: a document of many pages holds one page at a time. Call before the
  // first page; the file is complete after WriteTo(out). The same bytes as WriteTo alone would
  // write are not promised (objects come in another order), but the same pages.
  void WriteAsDrawn(pdf::TByteStream& out);

 private:
  class Page;
  std::unique_ptr<pdf::TPdfDocumentGDI> pdf_;
  std::unique_ptr<Page> page_;
  bool writing_ = false;  // WriteAsDrawn was called
};

}  // namespace certfill
