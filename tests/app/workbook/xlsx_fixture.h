// Hand-built workbooks for the import tests: what libxlsxwriter cannot write (inline strings,
// rich-text runs, missing sheets, broken parts) is assembled here part by part.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace certfill::testing {

struct ZipEntry {
  std::string name;
  std::string data;
  bool stored = false;  // true: no compression
};

void WriteZip(const std::filesystem::path& file, const std::vector<ZipEntry>& entries);

// The parts of a minimal workbook with the given sheet XML bodies (the <sheetData> content),
// shared strings (<si> items, none when empty) and optional styles part.
std::vector<ZipEntry> WorkbookParts(const std::vector<std::string>& sheet_data,
                                    const std::vector<std::string>& shared_items = {},
                                    const std::string& styles_xml = "");

// An OpenDocument spreadsheet: the mimetype stored first, a manifest (with `manifest_extra`
// inside <manifest:manifest>) and a content.xml whose spreadsheet body holds `tables` (each a
// whole <table:table> element, with the usual prefixes office:, table:, text:, style:,
// number:), after `styles` as its <office:automatic-styles>.
void WriteOds(const std::filesystem::path& file, const std::vector<std::string>& tables,
              const std::string& manifest_extra = "", const std::string& styles = "");

// An OLE2 compound file whose directory lists the given streams (all of them empty).
std::string CompoundFileWithStreams(const std::vector<std::string>& names);

// An OLE2 compound file holding one stream `name` with `data` (at most 60 KiB; kept in regular
// sectors, padded with zeros to 4 KiB).
std::string CompoundFileWithStream(const std::string& name, std::string data);

// Records of an Excel 97-2003 workbook stream (BIFF8), for workbooks written by hand: what a
// spreadsheet program rarely writes in a small file, or the cells of a table of cases.
namespace biff {
std::string U16(unsigned v);
std::string U32(uint32_t v);
std::string Utf16(const std::u16string& text);
std::string Rec(unsigned type, const std::string& data);
std::string Bof(unsigned kind);  // 5 the globals, 0x10 a worksheet, 0x20 a chart
std::string Eof();
// The row, column and style that start a cell record.
std::string Cell(unsigned row, unsigned column, unsigned xf = 0);
std::string Double(double v);
// A string as a record holds it: a 16-bit count, the flags (UTF-16), the characters.
std::string String(const std::u16string& text);
// A style (XF) showing number format `format`.
std::string Xf(unsigned format);

struct Sheet {
  std::string records;  // between the sheet's BOF and EOF
  unsigned kind = 0;    // as the globals list it: 0 a worksheet, 2 a chart sheet
  bool hidden = false;
  std::u16string name = u"S";
};
// The workbook stream: the globals (BOF, `globals`, a BOUNDSHEET per sheet, EOF), then the
// sheets.
std::string Stream(const std::string& globals, const std::vector<Sheet>& sheets);
}  // namespace biff

// A class of two pupils with every kind of cell value, written by libxlsxwriter (shared
// strings); returns `file`.
std::filesystem::path WriteClassBook(const std::filesystem::path& file);

}  // namespace certfill::testing
