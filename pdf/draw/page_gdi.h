// TPdfPageGDI: a page that carries a drawing surface and its recording. Its drawing goes
// through these states:
//   no surface  - right after AddPage; the content stream stays empty;
//   recording   - after the first use of the document's PageCanvas (CreatePageCanvas);
//   finished    - after FlushPageCanvas (the next AddPage, or saving): only the finished
//                 recording is kept, the surface is gone;
//   restored    - while saving: the finished recording is the current one, replayed into the
//                 page's content stream, then finished again (ReleasePageCurrentMetaFile);
//   written     - flushed during a direct save: its content is in the file, its recording gone.
// A surface asked for on a finished page continues its recording. The page owns the surface
// and the recordings.
#pragma once

#include <memory>

#include "pdf/draw/geometry.h"
#include "pdf/draw/recording.h"
#include "pdf/draw/recording_canvas.h"
#include "pdf/font/measuring_device.h"
#include "pdf/page.h"

namespace certfill::pdf {

class TPdfPageGDI : public TPdfPage {
 public:
  explicit TPdfPageGDI(TPdfDocument& ADoc);
  ~TPdfPageGDI() override;

  // Makes the current recording: an empty one of the page's logical size, holding the
  // finished recording when there is one. Assertion failure when the page has a current
  // recording already.
  void SetPageCurrentMetaFile();
  // SetPageCurrentMetaFile, then the surface on it, measuring with ADC.
  void CreatePageCanvas(TMeasuringDevice& ADC);
  // When the page has a surface: finishes it, frees it and keeps the recording as the
  // finished one (assertion failure when there is no current recording). Otherwise nothing.
  void FlushPageCanvas();
  // Ends a replay: the current recording becomes the finished one again.
  void ReleasePageCurrentMetaFile();
  // After the page's content was written for good: its finished recording goes.
  void DropPageMetaFile() { fPageMetaFile.reset(); }

  TRecordingCanvas* PageCurrentCanvas() const { return fPageCurrentCanvas.get(); }
  TRecording* PageCurrentMetaFile() const { return fPageCurrentMetaFile.get(); }
  // The finished recording, or nullptr.
  const TRecording* PageMetaFile() const { return fPageMetaFile.get(); }
  // The surface's logical size, set when the surface is made: each side of the media box in
  // points × ScreenLogPixels / 72, rounded.
  TSize PageCanvasSize() const { return fPageCanvasSize; }

 private:
  std::unique_ptr<TRecording> fPageMetaFile;  // finished; kept as the record list itself
  TSize fPageCanvasSize;
  std::unique_ptr<TRecording> fPageCurrentMetaFile;
  // Declared after the recording it writes into, so it goes first.
  std::unique_ptr<TRecordingCanvas> fPageCurrentCanvas;
};

}  // namespace certfill::pdf
