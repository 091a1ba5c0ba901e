// Feeds arbitrary bytes to the help document's RTF reader. Input that is not RTF throws
// ERtfError; everything else must come back as a document within the reader's promised limits:
// valid UTF-8, sizes 2..400 half points, indents and spacing within 22 inches.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "app/help/rtf_reader.h"

namespace {

bool ValidUtf8(std::string_view s) {
  for (size_t i = 0; i < s.size();) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    size_t len = c < 0x80           ? 1
                 : (c >> 5) == 0x6  ? 2
                 : (c >> 4) == 0xE  ? 3
                 : (c >> 3) == 0x1E ? 4
                                    : 0;
    if (len == 0 || i + len > s.size()) return false;
    char32_t cp = len == 1 ? c : c & (0x7F >> len);
    for (size_t k = 1; k < len; ++k) {
      unsigned char cc = static_cast<unsigned char>(s[i + k]);
      if ((cc & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (cc & 0x3F);
    }
    static constexpr char32_t kMin[] = {0, 0, 0x80, 0x800, 0x10000};
    if (cp < kMin[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
    i += len;
  }
  return true;
}

bool InTwips(int v) {
  return v >= -31680 && v <= 31680;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  certfill::RtfDocument doc;
  try {
    doc = certfill::ReadRtf(input);
  } catch (const certfill::ERtfError&) {
    return 0;
  }
  for (const certfill::RtfParagraph& p : doc.paragraphs) {
    if (!InTwips(p.left_indent) || !InTwips(p.first_indent) || p.space_before < 0 ||
        p.space_after < 0 || !InTwips(p.space_before) || !InTwips(p.space_after))
      std::abort();
    for (const certfill::RtfRun& r : p.runs) {
      if (r.format.half_points < 2 || r.format.half_points > 400) std::abort();
      if (!ValidUtf8(r.text)) std::abort();
    }
  }
  if (!ValidUtf8(doc.damage)) std::abort();
  (void)certfill::PlainText(doc);
  return 0;
}
