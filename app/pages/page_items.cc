#include "app/pages/page_items.h"

namespace certfill {

namespace {

constexpr int kNamePoints = 52;  // surname, first name and patronymic
constexpr int kTextPoints = 29;  // everything else
constexpr int kQrSide = 200;     // 20 mm
constexpr int kDuplicateWidth = 360;
constexpr int kSlashWidth = 50;

}  // namespace

ItemBox TitulBox(const TitulLayout& l, int item) {
  struct Size {
    int width, points;
    TextAlign align;
  };
  static constexpr Size kSizes[kTitulItems + 1] = {
      {},
      {1100, kNamePoints, alCenter},  // surname
      {1100, kNamePoints, alCenter},  // first name and patronymic
      {0, kTextPoints, alLeft},       // G3: the profile's width
      {900, kTextPoints, alCenter},   // lines A3-A8
      {kSlashWidth, kTextPoints, alLeft},
      {720, kTextPoints, alRight},   // lines F3-F5
      {500, kTextPoints, alCenter},  // date of issue
      {kQrSide, 0, alLeft},
      {kDuplicateWidth, kTextPoints, alLeft},
  };
  const Size& s = kSizes[item];
  return {l.px[item], l.py[item], item == 3 ? l.pw3 : s.width, s.points, s.align};
}

ItemBox Blank1Box(const Blank1Layout& l, int item) {
  struct Size {
    int width, points;
    TextAlign align;
  };
  static constexpr Size kSizes[kBlank1Items + 1] = {
      {},
      {1250, kTextPoints, alCenter},  // text of AV
      {1250, kNamePoints, alCenter},  // surname
      {1250, kNamePoints, alCenter},  // first name and patronymic
      {1250, kTextPoints, alCenter},  // date of birth in words
      {1250, kTextPoints, alCenter},  // date of issue
      {kSlashWidth, kTextPoints, alLeft},
      {1050, kTextPoints, alRight},  // lines F3-F5
      {0, kTextPoints, alLeft},      // subject list: the profile's width
      {kDuplicateWidth, kTextPoints, alLeft},
  };
  const Size& s = kSizes[item];
  return {l.px[item], l.py[item], item == kBlank1ListItem ? l.pw1 : s.width, s.points, s.align};
}

ItemBox Blank2Box(const Blank2Layout& l, int item) {
  switch (item) {
    case kSubjects1:
      return {l.px1, l.py1, l.pw1, kTextPoints, alLeft};
    case kMarks1:
      return {l.px2, l.py1, l.pw2, kTextPoints, alLeft};
    case kSubjects2:
      return {l.px3, l.py3, l.pw3, kTextPoints, alLeft};
    case kMarks2:
      return {l.px4, l.py3, l.pw4, kTextPoints, alLeft};
    default:
      return {l.px9, l.py9, kDuplicateWidth, kTextPoints, alLeft};
  }
}

}  // namespace certfill
