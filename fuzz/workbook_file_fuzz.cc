// Feeds arbitrary bytes, as a file, to the workbook import: the recognition of the format and
// the readers behind it (the compound file and its records for .xls, the zip packages of .xlsx
// and .ods). A refusal (EWorkbookError) is the expected outcome for bad input and must leave the
// state untouched; any other exception, a crash, a sanitizer report or a hang is a fault.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

#include "app/workbook/workbook_import.h"

namespace {

const std::filesystem::path& WorkbookPath() {
  static const std::filesystem::path file =
      std::filesystem::temp_directory_path() /
      ("certfill-fuzz-file-" + std::to_string(::getpid()) + ".xls");
  return file;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  {
    std::ofstream out(WorkbookPath(), std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    if (!out) std::abort();
  }
  certfill::Workbook state;
  state.book_name = "before";
  try {
    certfill::ImportWorkbook(state, WorkbookPath());
  } catch (const certfill::EWorkbookError&) {
    if (state.book_name != "before" || state.pupil_count != 0) std::abort();
  }
  std::error_code ec;
  std::filesystem::remove(WorkbookPath(), ec);
  return 0;
}
