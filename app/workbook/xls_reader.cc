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
#include "app/workbook/number_format.h"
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
  kShrFmla = 0x04BC,
  kArray = 0x0221,
  kTable = 0x0236,
  kRow = 0x0208,
  kColInfo = 0x007D,
  kMergedCells = 0x00E5,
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
  // The data of `first` from `at` on, then of the CONTINUE records that follow it.
  Continued(std::string_view stream, const Record& first, size_t at = 0) {
    parts_.push_back(first.data.substr(std::min(at, first.data.size())));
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

// A string with its character count (16 bits, or 8 for a short one) and a byte of flags at `at`
// in the data of `r`, as far as the record and its CONTINUE records hold it: a formula's text
// result is longer than one record may be.
std::string StringAt(std::string_view stream, const Record& r, size_t at,
                     bool short_count = false) {
  Continued in(stream, r, at);
  unsigned count = 0, flags = 0;
  if (!(short_count ? in.Byte(count) : in.U16(count)) || !in.Byte(flags)) return "";
  std::string out;
  in.Chars(count, flags & 1, out);
  return out;
}

// Whether a formula's expression (its tokens, from offset 22 of a FORMULA record) ends in an
// operation that gives a number or a truth value: such a formula never results in the empty
// text, so a stored empty text means its result was never calculated.
bool GivesNumber(std::string_view rgce) {
  // The bytes after the id of each token (by its id without the class bits), 0 for the
  // operators; -1 where the size is not fixed or the token unknown.
  // clang-format off
  static constexpr signed char kSize[0x40] = {
      -1, 4, 4, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,         // 0x00: operators
       0, 0, 0, 0, 0, 0, 0, -1, -1, -1, -1, -1, 1, 1, 2, 8,     // 0x10: constants
       7, 2, 3, 4, 4, 8, 6, 6, 6, 2, 4, 8, 4, 8, -1, -1,        // 0x20: references, functions
      -1, -1, -1, -1, -1, -1, -1, -1, -1, 6, 6, 10, 6, 10, -1, -1};
  // clang-format on
  int last = -1;
  for (size_t i = 0; i < rgce.size();) {
    const unsigned id = static_cast<unsigned char>(rgce[i]);
    const unsigned ptg = id >= 0x20 ? (id & 0x1F) | 0x20 : id;
    if (ptg == 0x19) {  // an attribute: spaces, jumps, a sum of one argument
      if (i + 4 > rgce.size()) return false;
      const unsigned kind = static_cast<unsigned char>(rgce[i + 1]);
      if (kind & 0x10) last = 0x19;  // SUM
      i += 4 + (kind & 0x04 ? 2u * (Le16(rgce, i + 2) + 1u) : 0u);
      continue;
    }
    if (ptg == 0x17) {  // a string
      if (i + 3 > rgce.size()) return false;
      i += 3 +
           static_cast<size_t>(static_cast<unsigned char>(rgce[i + 1])) * (rgce[i + 2] & 1 ? 2 : 1);
      last = 0x17;
      continue;
    }
    const int size = kSize[ptg];
    if (size < 0) return false;
    if (ptg != 0x15) last = static_cast<int>(ptg);  // parentheses change nothing
    i += 1 + static_cast<size_t>(size);
  }
  return (last >= 0x03 && last <= 0x07) || (last >= 0x09 && last <= 0x0E) ||
         (last >= 0x12 && last <= 0x14) || (last >= 0x1D && last <= 0x1F) || last == 0x19;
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

  void Read(std::span<const cells::Rect> rects, BookSink& sink) {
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
      ReadSheet(static_cast<int>(s), rects[s], sink);
    }
  }

 private:
  struct Worksheet {
    uint32_t start;  // where its records start
    std::string name;
    bool hidden;
  };

  // What a cell of the read rectangle shows, as the records of the sheet come.
  struct Value {
    std::string text;
    const NumberFormat* unrendered = nullptr;  // the format a number's text ignores
    bool uncalculated = false;
  };

  [[noreturn]] void Damaged() const {
    throw EWorkbookError("Файл " + msg::Quoted(file_) +
                         " повреждён или не является книгой Excel 97–2003 (.xls)");
  }

  void ReadGlobals() {
    std::unordered_map<int, std::string> codes;
    std::vector<int> xf_formats;
    ForEachRecord(stream_, 0, [&](const Record& r, size_t) {
      switch (r.type) {
        case kFilePass:
          throw EWorkbookError(msg::Encrypted(file_));
        case kBoundSheet:
          // Worksheets only: chart sheets and macro sheets are not counted as sheets. The
          // lowest two bits of the fifth byte say hidden (1) or very hidden (2).
          if (r.data.size() >= 6 && static_cast<unsigned char>(r.data[5]) == 0)
            worksheets_.push_back({Le32(r.data, 0), StringAt(stream_, r, 6, true),
                                   (static_cast<unsigned char>(r.data[4]) & 3) != 0});
          break;
        case kDateMode:
          if (r.data.size() >= 2 && Le16(r.data, 0) == 1) dates_ = DateSystem::k1904;
          break;
        case kFormat:
          if (r.data.size() >= 2) codes[Le16(r.data, 0)] = StringAt(stream_, r, 2);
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
    formats_ = StyleFormats(std::move(codes), std::move(xf_formats));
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

  Value NumberValue(double number, unsigned xf) {
    const NumberFormat& format = formats_.Of(xf);
    ShownNumber shown = format.Show(number, dates_);
    return {std::move(shown.text), shown.rendered ? nullptr : &format};
  }

  Value TextValue(std::string text, unsigned xf) {
    const NumberFormat& format = formats_.Of(xf);
    return {format.shows_text() ? format.ShowText(text) : std::move(text)};
  }

  void ReadSheet(int sheet, cells::Rect rect, BookSink& sink) {
    const Worksheet& worksheet = worksheets_[static_cast<size_t>(sheet)];
    sink.Sheet(sheet, worksheet.name, worksheet.hidden);
    std::map<std::pair<int, int>, Value> cells;  // only the read rectangle's
    auto inside = [&](unsigned row, unsigned column) {
      return row < static_cast<unsigned>(rect.rows) && column < static_cast<unsigned>(rect.columns);
    };
    // The text of every cell stored counts, however often a cell is written: what the sheet
    // holds in memory stays within the bound of its text.
    size_t text_bytes = 0;
    auto put = [&](std::pair<int, int> key, Value value) {
      text_bytes += value.text.size();
      if (text_bytes > kMaxSheetText)
        throw EWorkbookError(msg::InBook(file_, msg::TooMuchText(sheet, key.first, key.second)));
      cells[key] = std::move(value);
    };
    // A formula whose text result is in the STRING record that follows it, and its style.
    std::pair<int, int> pending{-1, -1};
    unsigned pending_xf = 0;
    bool below_said = false;
    ForEachRecord(stream_, worksheet.start, [&](const Record& r, size_t) {
      const std::string_view d = r.data;
      if (pending.first >= 0) {
        if (r.type == kString) {
          put(pending, TextValue(StringAt(stream_, r, 0), pending_xf));
          pending = {-1, -1};
          return;
        }
        // Between a formula and its text only its shared or array formula may come.
        if (r.type != kShrFmla && r.type != kArray && r.type != kTable && r.type != kContinue) {
          cells[pending].uncalculated = true;
          pending = {-1, -1};
        }
      }
      switch (r.type) {
        case kRow:
          if (d.size() >= 14 && inside(Le16(d, 0), 0) && (Le16(d, 12) & 0x20))
            sink.HiddenRow(sheet, Le16(d, 0));
          return;
        case kColInfo:
          if (d.size() >= 10 && (Le16(d, 8) & 1))
            for (unsigned c = Le16(d, 0); c <= Le16(d, 2) && inside(0, c); ++c)
              sink.HiddenColumn(sheet, static_cast<int>(c));
          return;
        case kMergedCells:
          for (size_t at = 2; d.size() >= 2 && at + 8 <= d.size() && (at - 2) / 8 < Le16(d, 0);
               at += 8)
            if (inside(Le16(d, at), Le16(d, at + 4)))
              sink.Merged(sheet, Le16(d, at), Le16(d, at + 4), Le16(d, at + 2), Le16(d, at + 6));
          return;
        default:
          break;
      }
      if (d.size() < 6) return;
      const unsigned row = Le16(d, 0), column = Le16(d, 2), xf = Le16(d, 4);
      // The first value below the rectangle, within its columns, is told without being read.
      const bool value = r.type == kNumber || r.type == kRk || r.type == kMulRk ||
                         r.type == kLabelSst || r.type == kLabel || r.type == kRString ||
                         r.type == kBoolErr || r.type == kFormula;
      if (value && !below_said && row >= static_cast<unsigned>(rect.rows) &&
          column < static_cast<unsigned>(rect.columns)) {
        below_said = true;
        sink.Below(sheet, static_cast<int>(row), static_cast<int>(column));
      }
      if (r.type == kMulRk) {
        // Several compressed numbers in a row: (style, number) pairs, then the last column.
        for (size_t at = 4, c = column; at + 6 <= d.size() - 2; at += 6, ++c)
          if (inside(row, static_cast<unsigned>(c)))
            put({static_cast<int>(row), static_cast<int>(c)},
                NumberValue(RkValue(Le32(d, at + 2)), Le16(d, at)));
        return;
      }
      if (!inside(row, column)) return;
      const std::pair<int, int> key{static_cast<int>(row), static_cast<int>(column)};
      switch (r.type) {
        case kNumber:
          if (d.size() >= 14) {
            double value;
            std::memcpy(&value, d.data() + 6, sizeof value);
            put(key, NumberValue(value, xf));
          }
          break;
        case kRk:
          if (d.size() >= 10) put(key, NumberValue(RkValue(Le32(d, 6)), xf));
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
            put(key, TextValue(strings_[index], xf));
          }
          break;
        case kLabel:
        case kRString:
          put(key, TextValue(StringAt(stream_, r, 6), xf));
          break;
        case kBoolErr:
          if (d.size() >= 8)
            put(key,
                {d[7] ? ErrorText(static_cast<unsigned char>(d[6])) : (d[6] ? "ИСТИНА" : "ЛОЖЬ")});
          break;
        case kFormula:
          if (d.size() >= 20) {
            bool text_follows = false;
            put(key, FormulaResult(d, xf, text_follows));
            if (text_follows) pending = key, pending_xf = xf;
          }
          break;
        default:
          break;
      }
    });
    if (pending.first >= 0) cells[pending].uncalculated = true;

    for (auto& [key, value] : cells) {
      if (value.uncalculated) sink.Uncalculated(sheet, key.first, key.second);
      if (value.unrendered) sink.Unrendered(sheet, key.first, key.second, value.unrendered->code());
      if (!value.text.empty()) sink.Cell(sheet, key.first, key.second, std::move(value.text));
    }
  }

  // A formula's stored result: a number unless its top two bytes are 0xFFFF; then the first
  // byte says text (in the next STRING record: `text_follows`), truth value, error or the empty
  // text.
  Value FormulaResult(std::string_view d, unsigned xf, bool& text_follows) {
    const std::string_view v = d.substr(6, 8);
    if (static_cast<unsigned char>(v[6]) != 0xFF || static_cast<unsigned char>(v[7]) != 0xFF) {
      double number;
      std::memcpy(&number, v.data(), sizeof number);
      return NumberValue(number, xf);
    }
    Value value;
    switch (v[0]) {
      case 0:
        text_follows = true;
        break;
      case 1:
        value.text = v[2] ? "ИСТИНА" : "ЛОЖЬ";
        break;
      case 2:
        value.text = ErrorText(static_cast<unsigned char>(v[2]));
        break;
      default:
        // The empty text: what a program that writes formulas without calculating them stores
        // for every formula, a number's too.
        value.uncalculated = d.size() >= 22 && d.size() - 22 >= Le16(d, 20) &&
                             GivesNumber(d.substr(22, Le16(d, 20)));
        break;
    }
    return value;
  }

  std::string file_;
  std::string_view stream_;
  std::vector<Worksheet> worksheets_;
  std::vector<std::string> strings_;
  StyleFormats formats_;  // by style, parsed as cells show them
  DateSystem dates_ = DateSystem::k1900;
};

}  // namespace

void ReadXlsWorkbook(const std::filesystem::path& path, std::span<const cells::Rect> rects,
                     BookSink& sink) {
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
  XlsBook(file, *stream).Read(rects, sink);
}

}  // namespace certfill
