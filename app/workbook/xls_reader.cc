#include "app/workbook/xls_reader.h"

#include <freexl.h>

#include <memory>
#include <string>
#include <string_view>

#include "app/workbook/book_messages.h"
#include "app/workbook/cell_text.h"

namespace certfill {

namespace {

namespace msg = book_messages;

constexpr size_t kMaxSheetText = 64u << 20;

struct FreexlCloser {
  void operator()(const void* handle) const { freexl_close(handle); }
};

std::string CellText(const FreeXL_CellValue& value) {
  switch (value.type) {
    case FREEXL_CELL_INT:
      return GeneralNumberText(value.value.int_value);
    case FREEXL_CELL_DOUBLE:
      return GeneralNumberText(value.value.double_value);
    case FREEXL_CELL_TEXT:
    case FREEXL_CELL_SST_TEXT:
    case FREEXL_CELL_TIME:
      return value.value.text_value ? value.value.text_value : "";
    case FREEXL_CELL_DATE:
    case FREEXL_CELL_DATETIME: {
      // "yyyy-mm-dd" or "yyyy-mm-dd hh:mm:ss": the date shows without its time of day.
      const std::string_view text = value.value.text_value ? value.value.text_value : "";
      const std::string date = IsoDateText(text);
      return date.empty() ? std::string(text) : date;
    }
    default:
      return "";
  }
}

}  // namespace

void ReadXlsWorkbook(const std::filesystem::path& path, std::span<const cells::Rect> rects,
                     const SheetCellVisitor& cell) {
  const std::string file = path.string();
  const void* raw = nullptr;
  const int opened = freexl_open(file.c_str(), &raw);
  // The handle is closed even when opening failed, as the library asks.
  std::unique_ptr<const void, FreexlCloser> book(raw);
  if (opened == FREEXL_INSUFFICIENT_MEMORY)
    throw EWorkbookError(msg::InBook(file, "не хватает памяти, чтобы прочитать книгу"));
  if (opened != FREEXL_OK)
    throw EWorkbookError("Файл " + msg::Quoted(file) +
                         " повреждён или не является книгой Excel 97–2003 (.xls)");
  unsigned int info = 0;
  if (freexl_get_info(book.get(), FREEXL_BIFF_PASSWORD, &info) == FREEXL_OK &&
      info == FREEXL_BIFF_OBFUSCATED)
    throw EWorkbookError(msg::Encrypted(file));
  unsigned int sheets = 0;
  if (freexl_get_info(book.get(), FREEXL_BIFF_SHEET_COUNT, &sheets) != FREEXL_OK) sheets = 0;

  for (size_t s = 0; s < rects.size(); ++s) {
    if (s >= sheets ||
        freexl_select_active_worksheet(book.get(), static_cast<unsigned short>(s)) != FREEXL_OK)
      throw EWorkbookError(msg::MissingSheet(file, static_cast<int>(s)));
    unsigned int last_row = 0;
    unsigned short last_column = 0;
    if (freexl_worksheet_dimensions(book.get(), &last_row, &last_column) != FREEXL_OK)
      throw EWorkbookError(msg::InBook(file, "лист " + std::to_string(s + 1) + " не читается"));
    // The dimensions count rows and columns present; an empty sheet has none.
    const unsigned rows = std::min<unsigned>(last_row, static_cast<unsigned>(rects[s].rows));
    const unsigned columns =
        std::min<unsigned>(last_column, static_cast<unsigned>(rects[s].columns));
    size_t text_bytes = 0;
    for (unsigned r = 0; r < rows; ++r) {
      for (unsigned c = 0; c < columns; ++c) {
        FreeXL_CellValue value;
        if (freexl_get_cell_value(book.get(), r, static_cast<unsigned short>(c), &value) !=
            FREEXL_OK)
          continue;
        std::string text = CellText(value);
        if (text.empty()) continue;
        text_bytes += text.size();
        if (text_bytes > kMaxSheetText)
          throw EWorkbookError(msg::InBook(
              file,
              msg::TooMuchText(static_cast<int>(s), static_cast<int>(r), static_cast<int>(c))));
        cell(static_cast<int>(s), static_cast<int>(r), static_cast<int>(c), std::move(text));
      }
    }
  }
}

}  // namespace certfill
