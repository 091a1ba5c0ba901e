// TPdfDocument: one PDF file built in memory and written out. It owns the object
// table (and through it every indirect object: catalog, information dictionary, page tree,
// pages, content streams), the wrappers, the trailer and the canvas bound to the page added
// last. Saving runs in three steps (begin, page flushes, end) so that the drawing layer
// (TPdfDocumentGDI) can write each page's objects as soon as the page is rendered; the base
// class saves with begin and end only. The file layout:
//   "%PDF-1.3\n", objects written at page flushes, every other object in number order
//   ("n 0 obj\n...\nendobj\n"), "xref" with one 20-byte line per object number, and
//   "trailer\n<</Size n/Root 1 0 R/Info 2 0 R>>\nstartxref\n<offset>\n%%EOF\n".
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "pdf/array.h"
#include "pdf/byte_stream.h"
#include "pdf/canvas.h"
#include "pdf/date.h"
#include "pdf/dict.h"
#include "pdf/info.h"
#include "pdf/page.h"
#include "pdf/pdf_write.h"
#include "pdf/stream.h"
#include "pdf/xref.h"

namespace certfill::pdf {

enum TPdfCompressionMethod { cmNone, cmFlateDecode };

// The text every information dictionary starts with under "Producer".
inline constexpr const char* kPdfProducer = "certfill PDF engine 1.0";

// The trailer: its direct dictionary ("Size", "Root", "Info") and the offset of the table.
class TPdfTrailer {
 public:
  explicit TPdfTrailer(TPdfObjectMgr* AObjectMgr);
  TPdfDictionary& Attributes() { return *FAttributes; }
  int64_t XrefAddress() const { return FXrefAddress; }
  void SetXrefAddress(int64_t v) { FXrefAddress = v; }
  // "trailer\n<<...>>\nstartxref\n<offset>\n%%EOF\n"
  void WriteTo(TPdfWrite& W);

 private:
  std::unique_ptr<TPdfDictionary> FAttributes;
  int64_t FXrefAddress = 0;
};

class TPdfDocument {
 public:
  // ACodePage 0 means the system's code page: 1251, as on a Russian Windows.
  // AInstalledFamilies: the installed family list when the caller has it already (listing the
  // families takes milliseconds); else the document lists them itself.
  explicit TPdfDocument(uint32_t ACodePage = 0,
                        const std::vector<std::string>* AInstalledFamilies = nullptr);
  virtual ~TPdfDocument();
  TPdfDocument(const TPdfDocument&) = delete;
  TPdfDocument& operator=(const TPdfDocument&) = delete;

  // Frees all content and builds the empty document again: catalog (object 1), information
  // dictionary (2) with "Producer" and "CreationDate" = now, page-tree root (3).
  void NewDoc();

  // Adds a page of the default size with its resources and content stream, registered as the
  // next two objects, and binds the canvas to it. EPdfInvalidOperation "AddPage" without a
  // page-tree root.
  virtual TPdfPage* AddPage();

  // Writes the whole file. The base class needs a current page (EPdfInvalidOperation
  // "GetPage", nothing written). A zero ForceModDate means now.
  virtual void SaveToStream(TByteStream& AStream, const TPdfDateTime& ForceModDate = {});
  // Step 1: sets "ModDate", writes the header. "SaveToStreamDirectBegin called twice" while a
  // save is in progress.
  void SaveToStreamDirectBegin(TByteStream& AStream, const TPdfDateTime& ForceModDate = {});
  // Step 2: writes every object not written yet and not held back (the current page too when
  // FlushCurrentPageNow). "SaveToStreamDirectPageFlush" without a save in progress or a page.
  virtual void SaveToStreamDirectPageFlush(bool FlushCurrentPageNow = false);
  // Step 3: the fonts complete their objects, every remaining object is written, then the
  // table and the trailer. "SaveToStreamDirectEnd" without a save in progress. The save is over
  // afterwards, also after an error.
  void SaveToStreamDirectEnd();
  // Writes the file atomically: true when the whole file was written and
  // put in place; false on any failure, with nothing left behind and an existing file intact.
  bool SaveToFile(const std::filesystem::path& aFileName);

  TPdfInfo& Info();
  TPdfCatalog& Root() { return *FRoot; }
  TPdfCanvas& Canvas() { return *FCanvas; }
  TPdfXref& Xref() { return *FXref; }
  TPdfTrailer& Trailer() { return *FTrailer; }
  // The page-tree root new pages go to.
  TPdfDictionary* CurrentPages() const { return FCurrentPages; }
  // The pages in order of addition (owned by the object table).
  const std::vector<TPdfPage*>& RawPages() const { return fRawPages; }
  // Registry of the images and forms used; held back and never written.
  TPdfArray& XObjectList() { return *FXObjectList; }

  // The size of new pages in points: A4, portrait unless set to landscape.
  uint32_t DefaultPageWidth() const { return FDefaultPageWidth; }
  uint32_t DefaultPageHeight() const { return FDefaultPageHeight; }
  bool DefaultPageLandscape() const { return FDefaultPageHeight < FDefaultPageWidth; }
  // Setting the other orientation swaps width and height; the current one does nothing.
  void SetDefaultPageLandscape(bool AValue);

  // Drawing units per inch (72 / ScreenLogPixels points per unit); read by the canvas when it
  // is bound to a page, so set it before the first AddPage. 96 by default.
  int ScreenLogPixels() const { return FScreenLogPixels; }
  void SetScreenLogPixels(int AValue) { FScreenLogPixels = AValue; }

  TPdfCompressionMethod CompressionMethod() const { return FCompressionMethod; }
  void SetCompressionMethod(TPdfCompressionMethod AValue) { FCompressionMethod = AValue; }
  uint32_t CodePage() const { return FCodePage; }
  int32_t CharSet() const { return FCharSet; }

  // The installed font families, sorted (font_families.h), and the fallback face's index
  // into them (-1 for none).
  const std::vector<std::string>& TrueTypeFonts() const { return FTrueTypeFonts; }
  int FontFallBackIndex() const { return fFontFallBackIndex; }

  // The file writer while a save is in progress, else nullptr.
  TPdfWrite* SaveToStreamWriter() const { return fSaveToStreamWriter.get(); }

 protected:
  // The page class of AddPage (TPdfPage here; TPdfPageGDI in the drawing layer).
  virtual std::unique_ptr<TPdfPage> CreatePage();
  // Frees the content (registries, wrappers, object table, trailer). A derived class frees
  // what it keeps of that content (fonts) first, then calls this.
  virtual void FreeDoc();
  // Step 2 of SaveToStreamDirectEnd: the fonts complete their objects. Nothing here.
  virtual void PrepareFontsForSaving() {}
  // Writes each object from number 1 up that is not written yet (and not held back unless
  // includeHeldBack), recording its offset.
  void WriteObjects(bool includeHeldBack);
  // Ends a save that failed half-way, so the document can be saved or freed normally.
  void AbortSave() { fSaveToStreamWriter.reset(); }

  std::unique_ptr<TPdfCatalog> FRoot;
  TPdfDictionary* FCurrentPages = nullptr;
  std::unique_ptr<TPdfCanvas> FCanvas;
  std::unique_ptr<TPdfTrailer> FTrailer;
  std::unique_ptr<TPdfXref> FXref;
  std::unique_ptr<TPdfInfo> FInfo;
  std::unique_ptr<TPdfArray> FXObjectList;
  uint32_t FDefaultPageWidth = 595;
  uint32_t FDefaultPageHeight = 842;
  TPdfCompressionMethod FCompressionMethod = cmFlateDecode;
  int32_t FCharSet;
  uint32_t FCodePage;
  std::vector<std::string> FTrueTypeFonts;
  int FScreenLogPixels = 96;
  std::vector<TPdfPage*> fRawPages;
  int fFontFallBackIndex = -1;
  std::unique_ptr<TPdfWrite> fSaveToStreamWriter;

 private:
  void CreateInfo();
  void CreatePages();
};

}  // namespace certfill::pdf
