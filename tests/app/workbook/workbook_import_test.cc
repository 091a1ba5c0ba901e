/*
 * Checks ImportWorkbook against xlsx packages made by the fixture. One package is written by
 * libxlsxwriter with shared strings; the others are assembled by hand from XML parts and then
 * zipped. Each test imports into a Workbook and compares tables (sheet, zero-based row, zero-based
 * column of text), pupil_count, delta, book_name and the note lists unread, uncalculated and cut.
 * The refusal test first imports a good book, then checks that each failed import throws
 * EWorkbookError naming the file and leaves those fields unchanged.
 */
#include "app/workbook/workbook_import.h"

#include <gtest/gtest.h>

#include "tests/app/workbook/xlsx_fixture.h"
#include "tests/support/test_support.h"

namespace certfill {
namespace {

using testing::TempDir;
using testing::WorkbookParts;
using testing::WriteClassBook;
using testing::WriteZip;
using testing::ZipEntry;

TEST(ImportWorkbook, ReadsTheRectanglesAsText) {
  TempDir dir;
  Workbook state;
  ImportWorkbook(state, WriteClassBook(dir / "11 класс.v2.xlsx"));

  // Indices are zero-based, so s1[2][1] is cell B3. Every value comes back as display text: 4.5 as
  // "4,5", true as "ИСТИНА", the dated number through its dd.mm.yyyy format, and the formula as
  // its cached 5. Surrounding spaces in "  Анна " are kept.
  const auto& s1 = state.tables[0];
  EXPECT_EQ(s1[2][1], "Иванов");
  EXPECT_EQ(s1[2][2], "  Анна ");
  EXPECT_EQ(s1[2][4], "05.03.2004");
  EXPECT_EQ(s1[2][5], "5");
  EXPECT_EQ(s1[2][6], "4,5");
  EXPECT_EQ(s1[2][7], "ИСТИНА");
  EXPECT_EQ(s1[2][8], "5");
  // Index 48 is AW, the last column read on sheet 1, so the AX text at 49 reads empty. Index 42 is
  // row 43, also outside, so Сидоров is not read.
  EXPECT_EQ(s1[2][48], "Да");
  EXPECT_EQ(s1[2][49], "");
  EXPECT_EQ(s1[42][1], "");
  EXPECT_EQ(s1[1][5], "Математика");
  // On sheet 2 the last column read is AK (36), so AL reads empty. On sheet 3, H26 is inside and
  // row 27 is not.
  EXPECT_EQ(state.tables[1][2][36], "+");
  EXPECT_EQ(state.tables[1][2][37], "");
  EXPECT_EQ(state.tables[2][25][7], "H26");
  EXPECT_EQ(state.tables[2][26][0], "");

  EXPECT_EQ(state.pupil_count, 2);  // Иванов and Петров; not rows 1-2, not a row without surname
  Delta expected{};
  // Delta comes from whole numbers on sheet 3: C17 = 3 lands at [0][0] and D26 = -2 at [1][9]. The
  // fraction in C18 and the text in D17 leave zeros.
  expected[0][0] = 3;
  expected[1][9] = -2;
  EXPECT_EQ(state.delta, expected);
  // Only the last extension is dropped, so the dot inside "11 класс.v2" survives.
  EXPECT_EQ(state.book_name, "11 класс.v2");
}

TEST(ImportWorkbook, TwoWritersReadIdentically) {
  TempDir dir;
  Workbook shared, inline_strings;
  ImportWorkbook(shared, WriteClassBook(dir / "shared.xlsx"));

  // The same cells written by hand: inline strings, one of them in rich-text runs, a date
  // through a built-in date format, a formula with a cached value, references left out.
  const std::string styles =
      "<styleSheet><cellXfs count=\"2\"><xf numFmtId=\"0\"/><xf numFmtId=\"14\"/></cellXfs>"
      "</styleSheet>";
  // Makes one inline-string cell with an explicit reference and preserved spacing.
  auto is = [](const std::string& ref, const std::string& text) {
    return "<c r=\"" + ref + "\" t=\"inlineStr\"><is><t xml:space=\"preserve\">" + text +
           "</t></is></c>";
  };
  // In row 3 the number, fraction, boolean and formula cells have no r attribute, so they must
  // take F3, G3, H3 and I3 in order after E3. Rows 4 and 5 have no r, but their cells name them.
  // The two runs of B3 must join into "Иванов", and the text inside rPh is not part of the value.
  const std::string sheet1 =
      "<row r=\"1\">" + is("B1", "Фамилия") + "</row><row r=\"2\">" + is("B2", "заголовок") +
      is("F2", "Математика") + "</row><row r=\"3\">" +
      "<c r=\"B3\" t=\"inlineStr\"><is><r><t>Ива</t></r><r><rPr><b/></rPr><t>нов</t></r>"
      "<rPh><t>x</t></rPh></is></c>" +
      is("C3", "  Анна ") + "<c r=\"E3\" s=\"1\"><v>38051</v></c><c><v>5</v></c><c><v>4.5</v></c>" +
      "<c t=\"b\"><v>1</v></c><c><f>2+3</f><v>5</v></c>" + is("AW3", "Да") + is("AX3", "лишнее") +
      "</row><row>" + is("C4", "без фамилии") + "</row><row>" + is("B5", "Петров") + "</row>" +
      "<row r=\"43\">" + is("B43", "Сидоров") + "</row>";
  const std::string sheet2 =
      "<row r=\"3\">" + is("B3", "Иванов") + is("AK3", "+") + is("AL3", "+") + "</row>";
  // Sheet 3 repeats the delta inputs and the cells on either side of the read rectangle.
  const std::string sheet3 = "<row r=\"17\"><c r=\"C17\"><v>3</v></c>" + is("D17", "abc") +
                             "</row><row r=\"18\"><c r=\"C18\"><v>2.5</v></c></row>" +
                             "<row r=\"26\"><c r=\"D26\"><v>-2</v></c>" + is("H26", "H26") +
                             "</row><row r=\"27\">" + is("A27", "A27") + "</row>";
  // No shared items are passed, so no sharedStrings part is written and every string must come
  // from the cells themselves.
  WriteZip(dir / "inline.xlsx", WorkbookParts({sheet1, sheet2, sheet3}, {}, styles));
  ImportWorkbook(inline_strings, dir / "inline.xlsx");

  // Comparing the whole tables, not just the cells checked elsewhere, shows that both encodings
  // give the same text everywhere.
  EXPECT_EQ(inline_strings.tables, shared.tables);
  EXPECT_EQ(inline_strings.pupil_count, shared.pupil_count);
  EXPECT_EQ(inline_strings.delta, shared.delta);
}

TEST(ImportWorkbook, SecondImportLeavesNothingOfTheFirst) {
  TempDir dir;
  Workbook state;
  ImportWorkbook(state, WriteClassBook(dir / "first.xlsx"));
  // The second book holds only B3 on sheet 1; sheets 2 and 3 are empty.
  WriteZip(
      dir / "second.xlsx",
      WorkbookParts(
          {"<row r=\"3\"><c r=\"B3\" t=\"inlineStr\"><is><t>Орлов</t></is></c></row>", "", ""}));
  ImportWorkbook(state, dir / "second.xlsx");

  // A default Workbook is all empty, so matching it shows that no cell of the first import
  // survived.
  Workbook expected;
  expected.tables[0][2][1] = "Орлов";
  EXPECT_EQ(state.tables, expected.tables);
  EXPECT_EQ(state.pupil_count, 1);
  // An empty sheet 3 gives an all-zero delta, replacing the first book's 3 and -2.
  EXPECT_EQ(state.delta, Delta{});
  EXPECT_EQ(state.book_name, "second");
}

TEST(ImportWorkbook, NotesWhatThePagesNeverSee) {
  // A pupil in row 44 (past the rows read), a formula stored without its result, and a pupil far
  // below, noted too (without reading his row).
  TempDir dir;
  // Only C44 of row 44 is expected in unread, not D44, and B90 is noted too. Nothing on sheet 2,
  // including AZ43, is noted.
  WriteZip(dir / "notes.xlsx",
           WorkbookParts({"<row r=\"3\"><c r=\"B3\" t=\"inlineStr\"><is><t>Орлов</t></is></c>"
                          "<c r=\"F3\"><f>4+1</f></c><c r=\"G3\"><f>4+1</f><v>5</v></c></row>"
                          "<row r=\"44\"><c r=\"D44\"><v>1</v></c><c r=\"C44\"><v>2</v></c></row>"
                          "<row r=\"90\"><c r=\"B90\"><v>3</v></c></row>",
                          "<row r=\"43\"><c r=\"AZ43\"><v>1</v></c></row>", ""}));
  Workbook state;
  ImportWorkbook(state, dir / "notes.xlsx");
  // CellRef is sheet, zero-based row, zero-based column: {0, 43, 2} is C44 and {0, 89, 1} is B90.
  EXPECT_EQ(state.unread, (std::vector<CellRef>{{0, 43, 2}, {0, 89, 1}}));
  // F3 holds a formula without a cached value, so it is listed. G3 has a cached 5, which becomes
  // its text.
  EXPECT_EQ(state.uncalculated, (std::vector<CellRef>{{0, 2, 5}}));
  EXPECT_EQ(state.tables[0][2][6], "5");
  EXPECT_TRUE(state.tables[0][43][2].empty());  // the tables hold only the rows read
}

// A text longer than any blank holds keeps its first 2000 characters, and its length is noted.
TEST(ImportWorkbook, KeepsAtMost2000CharactersOfACell) {
  TempDir dir;
  // Each "ж" is two bytes in UTF-8, so the sizes checked below are in bytes: 2000 characters are
  // 4000 bytes.
  auto text = [](const std::string& ref, int characters) {
    std::string t;
    for (int i = 0; i < characters; ++i) t += "ж";
    return "<c r=\"" + ref + "\" t=\"inlineStr\"><is><t>" + t + "</t></is></c>";
  };
  WriteZip(
      dir / "long.xlsx",
      WorkbookParts({"<row r=\"3\">" + text("B3", 2500) + text("C3", 2000) + "</row>", "", ""}));
  Workbook state;
  ImportWorkbook(state, dir / "long.xlsx");
  // B3's 2500 characters are cut to 2000 (4000 bytes), and C3's exactly 2000 are kept whole. Only
  // B3 is listed in cut, with its full length 2500.
  EXPECT_EQ(state.tables[0][2][1].size(), 4000u);
  EXPECT_EQ(state.tables[0][2][2].size(), 4000u);
  EXPECT_EQ(state.cut, (std::vector<CutCell>{{{0, 2, 1}, 2500}}));
}

TEST(ImportWorkbook, ReportsEveryCell) {
  TempDir dir;
  Workbook state;
  int calls = 0, last = 0;
  // The callback must run once per cell read, with done counting 1, 2, 3 … without gaps and total
  // fixed at kImportCells. The final count shows the class book's read rectangles hold 3820 cells.
  ImportWorkbook(state, WriteClassBook(dir / "book.xlsx"), [&](int done, int total) {
    EXPECT_EQ(done, last + 1);
    EXPECT_EQ(total, kImportCells);
    last = done;
    ++calls;
  });
  EXPECT_EQ(calls, 3820);
  EXPECT_EQ(last, 3820);
}

TEST(ImportWorkbook, FormattedCells) {
  TempDir dir;
  // 1904 date system; a custom date format; a number format with a text that only looks like
  // a date's.
  std::vector<ZipEntry> parts = WorkbookParts(
      {"<row r=\"1\"><c r=\"A1\" s=\"1\"><v>36589</v></c><c r=\"B1\" s=\"2\"><v>0.5</v></c>"
       "<c r=\"C1\" t=\"e\"><v>#DIV/0!</v></c><c r=\"D1\" t=\"str\"><f>A2</f><v>a_x000D_b</v></c>"
       "<c r=\"E1\"><f>1/0</f></c><c r=\"F1\" t=\"b\"><v>0</v></c></row>",
       "", ""},
      {},
      "<styleSheet><numFmts><numFmt numFmtId=\"164\" formatCode=\"[$-419]d\\ mmmm\\ yyyy\"/>"
      "<numFmt numFmtId=\"165\" formatCode=\"0.0&quot; дня&quot;\"/></numFmts>"
      "<cellXfs><xf numFmtId=\"0\"/><xf numFmtId=\"164\"/><xf "
      "numFmtId=\"165\"/></cellXfs></styleSheet>");
  // A1 goes through the 1904 date system and a custom "d mmmm yyyy" format, yet must come out as
  // dd.mm.yyyy text. B1's format only contains text inside quotes, so it stays a number format and
  // gives "0,5 дня".
  for (ZipEntry& e : parts) {
    // Part names are compared without regard to case.
    if (e.name == "xl/worksheets/sheet1.xml") e.name = "xl/Worksheets/Sheet1.XML";
    // Inserting workbookPr with date1904 before the sheets element switches the whole workbook to
    // the 1904 date system.
    if (e.name == "xl/workbook.xml")
      e.data.replace(e.data.find("<sheets>"), 8, "<workbookPr date1904=\"1\"/><sheets>");
    // The styles part named by a second relationship (written relative this time) is the same
    // part: read once, not refused.
    if (e.name == "xl/_rels/workbook.xml.rels")
      e.data.replace(e.data.find("</Relationships>"), 0,
                     "<Relationship Id=\"rIdU\" Type=\"http://schemas.openxmlformats.org/"
                     "officeDocument/2006/relationships/styles\" Target=\"styles.xml\"/>");
  }
  WriteZip(dir / "f.xlsx", parts);
  Workbook state;
  ImportWorkbook(state, dir / "f.xlsx");
  // Expected: an error cell keeps its text, _x000D_ in a cached string becomes a carriage return,
  // a formula without a cached value reads empty, and a false boolean reads ЛОЖЬ.
  const auto& row = state.tables[0][0];
  EXPECT_EQ(row[0], "05.03.2004");
  EXPECT_EQ(row[1], "0,5 дня");
  EXPECT_EQ(row[2], "#DIV/0!");
  EXPECT_EQ(row[3], "a\rb");
  EXPECT_EQ(row[4], "");
  EXPECT_EQ(row[5], "ЛОЖЬ");
}

TEST(ImportWorkbook, PrefixedNamesAndChartSheets) {
  TempDir dir;
  // Four sheet entries are written. After the rels edit the second is a chart sheet, so the third
  // entry must become sheet 2 and the fourth sheet 3.
  std::vector<ZipEntry> parts = WorkbookParts({"", "", "", ""});
  for (ZipEntry& e : parts) {
    // Sheet 1 written with a namespace prefix on every element.
    if (e.name == "xl/worksheets/sheet1.xml")
      e.data =
          "<x:worksheet xmlns:x=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
          "<x:sheetData><x:row r=\"3\"><x:c r=\"B3\" t=\"inlineStr\"><x:is><x:t>Орлов</x:t>"
          "</x:is></x:c></x:row></x:sheetData></x:worksheet>";
    // The second entry of the workbook is a chart sheet: it does not count as a sheet.
    if (e.name == "xl/_rels/workbook.xml.rels") {
      // Only the relationship type changes; the target stays sheet2.xml.
      const std::string worksheet = "relationships/worksheet\" Target=\"worksheets/sheet2.xml";
      e.data.replace(e.data.find(worksheet), worksheet.size(),
                     "relationships/chartsheet\" Target=\"worksheets/sheet2.xml");
    }
    // The third entry's part gets A1 = 2, which must show up as tables[1][0][0].
    if (e.name == "xl/worksheets/sheet3.xml")
      e.data.replace(e.data.find("<sheetData>"), 11,
                     "<sheetData><row r=\"1\"><c r=\"A1\"><v>2</v></c></row>");
  }
  WriteZip(dir / "p.xlsx", parts);
  Workbook state;
  ImportWorkbook(state, dir / "p.xlsx");
  EXPECT_EQ(state.tables[0][2][1], "Орлов");
  EXPECT_EQ(state.tables[1][0][0], "2");  // the third entry is the second sheet
  EXPECT_EQ(state.pupil_count, 1);

  // A worksheet part that holds no worksheet is an error, not an empty sheet.
  for (ZipEntry& e : parts)
    if (e.name == "xl/worksheets/sheet1.xml") e.data = "<chartsheet/>";
  // Same parts, except that the first sheet part now has a chartsheet root, so the import must
  // throw instead of reading an empty sheet.
  WriteZip(dir / "q.xlsx", parts);
  try {
    ImportWorkbook(state, dir / "q.xlsx");
    FAIL() << "no error";
  } catch (const EWorkbookError& e) {
    EXPECT_NE(std::string(e.what()).find("лист 1 не является таблицей"), std::string::npos)
        << e.what();
  }
}

TEST(WorkbookBaseName, DropsFolderAndLastExtension) {
  // Only the folder and the last extension go; a name without an extension comes back as given.
  EXPECT_EQ(WorkbookBaseName("/home/school/11a.xlsx"), "11a");
  EXPECT_EQ(WorkbookBaseName("d/11.a.xlsx"), "11.a");
  EXPECT_EQ(WorkbookBaseName("noext"), "noext");
}

// Bad input is refused with a message naming the file and what is wrong, and the state keeps
// the previous workbook untouched.
TEST(ImportWorkbook, RefusesBadInputAndKeepsTheState) {
  TempDir dir;
  Workbook state;
  ImportWorkbook(state, WriteClassBook(dir / "good.xlsx"));
  // A full copy of state after a good import; each refused case is compared with it field by
  // field.
  const Workbook before = state;
  // Raw bytes of the good file, cut in half below to make a truncated archive.
  const std::string good = testing::ReadFile(dir / "good.xlsx");

  auto sheet_cells = [](const std::string& cells) { return "<row r=\"3\">" + cells + "</row>"; };
  // Each case names its file, gives a writer that makes it and gives a fragment the error message
  // must contain.
  struct Case {
    std::string name;
    std::function<void(const std::filesystem::path&)> make;
    std::string message;
  };
  const std::vector<Case> cases = {
      {"empty.xlsx", [](auto& f) { testing::WriteFile(f, ""); },
       "не является книгой Excel (.xlsx)"},
      {"text.xlsx", [](auto& f) { testing::WriteFile(f, "Фамилия;Имя\nИванов;Иван\n"); },
       "не является книгой Excel (.xlsx)"},
      {"truncated.xlsx", [&](auto& f) { testing::WriteFile(f, good.substr(0, good.size() / 2)); },
       "повреждён"},
      {"zip.xlsx",
       [](auto& f) {
         // A valid zip with no workbook parts in it.
         WriteZip(f, {{"readme.txt", "hello"}});
       },
       "не является книгой Excel"},
      {"two-sheets.xlsx",
       [](auto& f) {
         // Only two sheets where the import needs three.
         WriteZip(f, WorkbookParts({"", ""}));
       },
       "нет третьего листа"},
      {"huge.xlsx",
       [](auto& f) {
         auto parts = WorkbookParts({"", "", ""});
         // One byte more than 64 MiB of uncompressed data, made the target of sheet 1.
         parts.push_back({"xl/media/big.bin", std::string((64u << 20) + 1, 'a')});
         // Point sheet 1 at the oversized entry.
         for (auto& p : parts)
           if (p.name == "xl/_rels/workbook.xml.rels")
             p.data.replace(p.data.find("worksheets/sheet1.xml"), 21, "media/big.bin");
         WriteZip(f, parts);
       },
       "64 МиБ"},
      {"three-times.xlsx",
       [](auto& f) {
         // One sheet part of 33 MiB named by all three sheets: read three times, 99 MiB.
         auto parts = WorkbookParts({std::string(33u << 20, ' '), "", ""});
         for (auto& p : parts) {
           // Stored, not deflated, so the file is about as large as its data and no ratio limit
           // applies. Three reads of 33 MiB make 99 MiB, over the 80 MiB the message names.
           p.stored = true;
           if (p.name == "xl/_rels/workbook.xml.rels")
             for (const char* other : {"worksheets/sheet2.xml", "worksheets/sheet3.xml"})
               p.data.replace(p.data.find(other), 21, "worksheets/sheet1.xml");
         }
         WriteZip(f, parts);
       },
       "вместе с частью «xl/worksheets/sheet1.xml» распаковываются больше чем в 80 МиБ"},
      {"bomb.xlsx",
       [&](auto& f) {
         // 8 MiB of spaces deflate to a tiny entry, far past the 200:1 ratio the message names.
         WriteZip(f, WorkbookParts({sheet_cells(std::string(8u << 20, ' ')), "", ""}));
       },
       "200 раз"},
      {"broken.xlsx",
       [](auto& f) {
         // The c element is never closed, so sheet2.xml is malformed XML, and the message must
         // name that part.
         WriteZip(f, WorkbookParts({"", "<row><c r=\"A1\"><v>1</row>", ""}));
       },
       "xl/worksheets/sheet2.xml"},
      {"sst.xlsx",
       [&](auto& f) {
         // Only one shared string exists, so index 7 points past the end.
         WriteZip(f, WorkbookParts({sheet_cells("<c r=\"B3\" t=\"s\"><v>7</v></c>"), "", ""},
                                   {"<t>a</t>"}));
       },
       "ячейка B3: ссылка на несуществующую общую строку «7»"},
      {"sst-count.xlsx",
       [&](auto& f) {
         // The index equal to the number of strings is one past the last.
         WriteZip(f, WorkbookParts({sheet_cells("<c r=\"C3\" t=\"s\"><v>2</v></c>"), "", ""},
                                   {"<t>a</t>", "<t>b</t>"}));
       },
       "ячейка C3: ссылка на несуществующую общую строку «2»"},
      {"ref.xlsx",
       [&](auto& f) {
         // A reference with the row written before the column is refused.
         WriteZip(f, WorkbookParts({sheet_cells("<c r=\"3B\"><v>1</v></c>"), "", ""}));
       },
       "неверная ссылка на ячейку «3B»"},
      {"ref-row.xlsx",
       [&](auto& f) {
         // One row past the last a sheet can have.
         WriteZip(f, WorkbookParts({sheet_cells("<c r=\"A1048577\"><v>1</v></c>"), "", ""}));
       },
       "неверная ссылка на ячейку «A1048577»"},
      {"two-styles.xlsx",
       [](auto& f) {
         // A second styles relationship points to a different part, styles2.xml.
         auto parts = WorkbookParts({"", "", ""}, {}, "<styleSheet/>");
         parts.push_back({"xl/styles2.xml", "<styleSheet/>"});
         for (auto& p : parts)
           if (p.name == "xl/_rels/workbook.xml.rels")
             p.data.replace(p.data.find("</Relationships>"), 0,
                            "<Relationship Id=\"rIdU\" Type=\"http://schemas.openxmlformats.org/"
                            "officeDocument/2006/relationships/styles\" Target=\"styles2.xml\"/>");
         WriteZip(f, parts);
       },
       "больше одной части стилей"},
      {"long-string.xlsx",
       [&](auto& f) {
         // One shared string of 1 MiB, named 65 times by the same cell: a small file, but 65 MiB
         // of text to copy.
         std::string cells;
         // 65 references × 1 MiB make 65 MiB of cell text, just over the 64 MiB allowed.
         for (int i = 0; i < 65; ++i) cells += "<c r=\"B3\" t=\"s\"><v>0</v></c>";
         auto parts = WorkbookParts({sheet_cells(cells), "", ""},
                                    {"<t>" + std::string(1u << 20, 'a') + "</t>"});
         for (auto& p : parts) p.stored = true;  // not a bomb: the references are many
         WriteZip(f, parts);
       },
       "ячейка B3: в ячейках листа больше 64 МиБ текста"},
      {"laughs.xlsx",
       [&](auto& f) {
         // The entities nest four levels deep; the expected message refers only to the DOCTYPE in
         // the sheet part.
         auto parts = WorkbookParts(
             {sheet_cells("<c r=\"B3\" t=\"inlineStr\"><is><t>&l3;</t></is></c>"), "", ""});
         for (auto& p : parts)
           if (p.name == "xl/worksheets/sheet1.xml")
             p.data.insert(p.data.find("?>") + 2,
                           "<!DOCTYPE worksheet [<!ENTITY l0 \"ha\">"
                           "<!ENTITY l1 \"&l0;&l0;&l0;&l0;\"><!ENTITY l2 \"&l1;&l1;&l1;&l1;\">"
                           "<!ENTITY l3 \"&l2;&l2;&l2;&l2;\">]>");
         WriteZip(f, parts);
       },
       "часть «xl/worksheets/sheet1.xml» содержит объявление типа документа (<!DOCTYPE)"},
      {"xxe.xlsx",
       [&](auto& f) {
         // Here the DOCTYPE sits in the shared strings part, and the message must name that part.
         auto parts = WorkbookParts({sheet_cells("<c r=\"B3\" t=\"s\"><v>0</v></c>"), "", ""},
                                    {"<t>&xxe;</t>"});
         for (auto& p : parts)
           if (p.name == "xl/sharedStrings.xml")
             p.data.insert(p.data.find("?>") + 2,
                           "<!DOCTYPE sst [<!ENTITY xxe SYSTEM \"file:///etc/passwd\">]>");
         WriteZip(f, parts);
       },
       "часть «xl/sharedStrings.xml» содержит объявление типа документа"},
      {"strings.xlsx",
       [](auto& f) {
         // 1,000,001 items, one more than a million.
         auto parts = WorkbookParts({"", "", ""}, std::vector<std::string>(1'000'001, "<t>x</t>"));
         for (auto& p : parts) p.stored = true;
         WriteZip(f, parts);
       },
       "больше миллиона общих строк"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::filesystem::path file = dir / c.name;
    c.make(file);
    try {
      ImportWorkbook(state, file);
      ADD_FAILURE() << "accepted";
    } catch (const EWorkbookError& e) {
      // The message must contain both the full path of the file and the case's fragment.
      EXPECT_NE(std::string(e.what()).find(file.string()), std::string::npos) << e.what();
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
    }
    // Whatever the cause of failure, state must equal the copy taken before.
    EXPECT_EQ(state.tables, before.tables);
    EXPECT_EQ(state.pupil_count, before.pupil_count);
    EXPECT_EQ(state.delta, before.delta);
    EXPECT_EQ(state.book_name, before.book_name);
  }
  // An empty path and a missing file must throw as well; afterwards book_name still holds "good".
  EXPECT_THROW(ImportWorkbook(state, ""), EWorkbookError);
  EXPECT_THROW(ImportWorkbook(state, dir / "missing.xlsx"), EWorkbookError);
  EXPECT_EQ(state.book_name, before.book_name);
}

}  // namespace
}  // namespace certfill
