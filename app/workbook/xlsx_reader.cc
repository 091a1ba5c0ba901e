#include "app/workbook/xlsx_reader.h"

#include <expat.h>
#include <zip.h>

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <exception>
#include <fstream>
#include <new>
#include <optional>
#include <set>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include "app/workbook/cell_int.h"
#include "app/workbook/cell_text.h"
#include "app/workbook/number_format.h"
#include "text/code_page.h"

namespace certfill {

namespace {

constexpr zip_uint64_t kMaxPartSize = 64u << 20;
constexpr zip_uint64_t kMaxInflateRatio = 200;
// All parts one import reads, together: what keeps the time of reading any workbook the guards
// accept near a second, as the parser's time follows the number of bytes.
constexpr zip_uint64_t kMaxBookSize = 80u << 20;
constexpr size_t kMaxSharedStrings = 1'000'000;
constexpr size_t kMaxRelationships = 100'000;
// Text the cells of one read rectangle may hold together: no more than a sheet part may. A short
// shared string reference can stand for a long string, so without this bound a tiny file could
// copy one long string into every cell, or into one cell a million times.
constexpr size_t kMaxSheetText = 64u << 20;
constexpr int kMaxRow = 1'048'576;
constexpr int kMaxColumn = 16'384;

const char* const kOrdinals[] = {"первого", "второго", "третьего"};

std::string Quoted(std::string_view s) {
  return "«" + std::string(s) + "»";
}

bool EndsWith(std::string_view s, std::string_view tail) {
  return s.size() >= tail.size() && s.substr(s.size() - tail.size()) == tail;
}

// Strings in the file escape characters that XML cannot carry as _xHHHH_.
std::string UnescapeOoxml(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '_' && i + 6 < s.size() && s[i + 1] == 'x' && s[i + 6] == '_') {
      unsigned code = 0;
      auto [end, ec] = std::from_chars(s.data() + i + 2, s.data() + i + 6, code, 16);
      if (ec == std::errc() && end == s.data() + i + 6) {
        text::AppendUtf8(out, code);
        i += 6;
        continue;
      }
    }
    out += s[i];
  }
  return out;
}

// Element names may carry a namespace prefix ("x:row", as some writers emit); only the local
// part counts.
std::string_view LocalName(const char* name) {
  const char* local = name;
  const char* end = name;
  for (; *end; ++end)
    if (*end == ':') local = end + 1;
  return {local, static_cast<size_t>(end - local)};
}

// The value of attribute `name` (compared as written) in expat's list, or null.
const char* Attribute(const char** attrs, std::string_view name) {
  for (; *attrs; attrs += 2)
    if (name == attrs[0]) return attrs[1];
  return nullptr;
}

// An integer attribute read as far as it parses, `missing` when the attribute is absent and 0
// when it does not start with a number.
template <class Int>
Int AttributeNumber(const char* value, Int missing) {
  if (!value) return missing;
  std::string_view text = value;
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  Int n = 0;
  std::from_chars(text.data(), text.data() + text.size(), n);
  return n;
}

// What a part's reader sees of the XML: each element's start (local name, depth from 1 for the
// root, attributes), its end, and the text inside it.
class PartHandler {
 public:
  virtual ~PartHandler() = default;
  virtual void Start(int depth, std::string_view name, const char** attrs) = 0;
  virtual void End(int /*depth*/) {}
  virtual void Text(std::string_view /*text*/) {}
};

// An expat parser that forwards to a PartHandler. A handler may throw: the exception is kept,
// the parser stopped, and the exception rethrown once control is back from the C library
// (it must not unwind through it).
class XmlParser {
 public:
  explicit XmlParser(PartHandler& handler) : parser_(XML_ParserCreate(nullptr)), handler_(handler) {
    if (!parser_) throw std::bad_alloc();
    XML_SetUserData(parser_, this);
    XML_SetElementHandler(parser_, &OnStart, &OnEnd);
    XML_SetCharacterDataHandler(parser_, &OnText);
    XML_SetStartDoctypeDeclHandler(parser_, &OnDoctype);
  }
  ~XmlParser() { XML_ParserFree(parser_); }
  XmlParser(const XmlParser&) = delete;
  XmlParser& operator=(const XmlParser&) = delete;

  XML_Parser get() const { return parser_; }
  void RethrowHandlerError() const {
    if (error_) std::rethrow_exception(error_);
  }
  bool doctype = false;  // the part declared a document type; parsing stopped there

 private:
  template <class Call>
  void Guarded(Call call) {
    if (error_ || doctype) return;
    try {
      call();
    } catch (...) {
      error_ = std::current_exception();
      XML_StopParser(parser_, XML_FALSE);
    }
  }
  static void OnStart(void* data, const XML_Char* name, const XML_Char** attrs) {
    auto* self = static_cast<XmlParser*>(data);
    const int depth = ++self->depth_;
    self->Guarded([&] { self->handler_.Start(depth, LocalName(name), attrs); });
  }
  static void OnEnd(void* data, const XML_Char*) {
    auto* self = static_cast<XmlParser*>(data);
    const int depth = self->depth_--;
    self->Guarded([&] { self->handler_.End(depth); });
  }
  static void OnText(void* data, const XML_Char* text, int length) {
    auto* self = static_cast<XmlParser*>(data);
    self->Guarded([&] { self->handler_.Text(std::string_view(text, length)); });
  }
  static void OnDoctype(void* data, const XML_Char*, const XML_Char*, const XML_Char*, int) {
    auto* self = static_cast<XmlParser*>(data);
    self->doctype = true;
    XML_StopParser(self->parser_, XML_FALSE);
  }

  XML_Parser parser_;
  PartHandler& handler_;
  int depth_ = 0;
  std::exception_ptr error_;
};

// Collects the text of a string item (<si> or <is>) whose element is at `depth`: plain <t>, or
// rich-text runs <r><t> joined. Phonetic runs (<rPh>) are not part of the displayed text.
class StringItem {
 public:
  void Reset(int depth) {
    depth_ = depth;
    text_depth_ = 0;
    in_run_ = false;
    text_.clear();
  }
  void Start(int depth, std::string_view name) {
    if (depth == depth_ + 1) {
      in_run_ = name == "r";
      if (name == "t") text_depth_ = depth;
    } else if (depth == depth_ + 2 && in_run_ && name == "t") {
      text_depth_ = depth;
    }
  }
  void End(int depth) {
    if (depth == text_depth_) text_depth_ = 0;
    if (depth == depth_ + 1) in_run_ = false;
  }
  void Text(std::string_view text) {
    if (text_depth_) text_ += text;
  }
  std::string Take() { return UnescapeOoxml(text_); }

 private:
  int depth_ = 0;
  int text_depth_ = 0;  // of the <t> whose text is collected, 0 outside one
  bool in_run_ = false;
  std::string text_;
};

// "AB12" to row 11, column 27 (from 0); false when the reference does not parse.
bool ParseCellRef(std::string_view ref, int& row, int& column) {
  size_t i = 0;
  int col = 0;
  while (i < ref.size() && ref[i] >= 'A' && ref[i] <= 'Z' && i < 3)
    col = col * 26 + (ref[i++] - 'A' + 1);
  if (col == 0 || col > kMaxColumn || i == ref.size()) return false;
  int r = 0;
  auto [end, ec] = std::from_chars(ref.data() + i, ref.data() + ref.size(), r);
  if (ec != std::errc() || end != ref.data() + ref.size() || r < 1 || r > kMaxRow || ref[i] == '0')
    return false;
  row = r - 1;
  column = col - 1;
  return true;
}

// "xl/" for "xl/workbook.xml".
std::string FolderOf(const std::string& part) {
  size_t slash = part.rfind('/');
  return slash == std::string::npos ? "" : part.substr(0, slash + 1);
}

// A relationship target relative to the folder of its source part, as an archive entry name.
std::string ResolveTarget(const std::string& folder, std::string_view target) {
  std::string path = !target.empty() && target.front() == '/' ? std::string(target.substr(1))
                                                              : folder + std::string(target);
  std::vector<std::string> segments;
  size_t start = 0;
  while (start <= path.size()) {
    size_t end = path.find('/', start);
    if (end == std::string::npos) end = path.size();
    std::string seg = path.substr(start, end - start);
    if (seg == "..") {
      if (!segments.empty()) segments.pop_back();
    } else if (!seg.empty() && seg != ".") {
      segments.push_back(seg);
    }
    start = end + 1;
  }
  std::string out;
  for (const auto& seg : segments) out += (out.empty() ? "" : "/") + seg;
  return out;
}

bool StartsWithZipSignature(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  char sig[4] = {};
  in.read(sig, sizeof sig);
  return in && sig[0] == 'P' && sig[1] == 'K' && sig[2] == 3 && sig[3] == 4;
}

struct ZipCloser {
  void operator()(zip_t* z) const { zip_discard(z); }
};
struct ZipFileCloser {
  void operator()(zip_file_t* f) const { zip_fclose(f); }
};

}  // namespace

struct XlsxBook::Impl {
  std::string file;  // as the user named it, for messages
  std::unique_ptr<zip_t, ZipCloser> zip;
  // The workbook's relationships: id -> (type, part). The sheets point into it, so that a long
  // part name listed by many sheets is kept once.
  std::unordered_map<std::string, std::pair<std::string, std::string>> workbook_rels;
  struct SheetEntry {
    const std::string* part;
    std::string name;
    bool hidden;
  };
  std::vector<SheetEntry> sheets;  // the worksheets in workbook order
  std::vector<std::string> shared_strings;
  mutable StyleFormats formats;  // by cell style, parsed as cells show them
  DateSystem dates = DateSystem::k1900;
  mutable zip_uint64_t inflated = 0;  // bytes of all parts parsed so far

  [[noreturn]] void Fail(const std::string& what) const {
    throw EWorkbookError("Книга " + Quoted(file) + ": " + what);
  }
  [[noreturn]] void NotAWorkbook() const {
    throw EWorkbookError("Файл " + Quoted(file) + " не является книгой Excel (.xlsx)");
  }

  // Part names are compared without regard to ASCII case. A search of the archive goes through
  // every entry, so the names are indexed once: a workbook may list very many sheets.
  std::unordered_set<std::string> part_names;

  static std::string Lower(std::string_view name) {
    std::string out(name);
    for (char& c : out) {
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
  }

  void IndexParts() {
    zip_int64_t count = zip_get_num_entries(zip.get(), 0);
    for (zip_int64_t i = 0; i < count; ++i) {
      if (const char* name = zip_get_name(zip.get(), static_cast<zip_uint64_t>(i), 0))
        part_names.insert(Lower(name));
    }
  }

  bool HasPart(const std::string& name) const { return part_names.count(Lower(name)) > 0; }

  // Parts of a workbook never declare a document type; one that does may define entities that
  // expand to gigabytes or pull in other files, so the whole file is refused.
  [[noreturn]] void RefuseDoctype(const std::string& name) const {
    Fail("часть " + Quoted(name) +
         " содержит объявление типа документа (<!DOCTYPE), какого в книгах Excel не бывает — "
         "файл отклонён");
  }

  // Streams an archive entry through the XML parser into `handler`, with the size guards
  // checked before inflating: however large the part, only one chunk of it is in memory.
  void ParsePart(const std::string& name, PartHandler& handler) const {
    zip_int64_t index = zip_name_locate(zip.get(), name.c_str(), ZIP_FL_NOCASE);
    if (index < 0) Fail("нет части " + Quoted(name));
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat_index(zip.get(), index, 0, &st) != 0 || !(st.valid & ZIP_STAT_SIZE) ||
        !(st.valid & ZIP_STAT_COMP_SIZE))
      Fail("часть " + Quoted(name) + " не читается");
    if (st.size > kMaxPartSize)
      Fail("часть " + Quoted(name) + " распаковывается больше чем в 64 МиБ — файл отклонён");
    if (st.size > (1u << 20) && st.size > kMaxInflateRatio * st.comp_size)
      Fail("часть " + Quoted(name) + " сжата более чем в 200 раз — файл отклонён");
    inflated += st.size;
    if (inflated > kMaxBookSize)
      Fail("части книги вместе с частью " + Quoted(name) +
           " распаковываются больше чем в 80 МиБ — файл отклонён");
    std::unique_ptr<zip_file_t, ZipFileCloser> f(zip_fopen_index(zip.get(), index, 0));
    if (!f) Fail("часть " + Quoted(name) + " не читается: " + zip_strerror(zip.get()));

    XmlParser parser(handler);
    constexpr int kChunk = 256 << 10;
    zip_uint64_t got = 0;
    for (;;) {
      void* buffer = XML_GetBuffer(parser.get(), kChunk);
      if (!buffer) throw std::bad_alloc();
      zip_int64_t n = zip_fread(f.get(), buffer, kChunk);
      if (n < 0) Fail("часть " + Quoted(name) + " повреждена");
      got += static_cast<zip_uint64_t>(n);
      // An entry that inflates past its announced size is damaged.
      if (got > st.size) Fail("часть " + Quoted(name) + " повреждена");
      const bool last = n == 0;
      if (XML_ParseBuffer(parser.get(), static_cast<int>(n), last) != XML_STATUS_OK) {
        parser.RethrowHandlerError();
        if (parser.doctype) RefuseDoctype(name);
        Fail("часть " + Quoted(name) + " повреждена (ошибка XML в позиции " +
             std::to_string(XML_GetCurrentByteIndex(parser.get())) + ")");
      }
      if (last) break;
    }
    if (got != st.size) Fail("часть " + Quoted(name) + " повреждена");
  }

  // Relationship id -> (type, archive entry name), for the relationships of `part`.
  using RelationshipMap = std::unordered_map<std::string, std::pair<std::string, std::string>>;
  RelationshipMap Relationships(const std::string& part) const {
    const std::string rels =
        FolderOf(part) + "_rels/" + part.substr(FolderOf(part).size()) + ".rels";
    struct Handler : PartHandler {
      const Impl& book;
      const std::string& rels;
      const std::string folder;
      RelationshipMap map;
      bool is_relationships = false;
      Handler(const Impl& b, const std::string& r, std::string f)
          : book(b), rels(r), folder(std::move(f)) {}
      void Start(int depth, std::string_view name, const char** attrs) override {
        if (depth == 1) is_relationships = name == "Relationships";
        if (depth != 2 || !is_relationships || name != "Relationship") return;
        const char* mode = Attribute(attrs, "TargetMode");
        if (mode && std::string_view(mode) == "External") return;
        const char* id = Attribute(attrs, "Id");
        const char* type = Attribute(attrs, "Type");
        const char* target = Attribute(attrs, "Target");
        auto& rel = map[id ? id : ""];
        rel = {type ? type : "", ResolveTarget(folder, target ? target : "")};
        if (map.size() > kMaxRelationships)
          book.Fail("в части " + Quoted(rels) + " больше 100 000 связей — файл отклонён");
      }
    };
    Handler handler(*this, rels, FolderOf(part));
    if (HasPart(rels)) ParsePart(rels, handler);
    return std::move(handler.map);
  }

  void ReadStyles(const std::string& part) {
    struct Handler : PartHandler {
      // Format codes by id, the last definition of an id counting.
      std::unordered_map<int, std::string> codes;
      std::vector<int> xf_formats;
      int section = 0;  // 1 inside <numFmts>, 2 inside <cellXfs>
      void Start(int depth, std::string_view name, const char** attrs) override {
        if (depth == 2) {
          section = name == "numFmts" ? 1 : name == "cellXfs" ? 2 : 0;
        } else if (depth == 3 && section == 1 && name == "numFmt") {
          const char* code = Attribute(attrs, "formatCode");
          codes[AttributeNumber(Attribute(attrs, "numFmtId"), -1)] = code ? code : "";
        } else if (depth == 3 && section == 2 && name == "xf") {
          xf_formats.push_back(AttributeNumber(Attribute(attrs, "numFmtId"), 0));
        }
      }
      void End(int depth) override {
        if (depth == 2) section = 0;
      }
    } handler;
    ParsePart(part, handler);
    formats = StyleFormats(std::move(handler.codes), std::move(handler.xf_formats));
  }

  void ReadSharedStrings(const std::string& part) {
    struct Handler : PartHandler {
      Impl& book;
      StringItem item;
      bool in_item = false;
      explicit Handler(Impl& b) : book(b) {}
      void Start(int depth, std::string_view name, const char**) override {
        if (depth == 2 && name == "si") {
          if (book.shared_strings.size() == kMaxSharedStrings)
            book.Fail("больше миллиона общих строк — файл отклонён");
          item.Reset(depth);
          in_item = true;
        } else if (in_item) {
          item.Start(depth, name);
        }
      }
      void End(int depth) override {
        if (!in_item) return;
        if (depth == 2) {
          book.shared_strings.push_back(item.Take());
          in_item = false;
        } else {
          item.End(depth);
        }
      }
      void Text(std::string_view text) override {
        if (in_item) item.Text(text);
      }
    } handler(*this);
    ParsePart(part, handler);
  }

  // What a cell element holds, as far as its displayed text needs.
  struct CellXml {
    std::string type;         // t=
    size_t style = 0;         // s=
    std::string value;        // text of the first <v>
    std::string inline_text;  // of <is>
    bool formula = false;     // has an <f>
  };

  // The text of a cell; `rendered` false when it is a number whose format is not rendered.
  std::string CellText(const CellXml& c, int sheet, int row, int column, bool& rendered) const {
    const NumberFormat& format = formats.Of(c.style);
    const std::string_view type = c.type;
    const std::string_view value = c.value;
    if (type == "inlineStr") return format.ShowText(c.inline_text);
    if (type == "s") {
      size_t index = 0;
      auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), index);
      if (ec != std::errc() || end != value.data() + value.size() || index >= shared_strings.size())
        Fail("лист " + std::to_string(sheet + 1) + ", ячейка " + CellName(row, column) +
             ": ссылка на несуществующую общую строку " + Quoted(value));
      return format.ShowText(shared_strings[index]);
    }
    if (type == "str") return format.ShowText(UnescapeOoxml(value));
    if (type == "e") return std::string(value);
    if (type == "b") return value == "1" || value == "true" ? "ИСТИНА" : "ЛОЖЬ";
    if (type == "d") {
      const std::optional<double> serial = IsoDateSerial(value);
      return serial ? Shown(format.Show(*serial, DateSystem::kFrom1899), rendered)
                    : std::string(value);
    }
    // A number; without a cached value (a formula never calculated) the cell shows nothing.
    if (value.empty()) return "";
    double number = 0;
    auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), number);
    if (ec != std::errc() || end != value.data() + value.size()) return std::string(value);
    return Shown(format.Show(number, dates), rendered);
  }

  static std::string Shown(ShownNumber shown, bool& rendered) {
    rendered = shown.rendered;
    return std::move(shown.text);
  }
};

XlsxBook::XlsxBook(const std::filesystem::path& file) : impl_(std::make_unique<Impl>()) {
  Impl& b = *impl_;
  b.file = file.string();
  if (b.file.empty()) throw EWorkbookError("Не указан файл книги");
  std::error_code ec;
  if (!std::filesystem::exists(file, ec))
    throw EWorkbookError("Файл " + Quoted(b.file) + " не найден");
  if (!std::filesystem::is_regular_file(file, ec) || std::filesystem::file_size(file, ec) == 0)
    b.NotAWorkbook();

  int error = 0;
  b.zip.reset(zip_open(b.file.c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &error));
  if (!b.zip) {
    // A zip signature without a readable directory is a damaged archive, not some other file.
    if (error == ZIP_ER_NOZIP && !StartsWithZipSignature(file)) b.NotAWorkbook();
    if (error == ZIP_ER_OPEN || error == ZIP_ER_READ)
      throw EWorkbookError("Файл " + Quoted(b.file) + " не удаётся прочитать");
    throw EWorkbookError("Файл " + Quoted(b.file) +
                         " повреждён или не является книгой Excel (.xlsx)");
  }

  b.IndexParts();

  // The package relationships name the workbook part.
  std::string workbook;
  for (const auto& [id, rel] : b.Relationships("")) {
    if (EndsWith(rel.first, "/officeDocument")) workbook = rel.second;
  }
  if (workbook.empty() || !b.HasPart(workbook)) b.NotAWorkbook();

  b.workbook_rels = b.Relationships(workbook);
  const auto& rels = b.workbook_rels;

  // The workbook part: its date system and its sheets, in order.
  struct WorkbookHandler : PartHandler {
    Impl& book;
    const Impl::RelationshipMap& rels;
    bool is_workbook = false;
    bool seen_pr = false, seen_sheets = false, in_sheets = false;
    std::unordered_set<const std::string*> present;  // parts already found in the archive
    WorkbookHandler(Impl& b, const Impl::RelationshipMap& r) : book(b), rels(r) {}
    void Start(int depth, std::string_view name, const char** attrs) override {
      if (depth == 1) is_workbook = name == "workbook";
      if (!is_workbook) return;
      if (depth == 2 && name == "workbookPr" && !seen_pr) {
        seen_pr = true;
        const char* v = Attribute(attrs, "date1904");
        const std::string_view date1904 = v ? v : "";
        if (date1904 == "1" || date1904 == "true") book.dates = DateSystem::k1904;
      } else if (depth == 2 && name == "sheets" && !seen_sheets) {
        seen_sheets = in_sheets = true;
      } else if (depth == 3 && in_sheets && name == "sheet") {
        // The relationship id is r:id, whatever prefix the writer gave its namespace.
        std::string rid;
        const char* sheet_name = "";
        bool hidden = false;
        for (const char** a = attrs; *a; a += 2) {
          if (EndsWith(a[0], ":id")) rid = a[1];
          if (std::string_view(a[0]) == "name") sheet_name = a[1];
          // "hidden", or "veryHidden": not even listed among the hidden sheets.
          if (std::string_view(a[0]) == "state") hidden = std::string_view(a[1]) != "visible";
        }
        auto rel = rels.find(rid);
        const std::string* part = rel == rels.end() ? nullptr : &rel->second.second;
        if (!part || (!present.count(part) && !book.HasPart(*part)))
          book.Fail("лист " + Quoted(sheet_name) + " не найден в архиве");
        present.insert(part);
        // Sheets are counted as a spreadsheet counts its worksheets: chart sheets do not count.
        if (EndsWith(rel->second.first, "/worksheet"))
          book.sheets.push_back({part, sheet_name, hidden});
      }
    }
    void End(int depth) override {
      if (depth == 2) in_sheets = false;
    }
  } handler(b, rels);
  b.ParsePart(workbook, handler);
  if (!handler.is_workbook) b.NotAWorkbook();

  // A workbook has one styles part and one shared strings part. Each is read once, however many
  // relationships name it: thousands of them would otherwise parse the same part thousands of
  // times. Relationships to two different parts of one kind leave no right answer.
  std::set<std::string> styles, strings;
  for (const auto& [id, rel] : rels) {
    if (EndsWith(rel.first, "/styles")) styles.insert(rel.second);
    if (EndsWith(rel.first, "/sharedStrings")) strings.insert(rel.second);
  }
  if (styles.size() > 1) b.Fail("в книге больше одной части стилей");
  if (strings.size() > 1) b.Fail("в книге больше одной части общих строк");
  if (!styles.empty()) b.ReadStyles(*styles.begin());
  if (!strings.empty()) b.ReadSharedStrings(*strings.begin());
}

XlsxBook::~XlsxBook() = default;

int XlsxBook::SheetCount() const {
  return static_cast<int>(impl_->sheets.size());
}

void XlsxBook::ReadSheet(int position, cells::Rect rect, BookSink& sink) const {
  const Impl& b = *impl_;
  if (position < 0 || position >= SheetCount()) {
    std::string which =
        position >= 0 && position < 3 ? kOrdinals[position] : std::to_string(position + 1) + "-го";
    throw EWorkbookError("В книге " + Quoted(b.file) + " нет " + which + " листа");
  }
  const Impl::SheetEntry& entry = b.sheets[position];
  sink.Sheet(position, entry.name, entry.hidden);

  // The sheet is read as it streams by: rows and cells outside the rectangle are passed over
  // without keeping anything of them.
  struct Handler : PartHandler {
    const Impl& book;
    const int position, rows, columns;
    BookSink& sink;
    bool is_worksheet = false;
    bool seen_data = false, in_data = false;
    int section = 0;  // 1 inside <cols>, 2 inside <mergeCells>
    int row = -1, column = -1;
    bool row_inside = false;
    int cell_row = 0;
    bool in_cell = false;  // inside a <c> of the rectangle
    bool below = false;    // inside a <c> below the rectangle, none of which was told yet
    bool below_said = false;
    int value_depth = 0;   // of the first <v> of the cell while its text is collected
    bool seen_value = false;
    int inline_state = 0;  // 0 no <is> yet, 1 inside the first <is>, 2 after it
    Impl::CellXml c;
    StringItem inline_item;
    size_t text_bytes = 0;

    Handler(const Impl& b, int p, cells::Rect r, BookSink& s)
        : book(b), position(p), rows(r.rows), columns(r.columns), sink(s) {}

    [[noreturn]] void BadRef(std::string_view ref) const {
      book.Fail("лист " + std::to_string(position + 1) + ": неверная ссылка на ячейку " +
                Quoted(ref));
    }

    static bool True(const char* value) {
      return value && (std::string_view(value) == "1" || std::string_view(value) == "true");
    }

    void Start(int depth, std::string_view name, const char** attrs) override {
      if (depth == 1) is_worksheet = name == "worksheet";
      if (!is_worksheet) return;
      if (depth == 2) {
        in_data = name == "sheetData" && !seen_data;
        seen_data = seen_data || in_data;
        section = name == "cols" ? 1 : name == "mergeCells" ? 2 : 0;
        return;
      }
      if (depth == 3 && section == 1 && name == "col") {
        if (!True(Attribute(attrs, "hidden"))) return;
        const int first = AttributeNumber(Attribute(attrs, "min"), 0);
        const int last = AttributeNumber(Attribute(attrs, "max"), 0);
        for (int x = std::max(first, 1); x <= std::min(last, columns); ++x)
          sink.HiddenColumn(position, x - 1);
        return;
      }
      if (depth == 3 && section == 2 && name == "mergeCell") {
        // "B3:D4"; a reference that does not read is no merge.
        const std::string_view ref = Attribute(attrs, "ref") ? Attribute(attrs, "ref") : "";
        const size_t colon = ref.find(':');
        int r1, c1, r2, c2;
        if (colon != std::string_view::npos && ParseCellRef(ref.substr(0, colon), r1, c1) &&
            ParseCellRef(ref.substr(colon + 1), r2, c2) && r1 < rows && c1 < columns)
          sink.Merged(position, r1, c1, r2, c2);
        return;
      }
      if (!in_data) return;
      if (depth == 3 && name == "row") {
        // Row and cell references may be left out; they then follow the previous one.
        if (const char* attr = Attribute(attrs, "r")) {
          int n = 0;
          std::string_view text = attr;
          auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
          if (ec != std::errc() || end != text.data() + text.size() || n < 1 || n > kMaxRow)
            BadRef(text);
          row = n - 1;
        } else {
          ++row;
        }
        row_inside = row < rows;
        column = -1;
        below = false;
        if (row_inside && True(Attribute(attrs, "hidden"))) sink.HiddenRow(position, row);
      } else if (depth == 4 && !row_inside && !below_said && name == "c") {
        // Only whether it holds a value matters: its row and column, then a <v> or <is>.
        cell_row = row;
        if (const char* ref = Attribute(attrs, "r")) {
          if (!ParseCellRef(ref, cell_row, column)) BadRef(ref);
        } else {
          ++column;
        }
        below = column < columns;
      } else if (below && depth == 5 && (name == "v" || name == "is")) {
        below = false;
        below_said = true;
        sink.Below(position, cell_row, column);
      } else if (depth == 4 && row_inside && name == "c") {
        cell_row = row;
        if (const char* ref = Attribute(attrs, "r")) {
          if (!ParseCellRef(ref, cell_row, column)) BadRef(ref);
        } else {
          ++column;
        }
        in_cell = cell_row < rows && column < columns;
        if (!in_cell) return;
        const char* type = Attribute(attrs, "t");
        c.type = type ? type : "";
        c.style = AttributeNumber<size_t>(Attribute(attrs, "s"), 0);
        c.value.clear();
        c.inline_text.clear();
        c.formula = false;
        seen_value = false;
        inline_state = 0;
        value_depth = 0;
      } else if (in_cell && depth == 5) {
        if (name == "v" && !seen_value) {
          seen_value = true;
          value_depth = depth;
        } else if (name == "f") {
          c.formula = true;
        } else if (name == "is" && inline_state == 0) {
          inline_state = 1;
          inline_item.Reset(depth);
        }
      } else if (in_cell && inline_state == 1 && depth > 5) {
        inline_item.Start(depth, name);
      }
    }

    void End(int depth) override {
      if (!in_cell) {
        if (depth == 2) in_data = false, section = 0;
        return;
      }
      if (depth == 4) {
        in_cell = false;
        bool rendered = true;
        std::string text = book.CellText(c, position, cell_row, column, rendered);
        text_bytes += text.size();
        if (text_bytes > kMaxSheetText)
          book.Fail("лист " + std::to_string(position + 1) + ", ячейка " +
                    CellName(cell_row, column) +
                    ": в ячейках листа больше 64 МиБ текста — файл отклонён");
        if (!rendered) sink.Unrendered(position, cell_row, column, book.formats.Of(c.style).code());
        if (!text.empty())
          sink.Cell(position, cell_row, column, std::move(text));
        else if (c.formula && c.value.empty())
          sink.Uncalculated(position, cell_row, column);
      } else if (depth == 5) {
        if (depth == value_depth) value_depth = 0;
        if (inline_state == 1) {
          c.inline_text = inline_item.Take();
          inline_state = 2;
        }
      } else if (inline_state == 1) {
        inline_item.End(depth);
      }
    }

    void Text(std::string_view text) override {
      if (!in_cell) return;
      if (value_depth)
        c.value += text;
      else if (inline_state == 1)
        inline_item.Text(text);
    }
  } handler(b, position, rect, sink);
  b.ParsePart(*entry.part, handler);
  if (!handler.is_worksheet)
    b.Fail("лист " + std::to_string(position + 1) + " не является таблицей");
}

}  // namespace certfill
