/*
 * Recognises a workbook's format from its first 4096 bytes, whatever the file is named. A zip
 * signature leads to ZipFormat, which checks the mimetype entry, the manifest and known part names
 * with libzip. An OLE2 signature leads to CompoundFormat, which loads the whole file, up to a size
 * limit, and checks its stream names. Anything else is refused, with WhatItIs naming the kind of
 * file when it can. Every refusal is thrown as EWorkbookError.
 */
#include "app/workbook/workbook_format.h"

#include <zip.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "app/workbook/book_messages.h"
#include "app/workbook/compound_file.h"

namespace certfill {

namespace {

namespace msg = book_messages;

// Both are compared as prefixes of the mimetype entry; the shorter one, common to every
// OpenDocument kind, is tested only after the spreadsheet one has failed.
constexpr std::string_view kOdsMimetype = "application/vnd.oasis.opendocument.spreadsheet";
constexpr std::string_view kOdfMimetype = "application/vnd.oasis.opendocument.";

// Lowers ASCII letters only; bytes of multibyte UTF-8 characters pass through unchanged.
std::string Lower(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

// substr clamps to the string's end, so a shorter `s` matches only when it equals `head`, and an
// empty `head` always matches.
bool StartsWith(std::string_view s, std::string_view head) {
  return s.substr(0, head.size()) == head;
}

struct ZipCloser {
  // The archive is opened read-only, so discarding it frees it without writing anything.
  void operator()(zip_t* z) const { zip_discard(z); }
};
struct ZipFileCloser {
  void operator()(zip_file_t* f) const { zip_fclose(f); }
};

// At most `limit` bytes from the start of an archive entry; empty when there is none.
std::string EntryHead(zip_t* zip, const char* name, size_t limit) {
  std::unique_ptr<zip_file_t, ZipFileCloser> f(zip_fopen(zip, name, ZIP_FL_NOCASE));
  if (!f) return "";
  std::string head(limit, '\0');
  size_t got = 0;
  // zip_fread may return fewer bytes than asked, so it is called again until the limit is reached;
  // 0 (the end) or a negative result (an error) keeps what was read so far.
  while (got < limit) {
    const zip_int64_t n = zip_fread(f.get(), head.data() + got, limit - got);
    if (n <= 0) break;
    got += static_cast<size_t>(n);
  }
  head.resize(got);
  return head;
}

WorkbookFormat ZipFormat(const std::string& file, std::string_view head) {
  int error = 0;
  std::unique_ptr<zip_t, ZipCloser> zip(zip_open(file.c_str(), ZIP_RDONLY, &error));
  if (!zip) {
    // A damaged zip. An OpenDocument package says what it is in its first entry, the mimetype
    // stored as it is; else the .xlsx reader says what is wrong in its own words.
    auto le16 = [&](size_t at) {
      return at + 2 <= head.size() ? static_cast<unsigned char>(head[at]) |
                                         static_cast<unsigned char>(head[at + 1]) << 8
                                   : 0;
    };
    // The local header of the first entry is 30 fixed bytes, with the name's length at 26 and the
    // extra field's at 28; for example "mimetype" with no extra field puts its data at 30 + 8 + 0
    // = 38.
    const size_t name = 30, data = name + le16(26) + le16(28);  // of the first entry
    // The size test comes first so that the substr calls after it never start past the end of
    // `head`.
    if (head.size() > data && head.substr(name, le16(26)) == "mimetype" &&
        StartsWith(head.substr(data), kOdsMimetype))
      throw EWorkbookError("Файл " + msg::Quoted(file) +
                           " повреждён: это книга OpenDocument (.ods), но её архив обрезан или "
                           "испорчен — сохраните книгу заново");
    // Any other damaged zip goes to the .xlsx reader, which reports the damage in its own words.
    return WorkbookFormat::kXlsx;
  }
  auto has = [&](const char* name) { return zip_name_locate(zip.get(), name, ZIP_FL_NOCASE) >= 0; };

  const std::string mimetype = EntryHead(zip.get(), "mimetype", 128);
  if (StartsWith(mimetype, kOdsMimetype)) {
    // An encrypted package lists how each part was encrypted; its content.xml is no XML.
    const std::string manifest = EntryHead(zip.get(), "META-INF/manifest.xml", 1u << 20);
    if (manifest.find("encryption-data") != std::string::npos)
      throw EWorkbookError(msg::Encrypted(file));
    return WorkbookFormat::kOds;
  }
  if (StartsWith(mimetype, kOdfMimetype)) {
    const std::string kind = mimetype.substr(kOdfMimetype.size());
    if (StartsWith(kind, "text"))
      throw EWorkbookError(msg::NotAWorkbook(file, "это текстовый документ OpenDocument (.odt)"));
    if (StartsWith(kind, "presentation"))
      throw EWorkbookError(msg::NotAWorkbook(file, "это презентация OpenDocument (.odp)"));
    throw EWorkbookError(msg::NotAWorkbook(file, "это документ OpenDocument, но не таблица"));
  }
  // These come before the .xlsx test because "_rels/.rels" is present in Word and PowerPoint
  // packages too, and would accept them as workbooks.
  if (has("word/document.xml"))
    throw EWorkbookError(msg::NotAWorkbook(file, "это документ Word (.docx)"));
  if (has("ppt/presentation.xml"))
    throw EWorkbookError(msg::NotAWorkbook(file, "это презентация PowerPoint (.pptx)"));
  if (has("xl/workbook.bin"))
    throw EWorkbookError(
        msg::NotAWorkbook(file, "это двоичная книга Excel (.xlsb) — сохраните её как .xlsx"));
  if (has("xl/workbook.xml") || has("_rels/.rels")) return WorkbookFormat::kXlsx;
  // A package with no usable mimetype but an OpenDocument body is still read as .ods.
  if (has("content.xml")) return WorkbookFormat::kOds;
  throw EWorkbookError(msg::NotAWorkbook(file, "это архив ZIP"));
}

WorkbookFormat CompoundFormat(const std::filesystem::path& path, const std::string& file,
                              uintmax_t size) {
  // The size is checked before a buffer of the whole file is allocated.
  if (size > kMaxCompoundFileSize)
    throw EWorkbookError(msg::InBook(file, "файл больше 64 МиБ — файл отклонён"));
  std::ifstream in(path, std::ios::binary);
  std::string bytes(size, '\0');
  if (!in.read(bytes.data(), static_cast<std::streamsize>(size)))
    throw EWorkbookError("Файл " + msg::Quoted(file) + " не удаётся прочитать");
  const std::vector<std::string> names = CompoundFile(std::move(bytes)).Names();
  auto has = [&](std::string_view name) {
    return std::find(names.begin(), names.end(), name) != names.end();
  };
  // Encryption is tested first, so a file that holds both encryption streams and a workbook stream
  // is refused as encrypted.
  if (has("encryptedpackage") || has("encryptioninfo")) throw EWorkbookError(msg::Encrypted(file));
  if (has("workbook") || has("book")) return WorkbookFormat::kXls;
  // No names at all means the directory could not be read, so the file is reported as damaged.
  if (names.empty())
    throw EWorkbookError("Файл " + msg::Quoted(file) +
                         " повреждён или не является книгой Excel 97–2003 (.xls)");
  if (has("worddocument"))
    throw EWorkbookError(msg::NotAWorkbook(file, "это документ Word 97–2003 (.doc)"));
  if (has("powerpoint document"))
    throw EWorkbookError(msg::NotAWorkbook(file, "это презентация PowerPoint 97–2003 (.ppt)"));
  throw EWorkbookError(msg::NotAWorkbook(file, "это составной файл другой программы"));
}

// What a file that is no workbook holds, judged by its first bytes; empty when unknown.
std::string WhatItIs(std::string_view head) {
  if (StartsWith(head, "%PDF-")) return "это документ PDF";
  if (StartsWith(head, "{\\rtf")) return "это документ RTF";
  if (StartsWith(head, "\x89PNG") || StartsWith(head, "\xFF\xD8\xFF") || StartsWith(head, "GIF8"))
    return "это изображение";
  // The markup tests below match ASCII letters case-insensitively anywhere in the head, and the
  // first match wins.
  const std::string lower = Lower(head);
  if (lower.find("urn:schemas-microsoft-com:office:spreadsheet") != std::string::npos)
    return "это таблица XML 2003 — сохраните её как книгу .xlsx";
  if (lower.find("<office:document") != std::string::npos)
    return "это несжатый документ OpenDocument (.fods) — сохраните его как книгу .ods";
  if (lower.find("<html") != std::string::npos || lower.find("<!doctype html") != std::string::npos)
    return "это страница HTML — откройте её в программе таблиц и сохраните как книгу .xlsx";
  // Only a head with no NUL byte is called text; otherwise the empty result leaves the refusal
  // without a description.
  if (head.find('\0') == std::string_view::npos)
    return "это текстовый файл — откройте его в программе таблиц и сохраните как книгу .xlsx";
  return "";
}

}  // namespace

WorkbookFormat DetectWorkbookFormat(const std::filesystem::path& path) {
  const std::string file = path.string();
  if (file.empty()) throw EWorkbookError("Не указан файл книги");
  // These calls take an error code, so a filesystem failure gives false or an error instead of
  // throwing; a path that cannot be examined is reported as not found.
  std::error_code ec;
  if (!std::filesystem::exists(path, ec))
    throw EWorkbookError("Файл " + msg::Quoted(file) + " не найден");
  if (!std::filesystem::is_regular_file(path, ec)) throw EWorkbookError(msg::NotAWorkbook(file));
  const uintmax_t size = std::filesystem::file_size(path, ec);
  if (ec) throw EWorkbookError("Файл " + msg::Quoted(file) + " не удаётся прочитать");
  if (size == 0) throw EWorkbookError(msg::NotAWorkbook(file, "файл пуст"));

  std::ifstream in(path, std::ios::binary);
  // A file shorter than 4096 bytes is read whole, and `head` is cut to what was actually read.
  std::string head(4096, '\0');
  in.read(head.data(), static_cast<std::streamsize>(head.size()));
  head.resize(static_cast<size_t>(in.gcount()));
  if (head.empty()) throw EWorkbookError("Файл " + msg::Quoted(file) + " не удаётся прочитать");

  // "PK\x03\x04" starts a zip's first entry; "PK\x05\x06" starts the end record of a zip with no
  // entries.
  if (StartsWith(head, "PK\x03\x04") || StartsWith(head, "PK\x05\x06"))
    return ZipFormat(file, head);
  if (CompoundFile::HasSignature(head)) return CompoundFormat(path, file, size);
  throw EWorkbookError(msg::NotAWorkbook(file, WhatItIs(head)));
}

}  // namespace certfill
