#include "app/workbook/workbook_import.h"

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

// Reads the read rectangles of the file, whatever its format, into `tables`.
void ReadTables(const std::filesystem::path& file, Tables& tables) {
  const SheetCellVisitor cell = [&](int sheet, int row, int column, std::string text) {
    tables[sheet][row][column] = std::move(text);
  };
  switch (DetectWorkbookFormat(file)) {
    case WorkbookFormat::kXlsx: {
      XlsxBook book(file);
      for (int s = 0; s < kSheets; ++s) {
        const cells::Rect rect = cells::kReadRects[s];
        book.ReadSheet(s, rect.rows, rect.columns, [&](int row, int column, std::string text) {
          cell(s, row, column, std::move(text));
        });
      }
      break;
    }
    case WorkbookFormat::kOds:
      ReadOdsWorkbook(file, cells::kReadRects, cell);
      break;
    case WorkbookFormat::kXls:
      ReadXlsWorkbook(file, cells::kReadRects, cell);
      break;
  }
}

}  // namespace

void ImportWorkbook(Workbook& state, const std::filesystem::path& XLSFile,
                    const ImportProgress& progress) {
  // A fresh table: cells the workbook leaves empty must not keep an earlier workbook's text.
  auto tables = std::make_unique<Tables>();
  ReadTables(XLSFile, *tables);
  int attcount = 0;
  int done = 0;
  for (int s = 0; s < kSheets; ++s) {
    SheetTable& sheet = (*tables)[s];
    const cells::Rect rect = cells::kReadRects[s];
    for (int row = 0; row < rect.rows; ++row) {
      for (int column = 0; column < rect.columns; ++column) {
        if (s == cells::kMarksSheet && row >= cells::kFirstPupilRow && column == cells::kSurname &&
            !sheet[row][column].empty())
          ++attcount;
        if (progress) progress(++done, kImportCells);
      }
    }
  }

  Delta delta{};
  const SheetTable& settings = (*tables)[cells::kSettingsSheet];
  for (int k = 0; k < kCorrections; ++k) {
    const auto& row = settings[cells::kFirstCorrectionRow + k];
    delta[0][k] = StrToIntDef(row[cells::kRightColumn], 0);
    delta[1][k] = StrToIntDef(row[cells::kDownColumn], 0);
  }

  state.tables = std::move(*tables);
  state.attcount = attcount;
  state.delta = delta;
  state.Fname = WorkbookBaseName(XLSFile);
}

}  // namespace certfill
