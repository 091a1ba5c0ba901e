/*
 * Builds input files for the import tests: a zip writer, a generator of minimal xlsx parts, an ODS
 * writer, hand-built compound files with BIFF records, and a class book written by libxlsxwriter.
 * WorkbookParts returns named parts that tests edit by name before handing them to WriteZip, which
 * writes them in vector order. CompoundFileWithStream builds on CompoundFileWithStreams. The biff
 * helpers stack from byte writers to records to Stream, which places sheet bodies after a globals
 * section that points at them.
 */
#include "tests/app/workbook/xlsx_fixture.h"

#include <xlsxwriter.h>
#include <zip.h>

#include <cstdint>
#include <cstring>
#include <stdexcept>

namespace certfill::testing {

// Entries are added in vector order, and a repeated name overwrites the earlier entry. Each entry
// is deflated unless its stored flag is set.
void WriteZip(const std::filesystem::path& file, const std::vector<ZipEntry>& entries) {
  int error = 0;
  zip_t* zip = zip_open(file.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
  if (!zip) throw std::runtime_error("zip_open failed");
  for (const ZipEntry& e : entries) {
    // The buffer is borrowed (freep 0), so e.data must stay alive until zip_close, which is where
    // libzip writes the archive.
    zip_source_t* src = zip_source_buffer(zip, e.data.data(), e.data.size(), 0);
    zip_int64_t index = zip_file_add(zip, e.name.c_str(), src, ZIP_FL_OVERWRITE);
    if (index < 0) throw std::runtime_error("zip_file_add failed");
    zip_set_file_compression(zip, index, e.stored ? ZIP_CM_STORE : ZIP_CM_DEFLATE, 0);
  }
  if (zip_close(zip) != 0) throw std::runtime_error("zip_close failed");
}

// Sheet n gets the name Лист n, relationship rIdn, and the part xl/worksheets/sheetn.xml wrapping
// sheet_data[n-1] in sheetData. A shared-strings part is added only for a non-empty shared_items,
// each item in si, and a styles part only for a non-empty styles_xml.
std::vector<ZipEntry> WorkbookParts(const std::vector<std::string>& sheet_data,
                                    const std::vector<std::string>& shared_items,
                                    const std::string& styles_xml) {
  const std::string ns = "http://schemas.openxmlformats.org/";
  std::vector<ZipEntry> parts;
  // The content types part carries no entries at all.
  parts.push_back({"[Content_Types].xml", "<?xml version=\"1.0\"?><Types xmlns=\"" + ns +
                                              "package/2006/content-types\"/>"});
  parts.push_back(
      {"_rels/.rels", "<?xml version=\"1.0\"?><Relationships xmlns=\"" + ns +
                          "package/2006/relationships\"><Relationship Id=\"rId1\" Type=\"" + ns +
                          "officeDocument/2006/relationships/officeDocument\" "
                          "Target=\"xl/workbook.xml\"/></Relationships>"});
  std::string sheets, rels;
  for (size_t i = 0; i < sheet_data.size(); ++i) {
    std::string n = std::to_string(i + 1);
    sheets += "<sheet name=\"Лист" + n + "\" sheetId=\"" + n + "\" r:id=\"rId" + n + "\"/>";
    rels += "<Relationship Id=\"rId" + n + "\" Type=\"" + ns +
            "officeDocument/2006/relationships/worksheet\" Target=\"worksheets/sheet" + n +
            ".xml\"/>";
    parts.push_back(
        {"xl/worksheets/sheet" + n + ".xml", "<?xml version=\"1.0\"?><worksheet xmlns=\"" + ns +
                                                 "spreadsheetml/2006/main\"><sheetData>" +
                                                 sheet_data[i] + "</sheetData></worksheet>"});
  }
  if (!shared_items.empty()) {
    rels += "<Relationship Id=\"rIdS\" Type=\"" + ns +
            "officeDocument/2006/relationships/sharedStrings\" Target=\"sharedStrings.xml\"/>";
    std::string sst = "<?xml version=\"1.0\"?><sst xmlns=\"" + ns + "spreadsheetml/2006/main\">";
    for (const auto& item : shared_items) sst += "<si>" + item + "</si>";
    parts.push_back({"xl/sharedStrings.xml", sst + "</sst>"});
  }
  if (!styles_xml.empty()) {
    rels += "<Relationship Id=\"rIdT\" Type=\"" + ns +
            "officeDocument/2006/relationships/styles\" Target=\"/xl/styles.xml\"/>";
    parts.push_back({"xl/styles.xml", styles_xml});
  }
  // The workbook part and its rels come last because they gather the sheets and relationships
  // built above.
  parts.push_back({"xl/workbook.xml", "<?xml version=\"1.0\"?><workbook xmlns=\"" + ns +
                                          "spreadsheetml/2006/main\" xmlns:r=\"" + ns +
                                          "officeDocument/2006/relationships\"><sheets>" + sheets +
                                          "</sheets></workbook>"});
  parts.push_back({"xl/_rels/workbook.xml.rels", "<?xml version=\"1.0\"?><Relationships xmlns=\"" +
                                                     ns + "package/2006/relationships\">" + rels +
                                                     "</Relationships>"});
  return parts;
}

// The mimetype entry is first and stored uncompressed. The tables are pasted into
// office:spreadsheet, the styles into the automatic styles, and manifest_extra after the
// manifest's root file entry.
void WriteOds(const std::filesystem::path& file, const std::vector<std::string>& tables,
              const std::string& manifest_extra, const std::string& styles) {
  const std::string office = "urn:oasis:names:tc:opendocument:xmlns:";
  std::string content =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?><office:document-content xmlns:office=\"" +
      office + "office:1.0\" xmlns:table=\"" + office + "table:1.0\" xmlns:text=\"" + office +
      "text:1.0\" xmlns:style=\"" + office + "style:1.0\" xmlns:number=\"" + office +
      "datastyle:1.0\" office:version=\"1.2\"><office:automatic-styles>" + styles +
      "</office:automatic-styles><office:body><office:spreadsheet>";
  for (const std::string& table : tables) content += table;
  content += "</office:spreadsheet></office:body></office:document-content>";
  WriteZip(file, {{"mimetype", "application/vnd.oasis.opendocument.spreadsheet", true},
                  {"META-INF/manifest.xml",
                   "<?xml version=\"1.0\"?><manifest:manifest xmlns:manifest=\"" + office +
                       "manifest:1.0\"><manifest:file-entry manifest:full-path=\"/\" "
                       "manifest:media-type=\"application/vnd.oasis.opendocument.spreadsheet\"/>" +
                       manifest_extra + "</manifest:manifest>"},
                  {"content.xml", content}});
}

// Returns a 1536-byte compound file made of a 512-byte header, sector 0 holding the allocation
// table and sector 1 holding four 128-byte directory entries. All streams are empty. Since the
// root takes the first slot, only the first three names get entries.
std::string CompoundFileWithStreams(const std::vector<std::string>& names) {
  // Header, one allocation table sector (sector 0), one directory sector (sector 1).
  std::string file(512 * 3, '\0');
  auto put16 = [&](size_t at, unsigned v) {
    file[at] = static_cast<char>(v & 0xFF);
    file[at + 1] = static_cast<char>(v >> 8);
  };
  auto put32 = [&](size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) file[at + i] = static_cast<char>(v >> (8 * i));
  };
  file.replace(0, 8, "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);
  put16(0x18, 0x3E);        // minor version
  put16(0x1A, 3);           // major version: 512-byte sectors
  put16(0x1C, 0xFFFE);      // byte order
  put16(0x1E, 9);           // sector shift
  put16(0x20, 6);           // mini sector shift
  put32(0x2C, 1);           // allocation table sectors
  put32(0x30, 1);           // first directory sector
  put32(0x38, 4096);        // mini stream cutoff
  put32(0x3C, 0xFFFFFFFE);  // no mini allocation table
  put32(0x44, 0xFFFFFFFE);  // no further allocation table index
  // The header lists one allocation table sector, sector 0; the other 108 slots are marked free.
  for (int i = 0; i < 109; ++i) put32(0x4C + 4 * i, i == 0 ? 0 : 0xFFFFFFFF);
  // Every table entry starts free; the next two writes then claim sectors 0 and 1.
  for (int i = 0; i < 128; ++i) put32(512 + 4 * i, 0xFFFFFFFF);
  put32(512, 0xFFFFFFFD);  // sector 0 holds the table
  put32(516, 0xFFFFFFFE);  // sector 1: the directory, one sector long
  // Each name byte is written as a UTF-16 unit with a zero high byte. The length counts bytes
  // including the two-byte terminator: "Root Entry" gives 22.
  auto entry = [&](size_t index, const std::string& name, int type) {
    const size_t at = 1024 + 128 * index;
    for (size_t i = 0; i < name.size(); ++i) file[at + 2 * i] = name[i];
    put16(at + 0x40, static_cast<unsigned>(2 * name.size() + 2));
    file[at + 0x42] = static_cast<char>(type);
    put32(at + 0x44, 0xFFFFFFFF);  // siblings and child: none
    put32(at + 0x48, 0xFFFFFFFF);
    // The root's child is entry 1 when any stream exists; no other links are set.
    put32(at + 0x4C, index == 0 && names.size() > 0 ? 1 : 0xFFFFFFFF);
    put32(at + 0x74, 0xFFFFFFFE);  // no data
  };
  entry(0, "Root Entry", 5);
  for (size_t i = 0; i < names.size() && i < 3; ++i) entry(i + 1, names[i], 2);
  return file;
}

// Data shorter than 4096 bytes, the cutoff written in the header, is padded up to it, so the
// stream always sits in ordinary sectors from 2 onward.
std::string CompoundFileWithStream(const std::string& name, std::string data) {
  if (data.size() < 4096) data.resize(4096, '\0');
  // One table sector has 128 entries and sectors 0 and 1 use two, leaving 126 × 512 = 64512 bytes;
  // the check stops at 61440.
  if (data.size() > 60 * 1024) throw std::runtime_error("stream too long for one table sector");
  // For example, 5000 bytes round up to 10 sectors, 2 through 11, each pointing to the next and
  // the last ending the chain.
  const uint32_t sectors = static_cast<uint32_t>((data.size() + 511) / 512);
  std::string file = CompoundFileWithStreams({name});
  auto put32 = [&](size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) file[at + i] = static_cast<char>(v >> (8 * i));
  };
  // The stream in sectors 2, 3, …, chained in the allocation table (sector 0).
  for (uint32_t s = 0; s < sectors; ++s)
    put32(512 + 4 * (2 + s), s + 1 < sectors ? 3 + s : 0xFFFFFFFE);
  // Entry 1, the first after the root, gets start sector 2 and the stream's length before padding.
  const size_t entry = 1024 + 128;
  put32(entry + 0x74, 2);
  put32(entry + 0x78, static_cast<uint32_t>(data.size()));
  // Padding to whole sectors makes the file end on a sector boundary.
  data.resize(sectors * 512, '\0');
  return file + data;
}

namespace biff {

// Little-endian; any bits above 16 are dropped.
std::string U16(unsigned v) {
  return {static_cast<char>(v & 0xFF), static_cast<char>((v >> 8) & 0xFF)};
}
std::string U32(uint32_t v) {
  return U16(v & 0xFFFF) + U16(v >> 16);
}
std::string Utf16(const std::u16string& text) {
  std::string out;
  for (char16_t c : text) out += U16(c);
  return out;
}
// A record is a 16-bit type, a 16-bit data length, then the data.
std::string Rec(unsigned type, const std::string& data) {
  return U16(type) + U16(static_cast<unsigned>(data.size())) + data;
}
// A fixed version word, the given kind, and 12 zero bytes.
std::string Bof(unsigned kind) {
  return Rec(0x0809, U16(0x0600) + U16(kind) + std::string(12, '\0'));
}
std::string Eof() {
  return Rec(0x000A, "");
}
std::string Cell(unsigned row, unsigned column, unsigned xf) {
  return U16(row) + U16(column) + U16(xf);
}
// The 8 bytes of v exactly as they sit in memory.
std::string Double(double v) {
  std::string out(8, '\0');
  std::memcpy(out.data(), &v, 8);
  return out;
}
// A character count, a flag byte of 1, then the text as UTF-16LE.
std::string String(const std::u16string& text) {
  return U16(static_cast<unsigned>(text.size())) + "\x01" + Utf16(text);
}
// The format index goes in the second 16-bit field, followed by 16 zero bytes.
std::string Xf(unsigned format) {
  return Rec(0x00E0, U16(0) + U16(format) + std::string(16, '\0'));
}

// Each sheet body is BOF, records, EOF, and kind 2 gets a different BOF kind. The globals hold one
// record per sheet with the absolute offset of its body, and each record's size depends only on
// the name. So head(0) measures the globals, and head of that size gives the true offsets: 100
// bytes of globals and bodies of 40 and 60 put the bodies at 100 and 140.
std::string Stream(const std::string& globals, const std::vector<Sheet>& sheets) {
  std::vector<std::string> bodies;
  for (const Sheet& s : sheets)
    bodies.push_back(Bof(s.kind == 2 ? 0x20 : 0x10) + s.records + Eof());
  auto head = [&](uint32_t start) {
    std::string g = Bof(5) + globals;
    for (size_t i = 0; i < sheets.size(); ++i) {
      g += Rec(0x0085, U32(start) + static_cast<char>(sheets[i].hidden ? 1 : 0) +
                           static_cast<char>(sheets[i].kind) +
                           static_cast<char>(sheets[i].name.size()) + "\x01" +
                           Utf16(sheets[i].name));
      start += static_cast<uint32_t>(bodies[i].size());
    }
    return g + Eof();
  };
  std::string stream = head(static_cast<uint32_t>(head(0).size()));
  for (const std::string& body : bodies) stream += body;
  return stream;
}

}  // namespace biff

// A class of two pupils with every kind of cell value, written by libxlsxwriter (shared strings).
std::filesystem::path WriteClassBook(const std::filesystem::path& file) {
  lxw_workbook* wb = workbook_new(file.c_str());
  lxw_format* date = workbook_add_format(wb);
  format_set_num_format(date, "dd.mm.yyyy");
  lxw_worksheet* s1 = workbook_add_worksheet(wb, "Ученики");
  lxw_worksheet* s2 = workbook_add_worksheet(wb, "Предметы");
  lxw_worksheet* s3 = workbook_add_worksheet(wb, "Общие");

  worksheet_write_string(s1, 0, 1, "Фамилия", nullptr);  // rows 1 and 2 are never pupils
  worksheet_write_string(s1, 1, 1, "заголовок", nullptr);
  worksheet_write_string(s1, 1, 5, "Математика", nullptr);
  worksheet_write_string(s1, 2, 1, "Иванов", nullptr);
  worksheet_write_string(s1, 2, 2, "  Анна ", nullptr);
  // Written through the date format, so the cell holds a number that the import shows as
  // 05.03.2004.
  lxw_datetime born = {2004, 3, 5, 0, 0, 0};
  worksheet_write_datetime(s1, 2, 4, &born, date);
  worksheet_write_number(s1, 2, 5, 5, nullptr);
  worksheet_write_number(s1, 2, 6, 4.5, nullptr);
  worksheet_write_boolean(s1, 2, 7, 1, nullptr);
  // The formula is stored with the result 5, which is the value the import reads.
  worksheet_write_formula_num(s1, 2, 8, "=2+3", nullptr, 5);
  worksheet_write_string(s1, 2, 48, "Да", nullptr);      // AW: inside
  worksheet_write_string(s1, 2, 49, "лишнее", nullptr);  // AX: outside
  worksheet_write_string(s1, 3, 2, "без фамилии", nullptr);
  worksheet_write_string(s1, 4, 1, "Петров", nullptr);
  worksheet_write_string(s1, 42, 1, "Сидоров", nullptr);  // row 43: outside

  worksheet_write_string(s2, 2, 1, "Иванов", nullptr);
  worksheet_write_string(s2, 2, 36, "+", nullptr);  // AK: inside
  worksheet_write_string(s2, 2, 37, "+", nullptr);  // AL: outside

  worksheet_write_number(s3, 16, 2, 3, nullptr);      // C17
  worksheet_write_number(s3, 25, 3, -2, nullptr);     // D26
  worksheet_write_number(s3, 17, 2, 2.5, nullptr);    // C18: fraction gives 0
  worksheet_write_string(s3, 16, 3, "abc", nullptr);  // D17: text gives 0
  worksheet_write_string(s3, 25, 7, "H26", nullptr);
  worksheet_write_string(s3, 26, 0, "A27", nullptr);  // row 27: outside
  // Nothing reaches the file until workbook_close.
  if (workbook_close(wb) != LXW_NO_ERROR) throw std::runtime_error("workbook_close failed");
  return file;
}

}  // namespace certfill::testing
