#include "app/workbook/workbook_import.h"

#include <memory>

#include "app/workbook/cell_int.h"

namespace certfill {

std::string WorkbookBaseName(const std::filesystem::path& file) {
  std::string name = file.filename().string();
  size_t dot = name.rfind('.');
  return dot == std::string::npos ? name : name.substr(0, dot);
}

void ImportWorkbook(Workbook& state, const std::filesystem::path& XLSFile,
                    const ImportProgress& progress) {
  XlsxBook book(XLSFile);
  // A fresh table: cells the workbook leaves empty must not keep an earlier workbook's text.
  auto tables = std::make_unique<Tables>();
  int attcount = 0;
  int done = 0;
  for (int s = 0; s < kSheets; ++s) {
    SheetTable& sheet = (*tables)[s];
    const cells::Rect rect = cells::kReadRects[s];
    book.ReadSheet(
        s, rect.rows, rect.columns,
        [&](int row, int column, std::string text) { sheet[row][column] = std::move(text); });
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
