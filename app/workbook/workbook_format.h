// Recognises a workbook by what its bytes hold, never by its extension, so that a renamed file
// is read by what it is:
//   a zip package with a workbook part ("xl/workbook.xml" or package relationships)  .xlsx
//   a zip with the OpenDocument spreadsheet mimetype, or a "content.xml" body          .ods
//   an OLE2 compound file with a "Workbook" or "Book" stream                          .xls
// An OLE2 file holding an encrypted package ("EncryptedPackage"/"EncryptionInfo") and an .ods
// whose manifest lists encrypted parts are refused as password-protected; anything else is
// refused as no workbook, naming what it is when that is plain (a PDF, a Word document, …).
// Every refusal is an EWorkbookError with a Russian message naming the file.
#pragma once

#include <filesystem>

#include "app/workbook/xlsx_reader.h"  // EWorkbookError

namespace certfill {

enum class WorkbookFormat { kXlsx, kOds, kXls };

WorkbookFormat DetectWorkbookFormat(const std::filesystem::path& file);

// Streams larger than this are not workbooks a school keeps: the .xls reader loads the whole
// file, so it is refused before reading.
inline constexpr unsigned long long kMaxCompoundFileSize = 64ull << 20;

}  // namespace certfill
