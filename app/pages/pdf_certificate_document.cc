#include "app/pages/pdf_certificate_document.h"

#include "pdf/draw/document_gdi.h"
#include "qr/qr_drawing.h"

namespace certfill {

class PdfCertificateDocument::Page : public PageSurface {
 public:
  explicit Page(pdf::TPdfDocumentGDI& doc) : doc_(doc) {}
  void SetFont(const std::string& face, int points) override {
    auto& font = doc_.PageCanvas().Font();
    font.SetName(face);
    font.SetSize(points);
  }
  int TextWidth(const std::string& text) override { return doc_.PageCanvas().TextWidth(text); }
  int TextHeight(const std::string& text) override { return doc_.PageCanvas().TextHeight(text); }
  void TextOut(int x, int y, const std::string& text) override {
    doc_.PageCanvas().TextOut(x, y, text);
  }
  void MoveTo(int x, int y) override { doc_.PageCanvas().MoveTo(x, y); }
  void LineTo(int x, int y) override { doc_.PageCanvas().LineTo(x, y); }
  void DrawQRCode(const pdf::TRect& rect, const qr::TQRCodeSymbol& symbol) override {
    DrawQR(doc_.PageCanvas(), rect, symbol, 0, drwBitmap, true);
  }

 private:
  pdf::TPdfDocumentGDI& doc_;
};

PdfCertificateDocument::PdfCertificateDocument(pdf::FontSource* fonts)
    : lPdf_(std::make_unique<pdf::TPdfDocumentGDI>(false, 0, false, fonts)),
      page_(std::make_unique<Page>(*lPdf_)) {
  lPdf_->Info().SetAuthor("vevuzidivoz");
  lPdf_->Info().SetCreationDate(pdf::PdfNow());
  lPdf_->SetDefaultPaperSize(pdf::psA4);
  lPdf_->SetDefaultPageLandscape(true);
  lPdf_->SetScreenLogPixels(254);
  // Printed shrunk to fit the printable area, a page moves its edge boxes by millimetres off
  // the blank's fields: viewers are asked to print at actual size.
  auto* preferences = lPdf_->Root().Data()->AddItem(
      "ViewerPreferences", std::make_unique<pdf::TPdfDictionary>(&lPdf_->Xref()));
  preferences->AddItem("PrintScaling", "None");
}

PdfCertificateDocument::~PdfCertificateDocument() = default;

PageSurface& PdfCertificateDocument::AddPage() {
  lPdf_->AddPage();
  return *page_;
}

bool PdfCertificateDocument::SaveToFile(const std::filesystem::path& file) {
  return lPdf_->SaveToFile(file);
}

}  // namespace certfill
