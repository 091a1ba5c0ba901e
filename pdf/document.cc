#include "pdf/document.h"

#include <utility>

#include "file/atomic_file.h"
#include "text/code_page.h"
#include "pdf/errors.h"
#include "pdf/font_families.h"

namespace certfill::pdf {

namespace {

struct PaperSize {
  uint32_t width, height;
};
// Points, portrait, in the order of TPdfPaperSize.
constexpr PaperSize kPaperSizes[] = {{595, 842},   {419, 595},   {842, 1190}, {1190, 1683},
                                     {1683, 2382}, {2382, 3369}, {612, 792},  {612, 1008}};

std::string_view FileHeader(TPdfFileFormat format) {
  switch (format) {
    case pdf14:
      return "%PDF-1.4\n%\xE4\xE5\xE6\xF0\n";
    case pdf15:
      return "%PDF-1.5\n%\xF1\xF2\xF3\xF4\n";
    case pdf16:
      return "%PDF-1.6\n%\xF5\xF6\xF7\xF8\n";
    default:
      return "%PDF-1.3\n";
  }
}

}  // namespace

TPdfTrailer::TPdfTrailer(TPdfObjectMgr* AObjectMgr)
    : FAttributes(std::make_unique<TPdfDictionary>(AObjectMgr)) {
  FAttributes->AddItem("Size", 0);
}

void TPdfTrailer::WriteTo(TPdfWrite& W) {
  W.Add("trailer\n");
  FAttributes->WriteTo(W);
  W.Add("\nstartxref\n").Add(FXrefAddress).Add("\n%%EOF\n");
}

TPdfDocument::TPdfDocument(bool AUseOutlines, uint32_t ACodePage, bool APDFA1,
                           const std::vector<std::string>* AInstalledFamilies)
    : FUseOutlines(AUseOutlines),
      FCharSet(0),
      FCodePage(ACodePage != 0 ? ACodePage : text::kDefaultCodePage),
      fPDFA1(APDFA1) {
  FCharSet = text::CharSetOfCodePage(FCodePage);
  SetDefaultPaperSize(psA4);
  FCanvas = std::make_unique<TPdfCanvas>(*this);
  FTrueTypeFonts = AInstalledFamilies ? *AInstalledFamilies : InstalledFontFamilies();
  fFontFallBackIndex = pdf::FontFallBackIndex(FTrueTypeFonts);
  NewDoc();
}

// The content first, with the canvas detached from it, then the canvas (a member).
TPdfDocument::~TPdfDocument() {
  TPdfDocument::FreeDoc();
}

void TPdfDocument::FreeDoc() {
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
  FXObjectList->SetSaveAtTheEnd(true);

  auto* catalog = FXref->AddObject(std::make_unique<TPdfDictionary>(FXref.get()));
  catalog->AddItem("Type", "Catalog");
  FTrailer->Attributes().AddItem("Root", catalog);
  FRoot = std::make_unique<TPdfCatalog>(*this);
  FRoot->SetData(catalog);
  FRoot->SetPageLayout(plSinglePage);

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

  page->AddItem("Contents", TPdfStream::CreateRegistered(*this));
  FCanvas->SetPage(page);
  return page;
}

void TPdfDocument::SetDefaultPaperSize(TPdfPaperSize AValue) {
  FDefaultPaperSize = AValue;
  if (AValue == psUserDefined) return;
  FDefaultPageWidth = kPaperSizes[AValue].width;
  FDefaultPageHeight = kPaperSizes[AValue].height;
}

void TPdfDocument::SetDefaultPageWidth(uint32_t AValue) {
  FDefaultPageWidth = AValue;
  FDefaultPaperSize = psUserDefined;
}

void TPdfDocument::SetDefaultPageHeight(uint32_t AValue) {
  FDefaultPageHeight = AValue;
  FDefaultPaperSize = psUserDefined;
}

void TPdfDocument::SetDefaultPageLandscape(bool AValue) {
  if (AValue != DefaultPageLandscape()) std::swap(FDefaultPageWidth, FDefaultPageHeight);
}

void TPdfDocument::SaveToStream(TByteStream& AStream, const TPdfDateTime& ForceModDate) {
  if (!FCanvas->Page()) throw EPdfInvalidOperation("GetPage");
  try {
    SaveToStreamDirectBegin(AStream, ForceModDate);
    SaveToStreamDirectEnd();
  } catch (...) {
    AbortSave();
    throw;
  }
}

void TPdfDocument::SaveToStreamDirectBegin(TByteStream& AStream, const TPdfDateTime& ForceModDate) {
  if (fSaveToStreamWriter) throw EPdfInvalidOperation("SaveToStreamDirectBegin called twice");
  Info().SetModDate(ForceModDate.IsZero() ? PdfNow() : ForceModDate);
  FRoot->SaveOpenAction();
  // Every object is written once per save.
  for (int i = 1; i < FXref->ItemCount(); ++i) FXref->Items(i).SetByteOffset(-1);
  fSaveToStreamWriter = std::make_unique<TPdfWrite>(this, AStream);
  fSaveToStreamWriter->Add(FileHeader(fFileFormat));
}

void TPdfDocument::WriteObjects(bool includeHeldBack) {
  TPdfWrite& W = *fSaveToStreamWriter;
  for (int i = 1; i < FXref->ItemCount(); ++i) {
    TPdfXrefEntry& entry = FXref->Items(i);
    if (entry.ByteOffset() > 0 || (!includeHeldBack && entry.Value()->SaveAtTheEnd())) continue;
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
  struct EndSave {
    TPdfDocument* doc;
    ~EndSave() { doc->AbortSave(); }
  } endSave{this};
  TPdfWrite& W = *fSaveToStreamWriter;
  PrepareFontsForSaving();
  WriteObjects(true);
  FTrailer->SetXrefAddress(W.Position());
  FXref->WriteTo(W);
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
    file.Commit();
    return true;
  } catch (...) {
    return false;
  }
}

}  // namespace certfill::pdf
