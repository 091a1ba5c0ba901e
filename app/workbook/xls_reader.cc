#include "app/workbook/xls_reader.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "app/workbook/book_messages.h"
#include "app/workbook/cell_int.h"
#include "app/workbook/cell_text.h"
#include "app/workbook/compound_file.h"
#include "text/code_page.h"

namespace certfill {

namespace {

namespace msg = book_messages;

constexpr size_t kMaxSheetText = 64u << 20;
constexpr uint32_t kMaxSharedStrings = 1'000'000;

// Record types.
enum : uint16_t {
  kBof = 0x0809,
  kEof = 0x000A,
  kBoundSheet = 0x0085,
  kFilePass = 0x002F,
  kDateMode = 0x0022,
  kFormat = 0x041E,
  kXf = 0x00E0,
  kSst = 0x00FC,
  kContinue = 0x003C,
  kNumber = 0x0203,
  kRk = 0x027E,
  kMulRk = 0x00BD,
  kLabelSst = 0x00FD,
  kLabel = 0x0204,
  kRString = 0x00D6,
  kBoolErr = 0x0205,
  kFormula = 0x0006,
  kString = 0x0207,
};

uint16_t Le16(std::string_view d, size_t at) {
  return static_cast<uint16_t>(static_cast<unsigned char>(d[at]) |
                               static_cast<unsigned char>(d[at + 1]) << 8);
}
uint32_t Le32(std::string_view d, size_t at) {
  return Le16(d, at) | static_cast<uint32_t>(Le16(d, at + 2)) << 16;
}

struct Record {
  uint16_t type;
  std::string_view data;
  size_t next;  // where the following record starts
};

// The record at `pos`; false at the end of the stream or when the record runs past it.
bool RecordAt(std::string_view stream, size_t pos, Record& r) {
  if (pos + 4 > stream.size()) return false;
  const size_t length = Le16(stream, pos + 2);
  if (pos + 4 + length > stream.size()) return false;
  r = {Le16(stream, pos), stream.substr(pos + 4, length), pos + 4 + length};
  return true;
}

// Calls visit(record) for the records of the substream that starts with the BOF at `pos`, up
// to its EOF. Substreams nested in it (a chart inside a sheet) are passed over.
template <class Visit>
void ForEachRecord(std::string_view stream, size_t pos, Visit visit) {
  Record r;
  if (!RecordAt(stream, pos, r) || r.type != kBof) return;
  int depth = 1;
  for (pos = r.next; RecordAt(stream, pos, r); pos = r.next) {
    if (r.type == kBof) ++depth;
    if (r.type == kEof && --depth == 0) return;
    if (depth == 1) visit(r, pos);
  }
}

// Reads through a record and the CONTINUE records that carry on its data: a shared string
// table is longer than one record may be.
class Continued {
 public:
  Continued(std::string_view stream, const Record& first) {
    parts_.push_back(first.data);
    Record r;
    for (size_t pos = first.next; RecordAt(stream, pos, r) && r.type == kContinue; pos = r.next)
      parts_.push_back(r.data);
  }

  bool Byte(unsigned& out) {
    while (part_ < parts_.size() && at_ >= parts_[part_].size()) ++part_, at_ = 0;
    if (part_ >= parts_.size()) return false;
    out = static_cast<unsigned char>(parts_[part_][at_++]);
    return true;
  }
  bool U16(unsigned& out) {
    unsigned lo, hi;
    if (!Byte(lo) || !Byte(hi)) return false;
    out = lo | hi << 8;
    return true;
  }
  bool U32(uint32_t& out) {
    unsigned lo, hi;
    if (!U16(lo) || !U16(hi)) return false;
    out = lo | static_cast<uint32_t>(hi) << 16;
    return true;
  }
  bool Skip(uint64_t n) {
    while (n > 0) {
      while (part_ < parts_.size() && at_ >= parts_[part_].size()) ++part_, at_ = 0;
      if (part_ >= parts_.size()) return false;
      const size_t step = static_cast<size_t>(std::min<uint64_t>(n, parts_[part_].size() - at_));
      at_ += step;
      n -= step;
    }
    return true;
  }
  // `count` characters as UTF-8. Where the characters cross into the next record, that record
  // starts with a byte that says again whether they are one or two bytes wide.
  bool Chars(size_t count, bool wide, std::string& out) {
    for (size_t i = 0; i < count; ++i) {
      if (part_ < parts_.size() && at_ >= parts_[part_].size() && part_ + 1 < parts_.size()) {
        ++part_;
        at_ = 0;
        unsigned flags;
        if (!Byte(flags)) return false;
        wide = flags & 1;
      }
      unsigned c;
      if (wide ? !U16(c) : !Byte(c)) return false;
      if (c >= 0xD800 && c < 0xDC00 && i + 1 < count && wide) {
        // A surrogate pair, if the next unit completes it.
        const size_t part = part_, at = at_;
        unsigned low;
        if (U16(low) && low >= 0xDC00 && low < 0xE000) {
          text::AppendUtf8(out, 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00));
          ++i;
          continue;
        }
        part_ = part, at_ = at;
      }
      text::AppendUtf8(out, c);
    }
    return true;
  }

 private:
  std::vector<std::string_view> parts_;
  size_t part_ = 0, at_ = 0;
};

// A string with a 16-bit length inside one record (LABEL, FORMAT, STRING): the characters that
// fit the record.
std::string UnicodeString(std::string_view d, size_t at) {
  if (at + 3 > d.size()) return "";
  const size_t count = Le16(d, at);
  const bool wide = d[at + 2] & 1;
  Record one{0, d.substr(at + 3), 0};
  Continued chars(std::string_view(), one);
  std::string out;
  const size_t fit = std::min(count, (d.size() - at - 3) / (wide ? 2 : 1));
  chars.Chars(fit, wide, out);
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

// A compressed number (RK): a 30-bit integer or the top 30 bits of a double, perhaps × 100.
double RkValue(uint32_t rk) {
  double value;
  if (rk & 2) {
    value = static_cast<int32_t>(rk) >> 2;
  } else {
    const uint64_t bits = static_cast<uint64_t>(rk & 0xFFFFFFFC) << 32;
    std::memcpy(&value, &bits, sizeof value);
  }
  return rk & 1 ? value / 100 : value;
}

class XlsBook {
 public:
  XlsBook(std::string file, std::string_view stream) : file_(std::move(file)), stream_(stream) {}

  void Read(std::span<const cells::Rect> rects, const SheetCellVisitor& cell) {
    Record bof;
    if (!RecordAt(stream_, 0, bof) || bof.type != kBof || bof.data.size() < 4) Damaged();
    if (Le16(bof.data, 0) != 0x0600)
      throw EWorkbookError(
          "Файл " + msg::Quoted(file_) +
          ": книга старой версии Excel (5.0/95) — сохраните её в программе таблиц как .xlsx");
    ReadGlobals();
    for (size_t s = 0; s < rects.size(); ++s) {
      if (s >= worksheets_.size())
        throw EWorkbookError(msg::MissingSheet(file_, static_cast<int>(s)));
      ReadSheet(static_cast<int>(s), rects[s], cell);
    }
  }

 private:
  [[noreturn]] void Damaged() const {
    throw EWorkbookError("Файл " + msg::Quoted(file_) +
                         " повреждён или не является книгой Excel 97–2003 (.xls)");
  }

  void ReadGlobals() {
    std::unordered_map<unsigned, bool> custom_is_date;
    std::vector<unsigned> xf_formats;
    ForEachRecord(stream_, 0, [&](const Record& r, size_t) {
      switch (r.type) {
        case kFilePass:
          throw EWorkbookError(msg::Encrypted(file_));
        case kBoundSheet:
          // Worksheets only: chart sheets and macro sheets are not counted as sheets.
          if (r.data.size() >= 6 && static_cast<unsigned char>(r.data[5]) == 0)
            worksheets_.push_back(Le32(r.data, 0));
          break;
        case kDateMode:
          if (r.data.size() >= 2) date1904_ = Le16(r.data, 0) == 1;
          break;
        case kFormat:
          if (r.data.size() >= 2) {
            const unsigned id = Le16(r.data, 0);
            custom_is_date[id] = IsDateFormat(static_cast<int>(id), UnicodeString(r.data, 2));
          }
          break;
        case kXf:
          if (r.data.size() >= 4) xf_formats.push_back(Le16(r.data, 2));
          break;
        case kSst:
          ReadSharedStrings(r);
          break;
        default:
          break;
      }
    });
    for (unsigned id : xf_formats) {
      auto custom = custom_is_date.find(id);
      xf_is_date_.push_back(
          custom != custom_is_date.end() ? custom->second : IsDateFormat(static_cast<int>(id), ""));
    }
  }

  void ReadSharedStrings(const Record& sst) {
    Continued in(stream_, sst);
    uint32_t total, unique;
    if (!in.U32(total) || !in.U32(unique)) return;
    if (unique > kMaxSharedStrings)
      throw EWorkbookError(msg::InBook(file_, "больше миллиона общих строк — файл отклонён"));
    for (uint32_t i = 0; i < unique; ++i) {
      unsigned count, flags, runs = 0;
      uint32_t extra = 0;
      if (!in.U16(count) || !in.Byte(flags)) return;
      if ((flags & 8) && !in.U16(runs)) return;   // rich text: formatting runs follow
      if ((flags & 4) && !in.U32(extra)) return;  // phonetic text follows
      std::string text;
      if (!in.Chars(count, flags & 1, text) || !in.Skip(4ull * runs + extra)) return;
      strings_.push_back(std::move(text));
    }
  }

  std::string NumberText(double value, unsigned xf) const {
    if (xf < xf_is_date_.size() && xf_is_date_[xf]) {
      std::string date = DateSerialText(value, date1904_);
      if (!date.empty()) return date;
    }
    return GeneralNumberText(value);
  }

  void ReadSheet(int sheet, cells::Rect rect, const SheetCellVisitor& visit) {
    std::map<std::pair<int, int>, std::string> cells;  // only the read rectangle's
    auto inside = [&](unsigned row, unsigned column) {
      return row < static_cast<unsigned>(rect.rows) && column < static_cast<unsigned>(rect.columns);
    };
    std::pair<int, int> pending{-1, -1};  // a formula whose text result is in the next STRING
    ForEachRecord(stream_, worksheets_[static_cast<size_t>(sheet)], [&](const Record& r, size_t) {
      const std::string_view d = r.data;
      if (r.type == kString) {
        if (pending.first >= 0) cells[pending] = UnicodeString(d, 0);
        pending = {-1, -1};
        return;
      }
      if (d.size() < 6) return;
      const unsigned row = Le16(d, 0), column = Le16(d, 2), xf = Le16(d, 4);
      if (r.type == kMulRk) {
        // Several compressed numbers in a row: (style, number) pairs, then the last column.
        for (size_t at = 4, c = column; at + 6 <= d.size() - 2; at += 6, ++c)
          if (inside(row, static_cast<unsigned>(c)))
            cells[{static_cast<int>(row), static_cast<int>(c)}] =
                NumberText(RkValue(Le32(d, at + 2)), Le16(d, at));
        return;
      }
      if (!inside(row, column)) return;
      const std::pair<int, int> key{static_cast<int>(row), static_cast<int>(column)};
      switch (r.type) {
        case kNumber:
          if (d.size() >= 14) {
            double value;
            std::memcpy(&value, d.data() + 6, sizeof value);
            cells[key] = NumberText(value, xf);
          }
          break;
        case kRk:
          if (d.size() >= 10) cells[key] = NumberText(RkValue(Le32(d, 6)), xf);
          break;
        case kLabelSst:
          if (d.size() >= 10) {
            const uint32_t index = Le32(d, 6);
            if (index >= strings_.size())
              throw EWorkbookError(
                  msg::InBook(file_, "лист " + std::to_string(sheet + 1) + ", ячейка " +
                                         CellName(key.first, key.second) +
                                         ": ссылка на несуществующую общую строку " +
                                         msg::Quoted(std::to_string(index))));
            cells[key] = strings_[index];
          }
          break;
        case kLabel:
        case kRString:
          cells[key] = UnicodeString(d, 6);
          break;
        case kBoolErr:
          if (d.size() >= 8)
            cells[key] =
                d[7] ? ErrorText(static_cast<unsigned char>(d[6])) : (d[6] ? "ИСТИНА" : "ЛОЖЬ");
          break;
        case kFormula:
          if (d.size() >= 14) FormulaResult(d.substr(6, 8), xf, key, cells, pending);
          break;
        default:
          break;
      }
    });

    size_t text_bytes = 0;
    for (auto& [key, text] : cells) {
      if (text.empty()) continue;
      text_bytes += text.size();
      if (text_bytes > kMaxSheetText)
        throw EWorkbookError(msg::InBook(file_, msg::TooMuchText(sheet, key.first, key.second)));
      visit(sheet, key.first, key.second, std::move(text));
    }
  }

  // A formula's stored result: a number unless its top two bytes are 0xFFFF; then the first
  // byte says text (in the next STRING record), boolean, error or empty.
  void FormulaResult(std::string_view v, unsigned xf, std::pair<int, int> key,
                     std::map<std::pair<int, int>, std::string>& cells,
                     std::pair<int, int>& pending) const {
    if (static_cast<unsigned char>(v[6]) == 0xFF && static_cast<unsigned char>(v[7]) == 0xFF) {
      switch (v[0]) {
        case 0:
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
    double value;
    std::memcpy(&value, v.data(), sizeof value);
    cells[key] = NumberText(value, xf);
  }

  std::string file_;
  std::string_view stream_;
  std::vector<uint32_t> worksheets_;  // where each worksheet's records start
  std::vector<std::string> strings_;
  std::vector<bool> xf_is_date_;
  bool date1904_ = false;
};

}  // namespace

void ReadXlsWorkbook(const std::filesystem::path& path, std::span<const cells::Rect> rects,
                     const SheetCellVisitor& cell) {
  const std::string file = path.string();
  std::ifstream in(path, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (!in.eof() && !in) throw EWorkbookError("Файл " + msg::Quoted(file) + " не удаётся прочитать");
  std::optional<std::string> stream;
  {
    const CompoundFile compound(std::move(bytes));
    stream = compound.Stream("Workbook");
    if (!stream) stream = compound.Stream("Book");
  }
  if (!stream)
    throw EWorkbookError("Файл " + msg::Quoted(file) +
                         " повреждён или не является книгой Excel 97–2003 (.xls)");
  XlsBook(file, *stream).Read(rects, cell);
}

}  // namespace certfill
