// Choosing pupils to reprint: reading and writing row lists, rows without a pupil, the filter
// and the files' name.
#include "app/pages/pupil_choice.h"

#include <gtest/gtest.h>

#include "app/workbook/cells.h"

namespace certfill {
namespace {

// ParseRowList takes workbook row numbers and returns zero-based rows, hence the +1; when written
// back, runs of three or more become a range, while two neighbours such as 10,11 stay a list.
TEST(PupilChoice, RowListsReadSortedWithoutRepeatsAndWriteAsRanges) {
  struct Case {
    const char* text;
    std::vector<int> rows;  // workbook row numbers
    const char* written;
  };
  for (const Case& c : std::vector<Case>{
           {"5", {5}, "5"},
           {"5,7-9", {5, 7, 8, 9}, "5,7-9"},
           {" 9 , 7 - 8,5,5 ", {5, 7, 8, 9}, "5,7-9"},
           {"3-42", {}, "3-42"},
           {"10,11", {10, 11}, "10,11"},
       }) {
    std::vector<int> got = ParseRowList(c.text);
    std::vector<int> numbers;
    for (int y : got) numbers.push_back(y + 1);
    // The 40 rows of 3-42 are not spelled out, so only the written text is checked for that case.
    if (!c.rows.empty()) {
      EXPECT_EQ(numbers, c.rows) << c.text;
    }
    EXPECT_EQ(RowListText(got), c.written) << c.text;
  }
}

// Each message quotes the offending item; empty or non-numeric items, rows outside 3 to 42 and
// descending ranges are all refused.
TEST(PupilChoice, BadListsNameWhatIsWrong) {
  struct Case {
    const char* text;
    const char* message_part;
  };
  for (const Case& c : std::vector<Case>{
           {"", "«»"},
           {"5,,7", "«»"},
           {"пять", "«пять»"},
           {"2", "2 — ученики записаны в строках 3–42"},
           {"40-43", "43 — ученики"},
           {"9-7", "«9-7» — диапазон"},
           {"5x", "«5x»"},
       }) {
    try {
      ParseRowList(c.text);
      ADD_FAILURE() << c.text;
    } catch (const ERowChoice& e) {
      EXPECT_NE(std::string(e.what()).find(c.message_part), std::string::npos)
          << c.text << ": " << e.what();
    }
  }
}

TEST(PupilChoice, FilterAndNameFollowTheChosenRows) {
  AppState state;
  state.book_name = "11а";
  // By workbook number, rows 3, 5 and 7 of the marks sheet and rows 3 and 7 of the list sheet get
  // a surname.
  for (int y : {2, 4, 6}) state.tables[cells::kMarksSheet][y][cells::kSurname] = "Ф";
  for (int y : {2, 6}) state.tables[cells::kListSheet][y][cells::kSurname] = "Ф";
  EXPECT_EQ(PupilRows(state, cells::kMarksSheet), (std::vector<int>{2, 4, 6}));
  EXPECT_EQ(OutputName(state), "11а");

  state.chosen_rows = ParseRowList("5-7");
  // Rows 5-7 are zero-based 4 to 6; PupilRows keeps only those with a surname on the given sheet.
  EXPECT_EQ(PupilRows(state, cells::kMarksSheet), (std::vector<int>{4, 6}));
  EXPECT_EQ(PupilRows(state, cells::kListSheet), (std::vector<int>{6}));
  EXPECT_EQ(OutputName(state), "11а_строки_5-7");

  // Row 5 has a surname only on the marks sheet and still passes: a surname on one of the two
  // sheets is enough.
  EXPECT_NO_THROW(CheckChosenRows(state.tables, ParseRowList("3,5,7")));
  try {
    // Row 6 has no surname on either sheet, so the chosen 5-7 fails.
    CheckChosenRows(state.tables, state.chosen_rows);
    ADD_FAILURE();
  } catch (const ERowChoice& e) {
    EXPECT_STREQ(e.what(), "Строка 6: нет ученика — в столбце B листов 1 и 2 пусто");
  }
}

}  // namespace
}  // namespace certfill
