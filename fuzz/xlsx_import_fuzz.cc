// Feeds arbitrary bytes to the workbook import. Two input forms:
//  - bytes starting with "PK" are the workbook file itself;
//  - anything else is a list of archive entries, "name\0content\0name\0content...", which this
//    target packs into a valid zip first, so that mutations reach the XML of the parts instead of
//    dying at the archive's checksums.
// A refusal (EWorkbookError) is the expected outcome for bad input and must leave the state
// untouched; any other exception, a crash, a sanitizer report or a hang is a fault.
#include <unistd.h>
#include <zip.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <system_error>

#include "app/workbook/cells.h"
#include "app/workbook/workbook_import.h"
#include "app/workbook/xlsx_reader.h"

namespace {

constexpr int kMaxEntries = 32;

// A folder of this process for the workbook file, removed when the process ends normally.
class TempFolder {
 public:
  TempFolder()
      : path_(std::filesystem::temp_directory_path() /
              ("certfill-fuzz-" + std::to_string(::getpid()))) {
    std::filesystem::create_directories(path_);
  }
  ~TempFolder() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

const std::filesystem::path& WorkbookPath() {
  static const TempFolder folder;
  static const std::filesystem::path file = folder.path() / "book.xlsx";
  return file;
}

void WriteRaw(const std::filesystem::path& file, std::string_view bytes) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) std::abort();
}

// Packs "name\0content\0..." into a zip at `file` (entries stored, names as given).
void WriteParts(const std::filesystem::path& file, std::string_view input) {
  std::error_code ec;
  std::filesystem::remove(file, ec);
  int error = 0;
  zip_t* zip = zip_open(file.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
  if (!zip) std::abort();
  for (int n = 0; n < kMaxEntries && !input.empty(); ++n) {
    size_t name_end = input.find('\0');
    std::string name(input.substr(0, name_end));
    input = name_end == std::string_view::npos ? std::string_view() : input.substr(name_end + 1);
    size_t data_end = input.find('\0');
    std::string_view data = input.substr(0, data_end);
    input = data_end == std::string_view::npos ? std::string_view() : input.substr(data_end + 1);
    // Names libzip refuses to add twice or at all are simply left out.
    if (name.empty() || zip_name_locate(zip, name.c_str(), 0) >= 0) continue;
    zip_source_t* src = zip_source_buffer(zip, data.data(), data.size(), 0);
    if (!src) std::abort();
    zip_int64_t index = zip_file_add(zip, name.c_str(), src, ZIP_FL_ENC_UTF_8);
    if (index < 0) {
      zip_source_free(src);
      continue;
    }
    zip_set_file_compression(zip, static_cast<zip_uint64_t>(index), ZIP_CM_STORE, 0);
  }
  // The buffers are read here, while `input` still points into the fuzzer's data.
  if (zip_close(zip) != 0) {
    zip_discard(zip);
    WriteRaw(file, "");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::filesystem::path& file = WorkbookPath();
  std::string_view input(reinterpret_cast<const char*>(data), size);
  if (input.substr(0, 2) == "PK")
    WriteRaw(file, input);
  else
    WriteParts(file, input);

  certfill::Workbook state;
  try {
    certfill::ImportWorkbook(state, file);
  } catch (const certfill::EWorkbookError&) {
    // Refused; nothing of the state may have changed.
    if (!state.book_name.empty() || state.pupil_count != 0) std::abort();
  }
  return 0;
}
