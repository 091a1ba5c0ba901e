/*
 * Checks where the three page layouts place each item. The title page, blank page 1 and blank page
 * 2 are each computed from an AppState with a profile chosen by row and all six shift cells set to
 * zero. Expected places are fixed for each profile. The later tests move one page with a shift in
 * C12, D13 or C14, or one item with a correction in state.delta, and check that only that page or
 * item moves. One millimetre is ten layout units. Shift text must be an integer, and values beyond
 * 100 mm are errors: thrown with no sink, reported once when a Findings sink is given.
 */
#include "app/pages/page_layout.h"

#include <gtest/gtest.h>

#include "app/pages/manufacturers.h"
#include "app/workbook/cell_int.h"

namespace certfill {
namespace {

// The left and top of each box, in the order the page prints them.
using Places = std::vector<std::pair<int, int>>;
// Flattens boxes to (x, y) pairs so a whole page compares in one EXPECT_EQ; widths are checked
// separately.
Places PlacesOf(std::initializer_list<ItemBox> boxes) {
  Places places;
  for (const ItemBox& box : boxes) places.emplace_back(box.x, box.y);
  return places;
}
// This order fixes the indices the shift test relies on: 0 is the surname and 7 the QR code.
Places PlacesOf(const TitulLayout& l) {
  return PlacesOf({l.surname, l.name_and_patronymic, l.narrow_text, l.issuer, l.slash, l.signer,
                   l.issue_date, l.qr_code, l.duplicate});
}
Places PlacesOf(const Blank1Layout& l) {
  return PlacesOf({l.number, l.surname, l.name_and_patronymic, l.birth_date, l.issue_date, l.slash,
                   l.signer, l.subjects, l.duplicate});
}

// Sheet 3 (tables[2]) rows 12 to 14, columns C and D, hold the x and y shifts of the title page,
// blank page 1 and blank page 2; setting all six to "0" makes every test start from unshifted
// pages.
AppState StateWithProfile(int row) {
  AppState state;
  SelectProfile(state.profile, row);
  for (int r : {11, 12, 13}) state.tables[2][r][2] = state.tables[2][r][3] = "0";
  return state;
}

TEST(PageLayout, TitlePage) {
  const TitulLayout l = ComputeTitulLayout(StateWithProfile(0));
  EXPECT_EQ(PlacesOf(l), (Places{{1870, 525},
                                 {1870, 615},
                                 {2280, 725},
                                 {1970, 815},
                                 {2150, 1345},
                                 {2150, 1505},
                                 {1070, 1475},
                                 {830, 1425},
                                 {2650, 355}}));
  EXPECT_EQ(l.narrow_text.width, 120);
  EXPECT_EQ(l.qr_code.width, 200);
}

TEST(PageLayout, BlankPage1) {
  // Items 1 to 3 sit 12 % and 40 % down lines 47..48, rounded to the nearest unit: profile 0's
  // span of 60 never rounds; profile 1's span of 59 rounds 23.6 up to 24.
  struct Case {
    int profile;
    Places places;
  };
  const Case cases[] = {
      {0,
       {{1620, 875},
        {1620, 1045},
        {1620, 1135},
        {1620, 1435},
        {170, 1525},
        {230, 1625},
        {370, 1755},
        {170, 295},
        {2650, 105}}},
      {1,
       {{1620, 975},
        {1620, 1145},
        {1620, 1235},
        {1620, 1525},
        {170, 1565},
        {200, 1645},
        {370, 1805},
        {170, 175},
        {2650, 105}}},
  };
  for (const Case& c : cases) {
    const Blank1Layout l = ComputeBlank1Layout(StateWithProfile(c.profile));
    EXPECT_EQ(PlacesOf(l), c.places) << c.profile;
    EXPECT_EQ(l.subjects.width, 1260) << c.profile;
  }
}

TEST(PageLayout, BlankPage2) {
  const Blank2Layout l = ComputeBlank2Layout(StateWithProfile(0));
  const auto& [first, second] = l.columns;
  EXPECT_EQ((std::array<int, 4>{first.subject.x, first.mark.x, second.subject.x, second.mark.x}),
            (std::array<int, 4>{220, 1100, 1580, 2460}));
  EXPECT_EQ((std::array<int, 4>{first.subject.y, second.subject.y, first.bottom, second.bottom}),
            (std::array<int, 4>{165, 165, 1995, 1995}));
  EXPECT_EQ(first.mark.y, 165);
  EXPECT_EQ((std::array<int, 4>{first.subject.width, first.mark.width, second.subject.width,
                                second.mark.width}),
            (std::array<int, 4>{860, 350, 860, 350}));
  EXPECT_EQ(l.duplicate.x, 2650);
  EXPECT_EQ(l.duplicate.y, 105);
  // Profile 0's 350-unit mark columns go with short mark words; profile 1's wider 400 and 410
  // columns go with whole words.
  EXPECT_TRUE(l.short_mark_words);
  const Blank2Layout wide = ComputeBlank2Layout(StateWithProfile(1));
  EXPECT_EQ(wide.columns[0].mark.width, 400);
  EXPECT_EQ(wide.columns[1].mark.width, 410);
  EXPECT_FALSE(wide.short_mark_words);
  EXPECT_EQ(ComputeBlank2Layout(StateWithProfile(10)).columns[0].mark.width, 230);
}

TEST(PageLayout, ShiftsAndCorrections) {
  AppState state = StateWithProfile(0);
  const TitulLayout base = ComputeTitulLayout(state);

  // "2" means 2 mm, so every x grows by 20 while every y stays the same.
  state.tables[2][11][2] = "2";  // C12: whole title page 20 units right
  const Places shifted = PlacesOf(ComputeTitulLayout(state));
  for (size_t i = 0; i < shifted.size(); ++i) {
    EXPECT_EQ(shifted[i].first, PlacesOf(base)[i].first + 20) << i;
    EXPECT_EQ(shifted[i].second, PlacesOf(base)[i].second) << i;
  }
  // Reset so the corrections below are measured against base alone, not on top of the page shift.
  state.tables[2][11][2] = "0";

  // delta[0] holds x and delta[1] y corrections, indexed by sheet row counted from 17; one unit of
  // correction is also 10 layout units.
  state.delta[0][0] = 1;   // C17: the surname only, 10 units right
  state.delta[1][4] = -1;  // D21: the QR code only, 10 units up
  const Places corrected = PlacesOf(ComputeTitulLayout(state));
  for (size_t i = 0; i < corrected.size(); ++i) {
    // The sheet's item 4 is index 7 here, since PlacesOf lists the QR code eighth.
    EXPECT_EQ(corrected[i].first, PlacesOf(base)[i].first + (i == 0 ? 10 : 0)) << i;
    EXPECT_EQ(corrected[i].second, PlacesOf(base)[i].second - (i == 7 ? 10 : 0)) << i;
  }

  state.tables[2][12][3] = "-3";  // D13: blank page 1 30 units up
  // Profile 0's subjects box sits at y 295, so -3 mm lifts it to 265.
  EXPECT_EQ(ComputeBlank1Layout(state).subjects.y, 295 - 30);
  state.tables[2][13][2] = "1";  // C14: blank page 2 10 units right
  // 220 from BlankPage2 plus 10 for the 1 mm shift.
  EXPECT_EQ(ComputeBlank2Layout(state).columns[0].subject.x, 230);
}

TEST(PageLayout, ShiftMustBeAnIntegerOrEmpty) {
  AppState state = StateWithProfile(0);
  const int y = ComputeBlank1Layout(state).subjects.y;
  state.tables[2][11][2] = "2,5";
  EXPECT_THROW(ComputeTitulLayout(state), ECellConversion);
  state.tables[2][13][2] = "x";
  // C12 still holds "2,5" here, so each layout reads only its own page's cell; ComputeBlank1Layout
  // below succeeds with both bad cells because it reads only D13.
  EXPECT_THROW(ComputeBlank2Layout(state), ECellConversion);
  // An empty shift is no shift, like an empty correction; a typographic minus is a minus.
  state.tables[2][12][3] = "";
  EXPECT_EQ(ComputeBlank1Layout(state).subjects.y, y);
  // U+2212 followed by 3 parses as -3, giving the same 30 units up as "-3".
  state.tables[2][12][3] = "\u22123";
  EXPECT_EQ(ComputeBlank1Layout(state).subjects.y, y - 30);
}

TEST(PageLayout, ShiftsAndCorrectionsBeyond100MmAreErrors) {
  // 214748364 mm would overflow the units and put the text far off the sheet.
  const std::tuple<int, int, const char*, const char*> shifts[] = {
      {11, 2, "214748364", "C12"}, {12, 3, "-101", "D13"}, {13, 2, "101", "C14"}};
  // Each cell gets a fresh state, and all three layouts share one findings list; exactly one
  // finding shows that only the layout of that cell's page reads it, and that with a sink the
  // error is reported instead of thrown.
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
  // 100 mm and -100 mm are inclusive limits and pass.
  state.tables[2][11][2] = "100";
  state.delta[0][0] = -100;
  EXPECT_NO_THROW(ComputeTitulLayout(state));
  // Without a Findings sink, an out-of-range correction throws.
  state.delta[0][0] = 214748364;  // C17
  EXPECT_THROW(ComputeTitulLayout(state), ECellConversion);
  state.delta[0][0] = 0;
  state.delta[1][7] = 101;  // D24, an item of blank page 1
  // The title page never reads D24, so 101 there does not stop it.
  EXPECT_NO_THROW(ComputeTitulLayout(state));
  try {
    ComputeBlank1Layout(state);
    ADD_FAILURE();
  } catch (const ECellConversion& e) {
    // rfind at 0 tests a prefix: the message leads with the sheet, the cell and the value in
    // millimetres.
    EXPECT_EQ(std::string(e.what()).rfind("Лист 3, ячейка D24: поправка 101 мм", 0), 0u)
        << e.what();
  }
}

}  // namespace
}  // namespace certfill
