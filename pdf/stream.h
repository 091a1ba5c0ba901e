// TPdfStream: an attribute dictionary (always with "Length") and a byte content
// that producers append through Writer(). Written as the dictionary, "\nstream\n", the bytes,
// "\nendstream". With the FlateDecode filter a content of 100 bytes or more is deflated (zlib
// format, by libdeflate at a level no weaker than zlib's level 7) and "/Filter/FlateDecode" is
// added after "Length"; a shorter content stays as it is and loses the filter for good.
// Writing consumes the content.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "pdf/byte_stream.h"
#include "pdf/dict.h"
#include "pdf/object.h"
#include "pdf/pdf_write.h"

namespace certfill::pdf {

class TPdfDocument;

class TPdfStream : public TPdfObject {
 public:
  // A direct stream owned by the caller. doc (may be null) gives the compression method (no
  // document: FlateDecode) and the writer's code page.
  explicit TPdfStream(TPdfDocument* doc);
  ~TPdfStream() override;

  // Creates a stream and enters it in the document's object table at once, so it takes the
  // next object number; the table owns it. Its attributes resolve references through the table.
  static TPdfStream* CreateRegistered(TPdfDocument& doc);

  // Drops the content and sets the filter back to what a new stream starts with, so that a
  // stream made at saving keeps its object number when the next save makes it again.
  void Restart();

  TPdfDictionary& Attributes() { return *FAttributes; }
  TPdfWrite& Writer() { return *FWriter; }
  // "FlateDecode" or empty.
  const std::string& Filter() const { return FFilter; }

 protected:
  void InternalWriteTo(TPdfWrite& W) override;

 private:
  std::unique_ptr<TPdfDictionary> FAttributes;
  std::string FFilter;
  TPdfDocument* fDoc;
  std::unique_ptr<TMemoryByteStream> FContent;
  std::unique_ptr<TPdfWrite> FWriter;
};

// Deflates data in the zlib format with the settings above, in one pass; the same data gives
// the same bytes on every thread and run. std::bad_alloc when no compressor can be made.
std::string CompressFlate(std::string_view data);

}  // namespace certfill::pdf
