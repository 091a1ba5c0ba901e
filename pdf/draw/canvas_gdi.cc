/*
 * Writes PDF content-stream operators for the current page and maps the logical units of a
 * replayed recording into PDF points. The replay engine sets the mapping fields (window and
 * viewport origins and extents, world factors, device scales), and I2X and I2Y read them.
 * RenderMetaFile sets the device scales from FFactor, wraps the records in q/Q and fixes the page
 * height for the whole replay. Text state is cached at two levels: the last logical font with the
 * font it resolved to, and the page's current font with the list of fonts already in its
 * resources. SetPage and ForgetFonts clear the page level, so the next text on the page writes
 * "Tf" again.
 */
#include "pdf/draw/canvas_gdi.h"

#include <algorithm>
#include <memory>
#include <utility>

#include "pdf/document.h"
#include "pdf/draw/document_gdi.h"
#include "pdf/draw/replay_engine.h"
#include "pdf/font/font_registry.h"
#include "pdf/font/ttf_font.h"
#include "pdf/page.h"

namespace certfill::pdf {

TPdfCanvasGDI::TPdfCanvasGDI(TPdfDocumentGDI& ADoc, TMeasuringDevice& ADC)
    : TPdfCanvas(ADoc), fDocGDI(ADoc), FDC(ADC) {}

void TPdfCanvasGDI::SetPage(TPdfPage* APage) {
  TPdfCanvas::SetPage(APage);
  // Clearing fPageFonts as well makes the first SetPDFFont on the new page check that page's
  // resource dictionary again, instead of assuming an earlier page's entry is there.
  fPageFont = nullptr;  // a page's content starts without a font
  fPageFonts.clear();
}

// A window extent of 0 (never recorded) maps one to one instead of dividing by zero.
float TPdfCanvasGDI::ViewOffsetX(float x) const {
  // Window-to-viewport mapping: subtract the window origin, scale by viewport extent over window
  // extent, then add the viewport origin. Example: WinOrg 0, WinSize 1000, ViewSize 500, ViewOrg
  // 10 maps x = 200 to 200 * 500 / 1000 + 10 = 110.
  const float d = x - static_cast<float>(FWinOrg.X);
  const float scaled =
      FWinSize.cx != 0 ? d * static_cast<float>(FViewSize.cx) / static_cast<float>(FWinSize.cx) : d;
  return scaled + static_cast<float>(FViewOrg.X);
}

float TPdfCanvasGDI::ViewOffsetY(float y) const {
  const float d = y - static_cast<float>(FWinOrg.Y);
  const float scaled =
      FWinSize.cy != 0 ? d * static_cast<float>(FViewSize.cy) / static_cast<float>(FWinSize.cy) : d;
  return scaled + static_cast<float>(FViewOrg.Y);
}

float TPdfCanvasGDI::I2X(float x) const {
  return (FWorldFactorX * ViewOffsetX(x) + FWorldOffsetX) * FDevScaleX;
}

float TPdfCanvasGDI::I2Y(float y) const {
  // Uses the height fixed for the replay, else the page's own height, else 0 when no page is
  // bound. Subtracting from it turns the logical y-down axis into PDF's y-up axis: on a 595-point
  // page, y = 254 at 72/254 gives 595 - 72 = 523.
  const float height = fReplayPageHeight >= 0 ? fReplayPageHeight
                       : FPage                ? static_cast<float>(FPage->PageHeight())
                                              : 0.0f;
  return height - (FWorldFactorY * ViewOffsetY(y) + FWorldOffsetY) * FDevScaleY;
}

TPdfRect TPdfCanvasGDI::RectI(const TRect& R, bool Normalize) const {
  // The far edges map the last unit inside the rectangle. A TRect from 0 to 10 covers units 0..9,
  // so Right becomes I2X(9).
  TPdfRect r{I2X(R.Left), I2Y(R.Top), I2X(R.Right - 1), I2Y(R.Bottom - 1)};
  if (Normalize) {
    // After the y flip, Top usually lies above Bottom. These swaps leave the lower PDF edge in
    // Top, which BoxI uses as the box origin.
    if (r.Right < r.Left) std::swap(r.Left, r.Right);
    if (r.Bottom < r.Top) std::swap(r.Top, r.Bottom);
  }
  return r;
}

TPdfBox TPdfCanvasGDI::BoxI(const TRect& R) const {
  const TPdfRect r = RectI(R, true);
  // Normalizing first keeps the width and height non-negative.
  return {r.Left, r.Top, r.Right - r.Left, r.Bottom - r.Top};
}

void TPdfCanvasGDI::MoveToI(int32_t x, int32_t y) {
  MoveTo(I2X(x), I2Y(y));
}

void TPdfCanvasGDI::LineToI(int32_t x, int32_t y) {
  LineTo(I2X(x), I2Y(y));
}

void TPdfCanvasGDI::GSave() {
  if (FContents) FContents->Writer().Add("q\n");
}

void TPdfCanvasGDI::GRestore() {
  if (FContents) FContents->Writer().Add("Q\n");
}

void TPdfCanvasGDI::MoveTo(float x, float y) {
  if (FContents) FContents->Writer().AddWithSpace(double{x}).AddWithSpace(double{y}).Add("m\n");
}

void TPdfCanvasGDI::LineTo(float x, float y) {
  if (FContents) FContents->Writer().AddWithSpace(double{x}).AddWithSpace(double{y}).Add("l\n");
}

void TPdfCanvasGDI::Rectangle(float x, float y, float width, float height) {
  if (!FContents) return;
  FContents->Writer()
      .AddWithSpace(double{x})
      .AddWithSpace(double{y})
      .AddWithSpace(double{width})
      .AddWithSpace(double{height})
      .Add("re\n");
}

void TPdfCanvasGDI::Closepath() {
  if (FContents) FContents->Writer().Add("h\n");
}

void TPdfCanvasGDI::NewPath() {
  if (!FContents) return;
  FContents->Writer().Add("n\n");
  // Only this operator sets FNewPath; DrawXObjectEx and RenderMetaFile reset it.
  FNewPath = true;
}

void TPdfCanvasGDI::Stroke() {
  if (FContents) FContents->Writer().Add("S\n");
}

void TPdfCanvasGDI::Fill() {
  if (FContents) FContents->Writer().Add("f\n");
}

void TPdfCanvasGDI::FillStroke() {
  if (FContents) FContents->Writer().Add("B\n");
}

void TPdfCanvasGDI::Clip() {
  if (FContents) FContents->Writer().Add("W\n");
}

void TPdfCanvasGDI::SetLineWidth(float w) {
  if (FContents) FContents->Writer().AddWithSpace(double{w}).Add("w\n");
}

void TPdfCanvasGDI::SetLineCap(int cap) {
  // The cap style is written as a bare integer, as PDF's J operator expects.
  if (FContents) FContents->Writer().Add(cap).Add(" J\n");
}

void TPdfCanvasGDI::SetDash(std::initializer_list<int> values, int phase) {
  if (!FContents) return;
  TPdfWrite& w = FContents->Writer();
  w.Add('[');
  for (int v : values) w.AddWithSpace(v);
  // The phase follows the closing bracket of the dash array.
  w.Add("] ").Add(phase).Add(" d\n");
}

void TPdfCanvasGDI::SetRGBStrokeColor(int32_t color) {
  if (FContents) FContents->Writer().AddColorStr(color).Add("RG\n");
}

void TPdfCanvasGDI::SetRGBFillColor(int32_t color) {
  if (FContents) FContents->Writer().AddColorStr(color).Add("rg\n");
}

// ---- text ----

TPdfFontRegistry& TPdfCanvasGDI::FontRegistry() const {
  return fDocGDI.FontRegistry();
}

void TPdfCanvasGDI::ForgetFonts() {
  fPageFont = nullptr;
  fPageFonts.clear();
  fLastLogFontResult = nullptr;
}

TPdfFontTrueType* TPdfCanvasGDI::SetFont(const TLogFont& ALogFont, float ASize) {
  // A page's texts nearly all share one font: skip the lookups when it is the same again.
  if (fLastLogFontResult && ALogFont == fLastLogFont) {
    SetPDFFont(fLastLogFontResult, ASize);
    return fLastLogFontResult;
  }
  TPdfFontTrueType* font = FontRegistry().GetRegisteredTrueTypeFont(ALogFont);
  if (font) {
    SetPDFFont(font, ASize);
  } else {
    TPdfFontStyles style = 0;
    if (ALogFont.lfItalic) style |= pfsItalic;
    if (ALogFont.lfUnderline) style |= pfsUnderline;
    if (ALogFont.lfStrikeOut) style |= pfsStrikeOut;
    // Weights from 600 upward count as bold: 700 gets pfsBold, 400 does not.
    if (ALogFont.lfWeight >= 600) style |= pfsBold;
    // The low two bits of lfPitchAndFamily hold the pitch.
    const bool fixed = (ALogFont.lfPitchAndFamily & 3) == FIXED_PITCH;
    // AForceTTF -1 means look the face up by name and select it; charset comes from the logical
    // font.
    font = SetFont(ALogFont.lfFaceName, ASize, style, ALogFont.lfCharSet, -1, fixed);
  }
  // Only a found font is cached, so a failed lookup is tried again on the next call.
  if (font) {
    fLastLogFont = ALogFont;
    fLastLogFontResult = font;
  }
  return font;
}

TPdfFontTrueType* TPdfCanvasGDI::SetFont(std::string_view AName, float ASize, TPdfFontStyles AStyle,
                                         int ACharSet, int AForceTTF, bool AIsFixedWidth) {
  TPdfFontRegistry& registry = FontRegistry();
  // A negative index means no face serves the name: nothing is made or selected, and the page font
  // stays as it was.
  const int index = AForceTTF >= 0 ? AForceTTF : registry.FindFontIndex(AName, AIsFixedWidth);
  if (index < 0) return nullptr;
  TPdfFontTrueType* font = registry.FindOrCreateTrueTypeFont(index, AStyle, ACharSet);
  // A forced index only makes the font. UnicodeTextWidth relies on this to measure with a fallback
  // without writing "Tf" or changing the page font.
  if (AForceTTF < 0) SetPDFFont(font, ASize);
  return font;
}

void TPdfCanvasGDI::SetPDFFont(TPdfFontTrueType* AFont, float ASize) {
  if (!AFont || !FPage) return;
  // Compares font and size exactly; a repeated request writes nothing.
  if (AFont == fPageFont && ASize == FPage->FontSize()) return;
  FPage->SetFontSize(ASize);  // refuses a bad size before anything is written
  // The page's own list spares a dictionary search at every run of every text.
  if (std::find(fPageFonts.begin(), fPageFonts.end(), AFont) == fPageFonts.end()) {
    // The shortcut may already be in the dictionary, for example from an earlier binding of the
    // same page. It is added only when absent, but fPageFonts records the font either way.
    if (FPageFontList && !FPageFontList->ValueByName(AFont->ShortCut()))
      FPageFontList->AddItem(AFont->ShortCut(), &AFont->Data());
    fPageFonts.push_back(AFont);
  }
  SetFontAndSize(AFont->ShortCut(), ASize);
  fPageFont = AFont;
}

void TPdfCanvasGDI::SetFontAndSize(std::string_view fontshortcut, float Value) {
  if (!FContents) return;
  // A text of Russian words switches fonts at every space, always at the same size.
  if (fTfSizeText.empty() || Value != fTfSize) {
    fTfSize = Value;
    fTfSizeText = FormatPdfRealWithSpace(double{Value});
  }
  FContents->Writer().Add('/').Add(fontshortcut).Add(' ').Add(fTfSizeText).Add("Tf\n");
}

void TPdfCanvasGDI::SetWordSpace(float wordSpace) {
  if (!FPage || wordSpace == FPage->WordSpace()) return;
  // The page stores the value before anything is written, so a value the page refuses writes no
  // "Tw".
  FPage->SetWordSpace(wordSpace);
  if (FContents) FContents->Writer().AddWithSpace(double{wordSpace}).Add("Tw\n");
}

void TPdfCanvasGDI::SetHorizontalScaling(float hScaling) {
  if (!FPage || hScaling == FPage->HorizontalScaling()) return;
  FPage->SetHorizontalScaling(hScaling);
  // Add, not AddWithSpace, so the space before "Tz" is written explicitly.
  if (FContents) FContents->Writer().Add(double{hScaling}).Add(" Tz\n");
}

float TPdfCanvasGDI::UnicodeTextWidth(std::u16string_view PW) {
  if (!fPageFont || !FPage) return 0;
  const int fallback = FDoc.FontFallBackIndex();
  uint32_t sum = 0;
  for (char16_t c : PW) {
    uint16_t width = fPageFont->GetWideCharWidth(c);
    // A width of 0 means the page font lacks the glyph. The fallback family is tried only when one
    // is configured and the page font's TrueTypeFontsIndex is not fallback + 1.
    if (width == 0 && fallback >= 0 && fallback + 1 != fPageFont->TrueTypeFontsIndex()) {
      // Keeps the page font's style; the forced index leaves the page font and text state
      // untouched.
      if (TPdfFontTrueType* other = SetFont("", 0, fPageFont->Style(), -1, fallback, false))
        width = other->GetWideCharWidth(c);
      // A glyph missing from both fonts counts 600 units.
      if (width == 0) width = 600;
    }
    sum += width;
  }
  // Widths are in thousandths of the font size. A sum of 2400 at 10 points gives 24 points.
  return static_cast<float>(sum) * FPage->FontSize() / 1000.0f;
}

void TPdfCanvasGDI::RenderMetaFile(const TRecording& MF, TPdfEnum* Engine) {
  // own holds the engine only when the caller gave none, and frees it on return or on a throw.
  std::unique_ptr<TPdfEnum> own;
  if (!Engine) {
    own = std::make_unique<TPdfEnum>(*this);
    Engine = own.get();
  }
  // Both device scales come from FFactor, so x and y are scaled alike.
  FDevScaleX = FFactor;
  FDevScaleY = FFactor;
  FNewPath = false;
  // The surface only uses the text mapping mode, so the printer resolution that the metric
  // modes would need is never asked for.
  Engine->DC[0].WinSize = MF.Size();
  Engine->DC[0].ViewSize = MF.Size();

  GSave();
  // A recording never resizes its page: its height is looked up once for every point.
  fReplayPageHeight = FPage ? static_cast<float>(FPage->PageHeight()) : 0.0f;
  try {
    // Records are replayed strictly in recorded order; each may change the mapping fields used by
    // the next.
    for (const TEmrRecord& record : MF.Records()) Engine->EnumEMFFunc(record);
  } catch (...) {
    fReplayPageHeight = -1;
    GRestore();  // the content stays balanced; the error goes on
    throw;
  }
  fReplayPageHeight = -1;
  GRestore();
}

}  // namespace certfill::pdf
