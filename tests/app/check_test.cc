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

struct Expected {
  Finding::Level level;
  int sheet;  // 1-3
  std::string cell;
  std::string says;  // a part of the message
};

struct Case {
  const char* name;
  Plant plant;
  std::vector<Expected> findings;
};

const Workbook& Example() {
  static const Workbook* book = [] {
    auto* state = new AppState;
    ImportWorkbook(*state, testing::SourceDir() / "examples/attestaty-11a.xlsx");
    return state;
  }();
  return *book;
}

auto Set(int sheet, int row, int column, std::string text) {
  return [=](Workbook& b) { b.tables[sheet - 1][row - 1][column] = text; };
}

constexpr Finding::Level E = Finding::kError, W = Finding::kWarning;

// Columns by letter, for the table below.
constexpr int B = 1, C = 2, D = 3, Ecol = 4, F = 5, AE = 30, AF = 31, AV = 47, AW = 48;

const std::vector<Case>& Cases() {
  static const std::vector<Case> cases = {
      {"shift no whole number", Set(3, 12, C, "2,5"), {{E, 3, "C12", "«2,5» — нужно целое число"}}},
      {"shift beyond 100 mm", Set(3, 13, D, "214748364"), {{E, 3, "D13", "от −100 до 100"}}},
      {"correction beyond 100 mm",
       [](Workbook& b) {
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
         b.tables[2][17][C] = "35";
         b.delta[0][1] = 35;
       },
       {{W, 3, "C18", "больше 20 мм"}}},
      {"correction no whole number", Set(3, 19, D, "1,5"), {{W, 3, "D19", "считается за 0"}}},
      {"invisible character", Set(1, 13, C, "Ан\u200Bна"), {{W, 1, "C13", "U+200B"}}},
      {"pupil below row 42",
       [](Workbook& b) {
         b.unread.push_back({0, 43, B});
       },
       {{W, 1, "B44", "только из строк 3–42"}}},
      {"formula without its value where it prints",
       [](Workbook& b) {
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
         b.covered.push_back({0, 15, C});
       },
       {{W, 1, "C16", "«Алиса» скрыто под объединённой ячейкой"}}},
      {"number format not rendered",
       [](Workbook& b) {
         b.unrendered.push_back({{0, 9, AV}, "# ?/?"});
       },
       {{W, 1, "AV10", "«69 0012352»: его формат «# ?/?» программа не воспроизводит"}}},
      {"QR code too dense",
       Set(1, 14, AV, std::string(500, '7')),
       {{W, 1, "AV14", "слишком плотным"}, {W, 1, "AV14", "не помещается в свою графу"}}},
  };
  return cases;
}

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
      return f.level == e.level && f.sheet + 1 == e.sheet && f.Cell() == e.cell &&
             f.message.find(e.says) != std::string::npos;
    });
    EXPECT_TRUE(there) << what << ": no " << LevelName(e.level) << " at " << e.sheet << "!"
                       << e.cell << " saying «" << e.says << "»";
  }
}

TEST(Check, TheExampleClassIsClean) {
  EXPECT_TRUE(CheckWorkbook(Example(), std::nullopt).empty());
}

TEST(Check, EachSlipAtItsCell) {
  for (const Case& c : Cases()) {
    Workbook book = Example();
    c.plant(book);
    ExpectFindings(CheckWorkbook(book, 0), c.findings, c.name);
  }
}

TEST(Check, AllSlipsAtOnceErrorsFirst) {
  Workbook book = Example();
  std::vector<Expected> all;
  for (const Case& c : Cases()) {
    c.plant(book);
    all.insert(all.end(), c.findings.begin(), c.findings.end());
  }
  const std::vector<Finding> found = CheckWorkbook(book, 0);
  ExpectFindings(found, all, "all");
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
  state.tables[0][4][AV] = std::string(kMaxCellCharacters, '7');
  state.cut.push_back({{0, 4, AV}, 61440});
  state.cut.push_back({{0, 4, 0}, 3000});
  Set(1, 6, Ecol, "31.02.2005")(state);
  SelectProfile(state.posarray, 0);
  const std::vector<Finding> found = CheckWorkbook(state, std::nullopt);
  ExpectFindings(found,
                 {{E, 1, "AV5", "в ячейке 61440 символов — столько не уместит ни один бланк"}},
                 "a cut text");
  testing::TempDir dir;
  EXPECT_EQ(CheckAndSave(state, dir.path()), found);
  EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

TEST(Check, FindingsOfSomeManufacturersSayWhich) {
  // Six digits are 120 units wide: only the narrow field of manufacturer 11 (100) is too small.
  Workbook book = Example();
  book.tables[2][2][6] = "051705";
  const std::vector<Finding> found = CheckWorkbook(book, std::nullopt);
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].Cell(), "G3");
  EXPECT_NE(found[0].message.find("(для бланков изготовителей 11)"), std::string::npos)
      << found[0].message;
  EXPECT_TRUE(CheckWorkbook(book, 0).empty());
}

TEST(Check, MessagesQuoteAtMost40Characters) {
  Workbook book = Example();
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
      SelectProfile(state.posarray, 0);
      if (reprint) state.chosen_rows = {2};
      testing::TempDir dir;
      const std::vector<Finding> found = CheckAndSave(state, dir.path());
      EXPECT_EQ(found, CheckWorkbook(state, 0));
      const bool written = !HasErrors(found);
      size_t files = 0;
      for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
        (void)entry;
        ++files;
      }
      EXPECT_EQ(files, written ? 3u : 0u);
      for (const auto& file : OutputFiles(dir.path(), OutputName(state)))
        EXPECT_EQ(std::filesystem::exists(file), written) << file;
    }
  }
}

}  // namespace
}  // namespace certfill
