// Writes an empty pupils' workbook (.xlsx, or .ods with the same cells) laid out the way the
// import reads it, with Russian labels only in cells the pages never print (sheet 1 and 2: row 1
// and column A; sheet 3: rows 1-2, column B, and column A from row 9). With `example` pupils
// (1..40) it is filled with a class of fictional pupils (kExamplePupils make the bundled example).
// The file is written under a temporary name and renamed into place; an existing file is
// replaced only when `replace` says so (ETemplateExists otherwise). Failures raise ETemplateWrite
// with a Russian message naming the file.
#pragma once

#include <filesystem>
#include <stdexcept>

namespace certfill {

class ETemplateWrite : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The file exists and was not to be replaced.
class ETemplateExists : public ETemplateWrite {
 public:
  using ETemplateWrite::ETemplateWrite;
};

inline constexpr int kExamplePupils = 25;

enum class TemplateFormat { kXlsx, kOds };

void WriteTemplateWorkbook(const std::filesystem::path& file, int example = 0,
                           TemplateFormat format = TemplateFormat::kXlsx, bool replace = true);

}  // namespace certfill
