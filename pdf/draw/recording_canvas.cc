/*
 * Turns drawing calls into records appended to a TRecording. Changes to the font, pen and brush
 * only call back into the surface to clear a "selected" flag; Require later records the create and
 * select records a drawing call needs, reusing the handle of an identical object made earlier.
 * Measurements come from the measuring device's realized font, cached until the font changes. The
 * constructor writes or continues the header, Finish closes the recording and fills the header in,
 * and afterwards every drawing call throws.
 */
#include "pdf/draw/recording_canvas.h"

#include <algorithm>

#include "pdf/errors.h"

namespace certfill::pdf {

namespace {

// The platform's default user-interface face at 8 points.
constexpr const char* kDefaultFontName = "Tahoma";
constexpr int kDefaultFontPoints = 8;

}  // namespace

// ---- font, pen, brush ----

TCanvasFont::TCanvasFont(TRecordingCanvas& AOwner) : fOwner(AOwner) {
  fLog.lfFaceName = kDefaultFontName;
  // At 96 pixels per inch 8 points gives -MulDiv(8, 96, 72) = -11.
  fLog.lfHeight = -MulDiv(kDefaultFontPoints, fPixelsPerInch, 72);
}

void TCanvasFont::Changed() {
  fOwner.FontChanged();
}

void TCanvasFont::SetName(std::string_view AName) {
  // The name comparison is exact, so a change of case alone counts as a change.
  if (AName.empty() || AName == fLog.lfFaceName) return;
  fLog.lfFaceName = AName;
  Changed();
}

int TCanvasFont::Size() const {
  // The inverse of SetSize, rounded again: height -11 at 96 pixels per inch gives 8.
  return -MulDiv(fLog.lfHeight, 72, fPixelsPerInch);
}

void TCanvasFont::SetSize(int APoints) {
  SetHeight(-MulDiv(APoints, fPixelsPerInch, 72));
}

void TCanvasFont::SetHeight(int AHeight) {
  if (AHeight == fLog.lfHeight) return;
  fLog.lfHeight = AHeight;
  Changed();
}

void TCanvasFont::SetColor(uint32_t AColor) {
  if (AColor == fColor) return;
  fColor = AColor;
  Changed();
}

uint8_t TCanvasFont::Style() const {
  // Any weight at or above FW_BOLD reads as bold.
  return (fLog.lfWeight >= FW_BOLD ? fsBold : 0) | (fLog.lfItalic ? fsItalic : 0) |
         (fLog.lfUnderline ? fsUnderline : 0) | (fLog.lfStrikeOut ? fsStrikeOut : 0);
}

void TCanvasFont::SetStyle(uint8_t AStyle) {
  if (AStyle == Style()) return;
  // Bold writes exactly FW_BOLD or FW_NORMAL, so other weights are lost on any style change.
  fLog.lfWeight = (AStyle & fsBold) ? FW_BOLD : FW_NORMAL;
  fLog.lfItalic = (AStyle & fsItalic) ? 1 : 0;
  fLog.lfUnderline = (AStyle & fsUnderline) ? 1 : 0;
  fLog.lfStrikeOut = (AStyle & fsStrikeOut) ? 1 : 0;
  Changed();
}

void TCanvasPen::Changed() {
  fOwner.PenChanged();
}

void TCanvasPen::SetColor(uint32_t AColor) {
  if (AColor == fColor) return;
  fColor = AColor;
  Changed();
}

void TCanvasPen::SetWidth(int AWidth) {
  // Clamped before the comparison, so SetWidth(0) on a width-1 pen records nothing.
  AWidth = std::max(AWidth, 1);
  if (AWidth == fWidth) return;
  fWidth = AWidth;
  Changed();
}

void TCanvasPen::SetStyle(TPenStyle AStyle) {
  if (AStyle == fStyle) return;
  fStyle = AStyle;
  Changed();
}

void TCanvasBrush::Changed() {
  fOwner.BrushChanged();
}

void TCanvasBrush::SetColor(uint32_t AColor) {
  if (AColor == fColor) return;
  fColor = AColor;
  Changed();
}

void TCanvasBrush::SetStyle(TBrushStyle AStyle) {
  if (AStyle == fStyle) return;
  fStyle = AStyle;
  Changed();
}

// ---- the surface ----

TRecordingCanvas::TRecordingCanvas(TRecording& ARecording, TMeasuringDevice& ADC)
    : fRecording(ARecording), fDC(ADC), fFont(*this), fPen(*this), fBrush(*this) {
  auto& records = fRecording.Records();
  if (TEmrHeader* header = fRecording.Header()) {
    // A restored recording: draw on after what it holds. Its end left nothing selected.
    fBounds = header->rclBounds;
    fHandles = header->nHandles;
    // The end record is dropped so new records follow the drawing.
    if (std::holds_alternative<TEmrEof>(records.back())) records.pop_back();
  } else {
    // Anything not led by a header is discarded.
    records.clear();
    Add(TEmrHeader{});
  }
}

void TRecordingCanvas::CheckNotFinished() const {
  if (fFinished) throw EPdfInvalidOperation("TRecordingCanvas: recording finished");
}

void TRecordingCanvas::FontChanged() {
  fRealized = nullptr;
  // Only a selected font records a switch to the stock font, and never after Finish; pen and brush
  // changes record nothing at once.
  if (fFontSelected && !fFinished) {
    Add(TEmrSelectObject{ENHMETA_STOCK_OBJECT | SYSTEM_FONT});
    fFontSelected = false;
  }
}

bool TRecordingCanvas::CanDraw(char32_t c) {
  return Realized().font.face().HasCharacter(c);
}

const TRealizedFont& TRecordingCanvas::Realized() {
  // Realized once per font change and kept until FontChanged clears it.
  if (!fRealized) fRealized = &fDC.Realize(fFont.fLog);
  return *fRealized;
}

void TRecordingCanvas::Require(bool font, bool pen, bool brush) {
  CheckNotFinished();
  if (font && !fFontSelected) {
    Realized();  // fails before anything is recorded when no face can serve the font
    uint32_t handle = 0;
    // The colour is not part of the log font, so a colour change reuses the handle and only
    // records a new text colour.
    for (const auto& [lf, h] : fFontHandles)
      if (lf == fFont.fLog) handle = h;
    if (handle == 0) {
      handle = NewHandle();
      fFontHandles.emplace_back(fFont.fLog, handle);
      Add(TEmrExtCreateFontIndirectW{handle, fFont.fLog});
    }
    Add(TEmrSelectObject{handle});
    Add(TEmrSetTextColor{fFont.fColor});
    fFontSelected = true;
  }
  if (pen && !fPenSelected) {
    // Handle 0 is a placeholder; pens compare on style, width and colour only.
    const TEmrCreatePen want{0, fPen.fStyle, {fPen.fWidth, 0}, fPen.fColor};
    uint32_t handle = 0;
    for (const auto& [p, h] : fPenHandles)
      if (p.lopnStyle == want.lopnStyle && p.lopnWidth == want.lopnWidth &&
          p.lopnColor == want.lopnColor)
        handle = h;
    if (handle == 0) {
      handle = NewHandle();
      TEmrCreatePen record = want;
      record.ihPen = handle;
      fPenHandles.emplace_back(record, handle);
      Add(record);
    }
    Add(TEmrSelectObject{handle});
    Add(TEmrSetRop2{R2_COPYPEN});
    fPenSelected = true;
  }
  if (brush && !fBrushSelected) {
    const TEmrCreateBrushIndirect want{0, fBrush.fStyle, fBrush.fColor};
    uint32_t handle = 0;
    for (const auto& [b, h] : fBrushHandles)
      if (b.lbStyle == want.lbStyle && b.lbColor == want.lbColor) handle = h;
    if (handle == 0) {
      handle = NewHandle();
      TEmrCreateBrushIndirect record = want;
      record.ihBrush = handle;
      fBrushHandles.emplace_back(record, handle);
      Add(record);
    }
    Add(TEmrSelectObject{handle});
    const bool solid = fBrush.fStyle == bsSolid;
    // A solid brush sets an opaque background of its own colour; a clear one sets the complement
    // of its colour with a transparent background.
    Add(TEmrSetBkColor{solid ? fBrush.fColor : ~fBrush.fColor});
    Add(TEmrSetBkMode{solid ? static_cast<uint32_t>(OPAQUE) : static_cast<uint32_t>(TRANSPARENT)});
    fBrushSelected = true;
  }
}

int TRecordingCanvas::TextWidth(std::string_view AText) {
  // Measuring records the font selection although nothing is drawn.
  Require(true, false, false);
  return Realized().font.TextWidth(AText);
}

void TRecordingCanvas::CharWidths(const char32_t* chars, size_t count, int* widths) {
  Require(true, false, false);
  const ScaledFont& font = Realized().font;
  for (size_t i = 0; i < count; ++i) widths[i] = font.CachedAdvance(chars[i]);
}

int TRecordingCanvas::TextHeight(std::string_view) {
  Require(true, false, false);
  return Realized().metrics.height;
}

void TRecordingCanvas::TextOut(int X, int Y, std::string_view AText) {
  Require(true, false, true);
  const TRealizedFont& font = Realized();

  TEmrExtTextOutW record;
  record.ptlReference = {X, Y};
  // One advance per UTF-16 unit: a character outside the basic plane has its advance on the
  // first unit of its pair and 0 on the second.
  const int width = font.font.Utf16WithAdvances(AText, record.text, record.Dx);
  // Inclusive bounds: 120 wide and 40 high at (10, 20) gives (10, 20, 129, 59); a text of width 0
  // gives an empty rectangle, which Include ignores.
  record.rclBounds = {X, Y, X + width - 1, Y + font.metrics.height - 1};
  fBounds.Include(record.rclBounds);
  Add(std::move(record));

  // The current position moves past the text in the recording as well as in fPenPos.
  Add(TEmrMoveToEx{{X + width, Y}});
  fPenPos = {X + width, Y};
}

void TRecordingCanvas::MoveTo(int X, int Y) {
  CheckNotFinished();
  // A move adds nothing to the bounds.
  Add(TEmrMoveToEx{{X, Y}});
  fPenPos = {X, Y};
}

void TRecordingCanvas::LineTo(int X, int Y) {
  Require(false, true, true);
  Add(TEmrLineTo{{X, Y}});
  // The segment's box; the pen width is not counted.
  fBounds.Include({std::min(fPenPos.X, X), std::min(fPenPos.Y, Y), std::max(fPenPos.X, X),
                   std::max(fPenPos.Y, Y)});
  fPenPos = {X, Y};
}

void TRecordingCanvas::FillRect(const TRect& R) {
  Require(false, false, true);
  TEmrBitBlt record;
  record.xDest = R.Left;
  record.yDest = R.Top;
  // Size keeps the sign R has; only the bounds are normalised.
  record.cxDest = R.Right - R.Left;
  record.cyDest = R.Bottom - R.Top;
  record.dwRop = PATCOPY;
  const int32_t left = std::min(R.Left, R.Right), right = std::max(R.Left, R.Right);
  const int32_t top = std::min(R.Top, R.Bottom), bottom = std::max(R.Top, R.Bottom);
  // R(10, 10, 0, 20) gives bounds (0, 10, 9, 19); a rectangle without area leaves them empty.
  if (left < right && top < bottom) record.rclBounds = {left, top, right - 1, bottom - 1};
  fBounds.Include(record.rclBounds);
  Add(record);
}

void TRecordingCanvas::StretchDraw(const TRect& R, const Bitmap& ABitmap) {
  CheckNotFinished();
  // A bitmap without pixels returns before Require, so it records nothing, not even a selection.
  if (ABitmap.Width() <= 0 || ABitmap.Height() <= 0) return;
  Require(true, true, true);
  if (!ABitmap.Monochrome()) Add(TEmrSetStretchBltMode{COLORONCOLOR});
  TEmrStretchBlt record;
  record.xDest = R.Left;
  record.yDest = R.Top;
  record.cxDest = R.Right - R.Left;
  record.cyDest = R.Bottom - R.Top;
  record.dwRop = SRCCOPY;
  record.cxSrc = ABitmap.Width();
  record.cySrc = ABitmap.Height();
  // A negative height marks rows stored top first, the order ScanLine(0) onward copies them in.
  record.bmiSrc.bmiHeader = {ABitmap.Width(), -ABitmap.Height(),
                             static_cast<uint16_t>(ABitmap.BitsPerPixel())};
  record.bmiSrc.bmiColors = ABitmap.Palette();
  const size_t rowSize = ABitmap.RowSize();
  // Each row is copied with its padding, RowSize bytes.
  record.bitsSrc.reserve(rowSize * static_cast<size_t>(ABitmap.Height()));
  for (int y = 0; y < ABitmap.Height(); ++y) {
    const uint8_t* row = ABitmap.ScanLine(y);
    record.bitsSrc.insert(record.bitsSrc.end(), row, row + rowSize);
  }
  const int32_t left = std::min(R.Left, R.Right), right = std::max(R.Left, R.Right);
  const int32_t top = std::min(R.Top, R.Bottom), bottom = std::max(R.Top, R.Bottom);
  if (left < right && top < bottom) record.rclBounds = {left, top, right - 1, bottom - 1};
  fBounds.Include(record.rclBounds);
  Add(std::move(record));
}

void TRecordingCanvas::Finish() {
  if (fFinished) return;
  // Stock selections leave nothing of this recording selected, matching the state a restored
  // recording is continued in.
  if (fFontSelected || fPenSelected || fBrushSelected) {
    Add(TEmrSelectObject{ENHMETA_STOCK_OBJECT | BLACK_PEN});
    Add(TEmrSelectObject{ENHMETA_STOCK_OBJECT | NULL_BRUSH});
    Add(TEmrSelectObject{ENHMETA_STOCK_OBJECT | SYSTEM_FONT});
    fFontSelected = fPenSelected = fBrushSelected = false;
  }
  Add(TEmrEof{});
  TEmrHeader* header = fRecording.Header();
  CERTFILL_PDF_ASSERT(header);  // written by the constructor
  // fBounds started from the old header when continued, so it covers all the page's drawing.
  header->rclBounds = fBounds;
  header->nHandles = fHandles;
  // A second Finish returns at once and records nothing.
  fFinished = true;
}

}  // namespace certfill::pdf
