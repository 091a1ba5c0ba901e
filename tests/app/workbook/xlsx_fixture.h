// Hand-built workbooks for the import tests: what libxlsxwriter cannot write (inline strings,
// rich-text runs, missing sheets, broken parts) is assembled here part by part.
#pragma once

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
// whole <table:table> element, with the usual prefixes office:, table:, text:).
void WriteOds(const std::filesystem::path& file, const std::vector<std::string>& tables,
              const std::string& manifest_extra = "");

// An OLE2 compound file whose directory lists the given streams (all of them empty).
std::string CompoundFileWithStreams(const std::vector<std::string>& names);

// An OLE2 compound file holding one stream `name` with `data` (at most 60 KiB; kept in regular
// sectors, padded with zeros to 4 KiB).
std::string CompoundFileWithStream(const std::string& name, std::string data);

// A class of two pupils with every kind of cell value, written by libxlsxwriter (shared
// strings); returns `file`.
std::filesystem::path WriteClassBook(const std::filesystem::path& file);

}  // namespace certfill::testing
