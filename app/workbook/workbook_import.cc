#include "app/workbook/workbook_import.h"

#include <algorithm>
#include <memory>

#include "app/workbook/book_sink.h"
#include "app/workbook/cell_int.h"
#include "app/workbook/ods_reader.h"
#include "app/workbook/workbook_format.h"
#include "app/workbook/xls_reader.h"

namespace certfill {

std::string WorkbookBaseName(const std::filesystem::path& file) {
  std::string name = file.filename().string();
  size_t dot = name.rfind('.');
  return dot == std::string::npos ? name : name.substr(0, dot);
}

namespace {

constexpr int kPlaces = kTableRows * kTableColumns;

// Keeps what the readers hand over in the workbook: the cells of the read rectangles in
// `tables`, the first cell of each row just below the pupils' sheets' rectangles in `unread`,
// and what the clerk does not see.
class Collector : public BookSink {
 public:
  explicit Collector(Workbook& book) : book_(book) {}

  void Sheet(int sheet, const std::string& name, bool hidden) override {
    book_.sheets[sheet].name = name;
    book_.sheets[sheet].hidden = hidden;
  }

  void Cell(int sheet, int row, int column, std::string text) override {
    if (!Read(sheet, row)) {
      for (CellRef& seen : book_.unread) {
        if (seen.sheet == sheet && seen.row == row) {
          seen.column = std::min(seen.column, column);
          return;
        }
      }
      book_.unread.push_back({sheet, row, column});
      return;
    }
    if (text.size() > kMaxCellCharacters) Cut(text, {sheet, row, column});
    book_.tables[sheet][row][column] = std::move(text);
  }

  void Uncalculated(int sheet, int row, int column) override {
    if (Read(sheet, row)) book_.uncalculated.push_back({sheet, row, column});
  }

  void Unrendered(int sheet, int row, int column, const std::string& code) override {
    if (Read(sheet, row)) book_.unrendered.push_back({{sheet, row, column}, code});
  }

  void Below(int sheet, int row, int column) override {
    if (sheet == cells::kMarksSheet || sheet == cells::kListSheet)
      book_.unread.push_back({sheet, row, column});
  }

  void HiddenRow(int sheet, int row) override { book_.sheets[sheet].hidden_rows.set(row); }
  void HiddenColumn(int sheet, int column) override {
    book_.sheets[sheet].hidden_columns.set(column);
  }

  void Merged(int sheet, int row1, int column1, int row2, int column2) override {
    // Merged ranges never overlap in a sound file, so no more of them than places can matter.
    if (++merges_[sheet] > kPlaces) return;
    const cells::Rect rect = cells::kReadRects[sheet];
    for (int r = row1; r <= std::min(row2, rect.rows - 1); ++r)
      for (int c = column1; c <= std::min(column2, rect.columns - 1); ++c)
        if (r != row1 || c != column1) covered_[sheet].set(r * kTableColumns + c);
  }

  // The cells whose values the merged cells hide.
  void Finish() {
    for (int s = 0; s < kSheets; ++s)
      for (int p = 0; p < kPlaces; ++p)
        if (covered_[s][p] && !book_.tables[s][p / kTableColumns][p % kTableColumns].empty())
          book_.covered.push_back({s, p / kTableColumns, p % kTableColumns});
  }

 private:
  static bool Read(int sheet, int row) { return row < cells::kReadRects[sheet].rows; }

  // Cuts `text` to kMaxCellCharacters characters (UTF-8) when it is longer.
  void Cut(std::string& text, CellRef cell) {
    size_t characters = 0, end = text.size();
    for (size_t i = 0; i < text.size(); ++i) {
      if ((static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) continue;
      if (characters++ == kMaxCellCharacters) end = i;
    }
    if (characters <= kMaxCellCharacters) return;
    text.resize(end);
    text.shrink_to_fit();  // a copy of a long shared text must not keep its length in memory
    book_.cut.push_back({cell, characters});
  }

  Workbook& book_;
  std::bitset<kPlaces> covered_[kSheets];
  int merges_[kSheets] = {};
};

// Reads the read rectangles of the file, whatever its format, into `book`; the rows just below
// the pupils' sheets' rectangles only into `book.unread`.
void ReadTables(const std::filesystem::path& file, Workbook& book) {
  cells::Rect rects[kSheets];
  std::copy(std::begin(cells::kReadRects), std::end(cells::kReadRects), rects);
  for (int s : {cells::kMarksSheet, cells::kListSheet}) rects[s].rows = kTableRows;
  Collector collector(book);
  switch (DetectWorkbookFormat(file)) {
    case WorkbookFormat::kXlsx: {
      XlsxBook xlsx(file);
      for (int s = 0; s < kSheets; ++s) xlsx.ReadSheet(s, rects[s], collector);
      break;
    }
    case WorkbookFormat::kOds:
      ReadOdsWorkbook(file, rects, collector);
      break;
    case WorkbookFormat::kXls:
      ReadXlsWorkbook(file, rects, collector);
      break;
  }
  collector.Finish();
}

}  // namespace

void ImportWorkbook(Workbook& state, const std::filesystem::path& file,
                    const ImportProgress& progress) {
  // A fresh table: cells the workbook leaves empty must not keep an earlier workbook's text.
  auto read = std::make_unique<Workbook>();
  ReadTables(file, *read);
  int done = 0;
  for (int s = 0; s < kSheets; ++s) {
    const SheetTable& sheet = read->tables[s];
    const cells::Rect rect = cells::kReadRects[s];
    for (int row = 0; row < rect.rows; ++row) {
      for (int column = 0; column < rect.columns; ++column) {
        if (s == cells::kMarksSheet && row >= cells::kFirstPupilRow && column == cells::kSurname &&
            !sheet[row][column].empty())
          ++read->pupil_count;
        if (progress) progress(++done, kImportCells);
      }
    }
  }

  const SheetTable& settings = read->tables[cells::kSettingsSheet];
  for (int k = 0; k < kCorrections; ++k) {
    const auto& row = settings[cells::kFirstCorrectionRow + k];
    read->delta[0][k] = IntOr(row[cells::kRightColumn], 0);
    read->delta[1][k] = IntOr(row[cells::kDownColumn], 0);
  }
  read->book_name = WorkbookBaseName(file);
  state = std::move(*read);
}

}  // namespace certfill
