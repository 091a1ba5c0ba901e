#include "app/pages/certificate_pages.h"

#include <gtest/gtest.h>

#include "app/pages/dates.h"
#include "app/pages/manufacturers.h"
#include "app/pages/page_layout.h"
#include "app/workbook/cell_int.h"
#include "tests/app/pages/recording_document.h"

namespace certfill {
namespace {

using testing::DrawCall;
using testing::RecordingDocument;
using Strokes = std::vector<std::array<int, 4>>;

// Profile of the first printing house, no shifts, and the common data of sheet 3.
AppState BaseState() {
  AppState s;
  SelectProfile(s.profile, 0);
  testing::FillSettings(s.tables);
  return s;
}

void AddPupil(AppState& s, int row, const std::string& surname, bool on_blanks = true) {
  auto& p = s.tables[0][row];
  p[1] = surname;
  p[2] = "Анна";
  p[3] = "Сергеевна";
  p[4] = "05.03.2004";
  p[47] = "69 0012345";
  if (on_blanks) s.tables[1][row][1] = surname;
}

TEST(Titul, ItemsInOrderAtTheirPlaces) {
  AppState s = BaseState();
  AddPupil(s, 2, "Иванова");
  AddPupil(s, 4, "Петров");  // workbook row 4 in between has no surname: no page
  s.tables[0][4][48] = "Да";
  s.tables[0][2][48] = "да";  // only exactly «Да» marks a duplicate
  RecordingDocument doc;
  BuildTitul(s, doc);
  ASSERT_EQ(doc.pages.size(), 2u);

  const auto& page = doc.pages[0];
  EXPECT_EQ(page.Texts(),
            (std::vector<std::string>{"Иванова", "Анна Сергеевна", "0517", "Строка 3", "Строка 4",
                                      "Строка 5", "Строка 6", "Строка 7", "Строка 8", "/",
                                      "Директор", "Смирнова Н. П.", "", "25 июня 2021 года"}));
  EXPECT_EQ(page.Find("Иванова").y, 525);
  EXPECT_EQ(page.Find("Иванова").points, 52);
  EXPECT_EQ(page.Find("Анна Сергеевна").y, 615);
  EXPECT_EQ(page.Find("0517"), (DrawCall{DrawCall::kText, 2280, 725, "0517", 29}));
  EXPECT_EQ(page.Find("Строка 3").y, 815);
  EXPECT_EQ(page.Find("/"), (DrawCall{DrawCall::kText, 2150, 1345, "/", 29}));
  const DrawCall director = page.Find("Директор");
  EXPECT_EQ(director.x + 80, 2150 + 720);  // right-aligned
  EXPECT_EQ(director.y, 1505);
  EXPECT_EQ(page.Find("25 июня 2021 года").y, 1475);
  EXPECT_EQ(doc.pages[1].Texts().back(), "ДУБЛИКАТ");
  EXPECT_EQ(doc.pages[1].Find("ДУБЛИКАТ"), (DrawCall{DrawCall::kText, 2650, 355, "ДУБЛИКАТ", 29}));

  s.tables[2][3][5].clear();  // F4 empty: no "/", an empty middle line
  RecordingDocument without_slash;
  BuildTitul(s, without_slash);
  const auto texts = without_slash.pages[0].Texts();
  EXPECT_EQ(std::count(texts.begin(), texts.end(), "/"), 0);
}

TEST(Titul, QrCodeOfEveryPupil) {
  AppState s = BaseState();
  AddPupil(s, 2, "Иванова");
  AddPupil(s, 3, "Петров");
  s.tables[2][2][7] = "6901234567";
  RecordingDocument doc;
  BuildTitul(s, doc);
  ASSERT_EQ(doc.pages.size(), 2u);
  const auto& qr = doc.pages[1].qr_codes;
  ASSERT_EQ(qr.size(), 1u);
  EXPECT_EQ(qr[0].rect, (pdf::TRect{830, 1425, 1030, 1625}));
  EXPECT_EQ(qr[0].data, "Петров|Анна|Сергеевна|6901234567|69 0012345|25.06.2021");
  EXPECT_GT(qr[0].rows, 21);

  s.delta[1][4] = -1;  // D21 moves only the QR code, 10 units up
  RecordingDocument moved;
  BuildTitul(s, moved);
  EXPECT_EQ(moved.pages[0].qr_codes[0].rect, (pdf::TRect{830, 1415, 1030, 1615}));
}

TEST(Titul, TooMuchForAQrCodeStopsAfterTheDrawing) {
  AppState s = BaseState();
  AddPupil(s, 2, "Иванова");
  s.tables[0][2][47] = std::string(3000, '7');
  RecordingDocument doc;
  try {
    BuildTitul(s, doc);
    FAIL() << "no error";
  } catch (const EQrPayloadTooLong& e) {
    // The cell with the long text is named, and only the start of that text is quoted.
    EXPECT_EQ(std::string(e.what()).rfind("Лист 1, ячейка AV3: данные ученика «Иванова»", 0), 0u)
        << e.what();
    EXPECT_NE(std::string(e.what()).find("«" + std::string(40, '7') + "…»"), std::string::npos);
    EXPECT_LT(std::string(e.what()).size(), 300u);
  }
  ASSERT_EQ(doc.pages.size(), 1u);
  EXPECT_EQ(doc.pages[0].qr_codes.size(), 1u);
}

TEST(Titul, ErrorsOfSheet3) {
  AppState s = BaseState();
  AddPupil(s, 2, "Иванова");
  s.tables[2][2][4] = "двадцать первый";
  RecordingDocument doc;
  EXPECT_THROW(BuildTitul(s, doc), ECellConversion);
  s = BaseState();
  RecordingDocument empty;
  BuildTitul(s, empty);  // no pupils: no pages, no error
  EXPECT_TRUE(empty.pages.empty());
}

TEST(Blank1, ItemsAndTheSubjectList) {
  AppState s = BaseState();
  AddPupil(s, 2, "Иванова");
  AddPupil(s, 3, "Без бланка", false);  // a pupil of the title page only
  s.tables[1][1][4] = "Черчение";
  s.tables[1][1][5] = "Астрономия";
  s.tables[1][1][6] = "Музыка";
  s.tables[1][2][4] = "+";
  s.tables[1][2][6] = "1";
  s.tables[1][2][7] = "+";  // no heading: not listed
  RecordingDocument doc;
  BuildBlank1(s, doc);
  ASSERT_EQ(doc.pages.size(), 1u);
  const auto& page = doc.pages[0];
  EXPECT_EQ(page.Texts(),
            (std::vector<std::string>{"69 0012345", "Иванова", "Анна Сергеевна",
                                      "5 марта 2004 года", "25 июня 2021 года", "/", "Директор",
                                      "Смирнова Н. П.", "", "Черчение", "Музыка"}));
  EXPECT_EQ(page.Find("69 0012345").y, 875);
  EXPECT_EQ(page.Find("Иванова").y, 1045);
  EXPECT_EQ(page.Find("Анна Сергеевна").y, 1135);
  EXPECT_EQ(page.Find("5 марта 2004 года").y, 1435);
  EXPECT_EQ(page.Find("25 июня 2021 года").y, 1525);
  EXPECT_EQ(page.Find("/"), (DrawCall{DrawCall::kText, 230, 1625, "/", 29}));
  EXPECT_EQ(page.Find("Директор").y, 1755);
  EXPECT_EQ(page.Find("Черчение"), (DrawCall{DrawCall::kText, 170, 295, "Черчение", 29}));
  EXPECT_EQ(page.Find("Музыка"), (DrawCall{DrawCall::kText, 170, 295 + 47, "Музыка", 29}));
  // The free part of the list: a full Z from below the list to py5 - 130.
  const int T = 295 + 2 * 47 + 20;
  EXPECT_EQ(page.Strokes(),
            (Strokes{{220, T, 1380, T}, {1380, T, 220, 1395}, {220, 1395, 1380, 1395}}));
}

// Blanks at the ends of a name or heading would move a centred name and add an empty line to a
// list: the three pages draw exactly what they draw without them.
TEST(Pages, BlanksAroundNamesAndHeadingsAreLeftOut) {
  AppState clean = BaseState();
  AddPupil(clean, 2, "Иванова");
  clean.tables[0][1][5] = clean.tables[1][1][4] = "Черчение";
  clean.tables[0][2][5] = "5";
  clean.tables[1][2][4] = "+";
  AppState blanks = clean;
  blanks.tables[0][2][1] = " Иванова";
  blanks.tables[1][2][1] = "Иванова\n";
  blanks.tables[0][2][2] = "Анна\u00A0";
  blanks.tables[0][1][5] = "Черчение\r\n";
  blanks.tables[1][1][4] = "\tЧерчение";
  for (auto build : {BuildTitul, BuildBlank1, BuildBlank2}) {
    RecordingDocument a, b;
    build(clean, a, {}, {});
    build(blanks, b, {}, {});
    ASSERT_EQ(a.pages.size(), 1u);
    ASSERT_EQ(b.pages.size(), 1u);
    EXPECT_EQ(a.pages[0].calls, b.pages[0].calls);
  }
}

TEST(Blank1, CrossingOutDependsOnTheRoomLeft) {
  // Lines are 47 units apart from 295; the date of issue is at 1525.
  auto strokes_after = [](int subjects, bool long_last) {
    AppState s = BaseState();
    AddPupil(s, 2, "Иванова");
    for (int k = 0; k < subjects; ++k) {
      s.tables[1][1][4 + k] = "Предмет " + std::to_string(k + 1);
      s.tables[1][2][4 + k] = "+";
    }
    if (long_last) s.tables[1][1][4 + subjects - 1] = std::string(130, 'w') + " два";
    RecordingDocument doc;
    const int list_end = BuildBlank1(s, doc);
    return std::make_pair(doc.pages[0].Strokes(), list_end);
  };
  auto [none, empty_list_end] = strokes_after(0, false);
  EXPECT_EQ(none.size(), 3u);
  EXPECT_EQ(none[0], (std::array<int, 4>{220, 315, 1380, 315}));
  EXPECT_EQ(empty_list_end, 295);
  EXPECT_EQ(strokes_after(22, false).first.size(), 3u);  // ends at 1329: full Z
  EXPECT_EQ(strokes_after(23, false).first.size(), 1u);  // ends at 1376: top stroke only
  EXPECT_EQ(strokes_after(22, true).first.size(), 1u);   // two-line last entry ends at 1376
}

TEST(Blank1, AnEntryMustEndAboveTheDateOfIssue) {
  // The 23rd entry starts at 1329, above the limit of 1365, but its lines go on below it: a
  // two-line entry would reach 1423, a five-line one the date of issue at 1525.
  for (int words : {2, 5}) {
    AppState s = BaseState();
    AddPupil(s, 2, "Иванова");
    for (int k = 0; k < 23; ++k) {
      s.tables[1][1][4 + k] = "Предмет " + std::to_string(k + 1);
      s.tables[1][2][4 + k] = "+";
    }
    std::string last = "Последний";
    for (int w = 1; w < words; ++w) last += " " + std::string(120, 'w');
    s.tables[1][1][26] = last;
    RecordingDocument doc;
    try {
      BuildBlank1(s, doc);
      ADD_FAILURE() << words;
    } catch (const ESubjectOverflow& e) {
      EXPECT_NE(std::string(e.what()).find("«Последний"), std::string::npos) << e.what();
    }
    for (const auto& t : doc.pages[0].calls)
      if (t.kind == DrawCall::kText && t.x == 170) {
        EXPECT_LT(t.y, 1365) << t.text;
      }
  }
}

TEST(Blank1, SubjectsThatDoNotFitStopWithTheirNames) {
  AppState s = BaseState();
  AddPupil(s, 6, "Иванова");
  for (int k = 0; k < 25; ++k) {
    s.tables[1][1][4 + k] = "Предмет " + std::to_string(k + 1);
    s.tables[1][6][4 + k] = "+";
  }
  RecordingDocument doc;
  try {
    BuildBlank1(s, doc);
    FAIL() << "no error";
  } catch (const ESubjectOverflow& e) {
    EXPECT_STREQ(e.what(),
                 "Лист 2, ячейка B7: на странице 1 бланка не хватает места для предметов "
                 "«Предмет 24», «Предмет 25» — сократите названия предметов или их список");
  }
}

TEST(Blank1, DateOfBirthMustBeADate) {
  AppState s = BaseState();
  AddPupil(s, 2, "Иванова");
  s.tables[0][2][4] = "31.02.2004";
  RecordingDocument doc;
  try {
    BuildBlank1(s, doc);
    FAIL() << "no error";
  } catch (const EDateConversion& e) {
    EXPECT_STREQ(e.what(),
                 "Лист 1, ячейка E3: «31.02.2004» — такой даты нет (ученик «Иванова»). Впишите "
                 "дату рождения в виде ДД.ММ.ГГГГ");
  }
}

TEST(Blank1, APupilOfSheet2NeedsTheRowOfSheet1) {
  AppState s = BaseState();
  s.tables[1][5][1] = "Петров";  // sheet 2 only: no name, date of birth or number
  RecordingDocument doc;
  try {
    BuildBlank1(s, doc);
    FAIL() << "no error";
  } catch (const EMissingPupil& e) {
    EXPECT_EQ(std::string(e.what()).rfind("Лист 2, ячейка B6: ученик «Петров» есть на листе 2, а в "
                                          "строке 6 листа 1 фамилии нет",
                                          0),
              0u)
        << e.what();
  }
}

TEST(Pages, ACharacterTheFaceLacksIsAnErrorNamingTheCell) {
  AppState s = BaseState();
  AddPupil(s, 2, "Иванова");
  s.tables[0][2][2] = "Анна\xF0\x9F\x98\x80";  // C3: an emoji the face cannot draw
  for (auto build : {BuildTitul, BuildBlank1}) {
    RecordingDocument doc;
    try {
      build(s, doc, {}, {});
      ADD_FAILURE() << "no error";
    } catch (const EUnprintableCharacter& e) {
      EXPECT_EQ(std::string(e.what()).rfind(
                    "Лист 1, ячейка C3: символ «\xF0\x9F\x98\x80» (U+1F600) нельзя напечатать", 0),
                0u)
          << e.what();
    }
  }
}

TEST(Blank2, MarksInWords) {
  const std::pair<const char*, const char*> cases[] = {{"5", "5 (отлично)"}, {"4", "4 (хорошо)"},
                                                       {"3", "3 (удовл.)"},  {"зачтено", "зачтено"},
                                                       {"5 ", "5 "},         {"2", "2"}};
  for (auto [mark, text] : cases) EXPECT_EQ(MarkText(mark, true), text);
  EXPECT_EQ(MarkText("3", false), "3 (удовлетворительно)");
}

AppState Blank2State(int profile, int subjects, int name_length) {
  AppState s = BaseState();
  SelectProfile(s.profile, profile);
  AddPupil(s, 2, "Иванова");
  for (int k = 0; k < subjects; ++k) {
    std::string name = "П" + std::to_string(k + 1);
    while (static_cast<int>(name.size()) < name_length) name += " слово";
    s.tables[0][1][5 + k] = name;
    s.tables[0][2][5 + k] = k % 3 == 0 ? "3" : "зачтено";
  }
  return s;
}

TEST(Blank2, OneColumnWithItsCrossingOut) {
  AppState s = Blank2State(0, 3, 0);
  s.tables[0][1][9] = "Без отметки";  // heading without a mark: skipped, no gap
  s.tables[0][2][10] = "5";           // mark without a heading: skipped
  RecordingDocument doc;
  BuildBlank2(s, doc);
  const auto& page = doc.pages[0];
  EXPECT_EQ(page.Texts(),
            (std::vector<std::string>{"П1", "3 (удовл.)", "П2", "зачтено", "П3", "зачтено"}));
  EXPECT_EQ(page.Find("П1"), (DrawCall{DrawCall::kText, 220, 165, "П1", 29}));
  EXPECT_EQ(page.Find("3 (удовл.)"), (DrawCall{DrawCall::kText, 1100, 165, "3 (удовл.)", 29}));
  EXPECT_EQ(page.Find("П3").y, 165 + 2 * 43 + 8);
  const int T = 165 + 3 * 47 + 20;
  EXPECT_EQ(page.Strokes(), (Strokes{{270, T, 1400, T},
                                     {1400, T, 270, 1965},
                                     {270, 1965, 1400, 1965},
                                     {1630, 195, 2760, 195},
                                     {2760, 195, 1630, 1965},
                                     {1630, 1965, 2760, 1965}}));

  RecordingDocument wide;
  AppState s1 = Blank2State(1, 1, 0);
  BuildBlank2(s1, wide);
  EXPECT_EQ(wide.pages[0].Texts()[1], "3 (удовлетворительно)");
}

TEST(Blank2, ListContinuesInTheSecondColumn) {
  // 42 subjects of one line each: 38 fill column 1 (165 + 38 x 47 = 1951 >= 1935).
  AppState s = Blank2State(0, 42, 0);
  RecordingDocument doc;
  BuildBlank2(s, doc);
  const auto& page = doc.pages[0];
  EXPECT_EQ(page.Find("П38").x, 220);
  EXPECT_EQ(page.Find("П39"), (DrawCall{DrawCall::kText, 1580, 165, "П39", 29}));
  EXPECT_EQ(page.Find("П39").y, 165);
  const int T = 165 + 4 * 47 + 20;
  EXPECT_EQ(page.Strokes(),
            (Strokes{{1630, T, 2760, T}, {2760, T, 1630, 1965}, {1630, 1965, 2760, 1965}}));
}

TEST(Blank2, AnEntryThatWouldRunPastColumn1GoesToColumn2) {
  // 37 one-line entries end at 1904; the 38th starts above 1935 but its third line would
  // start at 1998, below the column: it opens column 2.
  AppState s = Blank2State(0, 38, 0);
  s.tables[0][1][5 + 37] = "Длинный " + std::string(150, 'w') + " " + std::string(150, 'w');
  RecordingDocument doc;
  BuildBlank2(s, doc);
  const auto& page = doc.pages[0];
  EXPECT_EQ(page.Find("Длинный").x, 1580);
  EXPECT_EQ(page.Find("Длинный").y, 165);
  for (const auto& t : page.calls)
    if (t.kind == DrawCall::kText && t.x < 1580) {
      EXPECT_LT(t.y, 1935) << t.text;
    }
}

TEST(Blank2, Column2IsCrossedOutOnlyBelowTheList) {
  // Entries of two lines (94 units): 19 fill each column. The strokes of column 2 stay between
  // the list's end and the column's bottom line at 1965: none when the list ends at 1951.
  const std::pair<int, int> cases[] = {{36, 1763}, {37, 1857}, {38, 1951}};
  for (auto [subjects, end] : cases) {
    AppState s = Blank2State(0, subjects, 200);
    RecordingDocument doc;
    const int list_end = BuildBlank2(s, doc);
    EXPECT_EQ(list_end, end);
    const auto strokes = doc.pages[0].Strokes();
    EXPECT_EQ(strokes.size(), end + 20 + 40 < 1965 ? 3u : end + 20 < 1965 ? 1u : 0u) << subjects;
    for (const auto& stroke : strokes) {
      EXPECT_GE(std::min(stroke[1], stroke[3]), list_end) << subjects;
      EXPECT_LE(std::max(stroke[1], stroke[3]), 1965) << subjects;
    }
  }
}

TEST(Blank2, CrossingOutAtEachRoomLimit) {
  // The free part of a column runs from 20 below its list to 30 above the column's bottom line;
  // it gets its top stroke when that is more than 0 units high and the whole Z when more than
  // 40. One-line entries are 47 apart, so the profile sets how close a count comes to a limit.
  // In column 2 the list starts after a first entry of as many lines as column 1 holds.
  struct Case {
    int profile, subjects, room, strokes;
  };
  const Case cases[] = {
      {0, 37, 41, 3},  {1, 38, 34, 1},  {8, 38, 4, 1},
      {10, 32, 46, 3}, {10, 33, -1, 0}, {3, 36, -2, 0},
  };
  for (int column : {1, 2}) {
    for (const Case& c : cases) {
      const std::string label = std::to_string(column) + "/" + std::to_string(c.profile) + "/" +
                                std::to_string(c.subjects);
      AppState s = Blank2State(c.profile, c.subjects + (column == 2 ? 1 : 0), 0);
      const Blank2Layout l = ComputeBlank2Layout(s);
      const auto& [first_column, second_column] = l.columns;
      if (column == 2) {
        std::string first = "П0";
        for (int top = first_column.subject.y + 47; top < first_column.bottom - 60; top += 47)
          first += "&строка";
        s.tables[0][1][5] = first;
      }
      RecordingDocument doc;
      BuildBlank2(s, doc);
      const int x_of_column2 = second_column.subject.x;
      const Blank2Layout::Column& filled = l.columns[column - 1];
      ASSERT_EQ(filled.subject.y + 47 * c.subjects + 20 + c.room, filled.bottom - 30) << label;
      int in_column = 0, in_other = 0;
      for (const auto& stroke : doc.pages[0].Strokes())
        ++((std::min(stroke[0], stroke[2]) >= x_of_column2) == (column == 2) ? in_column
                                                                             : in_other);
      EXPECT_EQ(in_column, c.strokes) << label;
      EXPECT_EQ(in_other, column == 1 ? 3 : 0) << label;
    }
  }
}

TEST(Blank2, BothColumnsFullStopsWithTheSubjectsLeftOut) {
  // Names of three lines each (pw1 = 860): 13 entries a column, 16 left of 42.
  AppState s = Blank2State(0, 42, 200);
  RecordingDocument doc;
  try {
    BuildBlank2(s, doc);
    FAIL() << "no error";
  } catch (const ESubjectOverflow& e) {
    const std::string message = e.what();
    EXPECT_EQ(message.rfind("Лист 1, ячейка B3: на странице 2 бланка не хватает места для "
                            "предметов «П",
                            0),
              0u)
        << message;
    EXPECT_NE(message.find("П42"), std::string::npos);
    EXPECT_EQ(message.find("«П1 "), std::string::npos);
  }
}

}  // namespace
}  // namespace certfill
