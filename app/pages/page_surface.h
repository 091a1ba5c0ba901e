// What the page generators draw on: a document that adds pages, and the drawing surface of the
// page added last. Positions and widths are in drawing units (tenths of a millimetre), text is
// UTF-8, font sizes are in points. The PDF document implements it for the real files; tests
// record the calls.
#pragma once

#include <cstdint>
#include <string>

#include "pdf/draw/geometry.h"

namespace certfill {

namespace qr {
class TQRCodeSymbol;
}

class PageSurface {
 public:
  virtual ~PageSurface() = default;
  virtual void SetFont(const std::string& face, int points) = 0;
  virtual int TextWidth(const std::string& text) = 0;
  virtual int TextHeight(const std::string& text) = 0;
  virtual void TextOut(int x, int y, const std::string& text) = 0;
  // Whether the face of the current font has a glyph for `c` (else it prints as an empty box).
  virtual bool CanDraw(char32_t c) {
    (void)c;
    return true;
  }
  virtual void MoveTo(int x, int y) = 0;
  virtual void LineTo(int x, int y) = 0;
  // The current symbol of `symbol` as a picture filling the square `rect`.
  virtual void DrawQRCode(const pdf::TRect& rect, const qr::TQRCodeSymbol& symbol) = 0;
  // The pen of the lines that follow (width in drawing units, colour 0xRRGGBB, solid or
  // dashed) and the colour of the texts that follow. The certificate pages keep the defaults,
  // black lines one unit wide and black text; surfaces that only measure may ignore them.
  virtual void SetPen(int /*width*/, uint32_t /*rgb*/, bool /*dashed*/ = false) {}
  virtual void SetTextColor(uint32_t /*rgb*/) {}
  // Fills `rect` (right and bottom edges excluded) with the colour 0xRRGGBB.
  virtual void FillRect(const pdf::TRect& /*rect*/, uint32_t /*rgb*/) {}
};

class CertificateDocument {
 public:
  virtual ~CertificateDocument() = default;
  // Adds a page; the surface stays valid until the next AddPage.
  virtual PageSurface& AddPage() = 0;
};

}  // namespace certfill
