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

}  // namespace certfill::testing
