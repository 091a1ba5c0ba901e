#include "app/pages/page_layout.h"

#include <gtest/gtest.h>

#include "app/pages/manufacturers.h"
#include "app/workbook/cell_int.h"

namespace certfill {
namespace {

AppState StateWithProfile(int row) {
  AppState state;
  SelectProfile(state.posarray, row);
  for (int r : {11, 12, 13}) state.tables[2][r][2] = state.tables[2][r][3] = "0";
  return state;
}

TEST(PageLayout, TitlePage) {
  const TitulLayout l = ComputeTitulLayout(StateWithProfile(0));
  EXPECT_EQ(l.px, (std::array<int, 10>{0, 1870, 1870, 2280, 1970, 2150, 2150, 1070, 830, 2650}));
  EXPECT_EQ(l.py, (std::array<int, 10>{0, 525, 615, 725, 815, 1345, 1505, 1475, 1425, 355}));
  EXPECT_EQ(l.pw3, 120);
}

TEST(PageLayout, BlankPage1) {
  // Items 1 to 3 sit 12 % and 40 % down lines 47..48, rounded to the nearest unit: profile 0's
  // span of 60 never rounds; profile 1's span of 59 rounds 23.6 up to 24.
  struct Case {
    int profile;
    std::array<int, 10> px, py;
  };
  const Case cases[] = {
      {0,
       {0, 1620, 1620, 1620, 1620, 170, 230, 370, 170, 2650},
       {0, 875, 1045, 1135, 1435, 1525, 1625, 1755, 295, 105}},
      {1,
       {0, 1620, 1620, 1620, 1620, 170, 200, 370, 170, 2650},
       {0, 975, 1145, 1235, 1525, 1565, 1645, 1805, 175, 105}},
  };
  for (const Case& c : cases) {
    const Blank1Layout l = ComputeBlank1Layout(StateWithProfile(c.profile));
    EXPECT_EQ(l.px, c.px) << c.profile;
    EXPECT_EQ(l.py, c.py) << c.profile;
    EXPECT_EQ(l.pw1, 1260) << c.profile;
  }
}

TEST(PageLayout, BlankPage2) {
  const Blank2Layout l = ComputeBlank2Layout(StateWithProfile(0));
  EXPECT_EQ((std::array<int, 4>{l.px1, l.px2, l.px3, l.px4}),
            (std::array<int, 4>{220, 1100, 1580, 2460}));
  EXPECT_EQ((std::array<int, 4>{l.py1, l.py3, l.py5, l.py7}),
            (std::array<int, 4>{165, 165, 1995, 1995}));
  EXPECT_EQ((std::array<int, 4>{l.pw1, l.pw2, l.pw3, l.pw4}),
            (std::array<int, 4>{860, 350, 860, 350}));
  EXPECT_EQ(l.px9, 2650);
  EXPECT_EQ(l.py9, 105);
  const Blank2Layout wide = ComputeBlank2Layout(StateWithProfile(1));
  EXPECT_EQ(wide.pw2, 400);
  EXPECT_EQ(wide.pw4, 410);
  EXPECT_EQ(ComputeBlank2Layout(StateWithProfile(10)).pw2, 230);
}

TEST(PageLayout, ShiftsAndCorrections) {
  AppState state = StateWithProfile(0);
  const TitulLayout base = ComputeTitulLayout(state);

  state.tables[2][11][2] = "2";  // C12: whole title page 20 units right
  TitulLayout shifted = ComputeTitulLayout(state);
  for (int i = 1; i <= 9; ++i) {
    EXPECT_EQ(shifted.px[i], base.px[i] + 20) << i;
    EXPECT_EQ(shifted.py[i], base.py[i]) << i;
  }
  state.tables[2][11][2] = "0";

  state.delta[0][0] = 1;   // C17: the surname only, 10 units right
  state.delta[1][4] = -1;  // D21: the QR code only, 10 units up
  TitulLayout corrected = ComputeTitulLayout(state);
  for (int i = 1; i <= 9; ++i) {
    EXPECT_EQ(corrected.px[i], base.px[i] + (i == 1 ? 10 : 0)) << i;
    EXPECT_EQ(corrected.py[i], base.py[i] - (i == 8 ? 10 : 0)) << i;
  }

  state.tables[2][12][3] = "-3";  // D13: blank page 1 30 units up
  EXPECT_EQ(ComputeBlank1Layout(state).py[8], 295 - 30);
  state.tables[2][13][2] = "1";  // C14: blank page 2 10 units right
  EXPECT_EQ(ComputeBlank2Layout(state).px1, 230);
}

TEST(PageLayout, ShiftMustBeAnInteger) {
  AppState state = StateWithProfile(0);
  state.tables[2][11][2] = "2,5";
  EXPECT_THROW(ComputeTitulLayout(state), ECellConversion);
  state.tables[2][12][3] = "";
  EXPECT_THROW(ComputeBlank1Layout(state), ECellConversion);
  state.tables[2][13][2] = "x";
  EXPECT_THROW(ComputeBlank2Layout(state), ECellConversion);
}

TEST(PageLayout, ShiftsAndCorrectionsBeyond100MmAreErrors) {
  // 214748364 mm would overflow the units and put the text far off the sheet.
  const std::tuple<int, int, const char*, const char*> shifts[] = {
      {11, 2, "214748364", "C12"}, {12, 3, "-101", "D13"}, {13, 2, "101", "C14"}};
  for (auto [row, column, text, cell] : shifts) {
    AppState state = StateWithProfile(0);
    state.tables[2][row][column] = text;
    std::vector<Finding> found;
    ComputeTitulLayout(state, Findings(found));
    ComputeBlank1Layout(state, Findings(found));
    ComputeBlank2Layout(state, Findings(found));
    ASSERT_EQ(found.size(), 1u) << text;
    EXPECT_EQ(found[0].Cell(), cell);
    EXPECT_EQ(found[0].level, Finding::kError);
  }
  AppState state = StateWithProfile(0);
  state.tables[2][11][2] = "100";
  state.delta[0][0] = -100;
  EXPECT_NO_THROW(ComputeTitulLayout(state));
  state.delta[0][0] = 214748364;  // C17
  EXPECT_THROW(ComputeTitulLayout(state), ECellConversion);
  state.delta[0][0] = 0;
  state.delta[1][7] = 101;  // D24, an item of blank page 1
  EXPECT_NO_THROW(ComputeTitulLayout(state));
  try {
    ComputeBlank1Layout(state);
    ADD_FAILURE();
  } catch (const ECellConversion& e) {
    EXPECT_EQ(std::string(e.what()).rfind("Лист 3, ячейка D24: поправка 101 мм", 0), 0u)
        << e.what();
  }
}

}  // namespace
}  // namespace certfill
