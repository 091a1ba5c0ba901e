#include "tests/app/workbook/xlsx_fixture.h"

#include <zip.h>

#include <stdexcept>

namespace certfill::testing {

void WriteZip(const std::filesystem::path& file, const std::vector<ZipEntry>& entries) {
  int error = 0;
  zip_t* zip = zip_open(file.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
  if (!zip) throw std::runtime_error("zip_open failed");
  for (const ZipEntry& e : entries) {
    zip_source_t* src = zip_source_buffer(zip, e.data.data(), e.data.size(), 0);
    zip_int64_t index = zip_file_add(zip, e.name.c_str(), src, ZIP_FL_OVERWRITE);
    if (index < 0) throw std::runtime_error("zip_file_add failed");
    zip_set_file_compression(zip, index, e.stored ? ZIP_CM_STORE : ZIP_CM_DEFLATE, 0);
  }
  if (zip_close(zip) != 0) throw std::runtime_error("zip_close failed");
}

std::vector<ZipEntry> WorkbookParts(const std::vector<std::string>& sheet_data,
                                    const std::vector<std::string>& shared_items,
                                    const std::string& styles_xml) {
  const std::string ns = "http://schemas.openxmlformats.org/";
  std::vector<ZipEntry> parts;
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
  parts.push_back({"xl/workbook.xml", "<?xml version=\"1.0\"?><workbook xmlns=\"" + ns +
                                          "spreadsheetml/2006/main\" xmlns:r=\"" + ns +
                                          "officeDocument/2006/relationships\"><sheets>" + sheets +
                                          "</sheets></workbook>"});
  parts.push_back({"xl/_rels/workbook.xml.rels", "<?xml version=\"1.0\"?><Relationships xmlns=\"" +
                                                     ns + "package/2006/relationships\">" + rels +
                                                     "</Relationships>"});
  return parts;
}

}  // namespace certfill::testing
