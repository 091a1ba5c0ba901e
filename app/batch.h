// Several workbooks in one call: each workbook's three files are written as the save writes
// them, into `out` (or the workbook's own folder), named after the workbook. The workbooks are
// spread over `jobs` threads; one that fails (unreadable, bad data, files that cannot be
// written) does not stop the others. Each is checked first, as a single fill is: errors stop
// that workbook before a file is touched. One font source serves them all.
#pragma once

#include <array>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace certfill {

namespace pdf {
class FontSource;
}

struct BatchResult {
  std::filesystem::path book;
  std::string error;                           // the message; empty when the files were written
  int status = 0;                              // 0 written, 1 bad input or data, 3 not written
  std::array<std::filesystem::path, 3> files;  // the files written
  std::vector<std::string> warnings;           // of the workbook's check, one line each
};

// Called after each workbook with the number done and the total, under a lock, on any thread.
using BatchProgress = std::function<void(int done, int total)>;

// Fills every workbook with the layout profile `profile` (0–11); `jobs` 0 means one per core.
// The results come in the order of `books`. Two workbooks whose files would have the same
// names in the same folder are not both written: the later one fails, saying so.
std::vector<BatchResult> FillWorkbooks(const std::vector<std::filesystem::path>& books, int profile,
                                       const std::optional<std::filesystem::path>& out,
                                       unsigned jobs, pdf::FontSource& fonts,
                                       const BatchProgress& progress = {});

}  // namespace certfill
