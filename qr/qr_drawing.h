// DrawQR: draws the current symbol of a symbol object into a rectangle of a page's drawing
// surface as a stretched bitmap of one pixel per module, dark modules in the pen colour, light
// ones in the brush colour (monochrome when the brush is solid white and the pen black in copy
// mode). The rectangle (logical units; left and top included, right and bottom excluded) is
// first filled with the brush, then cut to a centred square on its shorter side (an odd unit
// comes off the right or the bottom) that receives the symbol. Pen and brush are not changed.
// A symbol object without a symbol gets the background fill only.
#pragma once

#include "pdf/draw/geometry.h"
#include "pdf/draw/recording_canvas.h"
#include "qr/qr_symbol.h"

namespace certfill {

void DrawQR(pdf::TRecordingCanvas& ACanvas, const pdf::TRect& ARect,
            const qr::TQRCodeSymbol& QRCode);

}  // namespace certfill
