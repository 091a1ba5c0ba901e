#include "pdf/draw/text_writer.h"

#include "pdf/document.h"
#include "pdf/draw/canvas_gdi.h"
#include "pdf/errors.h"
#include "pdf/font/ttf_font.h"

namespace certfill::pdf {

namespace {

void EndShow(TPdfWrite& W, TPdfTextRun& Run) {
  W.Add(Run.NextLine ? " '\n" : " Tj\n");
  Run.NextLine = false;
}

// The document's fallback face in the style of TTF, when it may serve a missing glyph.
TPdfFontTrueType* FallBackFont(TPdfCanvasGDI& Canvas, const TPdfFontTrueType& TTF) {
  const int index = Canvas.Doc().FontFallBackIndex();
  if (index < 0 || index + 1 == TTF.TrueTypeFontsIndex()) return nullptr;
  return Canvas.SetFont("", 0, TTF.Style(), -1, index, false);
}

}  // namespace

void AddUnicodeHexText(TPdfWrite& W, std::u16string_view PW, bool NextLine, TPdfCanvasGDI& Canvas) {
  if (TPdfFontTrueType* font = Canvas.PageFont())
    AddUnicodeHexTextNoUniScribe(W, PW, *font, NextLine, Canvas);
}

void AddUnicodeHexTextNoUniScribe(TPdfWrite& W, std::u16string_view PW, TPdfFontTrueType& TTF,
                                  bool NextLine, TPdfCanvasGDI& Canvas) {
  if (!Canvas.Page()) return;
  // A symbol face has no single-byte text: its characters live at 0xF000 + the byte.
  const bool symbol = TTF.UnicodeFont() ? TTF.UnicodeFont()->IsSymbolFont() : TTF.IsSymbolFont();
  TPdfFontTrueType& ttf = *TTF.WinAnsiFont();
  TPdfTextRun run;
  run.NextLine = NextLine;
  const size_t n = PW.size();
  size_t i = 0;
  while (i < n) {
    if (!symbol && WinAnsiCodeOf(PW[i]) > 0) {
      if (Canvas.PageFont() != &ttf) Canvas.SetPDFFont(&ttf, Canvas.Page()->FontSize());
      TPdfWinAnsiUsed& used = ttf.WinAnsiUsed();
      W.Add('(');
      for (int a; i < n && (a = WinAnsiCodeOf(PW[i])) > 0; ++i) {
        if (a == 0xA0) a = ' ';  // a reader would not break at it either
        used.set(static_cast<size_t>(a));
        if (a == '(' || a == ')' || a == '\\') {
          W.Add('\\').Add(static_cast<char>(a));
        } else if (a < 32) {
          // Octal, so that a line end keeps its own code when the string is read back.
          W.Add('\\')
              .Add(static_cast<char>('0' + (a >> 6)))
              .Add(static_cast<char>('0' + ((a >> 3) & 7)))
              .Add(static_cast<char>('0' + (a & 7)));
        } else {
          W.Add(static_cast<char>(a));
        }
      }
      W.Add(')');
      EndShow(W, run);
    }
    if (i == n) break;
    do {
      AddGlyphFromChar(W, run, PW[i], Canvas, ttf);
      ++i;
    } while (i < n && (symbol || WinAnsiCodeOf(PW[i]) < 0));
    AddGlyphFlush(W, run);
  }
}

void AddGlyphFromChar(TPdfWrite& W, TPdfTextRun& Run, char16_t Char, TPdfCanvasGDI& Canvas,
                      TPdfFontTrueType& TTF) {
  CERTFILL_PDF_ASSERT(TTF.WinAnsiFont() == &TTF);
  bool opening = Run.fAddGlyphFont == fNone;
  TPdfFontTrueType* font = &TTF;
  uint16_t glyph = TTF.UsedWideEntry(Char).Glyph;
  TPdfFontTrueType* fallback = glyph == 0 ? FallBackFont(Canvas, TTF) : nullptr;
  if (fallback) {
    if (Run.fAddGlyphFont == fMain) {
      AddGlyphFlush(W, Run);
      opening = true;
    }
    Run.fAddGlyphFont = fFallBack;
    font = fallback;
    glyph = font->UsedWideEntry(Char).Glyph;
  } else {
    if (Run.fAddGlyphFont == fFallBack) {
      AddGlyphFlush(W, Run);
      opening = true;
    }
    Run.fAddGlyphFont = fMain;
  }
  // The glyph string's font is the page's font from its opening to its end.
  if (opening) {
    Canvas.SetPDFFont(font->CreateAssociatedUnicodeFont(), Canvas.Page()->FontSize());
    W.Add('<');
  }
  W.AddHex4(glyph);
}

void AddGlyphFlush(TPdfWrite& W, TPdfTextRun& Run) {
  if (Run.fAddGlyphFont == fNone) return;
  Run.fAddGlyphFont = fNone;
  W.Add('>');
  EndShow(W, Run);
}

}  // namespace certfill::pdf
