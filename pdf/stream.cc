#include "pdf/stream.h"

#include <zlib.h>

#include <new>

#include "pdf/document.h"
#include "pdf/errors.h"
#include "pdf/xref.h"

namespace certfill::pdf {

namespace {
constexpr size_t kMinCompressedSize = 100;  // below this, deflate would not pay off
}

std::string CompressFlate(std::string_view data) {
  z_stream z{};
  int rc = deflateInit2(&z, 7, Z_DEFLATED, 15, 8, Z_DEFAULT_STRATEGY);
  if (rc == Z_MEM_ERROR) throw std::bad_alloc();
  if (rc != Z_OK) throw EPdfCompressionError(rc, "CompressStream");
  struct End {
    z_stream* z;
    ~End() { deflateEnd(z); }
  } end{&z};
  std::string out(deflateBound(&z, static_cast<uLong>(data.size())), '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  z.avail_in = static_cast<uInt>(data.size());
  size_t done = 0;
  for (;;) {
    if (done == out.size()) out.resize(out.size() * 2 + 64);
    z.next_out = reinterpret_cast<Bytef*>(out.data() + done);
    z.avail_out = static_cast<uInt>(out.size() - done);
    rc = deflate(&z, Z_FINISH);  // deflateBound makes this a single pass in practice
    done = out.size() - z.avail_out;
    if (rc == Z_STREAM_END) break;
    if (rc == Z_MEM_ERROR) throw std::bad_alloc();
    // Z_OK and Z_BUF_ERROR only ask for more room; anything else is a real failure.
    if ((rc != Z_OK && rc != Z_BUF_ERROR) || (rc == Z_BUF_ERROR && z.avail_out != 0))
      throw EPdfCompressionError(rc, "CompressStream");
  }
  out.resize(done);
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
  TPdfObject::InternalWriteTo(W);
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
