#include "app/pages/page_layout.h"

#include <cmath>

#include "app/workbook/cell_int.h"

namespace certfill {

namespace {

struct Origin {
  int X, Y;
};

std::string Found(const std::string& text) {
  return text.empty() ? "ячейка пуста" : Quote(text);
}

// A page shift in whole millimetres; 0 stands in for one that was reported.
int ShiftMm(const AppState& state, int row, int column, const Findings& report) {
  using namespace cells;
  const std::string& text = state.tables[kSettingsSheet][row][column];
  const std::optional<int> mm = ParseDecimalInt(text);
  if (!mm) {
    report.Error<ECellConversion>(kSettingsSheet, row, column, Found(text) + " — нужно целое число");
    return 0;
  }
  if (*mm < -kMaxShiftMm || *mm > kMaxShiftMm) {
    report.Error<ECellConversion>(kSettingsSheet, row, column,
                                  "сдвиг страницы " + Found(text) +
                                      " мм уводит текст с листа — нужно целое число от −100 до 100");
    return 0;
  }
  return *mm;
}

// The page origin: the page's shift on sheet 3 (C right, D down) in millimetres plus its margin.
Origin PageOrigin(const AppState& state, int page, int deltax, int deltay, const Findings& report) {
  using namespace cells;
  const int row = kShiftRows[page];
  const int xsm = 10 * ShiftMm(state, row, kRightColumn, report);
  const int ysm = 10 * ShiftMm(state, row, kDownColumn, report);
  return {xsm + deltax, ysm + deltay};
}

// The corrections of items first..last (delta[..][first..last]); 0 stands in for a reported one.
struct Corrections {
  std::array<int, kCorrections> dx{}, dy{};
};
Corrections ItemCorrections(const AppState& state, int first, int last, const Findings& report) {
  using namespace cells;
  Corrections c;
  for (int k = first; k <= last; ++k) {
    for (int axis = 0; axis < 2; ++axis) {
      const int mm = state.delta[axis][k];
      const int column = axis == 0 ? kRightColumn : kDownColumn;
      if (mm < -kMaxShiftMm || mm > kMaxShiftMm)
        report.Error<ECellConversion>(
            kSettingsSheet, kFirstCorrectionRow + k, column,
            "поправка " + std::to_string(mm) +
                " мм уводит текст с листа — нужно целое число от −100 до 100");
      else
        (axis == 0 ? c.dx : c.dy)[k] = mm;
    }
  }
  return c;
}

}  // namespace

TitulLayout ComputeTitulLayout(const AppState& state, const Findings& report) {
  const auto& p = state.posarray;
  const auto [dx, dy] = ItemCorrections(state, 0, 4, report);
  const auto [X, Y] = PageOrigin(state, 0, 770, 275, report);
  const int h = (p[6] - p[7] - 3) / 2;
  TitulLayout l;
  l.px[1] = X + 10 * (p[17] - 55 + dx[0]);
  l.py[1] = Y + 10 * (h + p[7] - 8 + dy[0]);
  l.px[2] = X + 10 * (p[17] - 55 + dx[1]);
  l.py[2] = Y + 10 * (h + p[7] + 1 + dy[1]);
  l.px[3] = X + 10 * (p[15] + 3 + dx[2]);
  l.py[3] = Y + 10 * (p[6] - 3 + dy[2]);
  l.px[4] = X + 10 * (p[17] - 45);
  l.py[4] = Y + 10 * (p[6] + 6);
  l.px[5] = X + 10 * (p[18] - 1);
  l.py[5] = Y + 10 * (p[8] - 3);
  l.px[6] = X + 10 * (p[18] - 1);
  l.py[6] = Y + 10 * (p[4] + 9);
  l.px[7] = X + 10 * (p[16] - 25 + dx[3]);
  l.py[7] = Y + 10 * (p[3] + 3 + dy[3]);
  l.px[8] = X + 10 * (p[19] + dx[4]);
  l.py[8] = Y + 10 * (p[10] + 1 + dy[4]);
  l.px[9] = X + 1880;
  l.py[9] = Y + 80;
  l.pw3 = 10 * p[27];
  return l;
}

Blank1Layout ComputeBlank1Layout(const AppState& state, const Findings& report) {
  const auto& p = state.posarray;
  const auto [dx, dy] = ItemCorrections(state, 5, 9, report);
  const auto [X, Y] = PageOrigin(state, 1, 70, 25, report);
  const int D = p[48] - p[47];
  // Nearest integer of percent * D / 100; the operands never give a half.
  auto share = [D](int percent) { return static_cast<int>(std::lround(percent * D / 100.0)); };
  Blank1Layout l;
  for (int item = 1; item <= 4; ++item) l.px[item] = X + 10 * (p[57] - 63 + dx[4 + item]);
  l.py[1] = Y + 10 * (share(12) + p[47] + dy[5]);
  l.py[2] = Y + 10 * (share(40) + p[47] + dy[6]);
  l.py[3] = Y + 10 * (share(40) + p[47] + 9 + dy[7]);
  l.py[4] = Y + 10 * (p[48] + 3 + dy[8]);
  l.px[5] = X + 10 * (p[56] - 63 + dx[9]);
  l.py[5] = Y + 10 * (p[46] + 1 + dy[9]);
  l.px[6] = X + 10 * (p[58] - 1);
  l.py[6] = Y + 10 * (p[49] - 4);
  l.px[7] = X + 300;
  l.py[7] = Y + 10 * (p[44] - 2);
  l.px[8] = X + 10 * (p[56] - 63);
  l.py[8] = Y + 10 * (p[45] + 3);
  l.px[9] = X + 2580;
  l.py[9] = Y + 80;
  l.pw1 = 20 * (p[56] - 10);
  return l;
}

Blank2Layout ComputeBlank2Layout(const AppState& state, const Findings& report) {
  const auto& p = state.posarray;
  const auto [X, Y] = PageOrigin(state, 2, 70, 25, report);
  Blank2Layout l;
  l.px1 = X + 10 * (p[97] + 1);
  l.px2 = X + 10 * (p[98] + 1);
  l.px3 = X + 10 * (p[99] + 1);
  l.px4 = X + 10 * (p[100] + 1);
  l.py1 = l.py3 = Y + 10 * (p[85] + 1);
  l.py5 = l.py7 = Y + 10 * (p[86] + 1);
  l.pw1 = 10 * (p[98] - p[97] - 2);
  l.pw2 = 10 * (p[109] - 2);
  l.pw3 = 10 * (p[100] - p[99] - 2);
  l.pw4 = 10 * (p[110] - 2);
  l.px9 = X + 2580;
  l.py9 = Y + 80;
  return l;
}

}  // namespace certfill
