// TRecordingCanvas: the drawing surface of a page (the document's PageCanvas). It paints
// nothing: every call appends drawing records to the page's recording (recording.h), which the
// document replays into page content when it is saved. Coordinates are integer logical units
// (0.1 mm in this program), x to the right, y downwards from the top-left corner.
//
// As created: font "Tahoma" 8 points black, pen black width 1 solid, brush white solid, text
// aligned top-left, current position (0, 0). Fonts, pens and brushes are recorded lazily, on the
// first call that needs them after a change: the font's records first, then the pen's, then the
// brush's. A font, pen or brush recorded once is selected again by its handle.
//
// Measuring (TextWidth, TextHeight, the advances of a text record) comes from the document's
// measuring device: the face that serves the font name, at the font's height, whole units per
// character. Errors of the font source (no face at all, unreadable file) pass through.
//
// Made and owned by a TPdfPageGDI; the recording and the device must outlive it. Finish() ends
// the recording (the page does it before the surface goes away).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "pdf/draw/geometry.h"
#include "pdf/draw/recording.h"
#include "pdf/font/log_font.h"
#include "pdf/font/measuring_device.h"
#include "pdf/image/bitmap.h"

namespace certfill::pdf {

class TRecordingCanvas;

enum TFontStyle : uint8_t { fsBold = 1, fsItalic = 2, fsUnderline = 4, fsStrikeOut = 8 };
enum TPenStyle : int32_t {
  psSolid = PS_SOLID,
  psDash = PS_DASH,
  psDot = PS_DOT,
  psDashDot = PS_DASHDOT,
  psDashDotDot = PS_DASHDOTDOT,
  psClear = PS_NULL
};
enum TPenMode : int32_t { pmCopy = R2_COPYPEN };
enum TBrushStyle : int32_t { bsSolid = BS_SOLID, bsClear = BS_NULL };

// Setting a value equal to the current one is no change and records nothing.
class TCanvasFont {
 public:
  const std::string& Name() const { return fLog.lfFaceName; }
  void SetName(std::string_view AName);  // an empty name is ignored
  // Points at PixelsPerInch: setting N makes the height -round(N * PixelsPerInch / 72).
  int Size() const;
  void SetSize(int APoints);
  int Height() const { return fLog.lfHeight; }
  void SetHeight(int AHeight);
  uint32_t Color() const { return fColor; }  // RGB, red in the low byte
  void SetColor(uint32_t AColor);
  uint8_t Style() const;  // TFontStyle bits
  void SetStyle(uint8_t AStyle);
  int PixelsPerInch() const { return fPixelsPerInch; }
  // The logical font a font record carries.
  const TLogFont& LogFont() const { return fLog; }

 private:
  friend class TRecordingCanvas;
  explicit TCanvasFont(TRecordingCanvas& AOwner);
  void Changed();

  TRecordingCanvas& fOwner;
  TLogFont fLog;
  uint32_t fColor = 0;
  int fPixelsPerInch = TMeasuringDevice::kLogPixelsY;
};

class TCanvasPen {
 public:
  uint32_t Color() const { return fColor; }
  void SetColor(uint32_t AColor);
  int Width() const { return fWidth; }
  void SetWidth(int AWidth);  // below 1 counts as 1
  TPenStyle Style() const { return fStyle; }
  void SetStyle(TPenStyle AStyle);
  TPenMode Mode() const { return pmCopy; }

 private:
  friend class TRecordingCanvas;
  explicit TCanvasPen(TRecordingCanvas& AOwner) : fOwner(AOwner) {}
  void Changed();

  TRecordingCanvas& fOwner;
  uint32_t fColor = 0;
  int fWidth = 1;
  TPenStyle fStyle = psSolid;
};

class TCanvasBrush {
 public:
  uint32_t Color() const { return fColor; }
  void SetColor(uint32_t AColor);
  TBrushStyle Style() const { return fStyle; }
  void SetStyle(TBrushStyle AStyle);

 private:
  friend class TRecordingCanvas;
  explicit TCanvasBrush(TRecordingCanvas& AOwner) : fOwner(AOwner) {}
  void Changed();

  TRecordingCanvas& fOwner;
  uint32_t fColor = 0xFFFFFF;
  TBrushStyle fStyle = bsSolid;
};

class TRecordingCanvas {
 public:
  // Starts the recording with its header; a recording that already holds a finished page
  // (restored) is continued after its drawing instead.
  TRecordingCanvas(TRecording& ARecording, TMeasuringDevice& ADC);
  TRecordingCanvas(const TRecordingCanvas&) = delete;
  TRecordingCanvas& operator=(const TRecordingCanvas&) = delete;

  TCanvasFont& Font() { return fFont; }
  TCanvasPen& Pen() { return fPen; }
  TCanvasBrush& Brush() { return fBrush; }
  TPoint PenPos() const { return fPenPos; }

  // Sum of the characters' advances in the current font (UTF-8 text; a malformed byte counts
  // as U+FFFD). Records the font, draws nothing.
  int TextWidth(std::string_view AText);
  // The advance of each of `count` characters (code points) in the current font, into
  // `widths`: each as TextWidth measures it alone. Records the font, draws nothing.
  void CharWidths(const char32_t* chars, size_t count, int* widths);
  // Whether the face of the current font has a glyph for `c`. Records nothing.
  bool CanDraw(char32_t c);
  // Ascent + descent of the current font. Records the font, draws nothing.
  int TextHeight(std::string_view AText);
  // The text with the top-left corner of its first character cell at (X, Y); the current
  // position becomes (X + TextWidth(AText), Y).
  void TextOut(int X, int Y, std::string_view AText);
  void MoveTo(int X, int Y);
  // A line with the pen from the current position to (X, Y), the new current position.
  void LineTo(int X, int Y);
  // Fills R with the brush: left and top edges included, right and bottom excluded.
  void FillRect(const TRect& R);
  // Draws ABitmap scaled into R (edges as for FillRect): a stretch record with the bitmap's
  // header, colour table and rows, top row first. A bitmap without pixels draws nothing.
  void StretchDraw(const TRect& R, const Bitmap& ABitmap);

  // Ends the recording: stock selections when anything is selected, then the end record, and
  // the header's bounds and handle count. Nothing can be drawn afterwards.
  void Finish();
  bool Finished() const { return fFinished; }

 private:
  friend class TCanvasFont;
  friend class TCanvasPen;
  friend class TCanvasBrush;
  void FontChanged();
  void PenChanged() { fPenSelected = false; }
  void BrushChanged() { fBrushSelected = false; }
  void Require(bool font, bool pen, bool brush);
  const TRealizedFont& Realized();
  uint32_t NewHandle() { return ++fHandles; }
  template <class R>
  void Add(R&& record) {
    fRecording.Records().emplace_back(std::forward<R>(record));
  }
  void CheckNotFinished() const;

  TRecording& fRecording;
  TMeasuringDevice& fDC;
  TCanvasFont fFont;
  TCanvasPen fPen;
  TCanvasBrush fBrush;
  TPoint fPenPos;
  TInclusiveRect fBounds;
  uint32_t fHandles = 0;
  bool fFontSelected = false, fPenSelected = false, fBrushSelected = false;
  bool fFinished = false;
  const TRealizedFont* fRealized = nullptr;  // of the current font; null after a change
  // Objects created in this recording, selected again by handle when asked for again.
  std::vector<std::pair<TLogFont, uint32_t>> fFontHandles;
  std::vector<std::pair<TEmrCreatePen, uint32_t>> fPenHandles;
  std::vector<std::pair<TEmrCreateBrushIndirect, uint32_t>> fBrushHandles;
};

}  // namespace certfill::pdf
