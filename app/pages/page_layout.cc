#include "app/pages/page_layout.h"

#include <cmath>

#include "app/workbook/cell_int.h"

namespace certfill {

namespace {

// Drawing units are tenths of a millimetre.
constexpr int Units(int mm) {
  return 10 * mm;
}

// The top-left corner the items of a page are placed from, in drawing units.
struct Origin {
  int x, y;
};

std::string Found(const std::string& text) {
  return text.empty() ? "ячейка пуста" : Quote(text);
}

// A page shift in whole millimetres; an empty cell is no shift, as an empty correction is, and
// 0 stands in for one that was reported.
int ShiftMm(const AppState& state, int row, int column, const Findings& report) {
  using namespace cells;
  const std::string& text = state.tables[kSettingsSheet][row][column];
  if (text.empty()) return 0;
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

// The page origin: the page's shift on sheet 3 (C right, D down) plus its margin (drawing
// units).
Origin PageOrigin(const AppState& state, int page, Origin margin, const Findings& report) {
  using namespace cells;
  const int row = kShiftRows[page];
  return {Units(ShiftMm(state, row, kRightColumn, report)) + margin.x,
          Units(ShiftMm(state, row, kDownColumn, report)) + margin.y};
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

// The sizes of the items' texts.
constexpr int kNamePoints = 52;  // surname, first name and patronymic
constexpr int kTextPoints = 29;  // everything else
constexpr int kQrSide = 200;     // 20 mm

// An item's width (drawing units), font size and alignment.
struct Size {
  int width, points;
  TextAlign align;
};
constexpr Size kSlash{50, kTextPoints, alLeft};
constexpr Size kDuplicate{360, kTextPoints, alLeft};

// The box `x_mm` right of and `y_mm` below the origin.
ItemBox Box(Origin origin, int x_mm, int y_mm, Size size) {
  return {origin.x + Units(x_mm), origin.y + Units(y_mm), size.width, size.points, size.align};
}

// The box moved by item correction k: its millimetres right and down.
ItemBox Corrected(ItemBox box, const Corrections& c, int k) {
  box.x += Units(c.dx[k]);
  box.y += Units(c.dy[k]);
  box.correction = k;
  return box;
}

// The values of a profile that place the items, by what they place, in millimetres. The
// profile has a block of 41 lines per page (title page 0-40, blank page 1 41-81, blank page 2
// 82-122); these readers are the only code that counts its lines.

struct TitulProfile {
  // The band of the two name lines; below it the block A3-A8 and the narrow field of G3.
  int name_band_top, name_band_bottom;
  // The centre of the name lines and of the block A3-A8.
  int names_x;
  // The narrow field of G3.
  int narrow_left, narrow_width;
  // The block F3-F5; the "/" stands at its x.
  int signer_x, signer_y;
  int slash_y;
  // The centre of the date of issue, and its line.
  int issue_date_x, issue_date_y;
  int qr_left, qr_top;
};

TitulProfile ReadTitulProfile(const LayoutProfile& p) {
  return {.name_band_top = p[7],
          .name_band_bottom = p[6],
          .names_x = p[17],
          .narrow_left = p[15],
          .narrow_width = p[27],
          .signer_x = p[18],
          .signer_y = p[4],
          .slash_y = p[8],
          .issue_date_x = p[16],
          .issue_date_y = p[3],
          .qr_left = p[19],
          .qr_top = p[10]};
}

struct Blank1Profile {
  // The band of the number and the pupil's name; the date of birth below it.
  int band_top, band_bottom;
  // The centre of the number, the name lines and the date of birth.
  int items_x;
  // The left edge and the width of the subject list, and the centre of the date of issue.
  int list_x;
  int list_top;
  // The date of issue; the subject list ends above it.
  int issue_date_y;
  int signer_y;
  int slash_x, slash_y;
};

Blank1Profile ReadBlank1Profile(const LayoutProfile& p) {
  return {.band_top = p[47],
          .band_bottom = p[48],
          .items_x = p[57],
          .list_x = p[56],
          .list_top = p[45],
          .issue_date_y = p[46],
          .signer_y = p[44],
          .slash_x = p[58],
          .slash_y = p[49]};
}

struct Blank2Profile {
  // The top and the bottom of both columns.
  int top, bottom;
  // The left edges of the subjects and of the marks, and the width of the marks.
  struct Column {
    int subjects_x, marks_x, marks_width;
  } columns[2];
};

Blank2Profile ReadBlank2Profile(const LayoutProfile& p) {
  return {.top = p[85],
          .bottom = p[86],
          .columns = {{.subjects_x = p[97], .marks_x = p[98], .marks_width = p[109]},
                      {.subjects_x = p[99], .marks_x = p[100], .marks_width = p[110]}}};
}

// A column of blank page 2 between `top` and `bottom` (millimetres): subjects from its left edge
// up to 2 mm before the marks, marks 2 mm narrower than the profile's width; entries fit down to
// 6 mm above the bottom, the crossing-out runs 5 mm inside the column's sides down to 3 mm
// above its bottom.
Blank2Layout::Column ListColumn(Origin origin, int top, int bottom,
                                const Blank2Profile::Column& mm) {
  Blank2Layout::Column l;
  l.subject = Box(origin, mm.subjects_x + 1, top + 1,
                  {Units(mm.marks_x - mm.subjects_x - 2), kTextPoints, alLeft});
  l.mark = Box(origin, mm.marks_x + 1, top + 1, {Units(mm.marks_width - 2), kTextPoints, alLeft});
  l.bottom = origin.y + Units(bottom + 1);
  l.entries_limit = l.bottom - 60;
  l.cross_out = {.left = l.subject.x + 50,
                 .right = l.mark.x + l.mark.width - 50,
                 .bottom = l.bottom - 30,
                 .gap = 20,
                 .top_room = 0,
                 .z_room = 40};
  l.unused_top = l.subject.y + 30;
  return l;
}

}  // namespace

TitulLayout ComputeTitulLayout(const AppState& state, const Findings& report) {
  const TitulProfile mm = ReadTitulProfile(state.profile);
  const Corrections c = ItemCorrections(state, 0, 4, report);
  const Origin o = PageOrigin(state, 0, {770, 275}, report);
  TitulLayout l;
  // The name lines, 110 mm wide and centred on names_x: the surname 8 mm above about the
  // middle of the name band, the first name and patronymic 1 mm below it.
  const int middle = (mm.name_band_bottom - mm.name_band_top - 3) / 2 + mm.name_band_top;
  const Size name{1100, kNamePoints, alCenter};
  l.surname = Corrected(Box(o, mm.names_x - 55, middle - 8, name), c, 0);
  l.name_and_patronymic = Corrected(Box(o, mm.names_x - 55, middle + 1, name), c, 1);
  // Below the band: the narrow field of G3, and the block A3-A8 90 mm wide on names_x.
  l.narrow_text = Corrected(Box(o, mm.narrow_left + 3, mm.name_band_bottom - 3,
                                {Units(mm.narrow_width), kTextPoints, alLeft}),
                            c, 2);
  l.issuer = Box(o, mm.names_x - 45, mm.name_band_bottom + 6, {900, kTextPoints, alCenter});
  // The signer's block F3-F5, 72 mm wide, ends its lines on one right edge; the "/" stands
  // at its left.
  l.slash = Box(o, mm.signer_x - 1, mm.slash_y - 3, kSlash);
  l.signer = Box(o, mm.signer_x - 1, mm.signer_y + 9, {720, kTextPoints, alRight});
  // The date of issue, 50 mm wide and centred on issue_date_x.
  l.issue_date = Corrected(
      Box(o, mm.issue_date_x - 25, mm.issue_date_y + 3, {500, kTextPoints, alCenter}), c, 3);
  l.qr_code = Corrected(Box(o, mm.qr_left, mm.qr_top + 1, {kQrSide, 0, alLeft}), c, 4);
  l.duplicate = Box(o, 188, 8, kDuplicate);  // top right
  return l;
}

Blank1Layout ComputeBlank1Layout(const AppState& state, const Findings& report) {
  const Blank1Profile mm = ReadBlank1Profile(state.profile);
  const Corrections c = ItemCorrections(state, 5, 9, report);
  const Origin o = PageOrigin(state, 1, {70, 25}, report);
  Blank1Layout l;
  // The number 12 % and the surname 40 % down the band, the other names 9 mm below, the date
  // of birth 3 mm below the band; all in 125 mm wide lines about centred on items_x. A share
  // of the band is rounded to the nearest millimetre; the profiles never give a half.
  const int band = mm.band_bottom - mm.band_top;
  auto down_the_band = [&](int percent) {
    return mm.band_top + static_cast<int>(std::lround(percent * band / 100.0));
  };
  const int items_left = mm.items_x - 63;
  const Size text{1250, kTextPoints, alCenter}, name{1250, kNamePoints, alCenter};
  l.number = Corrected(Box(o, items_left, down_the_band(12), text), c, 5);
  l.surname = Corrected(Box(o, items_left, down_the_band(40), name), c, 6);
  l.name_and_patronymic = Corrected(Box(o, items_left, down_the_band(40) + 9, name), c, 7);
  l.birth_date = Corrected(Box(o, items_left, mm.band_bottom + 3, text), c, 8);
  l.issue_date = Corrected(Box(o, mm.list_x - 63, mm.issue_date_y + 1, text), c, 9);
  // The signer's block F3-F5, 105 mm wide from 30 mm, ends its lines on one right edge.
  l.slash = Box(o, mm.slash_x - 1, mm.slash_y - 4, kSlash);
  l.signer = Box(o, 30, mm.signer_y - 2, {1050, kTextPoints, alRight});
  l.subjects =
      Box(o, mm.list_x - 63, mm.list_top + 3, {Units(2 * (mm.list_x - 10)), kTextPoints, alLeft});
  // The list stays 16 mm above the date of issue; its crossing-out runs 5 mm inside its sides
  // down to 13 mm above that date.
  l.subjects_limit = l.issue_date.y - 160;
  l.cross_out = {.left = l.subjects.x + 50,
                 .right = l.subjects.x + l.subjects.width - 50,
                 .bottom = l.issue_date.y - 130,
                 .gap = 20,
                 .top_room = -20,
                 .z_room = 20};
  l.duplicate = Box(o, 258, 8, kDuplicate);  // top right
  return l;
}

Blank2Layout ComputeBlank2Layout(const AppState& state, const Findings& report) {
  const Blank2Profile mm = ReadBlank2Profile(state.profile);
  const Origin o = PageOrigin(state, 2, {70, 25}, report);
  Blank2Layout l;
  for (int column : {0, 1})
    l.columns[column] = ListColumn(o, mm.top, mm.bottom, mm.columns[column]);
  l.short_mark_words = l.columns[0].mark.width < 360 || l.columns[1].mark.width < 360;
  l.duplicate = Box(o, 258, 8, kDuplicate);  // top right
  return l;
}

}  // namespace certfill
