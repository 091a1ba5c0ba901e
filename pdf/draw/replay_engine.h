// TPdfEnum: the replay engine. Made for the replay of one recording (TPdfCanvasGDI::
// RenderMetaFile); keeps a model of the graphics state (32 states for save/restore), the
// recording's object table, and what it last wrote (colours, pen style and width), and turns
// each record into content operators through the canvas.
//
// Record kinds: header, end, background mode, raster mode, text alignment, text and background
// colour, move, line, save/restore state, object creation/selection/deletion, brush fills (block
// transfer without source) and text (TextOut, see replay_text.cc). Lines and fills are in
// replay_lines.cc.
//
// Errors: saving beyond 32 states or restoring at the first is an assertion failure; handles
// outside the object table are ignored. Font realisation errors pass through.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "pdf/draw/canvas_gdi.h"
#include "pdf/draw/geometry.h"
#include "pdf/draw/recording.h"
#include "pdf/font/log_font.h"

namespace certfill::pdf {

struct TPdfEnumStatePen {
  bool null = false;  // nothing is stroked
  int32_t color = 0;
  int32_t style = PS_SOLID;  // dash kind in the low 4 bits, end cap in bits 8-11
  float width = 0;           // logical units; 0 draws one unit wide
};

struct TPdfEnumStateBrush {
  bool null = false;
  int32_t color = 0;
  int32_t style = BS_SOLID;
};

struct TPdfEnumStateFont {
  int32_t color = 0;   // text colour
  int32_t align = 0;   // TA_* flags; 0 = top-left
  int32_t BkMode = 0;  // TRANSPARENT or OPAQUE
  int32_t BkColor = 0;
  TFontSpec spec;    // the selected font as realised
  TLogFont LogFont;  // the selected font as recorded
};

struct TPdfEnumState {
  TPoint Position;     // current position, logical units
  bool Moved = false;  // an "m" for Position is in the current path already
  TSize WinSize, ViewSize;
  TPoint WinOrg, ViewOrg;
  TXForm WorldTransform;
  TPdfBox MetaRgn, ClipRgn;
  bool ClipRgnNull = true;
  int32_t MappingMode = 1, PolyFillMode = 1, StretchBltMode = 3, ArcDirection = 0;
  TPdfEnumStatePen pen;
  TPdfEnumStateBrush brush;
  TPdfEnumStateFont font;
};

// One slot of the recording's object table.
struct TPdfEnumObject {
  enum Kind : int32_t { kFree = 0, kPen = 1, kBrush = 2, kFont = 6 };
  Kind kind = kFree;
  int32_t PenColor = 0, PenStyle = 0;
  float PenWidth = 0;
  TFontSpec FontSpec;
  TLogFont LogFont;
  int32_t BrushColor = 0;
  bool BrushNull = false;
  int32_t BrushStyle = 0;
};

class TPdfEnum {
 public:
  static constexpr int kMaxStates = 32;
  // World transform modes of ScaleMatrix.
  static constexpr int MWT_IDENTITY = 1, MWT_LEFTMULTIPLY = 2, MWT_RIGHTMULTIPLY = 3, MWT_SET = 4;

  explicit TPdfEnum(TPdfCanvasGDI& ACanvas);
  virtual ~TPdfEnum();
  TPdfEnum(const TPdfEnum&) = delete;
  TPdfEnum& operator=(const TPdfEnum&) = delete;

  // Handles one record; always true (go on).
  bool EnumEMFFunc(const TEmrRecord& R);

  TPdfCanvasGDI& Canvas() const { return fCanvas; }
  TPdfEnumState& State() { return DC[nDC]; }
  const TPdfEnumState& State() const { return DC[nDC]; }

  // ---- text (replay_text.cc) ----
  // Replays one text record with the current state: font (State().font.LogFont, .spec),
  // text colour, background mode and colour, alignment, position; clip box GetClipRect().
  virtual void TextOut(const TEmrExtTextOutW& R);

  // ---- lines and fills (replay_lines.cc) ----
  void NeedPen();
  void NeedBrushAndPen();
  void SetStrokeColor(int32_t Value);
  void SetFillColor(int32_t Value);
  // Fills R (logical units, right and bottom excluded) with the state's brush.
  void FillRectangle(const TRect& Rect, bool ResetNewPath);
  void FlushPenBrush();
  void MoveToEx(const TPoint& p);
  void LineTo(const TPoint& p);

  // ---- bitmaps (replay_bitmap.cc) ----
  // Draws a recorded bitmap: source rectangle (xs, ys, ws, hs) in pixels, destination (xd, yd,
  // wd, hd) in logical units, the recorded header, colour table and rows; as an image of the
  // document, clipped to the page's clip box. clipRect is not used; transparent is a colour,
  // or -1 for none. Only copying is supported: other raster operations copy as well.
  void DrawBitmap(int32_t xs, int32_t ys, int32_t ws, int32_t hs, int32_t xd, int32_t yd,
                  int32_t wd, int32_t hd, uint32_t usage, const TBitmapInfo& Bmi,
                  const std::vector<uint8_t>& bits, const TInclusiveRect& clipRect,
                  const TXForm* xSrcTransform, uint32_t dwRop, int32_t transparent);

  // ---- state and objects ----
  void SelectObjectFromIndex(uint32_t Index);
  void CreateFont(const TEmrExtCreateFontIndirectW& R);
  // Refreshes the canvas mapping from the state; with XForm, first updates the world
  // transform (Mode: MWT_*).
  void ScaleMatrix(const TXForm* XForm, int Mode);
  void InitMetaRgn(const TInclusiveRect& Bounds);
  TPdfBox GetClipRect() const;
  void SaveDC();
  void RestoreDC();

  // What was written last, so nothing is written twice; -1 = nothing yet.
  int32_t fStrokeColor = -1, fFillColor = -1, fPenStyle = -1;
  float fPenWidth = -1.0f;  // points
  bool fInLined = false;    // a line segment waits for its stroke
  TXForm fInitTransformMatrix;
  TPdfBox fInitMetaRgn;
  std::vector<TPdfEnumObject> obj;
  int nDC = 0;
  std::array<TPdfEnumState, kMaxStates> DC;

 private:
  // One overload per record kind; EnumEMFFunc picks the one of the record's type.
  void Replay(const TEmrHeader& r);
  void Replay(const TEmrEof&) {}      // the end changes nothing
  void Replay(const TEmrSetRop2&) {}  // only copying is drawn (see DrawBitmap)
  void Replay(const TEmrSetBkMode& r);
  void Replay(const TEmrSetTextAlign& r);
  void Replay(const TEmrSetTextColor& r);
  void Replay(const TEmrSetBkColor& r);
  void Replay(const TEmrSetStretchBltMode& r);
  void Replay(const TEmrMoveToEx& r) { MoveToEx(r.ptl); }
  void Replay(const TEmrLineTo& r) { LineTo(r.ptl); }
  void Replay(const TEmrSaveDC&) { SaveDC(); }
  void Replay(const TEmrRestoreDC&) { RestoreDC(); }
  void Replay(const TEmrSelectObject& r) { SelectObjectFromIndex(r.ihObject); }
  void Replay(const TEmrCreatePen& r);
  void Replay(const TEmrCreateBrushIndirect& r);
  void Replay(const TEmrExtCreateFontIndirectW& r) { CreateFont(r); }
  void Replay(const TEmrDeleteObject& r);
  void Replay(const TEmrBitBlt& r);  // a brush fill without source
  void Replay(const TEmrExtTextOutW& r) { TextOut(r); }
  void Replay(const TEmrStretchBlt& r);

  // A pending line is stroked before the pen changes (changes: the new pen differs).
  void SettlePendingLine(bool penChanges);
  TPdfEnumObject* Object(uint32_t handle);

  TPdfCanvasGDI& fCanvas;
};

}  // namespace certfill::pdf
