// What spreadsheet programs rarely write into a small class book: surrogate pairs and rich-text
// runs in an Excel 97-2003 file's shared strings, its 1904 date system, a stream longer than its
// sector chain, allocation tables named through several DIFAT sectors; and OpenDocument repeat
// counts past 2^64.
#include <gtest/gtest.h>
#include <xlsxwriter.h>

#include <string>

#include "app/workbook/workbook_import.h"
#include "tests/app/workbook/xlsx_fixture.h"
#include "tests/support/test_support.h"

namespace certfill {
namespace {

namespace fs = std::filesystem;
using namespace testing::biff;
using testing::TempDir;

// A string of the shared-string table: `runs` formatting runs make it a rich string.
std::string Shared(const std::u16string& text, unsigned runs = 0) {
  std::string s = U16(static_cast<unsigned>(text.size())) + (runs ? "\x09" : "\x01");
  if (runs) s += U16(runs);
  s += Utf16(text);
  for (unsigned r = 0; r < runs; ++r) s += U16(r) + U16(0);  // from character r, font 0
  return s;
}

// An .xls whose sheet 1 has, in row 3: B a surrogate pair, C a rich string, D and E the serial
// days 0 and 36000 under a date style; the globals say `date_mode` (1: the 1904 system).
std::string RareBook(unsigned date_mode) {
  const std::string sst =
      Rec(0x00FC, U32(2) + U32(2) + Shared(u"Ёлкин\U0001F600") + Shared(u"Физика", 2));
  const std::string globals = Rec(0x0022, U16(date_mode)) + Xf(0) + Xf(14) + sst;
  const std::string cells = Rec(0x00FD, Cell(2, 1) + U32(0)) + Rec(0x00FD, Cell(2, 2) + U32(1)) +
                            Rec(0x0203, Cell(2, 3, 1) + Double(0)) +
                            Rec(0x0203, Cell(2, 4, 1) + Double(36000));
  return testing::CompoundFileWithStream("Workbook", Stream(globals, {{cells}, {""}, {""}}));
}

TEST(XlsRareRecords, SurrogatesRichRunsAndThe1904DateSystem) {
  TempDir dir;
  struct Case {
    unsigned date_mode;
    const char *zero, *later;
  };
  for (const Case& c : {Case{0, "00.01.1900", "24.07.1998"}, Case{1, "01.01.1904", "25.07.2002"}}) {
    SCOPED_TRACE(c.date_mode);
    testing::WriteFile(dir / "rare.xls", RareBook(c.date_mode));
    Workbook book;
    ImportWorkbook(book, dir / "rare.xls");
    const auto& row = book.tables[0][2];
    EXPECT_EQ(row[1], "Ёлкин😀");
    EXPECT_EQ(row[2], "Физика");
    EXPECT_EQ(row[3], c.zero);
    EXPECT_EQ(row[4], c.later);
  }
}

// The directory entry of the one stream of CompoundFileWithStream, and where its size is.
constexpr size_t kStreamEntry = 1024 + 128;
constexpr size_t kSizeField = kStreamEntry + 0x78;

void Put32(std::string& bytes, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<char>(v >> (8 * i));
}

TEST(CompoundFile, AStreamLongerThanItsChainIsRefused) {
  TempDir dir;
  std::string bytes = RareBook(0);
  const uint32_t sectors = static_cast<uint32_t>(bytes.size() / 512 - 3);
  Put32(bytes, kSizeField, sectors * 512 + 1);
  testing::WriteFile(dir / "long.xls", bytes);
  Workbook book;
  book.tables[0][2][1] = "прежнее";
  try {
    ImportWorkbook(book, dir / "long.xls");
    ADD_FAILURE() << "accepted";
  } catch (const EWorkbookError& e) {
    EXPECT_NE(std::string(e.what()).find((dir / "long.xls").string()), std::string::npos)
        << e.what();
  }
  EXPECT_EQ(book.tables[0][2][1], "прежнее");
}

// The allocation table's sector named not in the header but in the second of two DIFAT sectors
// at the end of the file: the same cells are read.
TEST(CompoundFile, AllocationTablesNamedThroughSeveralDifatSectors) {
  TempDir dir;
  const std::string plain = RareBook(1);
  std::string bytes = plain;
  const uint32_t first = static_cast<uint32_t>(bytes.size() / 512 - 1);  // the next sector
  Put32(bytes, 0x4C, 0xFFFFFFFF);  // the header names no table sector
  Put32(bytes, 0x44, first);
  Put32(bytes, 0x48, 2);
  std::string difat(1024, '\xFF');
  Put32(difat, 508, first + 1);    // the first DIFAT sector: nothing, then the second
  Put32(difat, 512, 0);            // the second: the table is sector 0
  Put32(difat, 1020, 0xFFFFFFFE);  // end of the chain
  bytes += difat;
  testing::WriteFile(dir / "plain.xls", plain);
  testing::WriteFile(dir / "difat.xls", bytes);
  Workbook expected, read;
  ImportWorkbook(expected, dir / "plain.xls");
  ImportWorkbook(read, dir / "difat.xls");
  EXPECT_EQ(read.tables, expected.tables);
  EXPECT_EQ(read.tables[0][2][1], "Ёлкин😀");
}

// Repeat counts past 2^64 fill the read area and stop there: no overflow, nothing beyond it.
TEST(OdsReader, RepeatCountsPast2To64) {
  TempDir dir;
  const std::string huge = "18446744073709551617";  // 2^64 + 1
  const std::string sheet =
      "<table:table table:name=\"Л\"><table:table-row table:number-rows-repeated=\"2\">"
      "<table:table-cell/></table:table-row>"
      "<table:table-row table:number-rows-repeated=\"" +
      huge +
      "\">"
      "<table:table-cell table:number-columns-repeated=\"" +
      huge +
      "\" office:value-type=\"string\"><text:p>я</text:p></table:table-cell>"
      "</table:table-row></table:table>";
  const std::string empty = "<table:table table:name=\"П\"/>";
  testing::WriteOds(dir / "huge.ods", {sheet, empty, empty});
  Workbook book;
  ImportWorkbook(book, dir / "huge.ods");
  EXPECT_EQ(book.tables[0][2][0], "я");
  EXPECT_EQ(book.tables[0][41][48], "я");  // AW42, the last cell read of sheet 1
  EXPECT_EQ(book.tables[0][1][0], "");
  EXPECT_EQ(book.tables[0][2][49], "");  // AX: not read
}

// A pupil far below the rows read (B63 of sheet 1) is noted for the check in every format, once,
// without reading his row; data below sheet 3's rows and beyond the read columns are not.
TEST(WorkbookImport, APupilFarBelowTheRowsReadIsNoted) {
  TempDir dir;
  const fs::path xlsx = dir / "far.xlsx", ods = dir / "far.ods", xls = dir / "far.xls";
  lxw_workbook* wb = workbook_new(xlsx.c_str());
  lxw_worksheet* sheets[3];
  for (auto*& sheet : sheets) sheet = workbook_add_worksheet(wb, nullptr);
  worksheet_write_string(sheets[0], 62, 1, "Петров", nullptr);
  worksheet_write_string(sheets[0], 70, 1, "Сидоров", nullptr);
  worksheet_write_string(sheets[0], 5, 60, "за столбцами", nullptr);
  worksheet_write_string(sheets[2], 40, 0, "заметка", nullptr);
  ASSERT_EQ(workbook_close(wb), LXW_NO_ERROR);

  auto row = [](const std::string& cells) {
    return "<table:table-row>" + cells + "</table:table-row>";
  };
  const std::string text =
      "<table:table-cell office:value-type=\"string\"><text:p>т</text:p></table:table-cell>";
  testing::WriteOds(
      ods, {"<table:table table:name=\"1\"><table:table-row table:number-rows-repeated=\"62\">"
            "<table:table-cell/></table:table-row>" +
                row("<table:table-cell/>" + text) +
                "<table:table-row table:number-rows-repeated=\"1000000\">" + text +
                "</table:table-row></table:table>",
            "<table:table table:name=\"2\"/>",
            "<table:table table:name=\"3\"><table:table-row table:number-rows-repeated=\"40\">"
            "<table:table-cell/></table:table-row>" +
                row(text) + "</table:table>"});

  const std::string sst = Rec(0x00FC, U32(1) + U32(1) + Shared(u"Петров"));
  testing::WriteFile(
      xls, testing::CompoundFileWithStream(
               "Workbook",
               Stream(sst, {{Rec(0x00FD, Cell(62, 1) + U32(0)) + Rec(0x00FD, Cell(70, 1) + U32(0))},
                            {""},
                            {Rec(0x00FD, Cell(40, 0) + U32(0))}})));

  for (const fs::path& file : {xlsx, ods, xls}) {
    SCOPED_TRACE(file.filename().string());
    Workbook book;
    ImportWorkbook(book, file);
    EXPECT_EQ(book.unread, (std::vector<CellRef>{{0, 62, 1}}));
  }
}

}  // namespace
}  // namespace certfill
