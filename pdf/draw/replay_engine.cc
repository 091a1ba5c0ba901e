/*
 * Replays the records of one recording against a model of the graphics state, the recording's
 * object table and the canvas. EnumEMFFunc hands each record, by its type, to a Replay overload.
 * These overloads change the current state slot DC[nDC], fill the object table sized by the
 * header, or draw through the line, fill, text and bitmap routines. Selecting a different pen, and
 * every mapping refresh, first strokes any pending line. ScaleMatrix copies the state's window,
 * viewport and world transform into the canvas, so it runs after the header and after each
 * restore.
 */
#include "pdf/draw/replay_engine.h"

#include <variant>

#include "pdf/errors.h"

namespace certfill::pdf {

namespace {

// Colour value that stands for "no colour"; kept as black.
constexpr uint32_t kClrInvalid = 0x1FFFFFFF;

// Only the "no colour" value is replaced, by 0 (black); any other value passes through,
// reinterpreted as signed.
int32_t ColorOf(uint32_t c) {
  return c == kClrInvalid ? 0 : static_cast<int32_t>(c);
}

// Row-vector affine product with a applied first, then b: a translation eDx 5 followed by a scale
// eM11 2 gives eDx 10.
TXForm Multiply(const TXForm& a, const TXForm& b) {
  return {a.eM11 * b.eM11 + a.eM12 * b.eM21,       a.eM11 * b.eM12 + a.eM12 * b.eM22,
          a.eM21 * b.eM11 + a.eM22 * b.eM21,       a.eM21 * b.eM12 + a.eM22 * b.eM22,
          a.eDx * b.eM11 + a.eDy * b.eM21 + b.eDx, a.eDx * b.eM12 + a.eDy * b.eM22 + b.eDy};
}

}  // namespace

TPdfEnum::TPdfEnum(TPdfCanvasGDI& ACanvas) : fCanvas(ACanvas) {
  TPdfEnumState& s = DC[0];
  // With no brush in state 0, fills before any brush is selected draw nothing, because
  // FillRectangle returns on a null brush.
  s.brush.null = true;
  s.ArcDirection = 0;
  // The rest of state 0 is zero: a visible black pen of width 0, black text, top-left.
}

TPdfEnum::~TPdfEnum() = default;

TPdfEnumObject* TPdfEnum::Object(uint32_t handle) {
  // Handles are 1-based, so 0 and anything past the header's nHandles give nullptr. Before a
  // header the table is empty and every handle is rejected.
  if (handle == 0 || handle > obj.size()) return nullptr;
  return &obj[handle - 1];
}

bool TPdfEnum::EnumEMFFunc(const TEmrRecord& R) {
  // std::visit calls the Replay overload of the alternative the record holds.
  std::visit([this](const auto& r) { Replay(r); }, R);
  return true;
}

void TPdfEnum::Replay(const TEmrHeader& r) {
  TPdfEnumState& s = State();
  // Every slot becomes free, dropping objects of any earlier recording.
  obj.assign(r.nHandles, TPdfEnumObject{});
  s.WinOrg = {};
  s.ViewOrg = {};
  // The modes of a fresh enumeration device: text mapping, alternate fill, black-on-white
  // stretching.
  s.MappingMode = 1;
  s.PolyFillMode = 1;
  s.StretchBltMode = 1;
  s.ArcDirection = 1;
  // The mapping reaches the canvas before InitMetaRgn converts the bounds with it.
  fInitTransformMatrix = TXForm{};
  ScaleMatrix(&fInitTransformMatrix, MWT_SET);
  InitMetaRgn(r.rclBounds);
}

void TPdfEnum::Replay(const TEmrSetBkMode& r) {
  State().font.BkMode = static_cast<int32_t>(r.iMode);
}

void TPdfEnum::Replay(const TEmrSetTextAlign& r) {
  State().font.align = static_cast<int32_t>(r.iMode);
}

void TPdfEnum::Replay(const TEmrSetTextColor& r) {
  State().font.color = ColorOf(r.crColor);
}

void TPdfEnum::Replay(const TEmrSetBkColor& r) {
  State().font.BkColor = ColorOf(r.crColor);
}

void TPdfEnum::Replay(const TEmrSetStretchBltMode& r) {
  State().StretchBltMode = static_cast<int32_t>(r.iMode);
}

void TPdfEnum::Replay(const TEmrCreatePen& r) {
  if (TPdfEnumObject* o = Object(r.ihPen)) {
    o->kind = TPdfEnumObject::kPen;
    o->PenColor = static_cast<int32_t>(r.lopnColor);
    o->PenStyle = r.lopnStyle;
    // Only the X of lopnWidth is kept as the width.
    o->PenWidth = static_cast<float>(r.lopnWidth.X);
  }
}

void TPdfEnum::Replay(const TEmrCreateBrushIndirect& r) {
  if (TPdfEnumObject* o = Object(r.ihBrush)) {
    o->kind = TPdfEnumObject::kBrush;
    o->BrushColor = static_cast<int32_t>(r.lbColor);
    o->BrushNull = r.lbStyle == BS_NULL;
    o->BrushStyle = r.lbStyle;
  }
}

void TPdfEnum::Replay(const TEmrDeleteObject& r) {
  // Only the slot is freed: the state keeps what it copied from it when it was selected.
  if (TPdfEnumObject* o = Object(r.ihObject)) o->kind = TPdfEnumObject::kFree;
}

void TPdfEnum::Replay(const TEmrBitBlt& r) {
  // The rectangle spans origin plus extent: xDest 10 with cxDest 5 fills 10 to 15, right excluded.
  if (r.dwRop == PATCOPY)
    FillRectangle({r.xDest, r.yDest, r.xDest + r.cxDest, r.yDest + r.cyDest}, true);
}

void TPdfEnum::Replay(const TEmrStretchBlt& r) {
  if (r.HasSource()) {
    DrawBitmap(r.xSrc, r.ySrc, r.cxSrc, r.cySrc, r.xDest, r.yDest, r.cxDest, r.cyDest, r.iUsageSrc,
               r.bmiSrc, r.bitsSrc, r.rclBounds, &r.xformSrc, r.dwRop, -1);
  } else if (r.dwRop == PATCOPY) {
    FillRectangle({r.xDest, r.yDest, r.xDest + r.cxDest, r.yDest + r.cyDest}, true);
  }
}

void TPdfEnum::SaveDC() {
  // DC has kMaxStates slots, so saving at index 31 would write past its end.
  CERTFILL_PDF_ASSERT(nDC < kMaxStates - 1);
  // The next slot gets a copy, leaving the saved state as it was.
  DC[nDC + 1] = DC[nDC];
  ++nDC;
}

void TPdfEnum::RestoreDC() {
  CERTFILL_PDF_ASSERT(nDC > 0);
  --nDC;
  // A null XForm keeps the restored world transform and only pushes that state's mapping back into
  // the canvas.
  ScaleMatrix(nullptr, MWT_IDENTITY);
}

void TPdfEnum::CreateFont(const TEmrExtCreateFontIndirectW& R) {
  TPdfEnumObject* o = Object(R.ihFont);
  if (!o) return;
  // If Realize throws, the slot is still unchanged, because nothing is assigned before it.
  const TRealizedFont& font = fCanvas.DC().Realize(R.elfw);
  o->kind = TPdfEnumObject::kFont;
  o->LogFont = R.elfw;
  const int32_t angle = R.elfw.lfOrientation != 0 ? R.elfw.lfOrientation : R.elfw.lfEscapement;
  // Angles are recorded in tenths of a degree: 900 becomes 90.
  o->FontSpec.angle = static_cast<int16_t>(angle / 10);
  o->FontSpec.ascent = static_cast<int16_t>(font.metrics.ascent);
  o->FontSpec.descent = static_cast<int16_t>(font.metrics.descent);
  o->FontSpec.cell = static_cast<int16_t>(font.metrics.height - font.metrics.internal_leading);
}

void TPdfEnum::SelectObjectFromIndex(uint32_t Index) {
  TPdfEnumState& s = State();
  if (Index & ENHMETA_STOCK_OBJECT) {
    const uint32_t stock = Index & ~ENHMETA_STOCK_OBJECT;
    static constexpr int32_t kBrushColors[] = {0xFFFFFF, 0xAAAAAA, 0x808080, 0x666666, 0x000000};
    if (stock <= BLACK_BRUSH) {
      // Stock brushes from WHITE_BRUSH to BLACK_BRUSH index this table: GRAY_BRUSH (2) gives
      // 0x808080.
      s.brush.color = kBrushColors[stock];
      s.brush.null = false;
    } else if (stock == NULL_BRUSH) {
      s.brush.null = true;
    } else if (stock == WHITE_PEN || stock == BLACK_PEN) {
      const int32_t color = stock == WHITE_PEN ? 0xFFFFFF : 0x000000;
      // A pending line is stroked only when the colour differs or the pen was null.
      SettlePendingLine(s.pen.color != color || s.pen.null);
      s.pen.color = color;
      s.pen.null = false;
    } else if (stock == NULL_PEN) {
      SettlePendingLine(s.pen.style != PS_NULL || !s.pen.null);
      s.pen.style = PS_NULL;
      s.pen.null = true;
    }
    return;  // stock fonts and palettes: nothing to do
  }
  const TPdfEnumObject* o = Object(Index);
  if (!o) return;
  switch (o->kind) {
    case TPdfEnumObject::kPen:
      SettlePendingLine(s.pen.color != o->PenColor || s.pen.width != o->PenWidth ||
                        s.pen.style != o->PenStyle);
      // A negative width or the PS_NULL style makes the pen invisible.
      s.pen.null = !(o->PenWidth >= 0 && o->PenStyle != PS_NULL);
      s.pen.color = o->PenColor;
      s.pen.width = o->PenWidth;
      s.pen.style = o->PenStyle;
      break;
    case TPdfEnumObject::kBrush:
      s.brush.null = o->BrushNull;
      s.brush.color = o->BrushColor;
      s.brush.style = o->BrushStyle;
      break;
    case TPdfEnumObject::kFont:
      s.font.spec = o->FontSpec;
      s.font.LogFont = o->LogFont;
      break;
    case TPdfEnumObject::kFree:
      break;
  }
}

void TPdfEnum::ScaleMatrix(const TXForm* XForm, int Mode) {
  TPdfEnumState& s = State();
  // A pending line is stroked before the mapping it was drawn under changes.
  SettlePendingLine(true);
  TPdfCanvasGDI& c = fCanvas;
  c.FWinSize = s.WinSize;
  c.FViewSize = s.ViewSize;
  c.FWinOrg = s.WinOrg;
  c.FViewOrg = s.ViewOrg;
  if (s.MappingMode == 1) {  // text mapping: one logical unit per device unit
    c.FWinSize = {1, 1};
    c.FViewSize = {1, 1};
  }
  // The ratio is taken as an absolute value, and a zero window extent counts as 1: view -200 over
  // win 100 gives 2.
  const auto factor = [](int32_t view, int32_t win) {
    if (win == 0) return 1.0f;
    const float f = static_cast<float>(view) / static_cast<float>(win);
    return f < 0 ? -f : f;
  };
  c.FFactorX = factor(c.FViewSize.cx, c.FWinSize.cx);
  c.FFactorY = factor(c.FViewSize.cy, c.FWinSize.cy);
  if (XForm) {
    switch (Mode) {
      case MWT_IDENTITY:
        s.WorldTransform = TXForm{};
        break;
      case MWT_LEFTMULTIPLY:
        s.WorldTransform = Multiply(*XForm, s.WorldTransform);
        break;
      case MWT_RIGHTMULTIPLY:
        s.WorldTransform = Multiply(s.WorldTransform, *XForm);
        break;
      case MWT_SET:
        s.WorldTransform = *XForm;
        break;
      default:
        break;
    }
  }
  const TXForm& w = s.WorldTransform;
  // Only a positive scale without rotation or shear reaches the canvas. Any other transform leaves
  // the canvas world factors as they were.
  if (w.eM11 > 0 && w.eM22 > 0 && w.eM12 == 0 && w.eM21 == 0) {
    c.FWorldFactorX = w.eM11;
    c.FWorldFactorY = w.eM22;
    c.FWorldOffsetX = w.eDx;
    c.FWorldOffsetY = w.eDy;
  }
}

void TPdfEnum::InitMetaRgn(const TInclusiveRect& Bounds) {
  // The header's bounds include their far edges; RectI takes rectangles that exclude them.
  const TPdfRect r =
      fCanvas.RectI({Bounds.Left, Bounds.Top, Bounds.Right + 1, Bounds.Bottom + 1}, true);
  // Bounds 0 to 99 become 0 to 100 before conversion, so the box width is 100 units times the
  // mapping.
  fInitMetaRgn = {r.Left, r.Top, r.Right - r.Left, r.Bottom - r.Top};
  State().ClipRgnNull = true;
  State().MetaRgn = fInitMetaRgn;
}

TPdfBox TPdfEnum::GetClipRect() const {
  const TPdfEnumState& s = State();
  // The metaregion applies until a clip region has been set.
  return s.ClipRgnNull ? s.MetaRgn : s.ClipRgn;
}

}  // namespace certfill::pdf
