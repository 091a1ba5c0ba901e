// A small writer of OpenDocument spreadsheets (.ods) for the template: the mimetype stored
// first, so that the file is recognised by its first bytes, a manifest, content.xml with the
// cells and their looks, and settings.xml with the frozen heading rows and columns.
#pragma once

#include <memory>
#include <string>

#include "app/workbook/book_out.h"

namespace certfill {

// The book is written to `path` on Close(); a failure throws ETemplateWrite.
std::unique_ptr<BookOut> OpenOdsBook(const std::string& path);

}  // namespace certfill
