#include "app/workbook/ods_reader.h"

#include <expat.h>
#include <zip.h>

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/workbook/book_messages.h"
#include "app/workbook/cell_text.h"
#include "app/workbook/ods_styles.h"

namespace certfill {

namespace {

namespace msg = book_messages;

constexpr zip_uint64_t kMaxPartSize = 64u << 20;
constexpr zip_uint64_t kMaxInflateRatio = 200;
constexpr size_t kMaxSheetText = 64u << 20;
constexpr size_t kChunk = 64u << 10;
constexpr char kContent[] = "content.xml";
constexpr char kStyles[] = "styles.xml";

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

// A repeat or span count: 1 when absent or unreadable. Counts are capped far beyond any
// rectangle, so that positions never overflow.
int64_t Repeat(const XML_Char** attrs, std::string_view local) {
  const XML_Char* value = Attribute(attrs, kTable, local);
  if (!value) return 1;
  uint64_t n = 0;
  auto [end, ec] = std::from_chars(value, value + std::strlen(value), n);
  if (ec == std::errc::result_out_of_range) return int64_t{1} << 32;
  if (ec != std::errc() || n == 0) return 1;
  return static_cast<int64_t>(std::min<uint64_t>(n, uint64_t{1} << 32));
}

// A row or column the spreadsheet does not show: collapsed, or filtered out.
bool Hidden(const XML_Char** attrs) {
  const XML_Char* visibility = Attribute(attrs, kTable, "visibility");
  return visibility && std::string_view(visibility) != "visible";
}

enum class ValueType { kNone, kString, kNumber, kDate, kTime, kBoolean, kOther };

ValueType TypeOf(const XML_Char* type) {
  if (!type) return ValueType::kNone;
  const std::string_view t(type);
  if (t == "string") return ValueType::kString;
  if (t == "float" || t == "percentage" || t == "currency") return ValueType::kNumber;
  if (t == "date") return ValueType::kDate;
  if (t == "time") return ValueType::kTime;
  if (t == "boolean") return ValueType::kBoolean;
  return ValueType::kOther;
}

// Reads one part of the package, styles.xml or content.xml: the styles into `styles`, and in
// content.xml the cells of the read rectangles into `sink`.
class PartParser {
 public:
  PartParser(const std::string& file, const char* part, OdsStyles& styles,
             std::span<const cells::Rect> rects, BookSink& sink)
      : file_(file),
        part_(part),
        styles_(styles),
        rects_(rects),
        sink_(sink),
        parser_(XML_ParserCreateNS(nullptr, kSeparator)) {
    if (!parser_) throw std::bad_alloc();
    XML_SetUserData(parser_, this);
    XML_SetElementHandler(parser_, &PartParser::OnStart, &PartParser::OnEnd);
    XML_SetCharacterDataHandler(parser_, &PartParser::OnText);
    XML_SetStartDoctypeDeclHandler(parser_, &PartParser::OnDoctype);
  }
  ~PartParser() { XML_ParserFree(parser_); }
  PartParser(const PartParser&) = delete;
  PartParser& operator=(const PartParser&) = delete;

  // Feeds the next bytes; false once the parser needs no more.
  bool Feed(const char* data, size_t size, bool last) {
    if (XML_Parse(parser_, data, static_cast<int>(size), last) == XML_STATUS_ERROR) {
      if (!error_.empty()) throw EWorkbookError(msg::InBook(file_, error_));
      if (done_) return false;
      throw EWorkbookError(
          msg::InBook(file_, "часть " + msg::Quoted(part_) + " повреждена (ошибка XML в позиции " +
                                 std::to_string(XML_GetCurrentByteIndex(parser_)) + ")"));
    }
    return !done_;
  }

  // After content.xml: it held a spreadsheet of enough sheets.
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
    auto* parser = static_cast<PartParser*>(self);
    parser->Stop("часть " + msg::Quoted(parser->part_) +
                 " содержит объявление типа документа (<!DOCTYPE), какого в книгах "
                 "OpenDocument не бывает — файл отклонён");
  }

  static void XMLCALL OnStart(void* self, const XML_Char* name, const XML_Char** attrs) {
    static_cast<PartParser*>(self)->Start(name, attrs);
  }
  static void XMLCALL OnEnd(void* self, const XML_Char* name) {
    static_cast<PartParser*>(self)->End(name);
  }
  static void XMLCALL OnText(void* self, const XML_Char* text, int length) {
    static_cast<PartParser*>(self)->Text(std::string_view(text, static_cast<size_t>(length)));
  }

  void Start(const XML_Char* name, const XML_Char** attrs) {
    ++depth_;
    if (skip_depth_) return;
    if (styles_depth_) {
      styles_.Start(name, attrs);
      return;
    }
    if (in_cell_) {
      CellContent(name, attrs);
      return;
    }
    if (table_depth_ < 0) {
      const std::string_view office = In(kOffice, name);
      if (office == "styles" || office == "automatic-styles") {
        styles_depth_ = depth_;
      } else if (office == "master-styles" || office == "font-face-decls" || office == "scripts") {
        skip_depth_ = depth_;
      } else if (office == "spreadsheet") {
        spreadsheet_ = true;
        spreadsheet_depth_ = depth_;
      } else if (spreadsheet_depth_ > 0 && depth_ == spreadsheet_depth_ + 1 &&
                 In(kTable, name) == "table") {
        StartTable(attrs);
      }
      return;
    }
    const std::string_view local = In(kTable, name);
    if (local == "table-row") {
      StartRow(attrs);
    } else if (local == "table-cell" || local == "covered-table-cell") {
      StartCell(attrs);
    } else if (local == "table-column") {
      StartColumn(attrs);
    } else if (local == "table-source" || local == "named-expressions" || local == "shapes") {
      skip_depth_ = depth_;  // links, drawings: no cells
    }
  }

  void End(const XML_Char* name) {
    const int depth = depth_--;
    if (skip_depth_) {
      if (depth == skip_depth_) skip_depth_ = 0;
      return;
    }
    if (styles_depth_) {
      if (depth == styles_depth_)
        styles_depth_ = 0;
      else
        styles_.End(name);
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

  cells::Rect Rect() const { return rects_[static_cast<size_t>(tables_)]; }

  void StartTable(const XML_Char** attrs) {
    table_depth_ = depth_;
    row_ = 0;
    next_column_ = 0;
    column_formats_.assign(static_cast<size_t>(Rect().columns), nullptr);
    const XML_Char* name = Attribute(attrs, kTable, "name");
    const XML_Char* style = Attribute(attrs, kTable, "style-name");
    sink_.Sheet(tables_, name ? name : "", style && styles_.HidesTable(style));
  }

  // A column description: its default cell style and whether it is hidden.
  void StartColumn(const XML_Char** attrs) {
    const int64_t count = Repeat(attrs, "number-columns-repeated");
    const XML_Char* style = Attribute(attrs, kTable, "default-cell-style-name");
    const bool hidden = Hidden(attrs);
    for (int64_t c = next_column_; c < std::min<int64_t>(next_column_ + count, Rect().columns);
         ++c) {
      column_formats_[static_cast<size_t>(c)] = style ? &styles_.FormatOf(style) : nullptr;
      if (hidden) sink_.HiddenColumn(tables_, static_cast<int>(c));
    }
    next_column_ += count;
    skip_depth_ = depth_;
  }

  void StartRow(const XML_Char** attrs) {
    row_count_ = Repeat(attrs, "number-rows-repeated");
    column_ = 0;
    const XML_Char* style = Attribute(attrs, kTable, "default-cell-style-name");
    row_format_ = style && row_ < Rect().rows ? &styles_.FormatOf(style) : nullptr;
    if (Hidden(attrs))
      for (int64_t r = row_; r < std::min<int64_t>(row_ + row_count_, Rect().rows); ++r)
        sink_.HiddenRow(tables_, static_cast<int>(r));
  }

  void StartCell(const XML_Char** attrs) {
    in_cell_ = true;
    cell_depth_ = depth_;
    cell_count_ = Repeat(attrs, "number-columns-repeated");
    const cells::Rect rect = Rect();
    wanted_ = row_ < rect.rows && column_ < rect.columns;
    text_.clear();
    paragraphs_ = 0;
    type_ = TypeOf(Attribute(attrs, kOffice, "value-type"));
    if (!wanted_) {
      bool& said = below_said_[static_cast<size_t>(tables_)];
      if (!said && type_ != ValueType::kNone && row_ >= rect.rows && column_ < rect.columns) {
        said = true;
        sink_.Below(tables_, static_cast<int>(std::min<int64_t>(row_, INT32_MAX)),
                    static_cast<int>(column_));
      }
      return;
    }
    // A merged cell: the cells it spans show nothing of their own.
    const int64_t across = Repeat(attrs, "number-columns-spanned");
    const int64_t down = Repeat(attrs, "number-rows-spanned");
    if (across > 1 || down > 1)
      sink_.Merged(tables_, static_cast<int>(row_), static_cast<int>(column_),
                   static_cast<int>(std::min<int64_t>(row_ + down - 1, rect.rows)),
                   static_cast<int>(std::min<int64_t>(column_ + across - 1, rect.columns)));

    const XML_Char* style = Attribute(attrs, kTable, "style-name");
    const NumberFormat* format = style         ? &styles_.FormatOf(style)
                                 : row_format_ ? row_format_
                                               : column_formats_[static_cast<size_t>(column_)];
    static const NumberFormat general;
    format_ = format ? format : &general;
    unrendered_ = false;
    uncalculated_ = type_ == ValueType::kNone && Attribute(attrs, kTable, "formula");
    auto attribute = [&](std::string_view local) -> std::string_view {
      const XML_Char* v = Attribute(attrs, kOffice, local);
      return v ? std::string_view(v) : std::string_view();
    };
    auto show = [&](std::optional<double> number, DateSystem dates) {
      if (!number) {
        type_ = ValueType::kOther;  // no value to read: show what the cell shows
        return;
      }
      ShownNumber shown = format_->Show(*number, dates);
      value_ = std::move(shown.text);
      unrendered_ = !shown.rendered;
    };
    value_.clear();
    string_value_ = false;
    switch (type_) {
      case ValueType::kNumber: {
        const std::string_view value = attribute("value");
        double number = 0;
        auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), number);
        show(ec == std::errc() && end == value.data() + value.size() && !value.empty()
                 ? std::optional<double>(number)
                 : std::nullopt,
             DateSystem::kFrom1899);
        break;
      }
      case ValueType::kDate: {
        // A date without a style of its own reads as every date does.
        const std::optional<double> serial = IsoDateSerial(attribute("date-value"));
        if (serial && format_->general()) {
          value_ = DateSerialText(*serial, DateSystem::kFrom1899);
          if (value_.empty()) type_ = ValueType::kOther;
        } else {
          show(serial, DateSystem::kFrom1899);
        }
        break;
      }
      case ValueType::kTime:
        // A time without a style of its own shows its paragraph.
        if (format_->general())
          type_ = ValueType::kOther;
        else
          show(IsoDurationDays(attribute("time-value")), DateSystem::kFrom1899);
        break;
      case ValueType::kBoolean: {
        const std::string_view value = attribute("boolean-value");
        value_ = value == "true" || value == "1" ? "ИСТИНА" : "ЛОЖЬ";
        break;
      }
      case ValueType::kString:
        // The string itself when the cell carries it, else its paragraphs.
        if (const XML_Char* string = Attribute(attrs, kOffice, "string-value")) {
          value_ = string;
          string_value_ = true;
        }
        break;
      default:
        break;
    }
  }

  // Whether the cell shows a value of its own rather than its paragraphs.
  bool HasValue() const {
    return type_ == ValueType::kNumber || type_ == ValueType::kDate || type_ == ValueType::kTime ||
           type_ == ValueType::kBoolean || string_value_;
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
    if (styles_depth_ && !skip_depth_)
      styles_.Text(text);
    else if (in_cell_ && paragraph_depth_ && !skip_depth_)
      Append(text);
  }

  void Append(std::string_view text) {
    if (!wanted_ || HasValue()) return;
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
    std::string& text = HasValue() ? value_ : text_;
    if (type_ == ValueType::kString && format_->shows_text()) text = format_->ShowText(text);
    const cells::Rect rect = Rect();
    const int64_t last_row = std::min<int64_t>(row_ + row_count_, rect.rows);
    const int64_t last_column = std::min<int64_t>(column_, rect.columns);
    for (int64_t r = row_; r < last_row; ++r) {
      for (int64_t c = first_column; c < last_column; ++c) {
        const int row = static_cast<int>(r), column = static_cast<int>(c);
        if (unrendered_) sink_.Unrendered(tables_, row, column, format_->code());
        if (text.empty()) {
          if (uncalculated_) sink_.Uncalculated(tables_, row, column);
          continue;
        }
        sheet_text_[static_cast<size_t>(tables_)] += text.size();
        if (sheet_text_[static_cast<size_t>(tables_)] > kMaxSheetText) {
          Stop(msg::TooMuchText(tables_, row, column));
          return;
        }
        sink_.Cell(tables_, row, column, text);
      }
    }
  }

  const std::string& file_;
  const char* part_;
  OdsStyles& styles_;
  std::span<const cells::Rect> rects_;
  BookSink& sink_;
  XML_Parser parser_;
  std::string error_;
  bool done_ = false;

  int depth_ = 0;
  int skip_depth_ = 0;    // inside an element whose content is not read
  int styles_depth_ = 0;  // inside <office:styles> or <office:automatic-styles>
  bool spreadsheet_ = false;
  int spreadsheet_depth_ = 0;
  int table_depth_ = -1;  // of the sheet being read; -1 between sheets
  int tables_ = 0;        // sheets finished
  size_t sheet_text_[kSheets + 16] = {};
  bool below_said_[kSheets + 16] = {};  // Below told for the sheet

  int64_t next_column_ = 0;                          // of the next column description
  std::vector<const NumberFormat*> column_formats_;  // default cell formats of the columns read
  const NumberFormat* row_format_ = nullptr;
  int64_t row_ = 0, row_count_ = 1;        // the current row's first index and repeat count
  int64_t column_ = 0, cell_count_ = 1;    // the current cell's first column and repeat count
  bool in_cell_ = false, wanted_ = false;  // wanted: some of the cell's places are read
  int cell_depth_ = 0, paragraph_depth_ = 0, paragraphs_ = 0;
  ValueType type_ = ValueType::kNone;
  const NumberFormat* format_ = nullptr;
  bool unrendered_ = false, uncalculated_ = false, string_value_ = false;
  std::string value_, text_;
};

struct ZipCloser {
  void operator()(zip_t* z) const { zip_discard(z); }
};
struct ZipFileCloser {
  void operator()(zip_file_t* f) const { zip_fclose(f); }
};

// Streams the part `name` through `parser` with the size guards checked before inflating, and
// inflates what the parser does not need to its end all the same, so that the archive's
// checksum of the part is verified. False when the package has no such part.
bool ReadPart(zip_t* zip, const std::string& file, const char* name, PartParser& parser) {
  const zip_int64_t index = zip_name_locate(zip, name, ZIP_FL_NOCASE);
  if (index < 0) return false;
  auto part_fault = [&](const std::string& what) {
    return EWorkbookError(msg::InBook(file, "часть " + msg::Quoted(name) + " " + what));
  };
  zip_stat_t st;
  zip_stat_init(&st);
  if (zip_stat_index(zip, static_cast<zip_uint64_t>(index), 0, &st) != 0 ||
      !(st.valid & ZIP_STAT_SIZE) || !(st.valid & ZIP_STAT_COMP_SIZE))
    throw part_fault("не читается");
  if (st.size > kMaxPartSize)
    throw part_fault("распаковывается больше чем в 64 МиБ — файл отклонён");
  if (st.size > (1u << 20) && st.size > kMaxInflateRatio * st.comp_size)
    throw part_fault("сжата более чем в 200 раз — файл отклонён");
  std::unique_ptr<zip_file_t, ZipFileCloser> f(
      zip_fopen_index(zip, static_cast<zip_uint64_t>(index), 0));
  if (!f) throw part_fault(std::string("не читается: ") + zip_strerror(zip));

  std::string chunk(kChunk, '\0');
  zip_uint64_t got = 0;
  bool parsing = true;
  for (;;) {
    const zip_int64_t n = zip_fread(f.get(), chunk.data(), chunk.size());
    // A damaged entry: its data does not inflate, or its checksum is wrong.
    if (n < 0) throw part_fault("повреждена");
    got += static_cast<zip_uint64_t>(n);
    // An entry that inflates past its announced size is damaged or lying about it.
    if (got > st.size) throw part_fault("повреждена");
    if (parsing) parsing = parser.Feed(chunk.data(), static_cast<size_t>(n), n == 0);
    if (n == 0) break;
  }
  return true;
}

}  // namespace

void ReadOdsWorkbook(const std::filesystem::path& path, std::span<const cells::Rect> rects,
                     BookSink& sink) {
  const std::string file = path.string();
  if (rects.size() > kSheets + 16) throw std::invalid_argument("ReadOdsWorkbook: too many sheets");
  int error = 0;
  std::unique_ptr<zip_t, ZipCloser> zip(zip_open(file.c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &error));
  if (!zip) {
    if (error == ZIP_ER_OPEN || error == ZIP_ER_READ)
      throw EWorkbookError("Файл " + msg::Quoted(file) + " не удаётся прочитать");
    throw EWorkbookError("Файл " + msg::Quoted(file) + " повреждён");
  }
  OdsStyles styles;
  {
    PartParser parser(file, kStyles, styles, rects, sink);
    ReadPart(zip.get(), file, kStyles, parser);  // a package may do without it
  }
  PartParser parser(file, kContent, styles, rects, sink);
  if (!ReadPart(zip.get(), file, kContent, parser))
    throw EWorkbookError(msg::InBook(file, "нет части " + msg::Quoted(kContent)));
  parser.Finish();
}

}  // namespace certfill
