/*
 * Builds the document's object graph and writes it out. NewDoc registers catalog, information
 * dictionary and page-tree root in that order; AddPage adds each page and its content stream to
 * the object table and the page tree and rebinds the canvas. During a save fSaveToStreamWriter is
 * set from Begin until End or a failure, and objects are written in number order, each once, with
 * SaveAtTheEnd ones left for End, which then writes the table and the trailer.
 */
#include "pdf/document.h"

#include <utility>

#include "file/atomic_file.h"
#include "text/code_page.h"
#include "pdf/errors.h"
#include "pdf/font_families.h"

namespace certfill::pdf {

TPdfTrailer::TPdfTrailer(TPdfObjectMgr* AObjectMgr)
    : FAttributes(std::make_unique<TPdfDictionary>(AObjectMgr)) {
  // Set to the object count just before the trailer is written.
  FAttributes->AddItem("Size", 0);
}

void TPdfTrailer::WriteTo(TPdfWrite& W) {
  W.Add("trailer\n");
  FAttributes->WriteTo(W);
  W.Add("\nstartxref\n").Add(FXrefAddress).Add("\n%%EOF\n");
}

TPdfDocument::TPdfDocument(uint32_t ACodePage, const std::vector<std::string>* AInstalledFamilies)
    : FCharSet(0), FCodePage(ACodePage != 0 ? ACodePage : text::kDefaultCodePage) {
  FCharSet = text::CharSetOfCodePage(FCodePage);
  FCanvas = std::make_unique<TPdfCanvas>(*this);
  FTrueTypeFonts = AInstalledFamilies ? *AInstalledFamilies : InstalledFontFamilies();
  fFontFallBackIndex = pdf::FontFallBackIndex(FTrueTypeFonts);
  NewDoc();
}

// The content first, with the canvas detached from it, then the canvas (a member).
TPdfDocument::~TPdfDocument() {
  // Qualified so this class's FreeDoc runs; an override in a derived class is not reached from
  // here.
  TPdfDocument::FreeDoc();
}

void TPdfDocument::FreeDoc() {
  // Detached first so the canvas keeps no pointers into pages freed below.
  if (FCanvas) FCanvas->SetPage(nullptr);
  fSaveToStreamWriter.reset();
  fRawPages.clear();
  FCurrentPages = nullptr;
  FXObjectList.reset();
  FRoot.reset();
  FInfo.reset();
  FXref.reset();
  FTrailer.reset();
}

void TPdfDocument::NewDoc() {
  FreeDoc();
  FXref = std::make_unique<TPdfXref>();
  FTrailer = std::make_unique<TPdfTrailer>(FXref.get());
  FXObjectList = std::make_unique<TPdfArray>(FXref.get());
  // Not registered in the object table, so WriteObjects never reaches it.
  FXObjectList->SetSaveAtTheEnd(true);

  // The order of AddObject calls fixes the numbers: catalog 1, info 2, page tree 3.
  auto* catalog = FXref->AddObject(std::make_unique<TPdfDictionary>(FXref.get()));
  catalog->AddItem("Type", "Catalog");
  catalog->AddItem("PageLayout", "SinglePage");
  FTrailer->Attributes().AddItem("Root", catalog);
  FRoot = std::make_unique<TPdfCatalog>();
  FRoot->SetData(catalog);

  CreateInfo();
  FInfo->SetCreationDate(PdfNow());
  CreatePages();
}

void TPdfDocument::CreateInfo() {
  auto* info = FXref->AddObject(std::make_unique<TPdfDictionary>(FXref.get()));
  info->AddItemText("Producer", kPdfProducer);
  FTrailer->Attributes().AddItem("Info", info);
  FInfo = std::make_unique<TPdfInfo>();
  FInfo->SetData(info);
}

void TPdfDocument::CreatePages() {
  auto* pages = FXref->AddObject(std::make_unique<TPdfDictionary>(FXref.get()));
  // Held back because Kids and Count grow with every AddPage; the final pass writes them complete.
  pages->SetSaveAtTheEnd(true);
  pages->AddItem("Type", "Pages");
  pages->AddItem("Kids", std::make_unique<TPdfArray>(FXref.get()));
  pages->AddItem("Count", 0);
  FRoot->SetPages(pages);
  FCurrentPages = pages;
}

TPdfInfo& TPdfDocument::Info() {
  if (!FInfo) CreateInfo();
  return *FInfo;
}

std::unique_ptr<TPdfPage> TPdfDocument::CreatePage() {
  return std::make_unique<TPdfPage>(*this);
}

TPdfPage* TPdfDocument::AddPage() {
  if (!FCurrentPages) throw EPdfInvalidOperation("AddPage");
  TPdfPage* page = FXref->AddObject(CreatePage());
  fRawPages.push_back(page);

  TPdfArray* kids = FCurrentPages->PdfArrayByName("Kids");
  TPdfNumber* count = FCurrentPages->PdfNumberByName("Count");
  CERTFILL_PDF_ASSERT(kids && count);  // made by CreatePages
  kids->AddItem(page);
  count->SetValue(kids->ItemCount());

  page->AddItem("Type", "Page");
  page->AddItem("Parent", FCurrentPages);
  auto* resources = page->AddItem("Resources", std::make_unique<TPdfDictionary>(FXref.get()));
  resources->AddItem("Font", std::make_unique<TPdfDictionary>(FXref.get()));
  resources->AddItem("XObject", std::make_unique<TPdfDictionary>(FXref.get()));
  resources->AddItem("ProcSet", TPdfArray::CreateNames(FXref.get(), {"PDF", "Text", "ImageC"}));

  // Registered right after the page, so page and stream take consecutive numbers n and n+1.
  page->AddItem("Contents", TPdfStream::CreateRegistered(*this));
  FCanvas->SetPage(page);
  return page;
}

void TPdfDocument::SetDefaultPageLandscape(bool AValue) {
  // E.g. the default 595x842 becomes 842x595; asking for landscape again leaves it.
  if (AValue != DefaultPageLandscape()) std::swap(FDefaultPageWidth, FDefaultPageHeight);
}

void TPdfDocument::SaveToStream(TByteStream& AStream, const TPdfDateTime& ForceModDate) {
  // Checked before Begin, so a document without a page writes nothing.
  if (!FCanvas->Page()) throw EPdfInvalidOperation("GetPage");
  try {
    SaveToStreamDirectBegin(AStream, ForceModDate);
    SaveToStreamDirectEnd();
  } catch (...) {
    // Clears the writer so the next SaveToStreamDirectBegin is not refused.
    AbortSave();
    throw;
  }
}

void TPdfDocument::SaveToStreamDirectBegin(TByteStream& AStream, const TPdfDateTime& ForceModDate) {
  if (fSaveToStreamWriter) throw EPdfInvalidOperation("SaveToStreamDirectBegin called twice");
  Info().SetModDate(ForceModDate.IsZero() ? PdfNow() : ForceModDate);
  // Every object is written once per save.
  for (int i = 1; i < FXref->ItemCount(); ++i) FXref->Items(i).SetByteOffset(-1);
  fSaveToStreamWriter = std::make_unique<TPdfWrite>(this, AStream);
  fSaveToStreamWriter->Add("%PDF-1.3\n");
}

void TPdfDocument::WriteObjects(bool includeHeldBack) {
  TPdfWrite& W = *fSaveToStreamWriter;
  for (int i = 1; i < FXref->ItemCount(); ++i) {
    TPdfXrefEntry& entry = FXref->Items(i);
    // A positive offset means written already in this save.
    if (entry.ByteOffset() > 0 || (!includeHeldBack && entry.Value()->SaveAtTheEnd())) continue;
    // Recorded before writing, so it is the byte position where the object begins.
    entry.SetByteOffset(W.Position());
    entry.Value()->WriteValueTo(W);
  }
}

void TPdfDocument::SaveToStreamDirectPageFlush(bool FlushCurrentPageNow) {
  if (!fSaveToStreamWriter || !FCanvas->Page())
    throw EPdfInvalidOperation("SaveToStreamDirectPageFlush");
  if (FlushCurrentPageNow) FCanvas->Page()->ForceSaveNow();
  WriteObjects(false);
}

void TPdfDocument::SaveToStreamDirectEnd() {
  if (!fSaveToStreamWriter) throw EPdfInvalidOperation("SaveToStreamDirectEnd");
  // Resets the writer on every exit from here, normal or thrown.
  struct EndSave {
    TPdfDocument* doc;
    ~EndSave() { doc->AbortSave(); }
  } endSave{this};
  TPdfWrite& W = *fSaveToStreamWriter;
  PrepareFontsForSaving();
  WriteObjects(true);
  FTrailer->SetXrefAddress(W.Position());
  FXref->WriteTo(W);
  // Size is set only once the table is complete.
  FTrailer->Attributes().PdfNumberByName("Size")->SetValue(FXref->ItemCount());
  FTrailer->WriteTo(W);
  W.Save();
}

bool TPdfDocument::SaveToFile(const std::filesystem::path& aFileName) {
  if (fSaveToStreamWriter) return false;  // a direct save is under way; leave it alone
  try {
    AtomicFile file(aFileName);
    TFileByteStream stream(file);
    try {
      SaveToStream(stream);
    } catch (...) {
      AbortSave();  // a derived SaveToStream may leave the save open
      throw;
    }
    // Reached only if SaveToStream returned; any exception skips Commit and yields false.
    file.Commit();
    return true;
  } catch (...) {
    return false;
  }
}

}  // namespace certfill::pdf
