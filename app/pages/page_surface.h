// What the page generators draw on: a document that adds pages, and the drawing surface of the
// page added last. Positions and widths are in drawing units (tenths of a millimetre) from the
// top-left corner of the A4 landscape page (x to the right up to 2970, y down up to 2100);
// what lies outside the page is cut off, never an error. Text is UTF-8 (a malformed byte counts
// as U+FFFD), font sizes are in points. The PDF document implements it for the real files;
// tests record the calls.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "text/code_page.h"
#include "pdf/draw/geometry.h"

namespace certfill {

namespace qr {
class TQRCodeSymbol;
}

class PageSurface {
 public:
  virtual ~PageSurface() = default;
  // The font of the texts and measurements that follow: a family name ("Times") and a size in
  // points (> 0). The PDF document checks at its start that the pages' family has a face.
  virtual void SetFont(std::string_view face, int points) = 0;
  // The width of `text` in the current font (sum of the advances, >= 0; 0 for "").
  virtual int TextWidth(std::string_view text) = 0;
  // The width of each of `count` characters (code points) in the current font, into `widths`:
  // what TextWidth gives for each alone. By default through TextWidth.
  virtual void CharWidths(const char32_t* chars, size_t count, int* widths) {
    for (size_t i = 0; i < count; ++i) {
      std::string one;
      text::AppendUtf8(one, chars[i]);
      widths[i] = TextWidth(one);
    }
  }
  // Ascent plus descent of the current font, whatever the text (> 0).
  virtual int TextHeight(std::string_view text) = 0;
  // `text` on one line with the top-left corner of its first character cell at (x, y).
  virtual void TextOut(int x, int y, std::string_view text) = 0;
  // Whether the face of the current font has a glyph for `c` (else it prints as an empty box).
  virtual bool CanDraw(char32_t c) {
    (void)c;
    return true;
  }
  // A line from the current position to (x, y) with the current pen; (x, y) becomes the
  // current position. MoveTo only moves.
  virtual void MoveTo(int x, int y) = 0;
  virtual void LineTo(int x, int y) = 0;
  // The current symbol of `symbol` (with its quiet zone) as a picture filling the square
  // `rect`; only the square's background for a symbol object that has no symbol yet.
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
  // Adds a page and returns its surface; the reference stays valid until the next AddPage or
  // the end of the document.
  virtual PageSurface& AddPage() = 0;
};

}  // namespace certfill
