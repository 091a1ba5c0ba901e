// TPdfDocumentGDI: a PDF document whose pages are drawn on recording surfaces. The page
// generators add a page, draw on PageCanvas() (fetched anew for every call: after AddPage the
// previous page's surface is gone), and save; saving replays every page's recording into its
// content stream, page by page, writing each page's objects as soon as it is replayed.
//
//   TPdfDocumentGDI doc;
//   doc.SetScreenLogPixels(254);               // logical units of 0.1 mm; before AddPage
//   doc.SetDefaultPageLandscape(true);
//   doc.AddPage();
//   doc.PageCanvas().Font().SetName("Times");
//   doc.PageCanvas().Font().SetSize(29);
//   doc.PageCanvas().TextOut(100, 200, "ДУБЛИКАТ");
//   doc.SaveToFile("out.pdf");
//
// The document owns its measuring device (and with it the font source) unless it is given a
// font source to share, which must then outlive it. Its font registry is built on that same
// font source, so the widths written are those the surface measured with.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "pdf/document.h"
#include "pdf/image/bitmap.h"
#include "pdf/draw/canvas_gdi.h"
#include "pdf/font/font_registry.h"
#include "pdf/image/image.h"
#include "pdf/font/measuring_device.h"
#include "pdf/draw/page_gdi.h"
#include "pdf/draw/recording_canvas.h"

namespace certfill::pdf {

class TPdfDocumentGDI : public TPdfDocument {
 public:
  explicit TPdfDocumentGDI(uint32_t ACodePage = 0, FontSource* ASharedFonts = nullptr);
  ~TPdfDocumentGDI() override;

  // Finishes the surface of the page added before, then adds a page whose content stream is
  // held back to the end of the file. The new page has no surface yet.
  TPdfPageGDI* AddPage() override;

  // The current page's surface, made on first use. EPdfInvalidOperation "PageCanvas" when
  // the document has no page.
  TRecordingCanvas& PageCanvas();
  // The current page's logical size (making its surface when needed); (0, 0) without a page.
  TSize PageCanvasSize();
  // The page added last, or nullptr.
  TPdfPageGDI* CurrentPage() const;

  // Replays each page's recording into its content stream, flushing after each page.
  // EPdfInvalidOperation "GetPage" without a page.
  void SaveToStream(TByteStream& AStream, const TPdfDateTime& ForceModDate = {}) override;
  // For direct saving: the current page, when it has a surface and no finished recording, is
  // replayed at once and written with this flush.
  void SaveToStreamDirectPageFlush(bool FlushCurrentPageNow = false) override;

  TPdfCanvasGDI& Canvas() { return static_cast<TPdfCanvasGDI&>(*FCanvas); }
  TMeasuringDevice& DC() { return *FDC; }
  FontSource& Fonts() { return FDC->Fonts(); }
  // The document's fonts, made on first use.
  TPdfFontRegistry& FontRegistry();

  // ---- images and the XObject registry (document_images.cc) ----
  // The name of the image of B: that of an identical bitmap registered before (same size and
  // hash), else "Img<n>" for a new image, n being the number of XObjects registered so far.
  // With DrawAt (points: left, lower edge, width, height) the image is drawn there on the
  // current page, clipped to ClipRc when given.
  std::string CreateOrGetImage(const Bitmap& B, const std::optional<TPdfBox>& DrawAt = {},
                               const std::optional<TPdfBox>& ClipRc = {});
  // The name of the first registered image of that size and (non-zero) hash, or empty.
  std::string GetXObjectImageName(const THash128Rec& Hash, int Width, int Height) const;
  // Enters AXObject in the object table and registers it. EPdfInvalidValue "AddXObject: dup
  // name <name>" and "AddXObject: invalid TPdfImage <name>" (no Type /XObject or no Subtype).
  TPdfXObject* AddXObject(std::string_view AName, std::unique_ptr<TPdfXObject> AXObject);
  // Registers an XObject the object table owns already and gives it the name; its index in
  // the registry, or -1 when it has a name already (nothing done). EPdfInvalidValue
  // "RegisterXObject: no AObject", "RegisterXObject: no XObject", "RegisterXObject: dup name
  // <name>"; EPdfInvalidOperation "RegisterXObject" for an object outside the table.
  int RegisterXObject(TPdfObject* AObject, std::string_view AName);
  // The registered XObject of that name, or nullptr; its index, or -1.
  TPdfXObject* GetXObject(std::string_view AName) const;
  int GetXObjectIndex(std::string_view AName) const;

 protected:
  std::unique_ptr<TPdfPage> CreatePage() override;
  // The fonts go before the object table they point into.
  void FreeDoc() override;
  void PrepareFontsForSaving() override;

 private:
  // Replays the page's finished recording into its content stream.
  void RenderPage(TPdfPageGDI& page);

  std::unique_ptr<TMeasuringDevice> FDC;
  std::unique_ptr<TPdfFontRegistry> fFontRegistry;  // uses FDC's font source: declared after
};

}  // namespace certfill::pdf
