// DrawQR: draws the current symbol of a symbol object into a rectangle of a page's drawing
// surface, dark modules in the pen colour, light ones in the brush colour. The rectangle
// (logical units; left and top included, right and bottom excluded) is first filled with the
// brush. Then:
//   - Proportional: the rectangle is cut to a centred square on its shorter side (an odd unit
//     comes off the right or the bottom);
//   - CornerThickness > 0: a border of that width is kept free, and a corner mark (two bars of
//     that width along the right and bottom, from the middle to the corner) is drawn in it;
//   - drwBitmap: one pixel per module, stretched over the rectangle (monochrome when the brush
//     is solid white and the pen black in copy mode);
//   - drwRectangles / drwRegion: whole-unit modules, centred, each run of dark modules in a row
//     filled as one rectangle (region: all runs joined first, then filled together).
// The brush is as before the call afterwards; the pen is never changed. A symbol object without
// a symbol gets the background fill only; so does a rectangle too small for one unit per
// module in the rectangle and region modes.
#pragma once

#include "pdf/draw/geometry.h"
#include "pdf/draw/recording_canvas.h"
#include "qr/qr_symbol.h"

namespace certfill {

enum TQRDrawingMode { drwBitmap = 0, drwRectangles = 1, drwRegion = 2 };

void DrawQR(pdf::TRecordingCanvas& ACanvas, const pdf::TRect& ARect,
            const qr::TQRCodeSymbol& QRCode, int CornerThickness, TQRDrawingMode QRDrawingMode,
            bool Proportional);

}  // namespace certfill
