// The check of a workbook: the example class is clean; each planted slip gives its findings,
// at its cells, and all of them together give exactly the union.
#include "app/check.h"

#include <gtest/gtest.h>

#include <functional>
#include <tuple>

#include "app/pages/manufacturers.h"
#include "app/pages/pupil_choice.h"
#include "app/pages/state.h"
#include "app/save.h"
#include "tests/support/test_support.h"

namespace certfill {
namespace {

using Plant = std::function<void(Workbook&)>;

// One finding a case must produce. It is matched on level, 1-based sheet, cell name, and a
// fragment of the message, so the wording around the fragment may change without breaking the
// test.
struct Expected {
  Finding::Level level;
  int sheet;  // 1-3
  std::string cell;
  std::string says;  // a part of the message
};

// A named slip: a function that edits a copy of the example workbook, and the findings the check
// must then give. ExpectFindings requires their count to match exactly.
struct Case {
  const char* name;
  Plant plant;
  std::vector<Expected> findings;
};

// Imports the example workbook once per test process and hands out the Workbook part of the
// AppState. The object is kept for the rest of the process, and callers copy it before planting
// anything.
const Workbook& Example() {
  static const Workbook* book = [] {
    auto* state = new AppState;
    ImportWorkbook(*state, testing::SourceDir() / "examples/attestaty-11a.xlsx");
    return state;
  }();
  return *book;
}

// Row and sheet are 1-based as a spreadsheet shows them, and the column is 0-based. For example,
// Set(3, 12, C, ...) writes tables[2][11][2], cell C12 of sheet 3.
auto Set(int sheet, int row, int column, std::string text) {
  return [=](Workbook& b) { b.tables[sheet - 1][row - 1][column] = text; };
}

// Shorthands for the levels in the table below.
constexpr Finding::Level E = Finding::kError, W = Finding::kWarning;

// Columns by letter, for the table below.
constexpr int B = 1, C = 2, D = 3, Ecol = 4, F = 5, AE = 30, AF = 31, AV = 47, AW = 48;

// Shared through a function-local static. AllSlipsAtOnceErrorsFirst applies every plant to one
// workbook and expects the concatenated findings, so adding a case affects that test too.
const std::vector<Case>& Cases() {
  static const std::vector<Case> cases = {
      {"shift no whole number", Set(3, 12, C, "2,5"), {{E, 3, "C12", "«2,5» — нужно целое число"}}},
      {"shift beyond 100 mm", Set(3, 13, D, "214748364"), {{E, 3, "D13", "от −100 до 100"}}},
      {"correction beyond 100 mm",
       [](Workbook& b) {
         // tables[2][16] is sheet 3, row 17, hence the expected cell C17; delta[0][0] is given the
         // same value.
         b.tables[2][16][C] = "150";
         b.delta[0][0] = 150;
       },
       {{E, 3, "C17", "поправка 150 мм"}}},
      {"year of issue", Set(3, 3, Ecol, "2150"), {{E, 3, "E3", "год выдачи"}}},
      {"date of birth", Set(1, 5, Ecol, "31.02.2005"), {{E, 1, "E5", "такой даты нет"}}},
      {"pupil of sheet 2 only", Set(2, 40, B, "Новиков"), {{E, 2, "B40", "а в строке 40 листа 1"}}},
      {"QR data too long",
       Set(1, 6, AV, std::string(3000, '7')),
       {{E, 1, "AV6", "не помещаются в код"}, {W, 1, "AV6", "не помещается в свою графу"}}},
      {"subjects beyond blank page 1",
       [](Workbook& b) {
         for (int x = 8; x <= 36; ++x) {
           b.tables[1][1][x] = "Курс " + std::to_string(x);
           b.tables[1][14][x] = "+";
         }
       },
       {{E, 2, "B15", "не хватает места"}}},
      {"a character the face lacks",
       Set(1, 8, D, "Петрович😀"),
       {{E, 1, "D8", "(U+1F600) нельзя напечатать"}}},
      {"pupil of sheet 1 only", Set(2, 9, B, ""), {{W, 2, "B9", "стопки разойдутся"}}},
      {"different surnames", Set(2, 10, B, "Другая"), {{W, 2, "B10", "«Другая»"}}},
      {"surname of spaces",
       Set(1, 41, B, "   "),
       {{W, 1, "B41", "из одних пробелов"}, {W, 2, "B41", "стопки разойдутся"}}},
      {"duplicate flag", Set(1, 11, AW, "да"), {{W, 1, "AW11", "ровно «Да»"}}},
      {"month of issue", Set(3, 3, D, "июнь"), {{W, 3, "D3", "родительном падеже"}}},
      {"mark 2", Set(1, 12, F, "2"), {{W, 1, "F12", "3, 4 или 5"}}},
      {"mark without subject", Set(1, 12, AE, "5"), {{W, 1, "AE12", "под пустым заголовком"}}},
      {"subject without marks", Set(1, 2, AF, "Черчение"), {{W, 1, "AF2", "ни у кого не отмечен"}}},
      {"text taller than its box",
       Set(3, 3, 0, "Муниципальное бюджетное общеобразовательное учреждение города Твери"),
       {{W, 3, "A3", "не помещается в свою графу"}}},
      {"correction over 20 mm",
       [](Workbook& b) {
         // Sheet 3, row 18, matching the expected C18; delta[0][1] is given the same 35.
         b.tables[2][17][C] = "35";
         b.delta[0][1] = 35;
       },
       {{W, 3, "C18", "больше 20 мм"}}},
      {"correction no whole number", Set(3, 19, D, "1,5"), {{W, 3, "D19", "считается за 0"}}},
      {"invisible character", Set(1, 13, C, "Ан\u200Bна"), {{W, 1, "C13", "U+200B"}}},
      {"pupil below row 42",
       [](Workbook& b) {
         // A cell the import skipped: sheet 1, 0-based row 43, reported as B44.
         b.unread.push_back({0, 43, B});
       },
       {{W, 1, "B44", "только из строк 3–42"}}},
      {"formula without its value where it prints",
       [](Workbook& b) {
         // A formula without its stored value in column F, where marks print, is expected as an
         // error; the next case, in column A, expects only a warning.
         b.uncalculated.push_back({0, 15, F});
       },
       {{E, 1, "F16", "на бланке здесь будет пусто"}}},
      {"formula without its value where nothing prints",
       [](Workbook& b) {
         b.uncalculated.push_back({0, 15, 0});
       },
       {{W, 1, "A16", "значение в файле не сохранено"}}},
      {"hidden first sheet",
       [](Workbook& b) {
         // The first sheet is renamed and hidden; the warning must quote the new name.
         b.sheets[0].name = "Старый список";
         b.sheets[0].hidden = true;
       },
       {{W, 1, "A1",
         "«Старый список» скрыт, но листы читаются по порядку, а не по имени, и "
         "первым листом взят он"}}},
      {"pupil in a hidden row",
       [](Workbook& b) { b.sheets[1].hidden_rows.set(6); },
       {{W, 2, "B7", "строка 7 скрыта, но ученик «Денисова»"}}},
      {"marks in a hidden column",
       [](Workbook& b) { b.sheets[0].hidden_columns.set(F); },
       {{W, 1, "F3", "столбец F скрыт, но его значения (здесь «5»)"}}},
      {"value under a merged cell",
       [](Workbook& b) {
         // Sheet 1, 0-based row 15, column C: the value is reported as hidden under a merged cell
         // at C16.
         b.covered.push_back({0, 15, C});
       },
       {{W, 1, "C16", "«Алиса» скрыто под объединённой ячейкой"}}},
      {"number format not rendered",
       [](Workbook& b) {
         // The cell AV10 is paired with a number format; the warning must quote both the cell's
         // text and the format.
         b.unrendered.push_back({{0, 9, AV}, "# ?/?"});
       },
       {{W, 1, "AV10", "«69 0012352»: его формат «# ?/?» программа не воспроизводит"}}},
      {"pupil without any mark",
       [](Workbook& b) {
         // Clears columns F through 46 (AU) of sheet 1, row 7, leaving that pupil with no mark.
         for (int x = F; x <= 46; ++x) b.tables[0][6][x].clear();
       },
       {{E, 1, "B7", "нет ни одной отметки"}}},
      {"first name empty", Set(1, 8, C, ""), {{W, 1, "C8", "имени нет"}}},
      {"duplicate flag +", Set(1, 13, AW, "+"), {{W, 1, "AW13", "не отмечает дубликат"}}},
      {"duplicate flag with a no-break space",
       Set(1, 14, AW, "Да\u00A0"),
       {{W, 1, "AW14", "не отмечает дубликат"}}},
      {"duplicate flag with a Latin D",
       Set(1, 15, AW, "Dа"),
       {{W, 1, "AW15", "не отмечает дубликат"}}},
      {"mark 5+", Set(1, 16, F, "5+"), {{W, 1, "F16", "как есть"}}},
      {"mark with a no-break space", Set(1, 17, F, "5\u00A0"), {{W, 1, "F17", "без слова"}}},
      {"mark with a line break", Set(1, 18, F, "3\r\n"), {{W, 1, "F18", "«3↵» с пробелом"}}},
      {"Latin letters in a surname",
       [](Workbook& b) {
         // The same spelling is written on both sheets, so the sheets still agree and only the two
         // Latin-letter warnings appear.
         b.tables[0][20][B] = b.tables[1][20][B] = "Ивaнoв";  // Latin a and o
       },
       {{W, 1, "B21", "латинские буквы «a», «o»"}, {W, 2, "B21", "латинские буквы «a», «o»"}}},
      {"a Cyrillic letter in a Latin word",
       Set(3, 8, 0, "Sch\u043E\u043El No 17"),  // two Cyrillic о
       {{W, 3, "A8", "русские буквы «о» среди латинских"}}},
      {"number empty", Set(1, 22, AV, ""), {{W, 1, "AV22", "номера нет"}}},
      {"number twice",
       [](Workbook& b) { b.tables[0][22][AV] = b.tables[0][4][AV]; },
       {{W, 1, "AV23", "и в строке 5"}}},
      {"surname ending in a line break",
       [](Workbook& b) {
         // Both sheets change alike, so no mismatch between them is reported, only the two
         // line-break warnings.
         b.tables[0][23][B] += "\n";
         b.tables[1][23][B] += "\n";
       },
       {{W, 1, "B24", "перевод строки"}, {W, 2, "B24", "перевод строки"}}},
      {"heading starting with a space",
       [](Workbook& b) { b.tables[0][1][F] = " " + b.tables[0][1][F]; },
       {{W, 1, "F2", "пробел"}}},
      {"sheet 2 surname the face cannot print",
       [](Workbook& b) { b.tables[1][25][B] += "😀"; },
       {{E, 2, "B26", "(U+1F600) нельзя напечатать"}, {W, 2, "B26", "а в той же строке листа 1"}}},
      {"QR code too dense",
       Set(1, 14, AV, std::string(500, '7')),
       {{W, 1, "AV14", "слишком плотным"}, {W, 1, "AV14", "не помещается в свою графу"}}},
  };
  // Every case uses its own rows or cells.
  return cases;
}

// First asserts the count, printing every line found when it differs. Then it looks up each
// expected entry anywhere in the findings, so their order does not matter here.
void ExpectFindings(const std::vector<Finding>& found, const std::vector<Expected>& expected,
                    const std::string& what) {
  ASSERT_EQ(found.size(), expected.size()) << what << ":\n"
                                           << [&] {
                                                std::string all;
                                                for (const auto& f : found)
                                                  all += FindingLine(f) + "\n";
                                                return all;
                                              }();
  for (const Expected& e : expected) {
    const bool there = std::any_of(found.begin(), found.end(), [&](const Finding& f) {
      // f.sheet is 0-based while Expected.sheet is 1-based, hence the + 1.
      return f.level == e.level && f.sheet + 1 == e.sheet && f.Cell() == e.cell &&
             f.message.find(e.says) != std::string::npos;
    });
    EXPECT_TRUE(there) << what << ": no " << LevelName(e.level) << " at " << e.sheet << "!"
                       << e.cell << " saying «" << e.says << "»";
  }
}

TEST(Check, TheExampleClassIsClean) {
  // With std::nullopt the check covers every manufacturer's blanks, so the example must fit all of
  // them.
  EXPECT_TRUE(CheckWorkbook(Example(), std::nullopt).empty());
}

TEST(Check, EachSlipAtItsCell) {
  for (const Case& c : Cases()) {
    // A fresh copy for each case, so the slips do not add up.
    Workbook book = Example();
    c.plant(book);
    ExpectFindings(CheckWorkbook(book, 0), c.findings, c.name);
  }
}

// A row deleted above the headings of sheet `sheet` (1 or 2): every row moves up by one.
Plant DeleteRow1(int sheet) {
  // Moves every row up by one and blanks the last, as if row 1 had been deleted; the heading row
  // then sits where the check expects the hint row.
  return [=](Workbook& b) {
    SheetTable& t = b.tables[sheet - 1];
    std::move(t.begin() + 1, t.end(), t.begin());
    t.back() = {};
  };
}

// Slips of cells that the table above already uses, and the thresholds of the check at their
// boundaries (the example is issued on 25 June 2021); each through the check and the fill.
TEST(Check, DatesRowsAndShiftsAtTheirBoundaries) {
  // Chains two plants, applied in order, so one case can edit several cells.
  auto both = [](Plant a, Plant b) {
    return [=](Workbook& book) {
      a(book);
      b(book);
    };
  };
  // The age bounds are traced from an issue date of 25.06.2021. Birth 25.06.2007 gives 14 full
  // years and no finding, while 26.06.2007 gives 13. Birth 26.06.1995 gives 25 and passes, while
  // 25.06.1995 gives 26. Two-digit years 24 and 23 decide whether 29 February exists.
  const std::vector<Case> cases = {
      {"issue day not in the month", Set(3, 3, C, "31"), {{E, 3, "C3", "«31 июня» нет"}}},
      {"issue day 30 of June", Set(3, 3, C, "30"), {}},
      {"issue day empty", Set(3, 3, C, ""), {{E, 3, "C3", "дня выдачи нет"}}},
      {"issue day 0", Set(3, 3, C, "0"), {{E, 3, "C3", "день выдачи «0»"}}},
      {"issue day typed as a date", Set(3, 3, C, "25.06.2021"), {{E, 3, "C3", "«25.06.2021»"}}},
      {"month of issue empty", Set(3, 3, D, ""), {{E, 3, "D3", "месяца выдачи нет"}}},
      {"29 February of a leap year",
       both(Set(3, 3, C, "29"), both(Set(3, 3, D, "февраля"), Set(3, 3, Ecol, "24"))),
       {}},
      {"29 February of another year",
       both(Set(3, 3, C, "29"), both(Set(3, 3, D, "февраля"), Set(3, 3, Ecol, "23"))),
       {{E, 3, "C3", "в 2023 году нет"}}},
      {"born after the issue", Set(1, 19, Ecol, "14.05.2030"), {{W, 1, "E19", "позже даты"}}},
      {"aged 100", Set(1, 20, Ecol, "01.01.1921"), {{W, 1, "E20", "полных лет: 100"}}},
      {"aged 14 that day", Set(1, 20, Ecol, "25.06.2007"), {}},
      {"aged 13", Set(1, 20, Ecol, "26.06.2007"), {{W, 1, "E20", "полных лет: 13"}}},
      {"aged 25", Set(1, 20, Ecol, "26.06.1995"), {}},
      {"aged 26", Set(1, 20, Ecol, "25.06.1995"), {{W, 1, "E20", "полных лет: 26"}}},
      {"hint row of sheet 1 deleted", DeleteRow1(1), {{E, 1, "B2", "удалена строка 1"}}},
      {"hint rows of both sheets deleted",
       both(DeleteRow1(1), DeleteRow1(2)),
       {{E, 1, "B2", "удалена строка 1"}, {E, 2, "B2", "удалена строка 1"}}},
      {"hint row of sheet 2 deleted", DeleteRow1(2), {{E, 2, "B2", "удалена строка 1"}}},
      {"empty shift", Set(3, 13, D, ""), {}},
      {"shift with a minus sign", Set(3, 14, C, "\u22122"), {}},
      {"correction with a minus sign", Set(3, 20, D, "\u22121"), {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AppState state;
    // AppState derives from Workbook; assigning through the base reference copies the example
    // while keeping the state's own fields.
    static_cast<Workbook&>(state) = Example();
    c.plant(state);
    const std::vector<Finding> found = CheckWorkbook(state, 0);
    ExpectFindings(found, c.findings, c.name);
    SelectProfile(state.profile, 0);
    testing::TempDir dir;
    // The save must report exactly what the check reported.
    EXPECT_EQ(CheckAndSave(state, dir.path()), found);
    // The third output file is written only when no finding is an error.
    EXPECT_EQ(std::filesystem::exists(OutputFiles(dir.path(), state.book_name)[2]),
              !HasErrors(found));
  }
}

TEST(Check, AllSlipsAtOnceErrorsFirst) {
  Workbook book = Example();
  std::vector<Expected> all;
  for (const Case& c : Cases()) {
    // The plants accumulate on one workbook, and the expected findings are concatenated in step.
    c.plant(book);
    all.insert(all.end(), c.findings.begin(), c.findings.end());
  }
  const std::vector<Finding> found = CheckWorkbook(book, 0);
  ExpectFindings(found, all, "all");
  // Level is the first sort key, so the sorted order puts all findings of one level before the
  // next.
  EXPECT_TRUE(std::is_sorted(found.begin(), found.end(), [](const Finding& a, const Finding& b) {
    return std::tie(a.level, a.sheet, a.row, a.column) <
           std::tie(b.level, b.sheet, b.row, b.column);
  }));
  EXPECT_TRUE(HasErrors(found));
}

// A text no blank holds, which the import keeps only the first characters of, is an error that
// names the cell and the length of the text; the check and the save then lay out no page (a slip
// that only the pages find waits), and nothing is written. Where nothing prints it is no finding.
TEST(Check, ATextNoBlankHoldsStopsTheMeasuring) {
  AppState state;
  static_cast<Workbook&>(state) = Example();
  // AV5 holds a full-length cell, and cut records that its text once had 61440 characters.
  state.tables[0][4][AV] = std::string(kMaxCellCharacters, '7');
  state.cut.push_back({{0, 4, AV}, 61440});
  // A cut cell in column A, where nothing prints, is expected to give no finding.
  state.cut.push_back({{0, 4, 0}, 3000});
  // The impossible date at E6 must not appear: the expected list holds only the cut error, and
  // ExpectFindings checks the count.
  Set(1, 6, Ecol, "31.02.2005")(state);
  SelectProfile(state.profile, 0);
  const std::vector<Finding> found = CheckWorkbook(state, std::nullopt);
  ExpectFindings(found,
                 {{E, 1, "AV5", "в ячейке 61440 символов — столько не уместит ни один бланк"}},
                 "a cut text");
  testing::TempDir dir;
  EXPECT_EQ(CheckAndSave(state, dir.path()), found);
  // The error stops the save before any file is written.
  EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

TEST(Check, FindingsOfSomeManufacturersSayWhich) {
  // Six digits are 120 units wide: only the narrow field of manufacturer 11 (100) is too small.
  Workbook book = Example();
  // Sheet 3, row 3, column 6, the cell G3 expected below.
  book.tables[2][2][6] = "051705";
  const std::vector<Finding> found = CheckWorkbook(book, std::nullopt);
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].Cell(), "G3");
  EXPECT_NE(found[0].message.find("(для бланков изготовителя 11)"), std::string::npos)
      << found[0].message;
  // Checked only for manufacturer 0, whose field is wide enough, the same text gives no finding.
  EXPECT_TRUE(CheckWorkbook(book, 0).empty());
}

TEST(Check, MessagesQuoteAtMost40Characters) {
  Workbook book = Example();
  // The same 10000-character surname goes on both sheets, so every finding lands at B5, and each
  // message must stay under 400 bytes.
  book.tables[0][4][B] = std::string(10000, 'W');
  book.tables[1][4][B] = book.tables[0][4][B];
  for (const Finding& f : CheckWorkbook(book, 0)) {
    EXPECT_LT(f.message.size(), 400u) << FindingLine(f).substr(0, 400);
    EXPECT_EQ(f.Cell(), "B5");
  }
}

// The save checks as it lays out each page once: it finds what the check finds, writes the
// three files when none of it is an error and nothing at all when one is. A reprint of chosen
// pupils is checked for every pupil.
TEST(CheckAndSave, FindsWhatTheCheckFindsAndWritesOnlyACleanSet) {
  std::vector<Case> cases = Cases();
  // Two more runs: a clean workbook, and one with every slip at once. Their expected lists stay
  // empty because this test compares against CheckWorkbook itself.
  cases.push_back({"clean", [](Workbook&) {}, {}});
  cases.push_back({"all slips",
                   [](Workbook& b) {
                     for (const Case& c : Cases()) c.plant(b);
                   },
                   {}});
  for (bool reprint : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (reprint ? ", reprint of row 3" : ""));
      AppState state;
      static_cast<Workbook&>(state) = Example();
      c.plant(state);
      SelectProfile(state.profile, 0);
      // Rows are 0-based, so 2 is workbook row 3.
      if (reprint) state.chosen_rows = {2};
      testing::TempDir dir;
      const std::vector<Finding> found = CheckAndSave(state, dir.path());
      std::vector<Finding> checked = CheckWorkbook(state, 0);
      // Narrows the check's findings to what a reprint of those rows would report, which the save
      // must match.
      ScopeToChosenRows(state.chosen_rows, checked);
      EXPECT_EQ(found, checked);
      const bool written = !HasErrors(found);
      size_t files = 0;
      for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
        (void)entry;
        ++files;
      }
      // Either the three output files or none at all.
      EXPECT_EQ(files, written ? 3u : 0u);
      for (const auto& file : OutputFiles(dir.path(), OutputName(state)))
        EXPECT_EQ(std::filesystem::exists(file), written) << file;
    }
  }
}

}  // namespace
}  // namespace certfill

namespace certfill {
namespace {

// A reprint is stopped by the errors of its own pupils and of what every page prints, not by
// another pupil's; a chosen row without a blank page gets what a whole fill gives it.
TEST(CheckAndSave, AReprintIsStoppedOnlyByItsOwnPupilsAndTheCommonData) {
  struct Reprint {
    const char* name;
    Plant plant;
    // Converted to 0-based chosen_rows before saving.
    std::vector<int> rows;  // workbook rows
    bool written;
    std::vector<Expected> findings;
  };
  // The findings here must match exactly. A pupil of sheet 1 only, chosen alone, also gives an
  // error: no pupil at all would be printed.
  const Reprint cases[] = {
      {"another pupil's error",
       Set(1, 10, Ecol, "31.02.2005"),
       {5},
       true,
       {{W, 1, "E10", "перепечатку строк 5 она не останавливает"}}},
      {"the chosen pupil's error",
       Set(1, 10, Ecol, "31.02.2005"),
       {5, 10},
       false,
       {{E, 1, "E10", "такой даты нет"}}},
      {"the year of issue", Set(3, 3, Ecol, "2150"), {5}, false, {{E, 3, "E3", "год выдачи"}}},
      {"a chosen pupil on sheet 1 only",
       Set(2, 9, B, ""),
       {5, 9},
       true,
       {{W, 2, "B9", "стопки разойдутся"}}},
      {"only a pupil of sheet 1 chosen",
       Set(2, 9, B, ""),
       {9},
       false,
       {{W, 2, "B9", "стопки разойдутся"}, {E, 2, "B9", "нет ни одного ученика"}}},
  };
  for (const Reprint& c : cases) {
    SCOPED_TRACE(c.name);
    AppState state;
    static_cast<Workbook&>(state) = Example();
    c.plant(state);
    SelectProfile(state.profile, 0);
    for (int row : c.rows) state.chosen_rows.push_back(row - 1);
    testing::TempDir dir;
    // The save's own findings are compared, not the plain check's.
    ExpectFindings(CheckAndSave(state, dir.path()), c.findings, c.name);
    for (const auto& file : OutputFiles(dir.path(), OutputName(state)))
      EXPECT_EQ(std::filesystem::exists(file), c.written) << file;
  }
}

}  // namespace
}  // namespace certfill
