// Helpers of the drawing tests: the program's document setup and the content a page's
// recording replays to.
#pragma once

#include <memory>
#include <string>

#include "pdf/draw/document_gdi.h"

namespace certfill::pdf::testing {

// A document as the page generators make it: 254 units per inch, A4 landscape.
std::unique_ptr<TPdfDocumentGDI> NewProgramDocument();

// Finishes the current page's surface and replays its recording into a fresh content stream of
// the page, as saving does; returns the content written.
std::string ReplayCurrentPage(TPdfDocumentGDI& doc, TPdfEnum* engine = nullptr);

// How often `what` occurs in `text` (overlapping occurrences counted).
size_t Count(const std::string& text, const std::string& what);

}  // namespace certfill::pdf::testing
