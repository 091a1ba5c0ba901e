#include "pdf/stream.h"

#include <libdeflate.h>

#include <memory>
#include <new>

#include "pdf/document.h"
#include "pdf/errors.h"
#include "pdf/xref.h"

namespace certfill::pdf {

namespace {

constexpr size_t kMinCompressedSize = 100;  // below this, deflate would not pay off
// The fastest of libdeflate's levels whose output on our streams (page contents, font programs,
// images) is, all streams together, no larger than zlib's level 7.
constexpr int kDeflateLevel = 5;

struct CompressorDeleter {
  void operator()(libdeflate_compressor* c) const { libdeflate_free_compressor(c); }
};

}  // namespace

std::string CompressFlate(std::string_view data) {
  // A compressor holds a few hundred kilobytes of tables: one per thread, kept.
  thread_local std::unique_ptr<libdeflate_compressor, CompressorDeleter> compressor;
  if (!compressor) {
    compressor.reset(libdeflate_alloc_compressor(kDeflateLevel));
    if (!compressor) throw std::bad_alloc();
  }
  std::string out(libdeflate_zlib_compress_bound(compressor.get(), data.size()), '\0');
  const size_t size =
      libdeflate_zlib_compress(compressor.get(), data.data(), data.size(), out.data(), out.size());
  if (size == 0) throw EPdfCompressionError("CompressFlate");  // the bound was too small
  out.resize(size);
  return out;
}

TPdfStream::TPdfStream(TPdfDocument* doc)
    : FAttributes(std::make_unique<TPdfDictionary>()),
      fDoc(doc),
      FContent(std::make_unique<TMemoryByteStream>()),
      FWriter(std::make_unique<TPdfWrite>(doc, *FContent)) {
  FAttributes->AddItem("Length", 0);
  if (!doc || doc->CompressionMethod() == cmFlateDecode) FFilter = "FlateDecode";
}

TPdfStream::~TPdfStream() = default;

void TPdfStream::Restart() {
  FContent->Clear();
  FWriter = std::make_unique<TPdfWrite>(fDoc, *FContent);
  FAttributes->RemoveItem("Filter");
  FFilter = !fDoc || fDoc->CompressionMethod() == cmFlateDecode ? "FlateDecode" : "";
}

TPdfStream* TPdfStream::CreateRegistered(TPdfDocument& doc) {
  auto* stream = doc.Xref().AddObject(std::make_unique<TPdfStream>(&doc));
  stream->FAttributes->SetObjectMgr(&doc.Xref());
  return stream;
}

void TPdfStream::InternalWriteTo(TPdfWrite& W) {
  TPdfNumber* length = FAttributes->PdfNumberByName("Length");
  if (!length) length = FAttributes->AddItem("Length", 0);
  FWriter->Save();
  const std::string& content = FContent->Data();
  std::string compressed;
  std::string_view bytes = content;
  if (FFilter == "FlateDecode") {
    if (content.size() < kMinCompressedSize) {
      FFilter.clear();
    } else {
      compressed = CompressFlate(content);
      bytes = compressed;
    }
  }
  length->SetValue(static_cast<int32_t>(bytes.size()));
  if (!FFilter.empty()) FAttributes->AddItem("Filter", std::string_view(FFilter));
  FAttributes->WriteTo(W);
  W.Add("\nstream\n").Add(bytes).Add("\nendstream");
  // The content is consumed: a written page does not keep its bytes during the rest of a save.
  FContent->Clear();
  FWriter = std::make_unique<TPdfWrite>(fDoc, *FContent);
}

}  // namespace certfill::pdf
