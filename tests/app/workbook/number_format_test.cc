// What a cell shows under its number format, the same in the three readers: one table of cases
// (format, stored value, text the spreadsheet shows), written as a workbook in each format.
#include "app/workbook/number_format.h"

#include <gtest/gtest.h>
#include <xlsxwriter.h>

#include <algorithm>
#include <string>

#include "app/workbook/workbook_import.h"
#include "tests/app/workbook/xlsx_fixture.h"
#include "tests/support/test_support.h"
#include "text/code_page.h"

namespace certfill {
namespace {

struct Shown {
  const char* format;
  double value;
  const char* text;
  const char16_t* string = nullptr;  // a text cell instead of a number
  bool rendered = true;
};

// The texts are those a spreadsheet in a Russian locale shows: decimal comma, no-break space
// between thousands.
const Shown kShown[] = {
    {"General", 4.5, "4,5"},
    {"General", 3 * 1.1 - 0.3, "3"},  // 3.0000000000000004: 15 significant digits
    {"General", 1.0 / 3, "0,333333333333333"},
    {"0000000", 12346, "0012346"},
    {"00 0000000", 690012345, "69 0012345"},
    {"0", 2.5, "3"},  // halves away from zero
    {"0", -0.4, "0"},
    {"0.0", 4, "4,0"},
    {"0.00", 3 * 1.1 - 0.3, "3,00"},
    {"#,##0", 1234567, "1\u00A0234\u00A0567"},
    {"#,##0.00", -1234.567, "-1\u00A0234,57"},
    {"0.0#", 2.5, "2,5"},
    {"#.##", 0.5, ",5"},
    {"0%", 0.5, "50%"},
    {"0.0%", 0.0012, "0,1%"},
    {"0.00E+00", 12345.678, "1,23E+04"},
    {"##0.0E+0", 12345, "12,3E+3"},
    {"0.000,", 1234567, "1234,567"},
    {"\"№ \"0", 5, "№ 5"},
    {"0\\ \"шт.\"", 3, "3 шт."},
    {"0.00;[Red]-0.00;\"ноль\"", -3.456, "-3,46"},
    {"0.00;[Red]-0.00;\"ноль\"", 0, "ноль"},
    {"0;(0)", -5, "(5)"},
    {"[>100]0.0;0", 150, "150,0"},
    {"[>100]0.0;0", 7, "7"},
    {"[<0]\"минус \"0;0", -1, "минус 1"},
    {"[Blue]0.00", 2, "2,00"},
    {"#,##0.00\\ \"₽\"", 100, "100,00 ₽"},
    {"#,##0.00 [$₽-419]", 1234.5, "1\u00A0234,50 ₽"},
    {"_-* #,##0.00\\ \"₽\"_-;\\-* #,##0.00\\ \"₽\"_-;_-* \"-\"??\\ \"₽\"_-;_-@_-", 100,
     " 100,00 ₽ "},
    {"hh:mm", 0.5208333333333334, "12:30"},
    {"[h]:mm", 1.5, "36:00"},
    {"h:mm AM/PM", 0.75, "6:00 PM"},
    {"mm:ss", 0.0104166, "14:59"},  // 14:59,99: a clock time is cut to its seconds
    {"dd.mm.yyyy", 38051, "05.03.2004"},
    {"d mmmm yyyy", 38051.75, "05.03.2004"},  // every date as dd.mm.yyyy
    {"dd.mm.yyyy hh:mm", 38051.5, "05.03.2004 12:00"},
    {"@", 5, "5"},
    {"\"№ \"@", 0, "№ 12", u"12"},
    {"# ?/?", 0.5, "0,5", nullptr, false},  // a fraction: not rendered
};
constexpr int kValueColumn = 1;  // B; column A holds the format's code as text

std::filesystem::path WriteXlsx(const std::filesystem::path& file) {
  lxw_workbook* book = workbook_new(file.c_str());
  lxw_worksheet* sheet = workbook_add_worksheet(book, nullptr);
  workbook_add_worksheet(book, nullptr);
  workbook_add_worksheet(book, nullptr);
  for (int row = 0; row < static_cast<int>(std::size(kShown)); ++row) {
    const Shown& c = kShown[row];
    lxw_format* format = workbook_add_format(book);
    format_set_num_format(format, c.format);
    worksheet_write_string(sheet, row, 0, c.format, nullptr);
    if (c.string)
      worksheet_write_string(sheet, row, kValueColumn, text::Utf16ToUtf8(c.string).c_str(), format);
    else
      worksheet_write_number(sheet, row, kValueColumn, c.value, format);
  }
  if (workbook_close(book) != LXW_NO_ERROR) throw std::runtime_error("workbook_close failed");
  return file;
}

std::filesystem::path WriteXls(const std::filesystem::path& file) {
  using namespace testing::biff;
  std::string globals = Xf(0), cells;
  for (unsigned row = 0; row < std::size(kShown); ++row) {
    const Shown& c = kShown[row];
    const std::u16string code = text::Utf8ToUtf16(c.format);
    globals += Rec(0x041E, U16(164 + row) + String(code)) + Xf(164 + row);
    cells += Rec(0x0204, Cell(row, 0) + String(code));
    cells += c.string ? Rec(0x0204, Cell(row, kValueColumn, row + 1) + String(c.string))
                      : Rec(0x0203, Cell(row, kValueColumn, row + 1) + Double(c.value));
  }
  testing::WriteFile(
      file, testing::CompoundFileWithStream("Workbook", Stream(globals, {{cells}, {""}, {""}})));
  return file;
}

// formats.ods is the workbook WriteXlsx writes, saved as .ods by LibreOffice Calc 7.4 in a
// Russian locale: the number styles as that program writes them.
TEST(NumberFormats, EveryReaderShowsWhatTheSpreadsheetShows) {
  testing::TempDir dir;
  const std::filesystem::path files[] = {
      WriteXlsx(dir / "formats.xlsx"), WriteXls(dir / "formats.xls"),
      testing::SourceDir() / "tests/app/workbook/data/formats.ods"};
  for (const std::filesystem::path& file : files) {
    SCOPED_TRACE(file.extension().string());
    Workbook book;
    ImportWorkbook(book, file);
    for (int row = 0; row < static_cast<int>(std::size(kShown)); ++row) {
      const Shown& c = kShown[row];
      EXPECT_EQ(book.tables[0][row][kValueColumn], c.text) << c.format << " with " << c.value;
      const bool said =
          std::any_of(book.unrendered.begin(), book.unrendered.end(), [&](const UnrenderedCell& u) {
            return u.cell == CellRef{0, row, kValueColumn};
          });
      EXPECT_EQ(said, !c.rendered) << c.format;
    }
  }
}

// Codes a clerk's spreadsheet rarely writes: the system's time, other numerals, a code longer
// than a spreadsheet takes (shown as General and said, whatever it holds).
TEST(NumberFormat, RareAndHostileCodes) {
  const Shown cases[] = {
      {"[$-F400]h:mm:ss\\ AM/PM", 0.75, "18:00:00"},
      {"[DBNum1]0", 12, "12", nullptr, false},
      {"B20", 12, "12", nullptr, false},
      {"[h]:mm", -0.5, "-0,5", nullptr, false},  // a negative time
  };
  for (const Shown& c : cases) {
    const ShownNumber shown = NumberFormat(c.format).Show(c.value, DateSystem::k1900);
    EXPECT_EQ(shown.text, c.text) << c.format;
    EXPECT_EQ(shown.rendered, c.rendered) << c.format;
  }
  const std::string long_code = "0." + std::string(kMaxFormatCode, '0');
  EXPECT_FALSE(NumberFormat(long_code).Show(1, DateSystem::k1900).rendered);
  EXPECT_TRUE(
      NumberFormat(long_code.substr(0, kMaxFormatCode)).Show(1, DateSystem::k1900).rendered);
}

}  // namespace
}  // namespace certfill
