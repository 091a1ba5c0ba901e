/*
 * Adapts the PDF library's GDI-style document to the certificate pages' drawing surface. A single
 * Page object holds a reference to the PDF document and forwards every call to the canvas of its
 * current page, so one surface serves every page AddPage creates. Output runs in one of two modes.
 * With WriteTo alone, the whole document is kept in memory and saved at the end. After
 * WriteAsDrawn, each AddPage flushes the finished page to the stream, and WriteTo flushes the last
 * one and closes the stream.
 */
#include "app/pages/pdf_certificate_document.h"

#include "pdf/draw/document_gdi.h"
#include "pdf/font/family_lookup.h"
#include "pdf/font/font_source.h"
#include "qr/qr_drawing.h"

namespace certfill {

namespace {

// 0xRRGGBB as the surface's pens and fonts take a colour: red in the low byte.
uint32_t ColorRef(uint32_t rgb) {
  // Swaps the red and blue bytes and keeps green in place: 0x112233 becomes 0x332211.
  return ((rgb & 0xFF) << 16) | (rgb & 0xFF00) | ((rgb >> 16) & 0xFF);
}

}  // namespace

class PdfCertificateDocument::Page : public PageSurface {
 public:
  explicit Page(pdf::TPdfDocumentGDI& doc) : doc_(doc) {}
  void SetFont(std::string_view face, int points) override {
    auto& font = doc_.PageCanvas().Font();
    font.SetName(face);
    font.SetSize(points);
  }
  int TextWidth(std::string_view text) override { return doc_.PageCanvas().TextWidth(text); }
  void CharWidths(const char32_t* chars, size_t count, int* widths) override {
    doc_.PageCanvas().CharWidths(chars, count, widths);
  }
  int TextHeight(std::string_view text) override { return doc_.PageCanvas().TextHeight(text); }
  void TextOut(int x, int y, std::string_view text) override {
    doc_.PageCanvas().TextOut(x, y, text);
  }
  bool CanDraw(char32_t c) override { return doc_.PageCanvas().CanDraw(c); }
  void MoveTo(int x, int y) override { doc_.PageCanvas().MoveTo(x, y); }
  void LineTo(int x, int y) override { doc_.PageCanvas().LineTo(x, y); }
  void DrawQRCode(const pdf::TRect& rect, const qr::TQRCodeSymbol& symbol) override {
    DrawQR(doc_.PageCanvas(), rect, symbol);
  }
  void SetPen(int width, uint32_t rgb, bool dashed) override {
    auto& pen = doc_.PageCanvas().Pen();
    pen.SetWidth(width);
    pen.SetColor(ColorRef(rgb));
    pen.SetStyle(dashed ? pdf::psDash : pdf::psSolid);
  }
  void SetTextColor(uint32_t rgb) override { doc_.PageCanvas().Font().SetColor(ColorRef(rgb)); }
  void FillRect(const pdf::TRect& rect, uint32_t rgb) override {
    auto& canvas = doc_.PageCanvas();
    canvas.Brush().SetColor(ColorRef(rgb));
    canvas.Brush().SetStyle(pdf::bsSolid);
    canvas.FillRect(rect);
  }

 private:
  pdf::TPdfDocumentGDI& doc_;
};

// Resolves Times New Roman through the font source and returns when the resolved face's family,
// compared ignoring ASCII case, is one of the three listed. Otherwise it throws EPageFontMissing,
// naming the face that was found, or saying that none was found when the source is null or the
// lookup throws a std::runtime_error.
void RequirePageFace(pdf::FontSource* fonts) {
  static constexpr std::string_view kFamily = "Times New Roman";
  static constexpr std::string_view kSameMetrics[] = {kFamily, "Liberation Serif", "Tinos"};
  std::string found;
  try {
    if (!fonts) throw pdf::EFontNotFound("no font source");
    const pdf::FontMatch match = fonts->Resolve(std::string(kFamily));
    for (std::string_view family : kSameMetrics) {
      if (pdf::EqualIgnoringAsciiCase(match.face->family(), family)) return;
    }
    found = " (нашёлся только «" + match.face->family() + "», у него другие размеры букв)";
  } catch (const std::runtime_error&) {
    found = " (шрифтов TrueType не нашлось совсем)";
  }
  throw EPageFontMissing(
      "Нет шрифта Times New Roman или совместимого с ним по размерам шрифта "
      "Liberation Serif" +
      found +
      ": текст бланков напечатать нечем. Установите пакет fonts-liberation2 "
      "(в Debian и Ubuntu: sudo apt install fonts-liberation2) и повторите.");
}

PdfCertificateDocument::PdfCertificateDocument(pdf::FontSource* fonts, bool landscape)
    : pdf_(std::make_unique<pdf::TPdfDocumentGDI>(0, fonts)),
      page_(std::make_unique<Page>(*pdf_)) {
  pdf_->Info().SetAuthor("vevuzidivoz");
  pdf_->Info().SetCreationDate(pdf::PdfNow());
  pdf_->SetDefaultPageLandscape(landscape);
  // 254 logical pixels per inch is ten per millimetre, which matches the tenth-of-a-millimetre
  // drawing units of the pages.
  pdf_->SetScreenLogPixels(254);
  // Printed shrunk to fit the printable area, a page moves its edge boxes by millimetres off
  // the blank's fields: viewers are asked to print at actual size.
  auto* preferences = pdf_->Root().Data()->AddItem(
      "ViewerPreferences", std::make_unique<pdf::TPdfDictionary>(&pdf_->Xref()));
  preferences->AddItem("PrintScaling", "None");
}

PdfCertificateDocument::~PdfCertificateDocument() = default;

PageSurface& PdfCertificateDocument::AddPage() {
  // In direct-writing mode the page drawn so far goes to the stream before the next one is
  // started. Without it, all pages stay in memory until WriteTo or SaveToFile.
  if (writing_ && pdf_->CurrentPage()) pdf_->SaveToStreamDirectPageFlush();
  pdf_->AddPage();
  // Every call returns the same Page object, which draws on whichever page the PDF document
  // currently holds.
  return *page_;
}

void PdfCertificateDocument::WriteAsDrawn(pdf::TByteStream& out) {
  pdf_->SaveToStreamDirectBegin(out);
  writing_ = true;
}

bool PdfCertificateDocument::SaveToFile(const std::filesystem::path& file) {
  return pdf_->SaveToFile(file);
}

}  // namespace certfill

namespace certfill {

void PdfCertificateDocument::WriteTo(pdf::TByteStream& out) {
  // Without WriteAsDrawn the whole document is saved here in one go. Otherwise the last page is
  // flushed and the stream begun by WriteAsDrawn is ended, and `out` goes unused.
  if (!writing_) return pdf_->SaveToStream(out);
  if (pdf_->CurrentPage()) pdf_->SaveToStreamDirectPageFlush();
  pdf_->SaveToStreamDirectEnd();
}

}  // namespace certfill
