// Writing a text into an open text object of the page's content, in the page's current font:
// characters that Windows-1252 holds as single-byte runs "(...) Tj" in the TrueType font,
// every other character as glyph numbers "<...> Tj" of the font's companion. Each run
// selects its font with "Tf" when the page's font is another one, so a text of Russian words
// and spaces switches between the two fonts at every run boundary.
//
// A character the face has no glyph for is written with the document's fallback face when
// there is one (and fallback is on), else as glyph 0. Nothing is written without a page font
// or content stream. Errors are those of the font objects.
#pragma once

#include <string_view>

#include "pdf/pdf_write.h"

namespace certfill::pdf {

class TPdfCanvasGDI;
class TPdfFontTrueType;

// Which font the open glyph string "<..." belongs to.
enum TPdfGlyphFont { fNone, fMain, fFallBack };

// The state of one text being written: the open glyph string and a pending next-line request
// (shown with "'" instead of "Tj" by the first run that ends).
struct TPdfTextRun {
  TPdfGlyphFont fAddGlyphFont = fNone;
  bool NextLine = false;
};

// PW (no zero units) in the page's current font; NextLine shows the first run on the next line.
void AddUnicodeHexText(TPdfWrite& W, std::u16string_view PW, bool NextLine, TPdfCanvasGDI& Canvas);
// The same with TTF as the font (its single-byte font is used).
void AddUnicodeHexTextNoUniScribe(TPdfWrite& W, std::u16string_view PW, TPdfFontTrueType& TTF,
                                  bool NextLine, TPdfCanvasGDI& Canvas);
// Adds the glyph of Char to the open glyph string, opening one (after a "Tf" for the companion
// when needed) or closing the open one first when it belongs to the other face. TTF must be a
// single-byte font (EPdfAssertionFailed otherwise).
void AddGlyphFromChar(TPdfWrite& W, TPdfTextRun& Run, char16_t Char, TPdfCanvasGDI& Canvas,
                      TPdfFontTrueType& TTF);
// Closes the open glyph string with "> Tj"; nothing when none is open.
void AddGlyphFlush(TPdfWrite& W, TPdfTextRun& Run);

}  // namespace certfill::pdf
