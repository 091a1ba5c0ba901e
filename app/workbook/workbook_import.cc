#include "app/workbook/workbook_import.h"

#include <algorithm>
#include <memory>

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

// Reads the read rectangles of the file, whatever its format, into `book.tables`; the rows just
// below the pupils' sheets' rectangles only into `book.unread`.
void ReadTables(const std::filesystem::path& file, Workbook& book) {
  cells::Rect rects[kSheets];
  std::copy(std::begin(cells::kReadRects), std::end(cells::kReadRects), rects);
  for (int s : {cells::kMarksSheet, cells::kListSheet}) rects[s].rows = kTableRows;
  const SheetCellVisitor cell = [&](int sheet, int row, int column, std::string text) {
    if (row < cells::kReadRects[sheet].rows) {
      book.tables[sheet][row][column] = std::move(text);
      return;
    }
    for (CellRef& seen : book.unread) {
      if (seen.sheet == sheet && seen.row == row) {
        seen.column = std::min(seen.column, column);
        return;
      }
    }
    book.unread.push_back({sheet, row, column});
  };
  switch (DetectWorkbookFormat(file)) {
    case WorkbookFormat::kXlsx: {
      XlsxBook xlsx(file);
      for (int s = 0; s < kSheets; ++s) {
        xlsx.ReadSheet(
            s, rects[s].rows, rects[s].columns,
            [&](int row, int column, std::string text) { cell(s, row, column, std::move(text)); },
            [&](int row, int column) {
              if (row < cells::kReadRects[s].rows) book.uncalculated.push_back({s, row, column});
            });
      }
      break;
    }
    case WorkbookFormat::kOds:
      ReadOdsWorkbook(file, rects, cell);
      break;
    case WorkbookFormat::kXls:
      ReadXlsWorkbook(file, rects, cell);
      break;
  }
}

}  // namespace

void ImportWorkbook(Workbook& state, const std::filesystem::path& file,
                    const ImportProgress& progress) {
  // A fresh table: cells the workbook leaves empty must not keep an earlier workbook's text.
  auto read = std::make_unique<Workbook>();
  ReadTables(file, *read);
  Tables* tables = &read->tables;
  int pupil_count = 0;
  int done = 0;
  for (int s = 0; s < kSheets; ++s) {
    SheetTable& sheet = (*tables)[s];
    const cells::Rect rect = cells::kReadRects[s];
    for (int row = 0; row < rect.rows; ++row) {
      for (int column = 0; column < rect.columns; ++column) {
        if (s == cells::kMarksSheet && row >= cells::kFirstPupilRow && column == cells::kSurname &&
            !sheet[row][column].empty())
          ++pupil_count;
        if (progress) progress(++done, kImportCells);
      }
    }
  }

  Delta delta{};
  const SheetTable& settings = (*tables)[cells::kSettingsSheet];
  for (int k = 0; k < kCorrections; ++k) {
    const auto& row = settings[cells::kFirstCorrectionRow + k];
    delta[0][k] = IntOr(row[cells::kRightColumn], 0);
    delta[1][k] = IntOr(row[cells::kDownColumn], 0);
  }

  state.tables = std::move(*tables);
  state.unread = std::move(read->unread);
  state.uncalculated = std::move(read->uncalculated);
  state.pupil_count = pupil_count;
  state.delta = delta;
  state.book_name = WorkbookBaseName(file);
}

}  // namespace certfill
