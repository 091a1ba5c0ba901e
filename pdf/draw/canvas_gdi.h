// TPdfCanvasGDI: the document's content writer in the drawing layer. It adds to the PDF
// core's canvas the path and colour operators, the mapping from logical units to PDF points and
// the replay of a page's recording (RenderMetaFile) into the page's content stream.
//
// Mapping, with the fields below (all single precision, as the content is meant to be
// reproducible to the last written digit):
//   I2X(x) = (FWorldFactorX * ViewOffsetX(x) + FWorldOffsetX) * FDevScaleX
//   I2Y(y) = page height - (FWorldFactorY * ViewOffsetY(y) + FWorldOffsetY) * FDevScaleY
// For the surface's recordings (text mapping mode, no world transform, scale 1) that is
// x * 72/254 and 595 - y * 72/254 on an A4 landscape page. Every operator writes nothing while
// the canvas has no content stream.
//
// Text: the page's text state (font, size, word spacing, horizontal scaling) is written only
// when it changes; binding a page forgets the font, so each page's first text writes "Tf".
// Fonts come from the document's font registry and stay valid until it is cleared.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "pdf/canvas.h"
#include "pdf/draw/geometry.h"
#include "pdf/draw/recording.h"
#include "pdf/font/log_font.h"
#include "pdf/font/measuring_device.h"

namespace certfill::pdf {

class TPdfDocumentGDI;
class TPdfEnum;
class TPdfFontRegistry;
class TPdfFontTrueType;
using TPdfFontStyles = uint8_t;

class TPdfCanvasGDI : public TPdfCanvas {
 public:
  // ADC is the document's measuring device, used by the replay to realise recorded fonts.
  TPdfCanvasGDI(TPdfDocumentGDI& ADoc, TMeasuringDevice& ADC);

  TMeasuringDevice& DC() const { return FDC; }
  void SetPage(TPdfPage* APage) override;

  // Replays MF into the current page at 72 / ScreenLogPixels points per unit: "q", every record
  // in order, "Q" (also when a record fails; the error then passes on). Engine: the replay
  // engine to use (tests, text output); a fresh TPdfEnum when null.
  void RenderMetaFile(const TRecording& MF, TPdfEnum* Engine = nullptr);

  // ---- mapping ----
  float I2X(float x) const;
  float I2Y(float y) const;
  float I2X(int32_t x) const { return I2X(static_cast<float>(x)); }
  float I2Y(int32_t y) const { return I2Y(static_cast<float>(y)); }
  // R in points; the far edges are the last included unit (Right - 1, Bottom - 1). With
  // Normalize, left <= right and top <= bottom afterwards (top is then the lower edge).
  TPdfRect RectI(const TRect& R, bool Normalize) const;
  // The same as a box: left, lower edge, width, height.
  TPdfBox BoxI(const TRect& R) const;
  void MoveToI(int32_t x, int32_t y);
  void LineToI(int32_t x, int32_t y);

  // ---- operators ----
  void GSave();     // "q"
  void GRestore();  // "Q"
  void MoveTo(float x, float y);
  void LineTo(float x, float y);
  void Rectangle(float x, float y, float width, float height);
  void Closepath();
  void NewPath();  // also sets FNewPath
  void Stroke();
  void Fill();
  void FillStroke();
  void Clip();
  void SetLineWidth(float w);
  void SetLineCap(int cap);
  void SetDash(std::initializer_list<int> values, int phase);
  void SetRGBStrokeColor(int32_t color);
  void SetRGBFillColor(int32_t color);

  // ---- XObjects (draw_xobject.cc) ----
  // "q", [clip box "re" "W" "n",] "w 0 0 h x y cm" with 6 decimals, "/Name Do", "Q". The
  // XObject must be registered (EPdfInvalidValue "DrawXObject: unknown <name>") and is added
  // to the page's XObject resources (EPdfInvalidValue "DrawXObject: no XObject" when the page
  // has none).
  void DrawXObject(float X, float Y, float AWidth, float AHeight, std::string_view AXObjectName);
  void DrawXObjectEx(float X, float Y, float AWidth, float AHeight, float ClipX, float ClipY,
                     float ClipWidth, float ClipHeight, std::string_view AXObjectName);
  void DrawXObjectPrepare(std::string_view AXObjectName);
  void ExecuteXObject(std::string_view xObject);  // "/name Do"
  void ConcatToCTM(float a, float b, float c, float d, float e, float f, int Decimals = 6);

  // ---- text ----
  // The font a recorded logical font is written in, selected at ASize points: a registered
  // font made from an equal logical font, else SetFont by name. Asking again for the font
  // asked for last costs one comparison. Null when no face at all can be found.
  TPdfFontTrueType* SetFont(const TLogFont& ALogFont, float ASize);
  // The single-byte font of the family that serves AName (family_lookup.h) in AStyle and
  // ACharSet (negative: the document's), made when needed and selected at ASize. With
  // AForceTTF >= 0 that family index is used and the font is only returned, not selected.
  TPdfFontTrueType* SetFont(std::string_view AName, float ASize, TPdfFontStyles AStyle,
                            int ACharSet, int AForceTTF, bool AIsFixedWidth);
  // Makes AFont the page's font at ASize, adding it to the page's resources and writing "Tf"
  // when font or size change. Nothing for a null font. EPdfInvalidValue "SetFontSize" for a
  // size outside 0..2000.
  void SetPDFFont(TPdfFontTrueType* AFont, float ASize);
  // "/F0 11.06 Tf\n"
  void SetFontAndSize(std::string_view fontshortcut, float Value);
  // "Tw" when the value changes; EPdfInvalidValue "SetWordSpace" for a negative one.
  void SetWordSpace(float wordSpace);
  // "Tz" when the value changes; the page keeps it clamped to 10..300, the operator gets it
  // as asked.
  void SetHorizontalScaling(float hScaling);
  // Width in points of a text in the page's font at its size; 0 without a page font.
  float UnicodeTextWidth(std::u16string_view PW);
  // The font last selected on the page, or null.
  TPdfFontTrueType* PageFont() const { return fPageFont; }
  TPdfFontRegistry& FontRegistry() const;
  // Forgets every font (the registry is about to drop them).
  void ForgetFonts();

  // ---- replay state (see the mapping above) ----
  float FFactorX = 1, FFactorY = 1;  // mapping-mode scales
  float FWorldFactorX = 1, FWorldFactorY = 1, FWorldOffsetX = 0, FWorldOffsetY = 0;
  float FAngle = 0, FWorldCos = 1, FWorldSin = 0;
  float FDevScaleX = 1, FDevScaleY = 1;
  TSize FWinSize{1, 1}, FViewSize{1, 1};
  TPoint FWinOrg, FViewOrg;
  bool FNewPath = false;  // a path bracket or clip is being built: collect, do not paint
  bool fRightToLeftText = false;

 private:
  float ViewOffsetX(float x) const;
  float ViewOffsetY(float y) const;

  TPdfDocumentGDI& fDocGDI;
  TMeasuringDevice& FDC;
  TPdfFontTrueType* fPageFont = nullptr;
  std::vector<const TPdfFontTrueType*> fPageFonts;  // in the page's resources
  // The page's height while a recording is replayed into it, else -1.
  float fReplayPageHeight = -1;
  // The size of the last "Tf" and how it was written.
  float fTfSize = 0;
  std::string fTfSizeText;
  // The logical font asked for last and the font it gave.
  TLogFont fLastLogFont;
  TPdfFontTrueType* fLastLogFontResult = nullptr;
};

}  // namespace certfill::pdf
