#include "app/workbook/xls_reader.h"

#include <freexl.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <tuple>
#include <unordered_map>
#include <vector>

#include "app/workbook/book_messages.h"
#include "app/workbook/cell_text.h"
#include "app/workbook/compound_file.h"
#include "pdf/code_page.h"

namespace certfill {

namespace {

namespace msg = book_messages;

constexpr size_t kMaxSheetText = 64u << 20;
// The library keeps 16 bytes for every cell of each sheet's declared extent: past this many
// cells (128 MiB) a workbook is refused before the library reads it.
constexpr uint64_t kMaxDeclaredCells = 8u << 20;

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

uint16_t Le16(std::string_view d, size_t at) {
  return static_cast<uint16_t>(static_cast<unsigned char>(d[at]) |
                               static_cast<unsigned char>(d[at + 1]) << 8);
}
uint32_t Le32(std::string_view d, size_t at) {
  return Le16(d, at) | static_cast<uint32_t>(Le16(d, at + 2)) << 16;
}

// An XLUnicodeString at `at` (character count, flags, characters) as UTF-8; characters past
// the record's end are left out.
std::string UnicodeString(std::string_view d, size_t at) {
  if (at + 3 > d.size()) return "";
  const size_t count = Le16(d, at);
  const bool wide = d[at + 2] & 1;
  std::string out;
  size_t p = at + 3;
  for (size_t i = 0; i < count && p + (wide ? 2 : 1) <= d.size(); ++i) {
    char32_t c = wide ? Le16(d, p) : static_cast<unsigned char>(d[p]);
    p += wide ? 2 : 1;
    if (wide && c >= 0xD800 && c < 0xDC00 && p + 2 <= d.size()) {
      const char32_t low = Le16(d, p);
      if (low >= 0xDC00 && low < 0xE000) {
        c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
        p += 2;
        ++i;
      }
    }
    pdf::AppendUtf8(out, c);
  }
  return out;
}

std::string ErrorText(unsigned code) {
  switch (code) {
    case 0x00:
      return "#NULL!";
    case 0x07:
      return "#DIV/0!";
    case 0x0F:
      return "#VALUE!";
    case 0x17:
      return "#REF!";
    case 0x1D:
      return "#NAME?";
    case 0x24:
      return "#NUM!";
    case 0x2A:
      return "#N/A";
    default:
      return "#ERR";
  }
}

// The cells the library does not give: the cached results of formulas and the booleans and
// errors of BOOLERR records, as text by (sheet, row, column), for the cells of the read
// rectangles. Read from the workbook stream's records directly (Excel 97-2003 only; nothing
// for older files).
using ExtraCells = std::map<std::tuple<int, int, int>, std::string>;

struct Record {
  uint16_t type;
  std::string_view data;
};

// Calls visit(record) for the records from `pos` up to the end of their substream (EOF).
template <class Visit>
void ForEachRecord(std::string_view stream, size_t pos, Visit visit) {
  while (pos + 4 <= stream.size()) {
    const uint16_t type = Le16(stream, pos);
    const size_t length = Le16(stream, pos + 2);
    if (pos + 4 + length > stream.size()) return;
    visit(Record{type, stream.substr(pos + 4, length)});
    pos += 4 + length;
    if (type == 0x000A) return;  // EOF
  }
}

// Whether the stream is an Excel 97-2003 workbook stream (BIFF8), the only kind read here.
bool IsBiff8(std::string_view stream) {
  return stream.size() >= 8 && Le16(stream, 0) == 0x0809 && Le16(stream, 4) == 0x0600;
}

// Where each sheet's records start, in workbook order (BOUNDSHEET records).
std::vector<uint32_t> SheetOffsets(std::string_view stream) {
  std::vector<uint32_t> offsets;
  ForEachRecord(stream, 0, [&](const Record& r) {
    if (r.type == 0x0085 && r.data.size() >= 4) offsets.push_back(Le32(r.data, 0));
  });
  return offsets;
}

// The cells the library will hold for the whole workbook: it keeps a place for every cell of
// each sheet's declared extent (DIMENSIONS), used or not.
uint64_t DeclaredCells(std::string_view stream, int& largest_sheet) {
  uint64_t total = 0, largest = 0;
  const std::vector<uint32_t> offsets = SheetOffsets(stream);
  for (size_t s = 0; s < offsets.size(); ++s) {
    uint64_t cells = 0;
    ForEachRecord(stream, offsets[s], [&](const Record& r) {
      if (r.type == 0x0200 && r.data.size() >= 12)
        cells = uint64_t{Le32(r.data, 4)} * Le16(r.data, 10);  // rows past the last × columns
    });
    total += cells;
    if (cells > largest) largest = cells, largest_sheet = static_cast<int>(s);
  }
  return total;
}

ExtraCells FormulaCells(std::string_view stream, std::span<const cells::Rect> rects) {
  ExtraCells cells;
  if (!IsBiff8(stream)) return cells;
  auto records = [&](size_t pos, auto visit) { ForEachRecord(stream, pos, visit); };

  const std::vector<uint32_t> sheet_offsets = SheetOffsets(stream);
  std::vector<uint16_t> xf_formats;
  std::unordered_map<uint16_t, bool> custom_is_date;
  bool date1904 = false;
  records(0, [&](const Record& r) {
    if (r.type == 0x0022 && r.data.size() >= 2) date1904 = Le16(r.data, 0) == 1;  // DATEMODE
    if (r.type == 0x041E && r.data.size() >= 2) {                                 // FORMAT
      const uint16_t id = Le16(r.data, 0);
      custom_is_date[id] = IsDateFormat(id, UnicodeString(r.data, 2));
    }
    if (r.type == 0x00E0 && r.data.size() >= 4) xf_formats.push_back(Le16(r.data, 2));  // XF
  });
  auto is_date = [&](uint16_t xf) {
    if (xf >= xf_formats.size()) return false;
    const uint16_t id = xf_formats[xf];
    auto custom = custom_is_date.find(id);
    return custom != custom_is_date.end() ? custom->second : IsDateFormat(id, "");
  };

  for (size_t s = 0; s < rects.size() && s < sheet_offsets.size(); ++s) {
    const int sheet = static_cast<int>(s);
    const cells::Rect rect = rects[s];
    bool string_pending = false;  // a string result follows in the next STRING record
    std::tuple<int, int, int> pending;
    records(sheet_offsets[s], [&](const Record& r) {
      if (r.type == 0x0207 && string_pending) {  // STRING
        cells[pending] = UnicodeString(r.data, 0);
        string_pending = false;
        return;
      }
      if ((r.type != 0x0006 || r.data.size() < 14) && (r.type != 0x0205 || r.data.size() < 8))
        return;
      const int row = Le16(r.data, 0), column = Le16(r.data, 2);
      if (row >= rect.rows || column >= rect.columns) return;
      const std::tuple<int, int, int> key{sheet, row, column};
      const std::string_view v = r.data.substr(6);
      if (r.type == 0x0205) {  // BOOLERR
        cells[key] =
            v[1] ? ErrorText(static_cast<unsigned char>(v[0])) : (v[0] ? "ИСТИНА" : "ЛОЖЬ");
        return;
      }
      // FORMULA: its cached result is a number unless the top two bytes are 0xFFFF.
      if (static_cast<unsigned char>(v[6]) == 0xFF && static_cast<unsigned char>(v[7]) == 0xFF) {
        switch (v[0]) {
          case 0:
            string_pending = true;
            pending = key;
            break;
          case 1:
            cells[key] = v[2] ? "ИСТИНА" : "ЛОЖЬ";
            break;
          case 2:
            cells[key] = ErrorText(static_cast<unsigned char>(v[2]));
            break;
          default:
            cells[key] = "";
            break;
        }
        return;
      }
      double number = 0;
      std::memcpy(&number, v.data(), sizeof number);
      std::string date = is_date(Le16(r.data, 4)) ? DateSerialText(number, date1904) : "";
      cells[key] = date.empty() ? GeneralNumberText(number) : date;
    });
  }
  return cells;
}

// The workbook stream of the file; empty when it cannot be read.
std::string WorkbookStream(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const CompoundFile file(std::move(bytes));
  if (auto stream = file.Stream("Workbook")) return std::move(*stream);
  if (auto stream = file.Stream("Book")) return std::move(*stream);
  return "";
}

}  // namespace

void ReadXlsWorkbook(const std::filesystem::path& path, std::span<const cells::Rect> rects,
                     const SheetCellVisitor& cell) {
  const std::string file = path.string();
  const std::string stream = WorkbookStream(path);
  int largest_sheet = 0;
  if (DeclaredCells(stream, largest_sheet) > kMaxDeclaredCells)
    throw EWorkbookError(msg::InBook(
        file, "лист " + std::to_string(largest_sheet + 1) +
                  " простирается на слишком много строк и столбцов, чтобы прочитать книгу "
                  ".xls — удалите лишние ячейки за пределами таблицы или сохраните книгу как "
                  ".xlsx"));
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
  const ExtraCells extra = FormulaCells(stream, rects);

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
        std::string text;
        FreeXL_CellValue value;
        if (auto e = extra.find({static_cast<int>(s), static_cast<int>(r), static_cast<int>(c)});
            e != extra.end())
          text = e->second;
        else if (freexl_get_cell_value(book.get(), r, static_cast<unsigned short>(c), &value) ==
                 FREEXL_OK)
          text = CellText(value);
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
