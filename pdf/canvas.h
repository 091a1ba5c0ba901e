// TPdfCanvas: the content writer of a document (one per document), bound to the page added
// last. This layer gives it its target; the operators and the replay of recorded drawing come
// with the drawing layer, which derives from it and replaces the document's
// canvas (TPdfDocument::FCanvas).
#pragma once

#include "pdf/dict.h"
#include "pdf/stream.h"

namespace certfill::pdf {

class TPdfDocument;
class TPdfPage;

class TPdfCanvas {
 public:
  explicit TPdfCanvas(TPdfDocument& ADoc) : FDoc(ADoc) {}
  virtual ~TPdfCanvas() = default;
  TPdfCanvas(const TPdfCanvas&) = delete;
  TPdfCanvas& operator=(const TPdfCanvas&) = delete;

  // Makes APage the target: its "Resources"/"Font" dictionary, its "Contents" stream, and the
  // factor 72 / ScreenLogPixels from drawing units to points. nullptr detaches the canvas.
  virtual void SetPage(TPdfPage* APage);

  TPdfDocument& Doc() const { return FDoc; }
  TPdfPage* Page() const { return FPage; }
  // The page's content stream, or nullptr.
  TPdfStream* Contents() const { return FContents; }
  // The page's font resources, or nullptr.
  TPdfDictionary* PageFontList() const { return FPageFontList; }
  float Factor() const { return FFactor; }

 protected:
  TPdfDocument& FDoc;
  TPdfPage* FPage = nullptr;
  TPdfDictionary* FPageFontList = nullptr;
  TPdfStream* FContents = nullptr;
  float FFactor = 1;
};

}  // namespace certfill::pdf
