// Workbooks in the three formats: recognised by content, read to the same cells, refused with
// the same messages.
#include <gtest/gtest.h>

#include <cstring>

#include "app/workbook/cell_int.h"
#include "app/workbook/template_writer.h"
#include "app/workbook/workbook_format.h"
#include "app/workbook/workbook_import.h"
#include "tests/app/workbook/xlsx_fixture.h"
#include "tests/support/test_support.h"

namespace certfill {
namespace {

using testing::TempDir;
using testing::WriteClassBook;
using testing::WriteOds;

// The cells where two tables differ, one per line: "лист 1, I3: «5» / «»".
std::string Differences(const Tables& a, const Tables& b) {
  std::string out;
  for (int s = 0; s < kSheets; ++s)
    for (int r = 0; r < kTableRows; ++r)
      for (int c = 0; c < kTableColumns; ++c)
        if (a[s][r][c] != b[s][r][c])
          out += "лист " + std::to_string(s + 1) + ", " + CellName(r, c) + ": «" + a[s][r][c] +
                 "» / «" + b[s][r][c] + "»\n";
  return out;
}

// The class of WriteClassBook, written by hand as an OpenDocument spreadsheet: empty stretches
// as repeated cells and rows, a number shown in a locale's form, a date shown in words.
std::vector<std::string> ClassBookTables() {
  auto s = [](const std::string& text) {
    return "<table:table-cell office:value-type=\"string\"><text:p>" + text +
           "</text:p></table:table-cell>";
  };
  auto f = [](const std::string& value, const std::string& shown) {
    return "<table:table-cell office:value-type=\"float\" office:value=\"" + value + "\"><text:p>" +
           shown + "</text:p></table:table-cell>";
  };
  auto empty = [](int n) {
    return "<table:table-cell table:number-columns-repeated=\"" + std::to_string(n) + "\"/>";
  };
  auto empty_rows = [](int n) {
    return "<table:table-row table:number-rows-repeated=\"" + std::to_string(n) +
           "\"><table:table-cell/></table:table-row>";
  };
  auto row = [](const std::string& cells) {
    return "<table:table-row>" + cells + "</table:table-row>";
  };
  const std::string sheet1 =
      "<table:table table:name=\"Ученики\"><table:table-column "
      "table:number-columns-repeated=\"50\"/>" +
      row("<table:table-cell/>" + s("Фамилия")) +
      row("<table:table-cell/>" + s("заголовок") + empty(3) + s("Математика")) +
      row("<table:table-cell/>" + s("Иванов") + s("<text:s text:c=\"2\"/>Анна ") +
          "<table:table-cell/><table:table-cell office:value-type=\"date\" "
          "office:date-value=\"2004-03-05\"><text:p>5 марта 2004 г.</text:p></table:table-cell>" +
          f("5", "5,00") + f("4.5", "4,50") +
          "<table:table-cell office:value-type=\"boolean\" office:boolean-value=\"true\">"
          "<text:p>ИСТИНА</text:p></table:table-cell>"
          "<table:table-cell table:formula=\"of:=2+3\" office:value-type=\"float\" "
          "office:value=\"5\"><text:p>5</text:p></table:table-cell>" +
          empty(39) + s("Да") + s("лишнее") + empty(1000)) +
      row(empty(2) + s("без фамилии")) + row("<table:table-cell/>" + s("Петров")) + empty_rows(37) +
      row("<table:table-cell/>" + s("Сидоров")) + empty_rows(1048000) + "</table:table>";
  const std::string sheet2 =
      "<table:table table:name=\"Предметы\">" + empty_rows(2) +
      row("<table:table-cell/>" + s("Иванов") + empty(34) + s("+") + s("+")) + "</table:table>";
  const std::string sheet3 =
      "<table:table table:name=\"Общие\">" + empty_rows(16) +
      row(empty(2) + f("3", "3") + s("abc")) + row(empty(2) + f("2.5", "2,5")) + empty_rows(7) +
      row(empty(3) + f("-2", "-2") + empty(3) + s("H26")) + row(s("A27")) + "</table:table>";
  return {sheet1, sheet2, sheet3};
}

TEST(WorkbookFormats, EveryFormatReadsTheSameCells) {
  TempDir dir;
  Workbook xlsx, ods, xls;
  ImportWorkbook(xlsx, WriteClassBook(dir / "class.xlsx"));
  WriteOds(dir / "class.ods", ClassBookTables());
  ImportWorkbook(ods, dir / "class.ods");
  // Saved from the same workbook by a spreadsheet program, once, as Excel 97-2003.
  ImportWorkbook(xls, testing::SourceDir() / "tests/app/workbook/data/class.xls");

  EXPECT_EQ(Differences(ods.tables, xlsx.tables), "");
  EXPECT_EQ(ods.pupil_count, xlsx.pupil_count);
  EXPECT_EQ(ods.delta, xlsx.delta);
  EXPECT_EQ(Differences(xls.tables, xlsx.tables), "");
  EXPECT_EQ(xls.pupil_count, xlsx.pupil_count);
  EXPECT_EQ(xls.delta, xlsx.delta);
  EXPECT_EQ(ods.book_name, "class");
}

TEST(WorkbookFormats, ARenamedFileIsReadByWhatItHolds) {
  TempDir dir;
  Workbook expected;
  ImportWorkbook(expected, WriteClassBook(dir / "class.xlsx"));
  WriteOds(dir / "ods.xlsx", ClassBookTables());
  std::filesystem::copy_file(testing::SourceDir() / "tests/app/workbook/data/class.xls",
                             dir / "xls.ods");
  std::filesystem::copy_file(dir / "class.xlsx", dir / "xlsx.xls");
  for (const char* name : {"ods.xlsx", "xls.ods", "xlsx.xls"}) {
    SCOPED_TRACE(name);
    Workbook state;
    ImportWorkbook(state, dir / name);
    EXPECT_EQ(Differences(state.tables, expected.tables), "");
  }
  EXPECT_EQ(DetectWorkbookFormat(dir / "ods.xlsx"), WorkbookFormat::kOds);
  EXPECT_EQ(DetectWorkbookFormat(dir / "xls.ods"), WorkbookFormat::kXls);
  EXPECT_EQ(DetectWorkbookFormat(dir / "xlsx.xls"), WorkbookFormat::kXlsx);
}

// What the spreadsheet does not show the clerk is told, whatever the format: a hidden first
// sheet (still taken as sheet 1), a hidden row and column, a value under a merged cell (still
// read), a formula whose result the file does not store.
TEST(WorkbookFormats, WhatTheSpreadsheetHidesIsTold) {
  TempDir dir;
  std::vector<testing::ZipEntry> parts = testing::WorkbookParts(
      {"<row r=\"3\"><c r=\"F3\"><f>1+1</f></c></row>"
       "<row r=\"5\" hidden=\"1\"><c r=\"A5\"><v>1</v></c></row><row r=\"7\">"
       "<c r=\"B7\" t=\"inlineStr\"><is><t>видно</t></is></c>"
       "<c r=\"C7\" t=\"inlineStr\"><is><t>скрыто</t></is></c></row>",
       "", ""});
  for (testing::ZipEntry& e : parts) {
    if (e.name == "xl/worksheets/sheet1.xml") {
      e.data.insert(e.data.find("<sheetData>"),
                    "<cols><col min=\"4\" max=\"4\" hidden=\"1\"/></cols>");
      e.data.insert(e.data.find("</worksheet>"),
                    "<mergeCells><mergeCell ref=\"B7:C8\"/></mergeCells>");
    }
    const std::string first = "name=\"Лист1\"";
    if (e.name == "xl/workbook.xml")
      e.data.replace(e.data.find(first), first.size(), "name=\"Старый\" state=\"hidden\"");
  }
  testing::WriteZip(dir / "hides.xlsx", parts);

  WriteOds(
      dir / "hides.ods",
      {"<table:table table:name=\"Старый\" table:style-name=\"ta1\">"
       "<table:table-column table:number-columns-repeated=\"3\"/>"
       "<table:table-column table:visibility=\"collapse\"/>"
       "<table:table-row table:number-rows-repeated=\"2\"><table:table-cell/></table:table-row>"
       "<table:table-row><table:table-cell table:number-columns-repeated=\"5\"/>"
       "<table:table-cell table:formula=\"of:=1+1\"/></table:table-row>"
       "<table:table-row><table:table-cell/></table:table-row>"
       "<table:table-row table:visibility=\"collapse\"><table:table-cell "
       "office:value-type=\"float\" office:value=\"1\"><text:p>1</text:p></table:table-cell>"
       "</table:table-row><table:table-row><table:table-cell/></table:table-row>"
       "<table:table-row><table:table-cell/><table:table-cell "
       "table:number-columns-spanned=\"2\" table:number-rows-spanned=\"2\" "
       "office:value-type=\"string\"><text:p>видно</text:p></table:table-cell>"
       "<table:covered-table-cell office:value-type=\"string\"><text:p>скрыто</text:p>"
       "</table:covered-table-cell></table:table-row></table:table>",
       "<table:table/>", "<table:table/>"},
      "",
      "<style:style style:name=\"ta1\" style:family=\"table\"><style:table-properties "
      "table:display=\"false\"/></style:style>");

  using namespace testing::biff;
  const std::string sheet =
      Rec(0x007D, U16(3) + U16(3) + U16(0x0900) + U16(0) + U16(1) + U16(0)) +  // D hidden
      Rec(0x0208, U16(4) + U16(0) + U16(1) + U16(0xFF) + U16(0) + U16(0) + U16(0x0120) +
                      U16(0x0F)) +  // row 5 hidden
      Rec(0x0203, Cell(4, 0) + Double(1)) +
      // =1+1 with the empty text as its result, as a program that does not calculate writes it.
      Rec(0x0006, Cell(2, 5) + std::string("\x03\0\0\0\0\0\xFF\xFF", 8) + U16(0) + U32(0) + U16(7) +
                      std::string("\x1E\x01\x00\x1E\x01\x00\x03", 7)) +
      Rec(0x0204, Cell(6, 1) + String(u"видно")) + Rec(0x0204, Cell(6, 2) + String(u"скрыто")) +
      Rec(0x00E5, U16(1) + U16(6) + U16(7) + U16(1) + U16(2));  // B7:C8 merged
  testing::WriteFile(dir / "hides.xls",
                     testing::CompoundFileWithStream(
                         "Workbook", Stream(Xf(0), {{sheet, 0, true, u"Старый"}, {""}, {""}})));

  for (const char* name : {"hides.xlsx", "hides.ods", "hides.xls"}) {
    SCOPED_TRACE(name);
    Workbook book;
    ImportWorkbook(book, dir / name);
    EXPECT_EQ(book.sheets[0].name, "Старый");
    EXPECT_TRUE(book.sheets[0].hidden);
    EXPECT_FALSE(book.sheets[1].hidden);
    EXPECT_EQ(book.sheets[0].hidden_rows, std::bitset<kTableRows>().set(4));
    EXPECT_EQ(book.sheets[0].hidden_columns, std::bitset<kTableColumns>().set(3));
    EXPECT_EQ(book.covered, (std::vector<CellRef>{{0, 6, 2}}));
    EXPECT_EQ(book.uncalculated, (std::vector<CellRef>{{0, 2, 5}}));
    EXPECT_EQ(book.tables[0][4][0], "1");
    EXPECT_EQ(book.tables[0][6][1], "видно");
    EXPECT_EQ(book.tables[0][6][2], "скрыто");
  }
}

TEST(OdsReader, RepeatsCoveredCellsAndWhatACellShows) {
  TempDir dir;
  const std::string sheet1 =
      "<table:table table:name=\"1\">"
      // A merged cell: the places it covers still count.
      "<table:table-row><table:table-cell table:number-columns-spanned=\"2\" "
      "office:value-type=\"string\"><text:p>слито</text:p></table:table-cell>"
      "<table:covered-table-cell/><table:table-cell office:value-type=\"string\">"
      "<text:p>C1</text:p></table:table-cell></table:table-row>"
      // One row standing for three, its cell for two columns.
      "<table:table-row table:number-rows-repeated=\"3\"><table:table-cell/>"
      "<table:table-cell table:number-columns-repeated=\"2\" office:value-type=\"string\">"
      "<text:p>x</text:p></table:table-cell></table:table-row>"
      // Paragraphs, spaces, tabs, breaks and spans; a note is not shown text.
      "<table:table-row><table:table-cell office:value-type=\"string\">"
      "<office:annotation><text:p>заметка</text:p></office:annotation>"
      "<text:p>a<text:s text:c=\"3\"/>b<text:tab/>c<text:line-break/>d</text:p>"
      "<text:p><text:span>e</text:span><text:a>f</text:a></text:p></table:table-cell>"
      // Percentage and currency by their value; a date with a time; a time as shown; false.
      "<table:table-cell office:value-type=\"percentage\" office:value=\"0.25\">"
      "<text:p>25%</text:p></table:table-cell>"
      "<table:table-cell office:value-type=\"currency\" office:currency=\"RUB\" "
      "office:value=\"1234.5\"><text:p>1 234,50 ₽</text:p></table:table-cell>"
      "<table:table-cell office:value-type=\"date\" office:date-value=\"1999-12-31T10:20:00\">"
      "<text:p>31.12.99 10:20</text:p></table:table-cell>"
      "<table:table-cell office:value-type=\"time\" office:time-value=\"PT10H20M00S\">"
      "<text:p>10:20</text:p></table:table-cell>"
      "<table:table-cell office:value-type=\"boolean\" office:boolean-value=\"false\">"
      "<text:p>ЛОЖЬ</text:p></table:table-cell></table:table-row>"
      // A million rows and all columns repeated: skipped, not expanded.
      "<table:table-row table:number-rows-repeated=\"1048570\"><table:table-cell "
      "table:number-columns-repeated=\"16384\" office:value-type=\"string\"><text:p>много"
      "</text:p></table:table-cell></table:table-row></table:table>";
  // Another writer's prefixes: names are matched by namespace, not by prefix.
  const std::string sheet2 =
      "<t:table xmlns:t=\"urn:oasis:names:tc:opendocument:xmlns:table:1.0\" "
      "xmlns:o=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
      "xmlns:p=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\"><t:table-row><t:table-cell "
      "o:value-type=\"float\" o:value=\"-0.125\"><p:p>-0,13</p:p></t:table-cell></t:table-row>"
      "</t:table>";
  WriteOds(dir / "r.ods",
           {sheet1, sheet2, "<table:table/>", "<table:table><broken></table:table>"});
  Workbook state;
  ImportWorkbook(state, dir / "r.ods");
  const auto& s1 = state.tables[0];
  EXPECT_EQ(s1[0][0], "слито");
  EXPECT_EQ(s1[0][1], "");
  EXPECT_EQ(s1[0][2], "C1");
  for (int r = 1; r <= 3; ++r) {
    EXPECT_EQ(s1[r][0], "");
    EXPECT_EQ(s1[r][1], "x");
    EXPECT_EQ(s1[r][2], "x");
    EXPECT_EQ(s1[r][3], "");
  }
  EXPECT_EQ(s1[4][0], "a   b\tc\nd\nef");
  EXPECT_EQ(s1[4][1], "0,25");
  EXPECT_EQ(s1[4][2], "1234,5");
  EXPECT_EQ(s1[4][3], "31.12.1999");
  EXPECT_EQ(s1[4][4], "10:20");
  EXPECT_EQ(s1[4][5], "ЛОЖЬ");
  EXPECT_EQ(s1[5][0], "много");
  EXPECT_EQ(s1[41][48], "много");
  EXPECT_EQ(state.tables[1][0][0], "-0,125");
  EXPECT_EQ(state.pupil_count, 40);  // every row from 3 on has something in column B
}

// A string cell may carry its text as a value of its own, with or without a paragraph; a number
// under a boolean style shows ИСТИНА or ЛОЖЬ; a cell without a style takes its column's.
TEST(OdsReader, StringValuesBooleanStylesAndColumnStyles) {
  TempDir dir;
  auto cell = [](const std::string& attributes, const std::string& paragraph = "") {
    return "<table:table-cell " + attributes + ">" +
           (paragraph.empty() ? "" : "<text:p>" + paragraph + "</text:p>") + "</table:table-cell>";
  };
  WriteOds(
      dir / "values.ods",
      {"<table:table><table:table-column table:number-columns-repeated=\"4\"/>"
       "<table:table-column table:default-cell-style-name=\"percent\"/><table:table-row>" +
           cell("office:value-type=\"string\" office:string-value=\"только значение\"") +
           cell("office:value-type=\"string\" office:string-value=\"значение\"", "абзац") +
           cell("table:style-name=\"yes\" office:value-type=\"float\" office:value=\"1\"", "1") +
           cell("table:style-name=\"yes\" office:value-type=\"float\" office:value=\"0\"", "0") +
           cell("office:value-type=\"float\" office:value=\"0.5\"", "0,5") +
           "</table:table-row></table:table>",
       "<table:table/>", "<table:table/>"},
      "",
      "<number:boolean-style style:name=\"N99\"><number:boolean/></number:boolean-style>"
      "<number:percentage-style style:name=\"N10\"><number:number "
      "number:decimal-places=\"0\" number:min-integer-digits=\"1\"/>"
      "<number:text>%</number:text></number:percentage-style>"
      "<style:style style:name=\"yes\" style:family=\"table-cell\" "
      "style:data-style-name=\"N99\"/><style:style style:name=\"percent\" "
      "style:family=\"table-cell\" style:data-style-name=\"N10\"/>");
  Workbook state;
  ImportWorkbook(state, dir / "values.ods");
  const auto& row = state.tables[0][0];
  EXPECT_EQ(row[0], "только значение");
  EXPECT_EQ(row[1], "значение");
  EXPECT_EQ(row[2], "ИСТИНА");
  EXPECT_EQ(row[3], "ЛОЖЬ");
  EXPECT_EQ(row[4], "50%");
}

// The results of formulas as their cells show them: a number, a date under a date format, an
// error, a boolean. (This spreadsheet program stores no text results: it computes them anew.)
TEST(XlsReader, FormulaResults) {
  Workbook state;
  ImportWorkbook(state, testing::SourceDir() / "tests/app/workbook/data/formulas.xls");
  const auto& row = state.tables[0][0];
  EXPECT_EQ(row[0], "Иванов");
  EXPECT_EQ(row[2], "05.03.2004");  // =DATE(2004;3;5)
  EXPECT_EQ(row[3], "#DIV/0!");     // =1/0
  EXPECT_EQ(row[4], "ИСТИНА");      // =1=1
  EXPECT_EQ(row[5], "5");           // =2.5*2
  EXPECT_EQ(row[6], "-1,75");       // =-7/4
}

// An Excel 97-2003 workbook stream built by hand for what a spreadsheet program rarely writes
// in a small file: shared strings that cross into CONTINUE records (changing their width there),
// rich strings, compressed numbers, a text formula result, a chart nested in a sheet, a chart
// sheet between worksheets.
std::string HandBuiltXls(const std::vector<std::string>& sst_parts) {
  using namespace testing::biff;
  auto sst = [](unsigned row, unsigned column, uint32_t index) {
    return Rec(0x00FD, Cell(row, column) + U32(index));
  };
  const std::string sheet_a =
      sst(2, 1, 0) + sst(4, 1, 1) + sst(2, 2, 2) + sst(2, 3, 3) +
      Rec(0x027E, Cell(2, 4, 1) + U32(38051u << 2 | 2)) +  // E3: an integer RK, date style
      Rec(0x00BD, Cell(2, 5) + U32(5u << 2 | 2) + U16(0) + U32(450u << 2 | 3) + U16(0) +
                      U32(0xC0000000u) + U16(7)) +     // F3:H3: 5, 4.50 as 450/100, -2.0
      Rec(0x0203, Cell(2, 8, 2) + Double(38051.75)) +  // I3: under a custom date format
      Rec(0x0006, Cell(2, 9) + std::string("\0\0\0\0\0\0\xFF\xFF", 8) + U16(0) + U32(0) + U16(0)) +
      Rec(0x0207, String(u"итог")) +  // J3: the formula's text result
      Rec(0x0006, Cell(2, 10) + std::string("\x01\0\x01\0\0\0\xFF\xFF", 8) + U16(0) + U32(0) +
                      U16(0)) +                // K3: TRUE
      Rec(0x0205, Cell(2, 11) + "\x07\x01") +  // L3: #DIV/0!
      Bof(0x20) +
      sst(2, 12, 0) + Eof() +                        // a chart in the sheet: not cells
      Rec(0x0204, Cell(2, 13) + String(u"метка")) +  // N3
      sst(2, 49, 0);                                 // AX3: outside
  std::string globals = Xf(0) + Xf(14) + Xf(164) + Rec(0x041E, U16(164) + String(u"dd/mm/yyyy"));
  globals += Rec(0x00FC, sst_parts[0]);
  for (size_t i = 1; i < sst_parts.size(); ++i) globals += Rec(0x003C, sst_parts[i]);
  return Stream(globals,
                {{sheet_a}, {"", 2}, {sst(2, 1, 1)}, {Rec(0x0203, Cell(16, 2) + Double(3))}});
}

TEST(XlsReader, RecordsAsTheyComeFromOtherWriters) {
  using namespace testing::biff;
  // Four shared strings: "Иванов"; "Петров" whose last three letters are in the next record;
  // "xyЖ" that turns from one byte to two per character there; "ab" with a formatting run.
  const std::vector<std::string> sst = {
      U32(4) + U32(4) + U16(6) + "\x01" + Utf16(u"Иванов") + U16(6) + "\x01" + Utf16(u"Пет"),
      "\x01" + Utf16(u"ров") + U16(3) + std::string(1, '\0') + "xy",
      "\x01" + Utf16(u"Ж") + U16(2) + "\x08" + U16(1) + "ab" + U32(0)};
  TempDir dir;
  testing::WriteFile(dir / "hand.xls",
                     testing::CompoundFileWithStream("Workbook", HandBuiltXls(sst)));
  Workbook state;
  ImportWorkbook(state, dir / "hand.xls");
  const auto& row = state.tables[0][2];
  const std::vector<std::string> expected = {"",       "Иванов",  "xyЖ", "ab",         "05.03.2004",
                                             "5",      "4,5",     "-2",  "05.03.2004", "итог",
                                             "ИСТИНА", "#DIV/0!", "",    "метка"};
  for (size_t c = 0; c < expected.size(); ++c) EXPECT_EQ(row[c], expected[c]) << CellName(2, c);
  EXPECT_EQ(row[48], "");
  EXPECT_EQ(state.tables[0][4][1], "Петров");
  EXPECT_EQ(state.tables[1][2][1], "Петров");  // the chart sheet is not a sheet
  EXPECT_EQ(state.tables[2][16][2], "3");
  EXPECT_EQ(state.pupil_count, 2);

  // A reference past the last shared string names the cell.
  std::vector<std::string> short_sst = sst;
  short_sst[0].replace(4, 4, U32(3));
  testing::WriteFile(dir / "short.xls",
                     testing::CompoundFileWithStream("Workbook", HandBuiltXls(short_sst)));
  try {
    ImportWorkbook(state, dir / "short.xls");
    ADD_FAILURE() << "accepted";
  } catch (const EWorkbookError& e) {
    EXPECT_NE(
        std::string(e.what()).find("лист 1, ячейка D3: ссылка на несуществующую общую строку «3»"),
        std::string::npos)
        << e.what();
  }
}

// A formula's text result goes on in the CONTINUE records after its STRING record when it is
// longer than one record holds (each part says again how wide its characters are). A text
// result without the record that holds it, or the empty text where the formula gives a number,
// is a formula never calculated; the empty text of a formula that gives a text is a result like
// any other. A date before 1900 (LibreOffice writes such dates as negative numbers) is a date.
TEST(XlsReader, ContinuedTextResultsFormulasWithoutResultsOldDates) {
  using namespace testing::biff;
  auto formula = [](unsigned column, const char(&result)[9], const std::string& tokens) {
    return Rec(0x0006, Cell(0, column) + std::string(result, 8) + U16(0) + U32(0) +
                           U16(static_cast<unsigned>(tokens.size())) + tokens);
  };
  const char text[9] = "\0\0\0\0\0\0\xFF\xFF", empty[9] = "\x03\0\0\0\0\0\xFF\xFF";
  const std::string a = std::string("\x17\x01\x00", 3) + "a";  // ="a"
  const std::string sheet =
      formula(0, text, a) + Rec(0x0207, U16(9) + "\x01" + Utf16(u"итог")) +
      Rec(0x003C, "\x01" + Utf16(u"ов")) + Rec(0x003C, std::string("\0xyz", 4)) +  // A1
      formula(1, text, a) + Rec(0x0203, Cell(0, 5) + Double(5)) +  // B1: no STRING; F1
      formula(2, empty, std::string("\x17\x00\x00", 3)) +          // C1: =""
      Rec(0x0203, Cell(0, 4, 1) + Double(-1)) +                    // E1: a date
      formula(6, text, a);                                         // G1: the sheet ends
  TempDir dir;
  testing::WriteFile(dir / "f.xls", testing::CompoundFileWithStream(
                                        "Workbook", Stream(Xf(0) + Xf(14), {{sheet}, {""}, {""}})));
  Workbook book;
  ImportWorkbook(book, dir / "f.xls");
  const auto& row = book.tables[0][0];
  EXPECT_EQ(row[0], "итоговxyz");
  EXPECT_EQ(row[1], "");
  EXPECT_EQ(row[2], "");
  EXPECT_EQ(row[4], "29.12.1899");
  EXPECT_EQ(row[5], "5");
  EXPECT_EQ(book.uncalculated, (std::vector<CellRef>{{0, 0, 1}, {0, 0, 6}}));
}

// A sheet that declares the largest extent the format allows reads as any other: only the
// read rectangles are kept.
TEST(XlsReader, DeclaredExtentCostsNothing) {
  TempDir dir;
  std::string bytes = testing::ReadFile(testing::SourceDir() / "tests/app/workbook/data/class.xls");
  const std::string dimensions("\x00\x02\x0E\x00", 4);  // rows 0-65535, columns 0-255
  for (size_t at = bytes.find(dimensions); at != std::string::npos;
       at = bytes.find(dimensions, at + 1))
    bytes.replace(at + 8, 8, std::string("\x00\x00\x01\x00\x00\x00\x00\x01", 8));
  testing::WriteFile(dir / "far.xls", bytes);
  Workbook far, xlsx;
  ImportWorkbook(far, dir / "far.xls");
  ImportWorkbook(xlsx, WriteClassBook(dir / "class.xlsx"));
  EXPECT_EQ(Differences(far.tables, xlsx.tables), "");
}

// Workbooks refused whatever their format: each message names the file and what is wrong,
// and the state keeps the workbook read before.
TEST(WorkbookFormats, RefusalsNameTheFileAndKeepTheState) {
  TempDir dir;
  Workbook state;
  ImportWorkbook(state, WriteClassBook(dir / "good.xlsx"));
  const Workbook before = state;
  const std::string xls =
      testing::ReadFile(testing::SourceDir() / "tests/app/workbook/data/class.xls");
  const std::string table = "<table:table/>";
  const std::string kEncrypted =
      "книга защищена паролем — снимите пароль в программе, где её "
      "создали, и сохраните заново";
  struct Case {
    std::string name;
    std::function<void(const std::filesystem::path&)> make;
    std::string message;
  };
  const std::vector<Case> cases = {
      {"encrypted.xlsx",
       [](auto& f) {
         testing::WriteFile(
             f, testing::CompoundFileWithStreams({"EncryptionInfo", "EncryptedPackage"}));
       },
       kEncrypted},
      {"filepass.xls",
       [&](auto& f) {
         // The tab order record of the globals turned into a password record of the same size.
         std::string bytes = xls;
         const size_t at = bytes.find(std::string("\x3D\x01\x06\x00", 4));
         ASSERT_NE(at, std::string::npos);
         bytes.replace(at, 6, std::string("\x2F\x00\x06\x00\x00\x00", 6));
         testing::WriteFile(f, bytes);
       },
       kEncrypted},
      {"encrypted.ods",
       [&](auto& f) {
         WriteOds(
             f, {table, table, table},
             "<manifest:file-entry manifest:full-path=\"content.xml\"><manifest:encryption-data/>"
             "</manifest:file-entry>");
       },
       kEncrypted},
      {"word.xls",
       [](auto& f) { testing::WriteFile(f, testing::CompoundFileWithStreams({"WordDocument"})); },
       "не является книгой Excel (.xlsx), OpenDocument (.ods) или Excel 97–2003 (.xls): это "
       "документ Word 97–2003 (.doc)"},
      {"damaged.xls",
       [](auto& f) { testing::WriteFile(f, testing::CompoundFileWithStreams({"Workbook"})); },
       "повреждён или не является книгой Excel 97–2003 (.xls)"},
      {"pdf.xlsx", [](auto& f) { testing::WriteFile(f, "%PDF-1.4\n%\xE2\xE3\xCF\xD3\n"); },
       "это документ PDF"},
      {"docx.xlsx",
       [](auto& f) {
         testing::WriteZip(f, {{"[Content_Types].xml", "<Types/>"}, {"word/document.xml", "<w/>"}});
       },
       "это документ Word (.docx)"},
      {"xlsb.xlsx",
       [](auto& f) {
         testing::WriteZip(f, {{"_rels/.rels", "<Relationships/>"}, {"xl/workbook.bin", "x"}});
       },
       "это двоичная книга Excel (.xlsb)"},
      {"excel95.xls",
       [&](auto& f) {
         // The workbook stream's first record says Excel 5.0/95.
         std::string bytes = xls;
         const size_t at = bytes.find(std::string("\x09\x08\x10\x00\x00\x06\x05\x00", 8));
         ASSERT_NE(at, std::string::npos);
         bytes[at + 5] = '\x05';
         testing::WriteFile(f, bytes);
       },
       "книга старой версии Excel (5.0/95)"},
      {"two.ods",
       [&](auto& f) {
         WriteOds(f, {table, table});
       },
       "нет третьего листа"},
      {"broken.ods",
       [&](auto& f) {
         WriteOds(f, {"<table:table><table:table-row>", table, table});
       },
       "часть «content.xml» повреждена (ошибка XML"},
      {"doctype.ods",
       [](auto& f) {
         testing::WriteZip(f, {{"mimetype", "application/vnd.oasis.opendocument.spreadsheet", true},
                               {"content.xml",
                                "<?xml version=\"1.0\"?><!DOCTYPE d [<!ENTITY x \"xx\">]>"
                                "<d>&x;</d>"}});
       },
       "часть «content.xml» содержит объявление типа документа (<!DOCTYPE)"},
      {"text.ods",
       [&](auto& f) {
         testing::WriteZip(f, {{"mimetype", "application/vnd.oasis.opendocument.text", true},
                               {"content.xml", "<x/>"}});
       },
       "это текстовый документ OpenDocument (.odt)"},
      {"checksum.ods",
       [&](auto& f) {
         // A byte after the last sheet changed: only the archive's checksum shows it.
         const std::string office = "urn:oasis:names:tc:opendocument:xmlns:";
         testing::WriteZip(
             f, {{"mimetype", "application/vnd.oasis.opendocument.spreadsheet", true},
                 {"content.xml",
                  "<office:document-content xmlns:office=\"" + office +
                      "office:1.0\" xmlns:table=\"" + office +
                      "table:1.0\"><office:body><office:spreadsheet>" + table + table + table +
                      "<table:table/></office:spreadsheet></office:body></office:document-content>",
                  true}});
         std::string bytes = testing::ReadFile(f);
         bytes[bytes.find("<table:table/></office:spreadsheet>") + 1] = 'X';
         testing::WriteFile(f, bytes);
       },
       "часть «content.xml» повреждена"},
      {"cut.ods",
       [&](auto& f) {
         WriteOds(f, {table, table, table});
         const std::string bytes = testing::ReadFile(f);
         testing::WriteFile(f, bytes.substr(0, bytes.size() / 2));
       },
       "повреждён: это книга OpenDocument (.ods), но её архив обрезан или испорчен"},
      {"bomb.ods",
       [&](auto& f) {
         WriteOds(f,
                  {"<table:table>" + std::string(8u << 20, ' ') + "</table:table>", table, table});
       },
       "часть «content.xml» сжата более чем в 200 раз"},
      {"long.ods",
       [&](auto& f) {
         // One megabyte of text in a cell that stands for the whole first sheet (text that does
         // not pack well: the file is no bomb).
         std::string text(1u << 20, 'a');
         uint32_t seed = 1;
         for (char& ch : text)
           ch = static_cast<char>('a' + ((seed = seed * 1103515245 + 12345) >> 16) % 26);
         WriteOds(
             f,
             {"<table:table><table:table-row table:number-rows-repeated=\"42\"><table:table-cell "
              "table:number-columns-repeated=\"49\" office:value-type=\"string\"><text:p>" +
                  text +
                  "</text:p></table:table-cell></table:table-row>"
                  "</table:table>",
              table, table});
       },
       "в ячейках листа больше 64 МиБ текста"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::filesystem::path file = dir / c.name;
    c.make(file);
    try {
      ImportWorkbook(state, file);
      ADD_FAILURE() << "accepted";
    } catch (const EWorkbookError& e) {
      EXPECT_NE(std::string(e.what()).find(file.string()), std::string::npos) << e.what();
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
    }
    EXPECT_EQ(state.tables, before.tables);
    EXPECT_EQ(state.pupil_count, before.pupil_count);
    EXPECT_EQ(state.book_name, before.book_name);
  }
}

// The template written as .ods holds the cells of the .xlsx template, and opens as an
// OpenDocument file should: its mimetype stored first, readable at a fixed offset.
TEST(TemplateWorkbook, OdsHoldsTheCellsOfTheXlsx) {
  TempDir dir;
  for (int example : {0, kExamplePupils}) {
    SCOPED_TRACE(example);
    WriteTemplateWorkbook(dir / "t.xlsx", example);
    WriteTemplateWorkbook(dir / "t.ods", example, TemplateFormat::kOds);
    Workbook xlsx, ods;
    ImportWorkbook(xlsx, dir / "t.xlsx");
    ImportWorkbook(ods, dir / "t.ods");
    EXPECT_EQ(Differences(ods.tables, xlsx.tables), "");
    EXPECT_EQ(ods.pupil_count, example);
  }
  const std::string bytes = testing::ReadFile(dir / "t.ods");
  EXPECT_EQ(bytes.substr(30, 8), "mimetype");
  EXPECT_EQ(bytes.substr(38, 46), "application/vnd.oasis.opendocument.spreadsheet");
}

}  // namespace
}  // namespace certfill
