#include "app/workbook/ods_reader.h"

#include <expat.h>
#include <zip.h>

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "app/workbook/book_messages.h"
#include "app/workbook/cell_text.h"

namespace certfill {

namespace {

namespace msg = book_messages;

constexpr zip_uint64_t kMaxPartSize = 64u << 20;
constexpr zip_uint64_t kMaxInflateRatio = 200;
constexpr size_t kMaxSheetText = 64u << 20;
constexpr size_t kChunk = 64u << 10;
constexpr char kContent[] = "content.xml";

// Names arrive as "namespace-uri local-name" (the parser splits them at this separator), so a
// writer's choice of prefixes does not matter.
constexpr char kSeparator = ' ';
constexpr std::string_view kOffice = "urn:oasis:names:tc:opendocument:xmlns:office:1.0 ";
constexpr std::string_view kTable = "urn:oasis:names:tc:opendocument:xmlns:table:1.0 ";
constexpr std::string_view kText = "urn:oasis:names:tc:opendocument:xmlns:text:1.0 ";

// "local" when `name` is in namespace `ns`, else empty.
std::string_view In(std::string_view ns, const XML_Char* name) {
  std::string_view n(name);
  return n.substr(0, ns.size()) == ns ? n.substr(ns.size()) : std::string_view();
}

const XML_Char* Attribute(const XML_Char** attrs, std::string_view ns, std::string_view local) {
  for (; *attrs; attrs += 2)
    if (In(ns, attrs[0]) == local) return attrs[1];
  return nullptr;
}

// A repeat count: 1 when absent or unreadable. Counts are capped far beyond any rectangle, so
// that positions never overflow.
int64_t Repeat(const XML_Char** attrs, std::string_view local) {
  const XML_Char* value = Attribute(attrs, kTable, local);
  if (!value) return 1;
  uint64_t n = 0;
  auto [end, ec] = std::from_chars(value, value + std::strlen(value), n);
  if (ec == std::errc::result_out_of_range) return int64_t{1} << 32;
  if (ec != std::errc() || n == 0) return 1;
  return static_cast<int64_t>(std::min<uint64_t>(n, uint64_t{1} << 32));
}

enum class ValueType { kNone, kString, kNumber, kDate, kBoolean, kOther };

ValueType TypeOf(const XML_Char* type) {
  if (!type) return ValueType::kNone;
  const std::string_view t(type);
  if (t == "string") return ValueType::kString;
  if (t == "float" || t == "percentage" || t == "currency") return ValueType::kNumber;
  if (t == "date") return ValueType::kDate;
  if (t == "boolean") return ValueType::kBoolean;
  return ValueType::kOther;
}

class ContentParser {
 public:
  ContentParser(const std::string& file, std::span<const cells::Rect> rects,
                const SheetCellVisitor& visit)
      : file_(file),
        rects_(rects),
        visit_(visit),
        parser_(XML_ParserCreateNS(nullptr, kSeparator)) {
    if (!parser_) throw std::bad_alloc();
    XML_SetUserData(parser_, this);
    XML_SetElementHandler(parser_, &ContentParser::OnStart, &ContentParser::OnEnd);
    XML_SetCharacterDataHandler(parser_, &ContentParser::OnText);
    XML_SetStartDoctypeDeclHandler(parser_, &ContentParser::OnDoctype);
  }
  ~ContentParser() { XML_ParserFree(parser_); }
  ContentParser(const ContentParser&) = delete;
  ContentParser& operator=(const ContentParser&) = delete;

  // Feeds the next bytes; false once the parser needs no more.
  bool Feed(const char* data, size_t size, bool last) {
    if (XML_Parse(parser_, data, static_cast<int>(size), last) == XML_STATUS_ERROR) {
      if (!error_.empty()) throw EWorkbookError(msg::InBook(file_, error_));
      if (done_) return false;
      throw EWorkbookError(msg::InBook(
          file_, "часть " + msg::Quoted(kContent) + " повреждена (ошибка XML в позиции " +
                     std::to_string(XML_GetCurrentByteIndex(parser_)) + ")"));
    }
    return !done_;
  }

  void Finish() const {
    if (!spreadsheet_)
      throw EWorkbookError(msg::NotAWorkbook(file_, "это документ OpenDocument, но не таблица"));
    if (tables_ < static_cast<int>(rects_.size()))
      throw EWorkbookError(msg::MissingSheet(file_, tables_));
  }

 private:
  void Stop(std::string error) {
    if (error_.empty()) error_ = std::move(error);
    XML_StopParser(parser_, XML_FALSE);
  }

  static void XMLCALL OnDoctype(void* self, const XML_Char*, const XML_Char*, const XML_Char*,
                                int) {
    // Workbooks carry no document type; one here only brings entities that could expand or
    // reach outside the file.
    static_cast<ContentParser*>(self)->Stop(
        "часть " + msg::Quoted(kContent) +
        " содержит объявление типа документа (<!DOCTYPE), какого в книгах OpenDocument не "
        "бывает — файл отклонён");
  }

  static void XMLCALL OnStart(void* self, const XML_Char* name, const XML_Char** attrs) {
    static_cast<ContentParser*>(self)->Start(name, attrs);
  }
  static void XMLCALL OnEnd(void* self, const XML_Char* name) {
    static_cast<ContentParser*>(self)->End(name);
  }
  static void XMLCALL OnText(void* self, const XML_Char* text, int length) {
    static_cast<ContentParser*>(self)->Text(std::string_view(text, static_cast<size_t>(length)));
  }

  void Start(const XML_Char* name, const XML_Char** attrs) {
    ++depth_;
    if (skip_depth_) return;
    if (in_cell_) {
      CellContent(name, attrs);
      return;
    }
    if (table_depth_ < 0) {
      if (In(kOffice, name) == "spreadsheet") {
        spreadsheet_ = true;
        spreadsheet_depth_ = depth_;
      } else if (spreadsheet_depth_ > 0 && depth_ == spreadsheet_depth_ + 1 &&
                 In(kTable, name) == "table") {
        table_depth_ = depth_;
        row_ = 0;
      }
      return;
    }
    const std::string_view local = In(kTable, name);
    if (local == "table-row") {
      row_count_ = Repeat(attrs, "number-rows-repeated");
      column_ = 0;
    } else if (local == "table-cell" || local == "covered-table-cell") {
      StartCell(attrs);
    } else if (local == "table-column" || local == "table-columns" || local == "table-source" ||
               local == "named-expressions" || local == "shapes") {
      skip_depth_ = depth_;  // column styles, links, drawings: no cells
    }
  }

  void End(const XML_Char* name) {
    const int depth = depth_--;
    if (skip_depth_) {
      if (depth == skip_depth_) skip_depth_ = 0;
      return;
    }
    if (in_cell_) {
      if (depth == cell_depth_) {
        EndCell();
      } else if (depth == paragraph_depth_) {
        paragraph_depth_ = 0;
      }
      return;
    }
    if (depth == table_depth_) {
      table_depth_ = -1;
      if (++tables_ == static_cast<int>(rects_.size())) {
        done_ = true;  // nothing after the last table wanted is read
        XML_StopParser(parser_, XML_FALSE);
      }
      return;
    }
    if (table_depth_ >= 0 && In(kTable, name) == "table-row") row_ += row_count_;
  }

  void StartCell(const XML_Char** attrs) {
    in_cell_ = true;
    cell_depth_ = depth_;
    cell_count_ = Repeat(attrs, "number-columns-repeated");
    const cells::Rect rect = rects_[static_cast<size_t>(tables_)];
    wanted_ = row_ < rect.rows && column_ < rect.columns;
    text_.clear();
    paragraphs_ = 0;
    type_ = TypeOf(Attribute(attrs, kOffice, "value-type"));
    if (!wanted_) return;
    auto attribute = [&](std::string_view local) -> std::string_view {
      const XML_Char* v = Attribute(attrs, kOffice, local);
      return v ? std::string_view(v) : std::string_view();
    };
    value_.clear();
    switch (type_) {
      case ValueType::kNumber: {
        const std::string_view value = attribute("value");
        double number = 0;
        auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), number);
        if (ec == std::errc() && end == value.data() + value.size() && !value.empty())
          value_ = GeneralNumberText(number);
        else
          type_ = ValueType::kOther;  // no value to read: show what the cell shows
        break;
      }
      case ValueType::kDate:
        value_ = IsoDateText(attribute("date-value"));
        if (value_.empty()) type_ = ValueType::kOther;
        break;
      case ValueType::kBoolean: {
        const std::string_view value = attribute("boolean-value");
        value_ = value == "true" || value == "1" ? "ИСТИНА" : "ЛОЖЬ";
        break;
      }
      default:
        break;
    }
  }

  // An element inside a cell: its paragraphs and what they hold. Anything else (annotations,
  // drawings, notes) is no part of the displayed text.
  void CellContent(const XML_Char* name, const XML_Char** attrs) {
    const std::string_view local = In(kText, name);
    if (paragraph_depth_ == 0) {
      if (depth_ == cell_depth_ + 1 && (local == "p" || local == "h")) {
        paragraph_depth_ = depth_;
        if (paragraphs_++ > 0) Append("\n");
      } else {
        skip_depth_ = depth_;
      }
      return;
    }
    if (local == "s") {
      int64_t n = 1;
      if (const XML_Char* c = Attribute(attrs, kText, "c")) {
        auto [end, ec] = std::from_chars(c, c + std::strlen(c), n);
        if (ec != std::errc() || n < 1) n = 1;
      }
      // A run of spaces costs its length in text: bounded by the sheet's text limit.
      n = std::min<int64_t>(n, static_cast<int64_t>(kMaxSheetText) + 1);
      Append(std::string(static_cast<size_t>(n), ' '));
      skip_depth_ = depth_;
    } else if (local == "tab") {
      Append("\t");
      skip_depth_ = depth_;
    } else if (local == "line-break") {
      Append("\n");
      skip_depth_ = depth_;
    } else if (local.empty() || local == "note" || local == "ruby-text") {
      skip_depth_ = depth_;
    }
  }

  void Text(std::string_view text) {
    if (in_cell_ && paragraph_depth_ && !skip_depth_) Append(text);
  }

  void Append(std::string_view text) {
    if (!wanted_ || type_ == ValueType::kNumber || type_ == ValueType::kDate ||
        type_ == ValueType::kBoolean)
      return;
    if (text_.size() + text.size() > kMaxSheetText) {
      Stop(msg::TooMuchText(tables_, static_cast<int>(row_), static_cast<int>(column_)));
      return;
    }
    text_ += text;
  }

  void EndCell() {
    in_cell_ = false;
    paragraph_depth_ = 0;
    const int64_t first_column = column_;
    column_ += cell_count_;
    if (!wanted_) return;
    const std::string& text =
        type_ == ValueType::kNumber || type_ == ValueType::kDate || type_ == ValueType::kBoolean
            ? value_
            : text_;
    if (text.empty()) return;
    const cells::Rect rect = rects_[static_cast<size_t>(tables_)];
    const int64_t last_row = std::min<int64_t>(row_ + row_count_, rect.rows);
    const int64_t last_column = std::min<int64_t>(column_, rect.columns);
    for (int64_t r = row_; r < last_row; ++r) {
      for (int64_t c = first_column; c < last_column; ++c) {
        sheet_text_[static_cast<size_t>(tables_)] += text.size();
        if (sheet_text_[static_cast<size_t>(tables_)] > kMaxSheetText) {
          Stop(msg::TooMuchText(tables_, static_cast<int>(r), static_cast<int>(c)));
          return;
        }
        visit_(tables_, static_cast<int>(r), static_cast<int>(c), text);
      }
    }
  }

  const std::string& file_;
  std::span<const cells::Rect> rects_;
  const SheetCellVisitor& visit_;
  XML_Parser parser_;
  std::string error_;
  bool done_ = false;

  int depth_ = 0;
  int skip_depth_ = 0;  // inside an element whose content is not read
  bool spreadsheet_ = false;
  int spreadsheet_depth_ = 0;
  int table_depth_ = -1;  // of the sheet being read; -1 between sheets
  int tables_ = 0;        // sheets finished
  size_t sheet_text_[kSheets + 16] = {};

  int64_t row_ = 0, row_count_ = 1;        // the current row's first index and repeat count
  int64_t column_ = 0, cell_count_ = 1;    // the current cell's first column and repeat count
  bool in_cell_ = false, wanted_ = false;  // wanted: some of the cell's places are read
  int cell_depth_ = 0, paragraph_depth_ = 0, paragraphs_ = 0;
  ValueType type_ = ValueType::kNone;
  std::string value_, text_;
};

struct ZipCloser {
  void operator()(zip_t* z) const { zip_discard(z); }
};
struct ZipFileCloser {
  void operator()(zip_file_t* f) const { zip_fclose(f); }
};

}  // namespace

void ReadOdsWorkbook(const std::filesystem::path& path, std::span<const cells::Rect> rects,
                     const SheetCellVisitor& cell) {
  const std::string file = path.string();
  if (rects.size() > kSheets + 16) throw std::invalid_argument("ReadOdsWorkbook: too many sheets");
  int error = 0;
  std::unique_ptr<zip_t, ZipCloser> zip(zip_open(file.c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &error));
  if (!zip) {
    if (error == ZIP_ER_OPEN || error == ZIP_ER_READ)
      throw EWorkbookError("Файл " + msg::Quoted(file) + " не удаётся прочитать");
    throw EWorkbookError("Файл " + msg::Quoted(file) + " повреждён");
  }
  const zip_int64_t index = zip_name_locate(zip.get(), kContent, ZIP_FL_NOCASE);
  if (index < 0) throw EWorkbookError(msg::InBook(file, "нет части " + msg::Quoted(kContent)));
  zip_stat_t st;
  zip_stat_init(&st);
  auto part_fault = [&](const std::string& what) {
    return EWorkbookError(msg::InBook(file, "часть " + msg::Quoted(kContent) + " " + what));
  };
  if (zip_stat_index(zip.get(), static_cast<zip_uint64_t>(index), 0, &st) != 0 ||
      !(st.valid & ZIP_STAT_SIZE) || !(st.valid & ZIP_STAT_COMP_SIZE))
    throw part_fault("не читается");
  if (st.size > kMaxPartSize)
    throw part_fault("распаковывается больше чем в 64 МиБ — файл отклонён");
  if (st.size > (1u << 20) && st.size > kMaxInflateRatio * st.comp_size)
    throw part_fault("сжата более чем в 200 раз — файл отклонён");
  std::unique_ptr<zip_file_t, ZipFileCloser> f(
      zip_fopen_index(zip.get(), static_cast<zip_uint64_t>(index), 0));
  if (!f) throw part_fault(std::string("не читается: ") + zip_strerror(zip.get()));

  ContentParser parser(file, rects, cell);
  std::string chunk(kChunk, '\0');
  zip_uint64_t got = 0;
  for (;;) {
    const zip_int64_t n = zip_fread(f.get(), chunk.data(), chunk.size());
    if (n < 0) throw part_fault("повреждена");
    got += static_cast<zip_uint64_t>(n);
    // An entry that inflates past its announced size is damaged or lying about it.
    if (got > st.size) throw part_fault("повреждена");
    if (!parser.Feed(chunk.data(), static_cast<size_t>(n), n == 0)) break;
    if (n == 0) break;
  }
  parser.Finish();
}

}  // namespace certfill
