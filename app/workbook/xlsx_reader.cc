#include "app/workbook/xlsx_reader.h"

#include <zip.h>

#include <charconv>
#include <cstdint>
#include <fstream>
#include <pugixml.hpp>
#include <set>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include "app/workbook/cell_int.h"
#include "app/workbook/cell_text.h"
#include "pdf/code_page.h"

namespace certfill {

namespace {

constexpr zip_uint64_t kMaxPartSize = 64u << 20;
constexpr zip_uint64_t kMaxInflateRatio = 200;
constexpr size_t kMaxSharedStrings = 1'000'000;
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
        pdf::AppendUtf8(out, code);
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
std::string_view LocalName(const pugi::xml_node& node) {
  std::string_view name = node.name();
  const size_t colon = name.find(':');
  return colon == std::string_view::npos ? name : name.substr(colon + 1);
}

pugi::xml_node Child(const pugi::xml_node& parent, std::string_view name) {
  for (pugi::xml_node c = parent.first_child(); c; c = c.next_sibling())
    if (c.type() == pugi::node_element && LocalName(c) == name) return c;
  return {};
}

template <class Visit>
void ForEachChild(const pugi::xml_node& parent, std::string_view name, Visit visit) {
  for (pugi::xml_node c = parent.first_child(); c; c = c.next_sibling())
    if (c.type() == pugi::node_element && LocalName(c) == name) visit(c);
}

// Text of a string item (<si> or <is>): plain <t>, or rich-text runs <r><t> joined.
// Phonetic runs (<rPh>) are not part of the displayed text.
std::string StringItemText(const pugi::xml_node& item) {
  std::string text;
  for (pugi::xml_node child : item.children()) {
    std::string_view name = LocalName(child);
    if (name == "t")
      text += child.child_value();
    else if (name == "r")
      text += Child(child, "t").child_value();
  }
  return UnescapeOoxml(text);
}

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
  std::vector<const std::string*> sheet_parts;  // in workbook order
  std::vector<std::string> shared_strings;
  std::vector<bool> xf_is_date;  // by cell style index
  bool date1904 = false;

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

  // The bytes of an archive entry, with the size guards checked before inflating.
  std::string ReadPart(const std::string& name) const {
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
    std::unique_ptr<zip_file_t, ZipFileCloser> f(zip_fopen_index(zip.get(), index, 0));
    if (!f) Fail("часть " + Quoted(name) + " не читается: " + zip_strerror(zip.get()));
    // One byte more than announced, so an entry that inflates past its size is noticed.
    std::string bytes(st.size + 1, '\0');
    zip_uint64_t got = 0;
    while (got < bytes.size()) {
      zip_int64_t n = zip_fread(f.get(), bytes.data() + got, bytes.size() - got);
      if (n < 0) Fail("часть " + Quoted(name) + " повреждена");
      if (n == 0) break;
      got += n;
    }
    if (got != st.size) Fail("часть " + Quoted(name) + " повреждена");
    bytes.resize(got);
    return bytes;
  }

  // Parses a part; `buffer` must outlive the document (parsed in place).
  void Parse(const std::string& name, std::string& buffer, pugi::xml_document& doc) const {
    pugi::xml_parse_result result = doc.load_buffer_inplace(
        buffer.data(), buffer.size(), pugi::parse_default | pugi::parse_ws_pcdata_single);
    if (!result)
      Fail("часть " + Quoted(name) + " повреждена (ошибка XML в позиции " +
           std::to_string(result.offset) + ")");
  }

  // Relationship id -> archive entry name, for the relationships of `part`.
  std::unordered_map<std::string, std::pair<std::string, std::string>> Relationships(
      const std::string& part) const {
    const std::string rels =
        FolderOf(part) + "_rels/" + part.substr(FolderOf(part).size()) + ".rels";
    std::unordered_map<std::string, std::pair<std::string, std::string>> map;
    if (!HasPart(rels)) return map;
    std::string buffer = ReadPart(rels);
    pugi::xml_document doc;
    Parse(rels, buffer, doc);
    ForEachChild(Child(doc, "Relationships"), "Relationship", [&](pugi::xml_node rel) {
      if (std::string_view(rel.attribute("TargetMode").value()) == "External") return;
      map[rel.attribute("Id").value()] = {
          rel.attribute("Type").value(),
          ResolveTarget(FolderOf(part), rel.attribute("Target").value())};
    });
    return map;
  }

  void ReadStyles(const std::string& part) {
    std::string buffer = ReadPart(part);
    pugi::xml_document doc;
    Parse(part, buffer, doc);
    pugi::xml_node sheet = Child(doc, "styleSheet");
    // Each format code is looked at once, not once per style that uses it: a long code shared
    // by many styles would otherwise be scanned again and again.
    std::unordered_map<int, bool> custom_is_date;
    ForEachChild(Child(sheet, "numFmts"), "numFmt", [&](pugi::xml_node fmt) {
      int id = fmt.attribute("numFmtId").as_int(-1);
      custom_is_date[id] = IsDateFormat(id, fmt.attribute("formatCode").value());
    });
    ForEachChild(Child(sheet, "cellXfs"), "xf", [&](pugi::xml_node xf) {
      int id = xf.attribute("numFmtId").as_int(0);
      auto custom = custom_is_date.find(id);
      xf_is_date.push_back(custom == custom_is_date.end() ? IsDateFormat(id, "") : custom->second);
    });
  }

  void ReadSharedStrings(const std::string& part) {
    std::string buffer = ReadPart(part);
    pugi::xml_document doc;
    Parse(part, buffer, doc);
    ForEachChild(Child(doc, "sst"), "si", [&](pugi::xml_node si) {
      if (shared_strings.size() == kMaxSharedStrings)
        Fail("больше миллиона общих строк — файл отклонён");
      shared_strings.push_back(StringItemText(si));
    });
  }

  std::string CellText(const pugi::xml_node& c, int sheet, int row, int column) const {
    std::string_view type = c.attribute("t").value();
    std::string_view value = Child(c, "v").child_value();
    if (type == "inlineStr") return StringItemText(Child(c, "is"));
    if (type == "s") {
      size_t index = 0;
      auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), index);
      if (ec != std::errc() || end != value.data() + value.size() || index >= shared_strings.size())
        Fail("лист " + std::to_string(sheet + 1) + ", ячейка " + CellName(row, column) +
             ": ссылка на несуществующую общую строку " + Quoted(value));
      return shared_strings[index];
    }
    if (type == "str") return UnescapeOoxml(value);
    if (type == "e") return std::string(value);
    if (type == "b") return value == "1" || value == "true" ? "ИСТИНА" : "ЛОЖЬ";
    if (type == "d") {
      std::string date = IsoDateText(value);
      return date.empty() ? std::string(value) : date;
    }
    // A number; without a cached value (a formula never calculated) the cell shows nothing.
    if (value.empty()) return "";
    double number = 0;
    auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), number);
    if (ec != std::errc() || end != value.data() + value.size()) return std::string(value);
    size_t style = c.attribute("s").as_uint(0);
    if (style < xf_is_date.size() && xf_is_date[style]) {
      std::string date = DateSerialText(number, date1904);
      if (!date.empty()) return date;
    }
    return GeneralNumberText(number);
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

  std::string buffer = b.ReadPart(workbook);
  pugi::xml_document doc;
  b.Parse(workbook, buffer, doc);
  pugi::xml_node root = Child(doc, "workbook");
  if (!root) b.NotAWorkbook();
  std::string_view date1904 = Child(root, "workbookPr").attribute("date1904").value();
  b.date1904 = date1904 == "1" || date1904 == "true";

  b.workbook_rels = b.Relationships(workbook);
  const auto& rels = b.workbook_rels;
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
  std::unordered_set<const std::string*> present;  // parts already found in the archive
  ForEachChild(Child(root, "sheets"), "sheet", [&](pugi::xml_node sheet) {
    // The relationship id is r:id, whatever prefix the writer gave its namespace.
    std::string rid;
    for (pugi::xml_attribute attr : sheet.attributes()) {
      if (EndsWith(attr.name(), ":id")) rid = attr.value();
    }
    auto rel = rels.find(rid);
    const std::string* part = rel == rels.end() ? nullptr : &rel->second.second;
    if (!part || (!present.count(part) && !b.HasPart(*part)))
      b.Fail("лист " + Quoted(sheet.attribute("name").value()) + " не найден в архиве");
    present.insert(part);
    // Sheets are counted as a spreadsheet counts its worksheets: chart sheets do not count.
    if (EndsWith(rel->second.first, "/worksheet")) b.sheet_parts.push_back(part);
  });
}

XlsxBook::~XlsxBook() = default;

int XlsxBook::SheetCount() const {
  return static_cast<int>(impl_->sheet_parts.size());
}

void XlsxBook::ReadSheet(int position, int rows, int columns, const CellVisitor& cell) const {
  const Impl& b = *impl_;
  if (position < 0 || position >= SheetCount()) {
    std::string which =
        position >= 0 && position < 3 ? kOrdinals[position] : std::to_string(position + 1) + "-го";
    throw EWorkbookError("В книге " + Quoted(b.file) + " нет " + which + " листа");
  }
  const std::string& part = *b.sheet_parts[position];
  std::string buffer = b.ReadPart(part);
  pugi::xml_document doc;
  b.Parse(part, buffer, doc);
  auto bad_ref = [&](std::string_view ref) {
    b.Fail("лист " + std::to_string(position + 1) + ": неверная ссылка на ячейку " + Quoted(ref));
  };

  const pugi::xml_node worksheet = Child(doc, "worksheet");
  if (!worksheet) b.Fail("лист " + std::to_string(position + 1) + " не является таблицей");
  size_t text_bytes = 0;
  int row = -1;
  ForEachChild(Child(worksheet, "sheetData"), "row", [&](pugi::xml_node r) {
    // Row and cell references may be left out; they then follow the previous one.
    if (pugi::xml_attribute attr = r.attribute("r")) {
      int n = 0;
      std::string_view text = attr.value();
      auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
      if (ec != std::errc() || end != text.data() + text.size() || n < 1 || n > kMaxRow)
        bad_ref(text);
      row = n - 1;
    } else {
      ++row;
    }
    if (row >= rows) return;
    int column = -1;
    ForEachChild(r, "c", [&](pugi::xml_node c) {
      int cell_row = row;
      if (pugi::xml_attribute ref = c.attribute("r")) {
        if (!ParseCellRef(ref.value(), cell_row, column)) bad_ref(ref.value());
      } else {
        ++column;
      }
      if (cell_row >= rows || column >= columns) return;
      std::string text = b.CellText(c, position, cell_row, column);
      text_bytes += text.size();
      if (text_bytes > kMaxSheetText)
        b.Fail("лист " + std::to_string(position + 1) + ", ячейка " + CellName(cell_row, column) +
               ": в ячейках листа больше 64 МиБ текста — файл отклонён");
      if (!text.empty()) cell(cell_row, column, std::move(text));
    });
  });
}

}  // namespace certfill
