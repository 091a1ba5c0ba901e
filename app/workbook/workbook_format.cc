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

namespace certfill {

namespace {

namespace msg = book_messages;

constexpr std::string_view kOle2Signature("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);
constexpr std::string_view kOdsMimetype = "application/vnd.oasis.opendocument.spreadsheet";
constexpr std::string_view kOdfMimetype = "application/vnd.oasis.opendocument.";
constexpr uint32_t kNoSector = 0xFFFFFFFA;  // this and above: end of chain, free, FAT marks

std::string Lower(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

bool StartsWith(std::string_view s, std::string_view head) {
  return s.substr(0, head.size()) == head;
}

uint32_t Le32(const unsigned char* p) {
  return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24;
}
uint16_t Le16(const unsigned char* p) {
  return static_cast<uint16_t>(p[0] | p[1] << 8);
}

// The names of the streams and storages in an OLE2 compound file's directory, in lower case.
// Empty when the directory cannot be followed. Chains are walked at most once per sector of
// the file, so a looping chain ends.
std::vector<std::string> CompoundDirectory(const std::string& file) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(file.data());
  if (file.size() < 512) return {};
  const unsigned shift = Le16(bytes + 0x1E);
  if (shift != 9 && shift != 12) return {};
  const size_t sector_size = size_t{1} << shift;
  const size_t sectors = file.size() / sector_size;  // an upper bound on any chain's length
  auto sector = [&](uint32_t n) -> const unsigned char* {
    const size_t offset = (size_t{n} + 1) * sector_size;
    return n < kNoSector && offset + sector_size <= file.size() ? bytes + offset : nullptr;
  };

  // The allocation table's sectors: 109 named in the header, the rest in a chain of its own.
  std::vector<uint32_t> fat_sectors;
  for (int i = 0; i < 109; ++i) {
    const uint32_t s = Le32(bytes + 0x4C + 4 * i);
    if (s < kNoSector) fat_sectors.push_back(s);
  }
  uint32_t difat = Le32(bytes + 0x44);
  for (size_t steps = 0; difat < kNoSector && steps < sectors; ++steps) {
    const unsigned char* p = sector(difat);
    if (!p) return {};
    for (size_t i = 0; i + 1 < sector_size / 4; ++i) {
      const uint32_t s = Le32(p + 4 * i);
      if (s < kNoSector) fat_sectors.push_back(s);
    }
    if (fat_sectors.size() > sectors) return {};
    difat = Le32(p + sector_size - 4);
  }
  std::vector<uint32_t> fat;
  for (uint32_t s : fat_sectors) {
    const unsigned char* p = sector(s);
    if (!p) return {};
    for (size_t i = 0; i < sector_size / 4; ++i) fat.push_back(Le32(p + 4 * i));
  }

  std::vector<std::string> names;
  uint32_t dir = Le32(bytes + 0x30);
  for (size_t steps = 0; dir < kNoSector && steps < sectors; ++steps) {
    const unsigned char* p = sector(dir);
    if (!p) break;
    for (size_t e = 0; e + 128 <= sector_size; e += 128) {
      const unsigned length = Le16(p + e + 0x40);  // in bytes, with the closing zero
      const unsigned type = p[e + 0x42];           // 1 storage, 2 stream, 5 root
      if ((type != 1 && type != 2) || length < 2 || length > 64) continue;
      std::string name;
      for (unsigned i = 0; i + 2 < length; i += 2)
        name += p[e + i + 1] == 0 ? static_cast<char>(p[e + i]) : '?';
      names.push_back(Lower(name));
    }
    dir = dir < fat.size() ? fat[dir] : kNoSector;
  }
  return names;
}

struct ZipCloser {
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
  while (got < limit) {
    const zip_int64_t n = zip_fread(f.get(), head.data() + got, limit - got);
    if (n <= 0) break;
    got += static_cast<size_t>(n);
  }
  head.resize(got);
  return head;
}

WorkbookFormat ZipFormat(const std::string& file) {
  int error = 0;
  std::unique_ptr<zip_t, ZipCloser> zip(zip_open(file.c_str(), ZIP_RDONLY, &error));
  // A zip that libzip cannot open is damaged; the .xlsx reader says so in its own words.
  if (!zip) return WorkbookFormat::kXlsx;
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
  if (has("word/document.xml"))
    throw EWorkbookError(msg::NotAWorkbook(file, "это документ Word (.docx)"));
  if (has("ppt/presentation.xml"))
    throw EWorkbookError(msg::NotAWorkbook(file, "это презентация PowerPoint (.pptx)"));
  if (has("xl/workbook.xml") || has("_rels/.rels")) return WorkbookFormat::kXlsx;
  if (has("content.xml")) return WorkbookFormat::kOds;
  throw EWorkbookError(msg::NotAWorkbook(file, "это архив ZIP"));
}

WorkbookFormat CompoundFormat(const std::filesystem::path& path, const std::string& file,
                              uintmax_t size) {
  if (size > kMaxCompoundFileSize)
    throw EWorkbookError(msg::InBook(file, "файл больше 64 МиБ — файл отклонён"));
  std::ifstream in(path, std::ios::binary);
  std::string bytes(size, '\0');
  if (!in.read(bytes.data(), static_cast<std::streamsize>(size)))
    throw EWorkbookError("Файл " + msg::Quoted(file) + " не удаётся прочитать");
  const std::vector<std::string> names = CompoundDirectory(bytes);
  auto has = [&](std::string_view name) {
    return std::find(names.begin(), names.end(), name) != names.end();
  };
  if (has("encryptedpackage") || has("encryptioninfo")) throw EWorkbookError(msg::Encrypted(file));
  if (has("workbook") || has("book")) return WorkbookFormat::kXls;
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
  const std::string lower = Lower(head);
  if (lower.find("urn:schemas-microsoft-com:office:spreadsheet") != std::string::npos)
    return "это таблица XML 2003 — сохраните её как книгу .xlsx";
  if (lower.find("<office:document") != std::string::npos)
    return "это несжатый документ OpenDocument (.fods) — сохраните его как книгу .ods";
  if (lower.find("<html") != std::string::npos || lower.find("<!doctype html") != std::string::npos)
    return "это страница HTML — откройте её в программе таблиц и сохраните как книгу .xlsx";
  if (head.find('\0') == std::string_view::npos)
    return "это текстовый файл — откройте его в программе таблиц и сохраните как книгу .xlsx";
  return "";
}

}  // namespace

WorkbookFormat DetectWorkbookFormat(const std::filesystem::path& path) {
  const std::string file = path.string();
  if (file.empty()) throw EWorkbookError("Не указан файл книги");
  std::error_code ec;
  if (!std::filesystem::exists(path, ec))
    throw EWorkbookError("Файл " + msg::Quoted(file) + " не найден");
  if (!std::filesystem::is_regular_file(path, ec)) throw EWorkbookError(msg::NotAWorkbook(file));
  const uintmax_t size = std::filesystem::file_size(path, ec);
  if (ec) throw EWorkbookError("Файл " + msg::Quoted(file) + " не удаётся прочитать");
  if (size == 0) throw EWorkbookError(msg::NotAWorkbook(file, "файл пуст"));

  std::ifstream in(path, std::ios::binary);
  std::string head(4096, '\0');
  in.read(head.data(), static_cast<std::streamsize>(head.size()));
  head.resize(static_cast<size_t>(in.gcount()));
  if (head.empty()) throw EWorkbookError("Файл " + msg::Quoted(file) + " не удаётся прочитать");

  if (StartsWith(head, "PK\x03\x04") || StartsWith(head, "PK\x05\x06")) return ZipFormat(file);
  if (StartsWith(head, kOle2Signature)) return CompoundFormat(path, file, size);
  throw EWorkbookError(msg::NotAWorkbook(file, WhatItIs(head)));
}

}  // namespace certfill
