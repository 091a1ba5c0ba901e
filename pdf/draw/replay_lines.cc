// Lines and filled areas of the replay: pen and brush state written as stroke and fill
// operators, each only when it changes.
#include "pdf/draw/replay_engine.h"

namespace certfill::pdf {

void TPdfEnum::SetStrokeColor(int32_t Value) {
  if (Value == fStrokeColor) return;
  fCanvas.SetRGBStrokeColor(Value);
  fStrokeColor = Value;
}

void TPdfEnum::SetFillColor(int32_t Value) {
  if (Value == fFillColor) return;
  fCanvas.SetRGBFillColor(Value);
  fFillColor = Value;
}

void TPdfEnum::NeedPen() {
  const TPdfEnumStatePen& pen = State().pen;
  if (pen.null) {
    fStrokeColor = -1;
    fPenStyle = -1;
    fPenWidth = -1;
    return;
  }
  SetStrokeColor(pen.color);
  if (pen.style != fPenStyle) {
    switch (pen.style & 0x0F) {
      case PS_DASH:
        fCanvas.SetDash({4, 4}, 0);
        break;
      case PS_DOT:
        fCanvas.SetDash({1, 1}, 0);
        break;
      case PS_DASHDOT:
        fCanvas.SetDash({4, 1, 1, 1}, 0);
        break;
      case PS_DASHDOTDOT:
        fCanvas.SetDash({4, 1, 1, 1, 1, 1}, 0);
        break;
      default:
        fCanvas.SetDash({}, 0);
        break;
    }
    switch (pen.style & 0xF00) {
      case PS_ENDCAP_ROUND:
        fCanvas.SetLineCap(1);
        break;
      case PS_ENDCAP_SQUARE:
        fCanvas.SetLineCap(2);
        break;
      case PS_ENDCAP_FLAT:
        fCanvas.SetLineCap(0);
        break;
      default:
        break;
    }
    fPenStyle = pen.style;
  }
  // A zero-width pen draws one unit wide; its recorded width never equals the width written,
  // so it writes "w" at every use.
  if (fCanvas.FWorldFactorX * pen.width * fCanvas.FDevScaleX != fPenWidth) {
    fPenWidth = fCanvas.FWorldFactorX * (pen.width != 0 ? pen.width : 1.0f) * fCanvas.FDevScaleX;
    fCanvas.SetLineWidth(fPenWidth * fCanvas.FFactorX);
  }
}

void TPdfEnum::SettlePendingLine(bool penChanges) {
  if (!fInLined || !penChanges) return;
  fInLined = false;
  if (!State().pen.null) fCanvas.Stroke();
}

void TPdfEnum::NeedBrushAndPen() {
  if (fInLined) {
    fInLined = false;
    fCanvas.Stroke();
  }
  NeedPen();
  if (!State().brush.null) SetFillColor(State().brush.color);
}

void TPdfEnum::FlushPenBrush() {
  const TPdfEnumState& s = State();
  if (fCanvas.FNewPath) return;
  if (s.brush.null && s.pen.null) {
    fCanvas.NewPath();
    fCanvas.FNewPath = false;
  } else if (s.brush.null) {
    fCanvas.Stroke();
  } else if (s.pen.null) {
    fCanvas.Fill();
  } else {
    fCanvas.FillStroke();
  }
}

void TPdfEnum::MoveToEx(const TPoint& p) {
  TPdfEnumState& s = State();
  s.Position = p;
  if (fCanvas.FNewPath) {
    fCanvas.MoveToI(p.X, p.Y);
    s.Moved = true;
  } else {
    s.Moved = false;
  }
}

void TPdfEnum::LineTo(const TPoint& p) {
  TPdfEnumState& s = State();
  // An invisible pen outside a path draws nothing: a path left unpainted would spill into
  // whatever is painted next.
  if (s.pen.null && !fCanvas.FNewPath) {
    s.Position = p;
    s.Moved = false;
    return;
  }
  NeedPen();
  if (!fCanvas.FNewPath && !s.Moved) fCanvas.MoveToI(s.Position.X, s.Position.Y);
  fCanvas.LineToI(p.X, p.Y);
  s.Position = p;
  s.Moved = false;
  if (!fCanvas.FNewPath) {
    fCanvas.Stroke();
  } else {
    fInLined = true;  // stroked later, by whatever settles it
  }
}

void TPdfEnum::FillRectangle(const TRect& Rect, bool ResetNewPath) {
  const TPdfEnumState& s = State();
  if (s.brush.null) return;
  fCanvas.NewPath();
  SetFillColor(s.brush.color);
  const TPdfBox box = fCanvas.BoxI(Rect);
  fCanvas.Rectangle(box.Left, box.Top, box.Width, box.Height);
  fCanvas.Fill();
  if (ResetNewPath) fCanvas.FNewPath = false;
}

}  // namespace certfill::pdf
