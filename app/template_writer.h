// Writes an empty pupils' workbook laid out the way the import reads it, with Russian labels
// only in cells the pages never print (sheet 1 and 2: row 1 and column A; sheet 3: rows 1-2,
// column B, and column A from row 9). With `example` it is filled with a class of fictional
// pupils. The file is written under a temporary name and renamed into place.
#pragma once

#include <filesystem>
#include <stdexcept>

namespace certfill {

class ETemplateWrite : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

void WriteTemplateWorkbook(const std::filesystem::path& file, bool example);

}  // namespace certfill
