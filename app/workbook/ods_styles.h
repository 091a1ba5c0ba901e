// The styles of an OpenDocument spreadsheet that decide what its cells show: the number styles
// (each turned into the format code number_format.h renders: <number:number> with its digits,
// grouping and embedded texts, percent, currency symbols, scientific numbers, dates, times,
// booleans, text, and the style maps that make sections of them; fractions become a code that
// is not rendered, and a date's era, quarter or week add nothing to a date shown dd.mm.yyyy),
// the cell styles that name them (through their parents), and the sheet styles that hide a
// sheet. Fed the elements inside <office:styles> and <office:automatic-styles> of styles.xml and
// content.xml as they stream by.
#pragma once

#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "app/workbook/number_format.h"

namespace certfill {

class OdsStyles {
 public:
  // An element inside a styles container: its name as "namespace-uri local-name" and expat's
  // attributes, names alike; its end; the text inside it.
  void Start(std::string_view name, const char** attrs);
  void End(std::string_view name);
  void Text(std::string_view text);

  // The number format of a cell style, through its parents; General when it has none. Each
  // style's format is made once.
  const NumberFormat& FormatOf(std::string_view cell_style);
  // Whether a sheet with this style is hidden.
  bool HidesTable(std::string_view table_style) const;

  // The format code of a number style and its maps, as number_format.h reads it.
  std::string Code(const std::string& data_style) const;

 private:
  struct DataStyle {
    std::string code;
    std::vector<std::pair<std::string, std::string>> maps;  // condition, style applied
  };
  struct CellStyle {
    std::string parent, data_style;
  };

  std::unordered_map<std::string, DataStyle> data_styles_;
  std::unordered_map<std::string, CellStyle> cell_styles_;
  std::unordered_set<std::string> hidden_tables_;
  std::unordered_map<std::string, NumberFormat> formats_;

  // The style element being read.
  int depth_ = 0;
  int style_depth_ = 0;  // of the number, cell or table style being read; 0 outside one
  std::string style_name_;
  enum class Family { kNone, kCell, kTable, kNumber, kPercentage, kTime, kOther } family_{};
  CellStyle cell_;
  DataStyle data_;
  bool elapsed_ = false;  // a time style that does not wrap at 24 hours
  // The element of a number style whose text is read, and that text.
  enum class Texts { kNone, kLiteral, kEmbedded, kFill } texts_ = Texts::kNone;
  std::string text_;
  // A <number:number> being read: its integer code waits for its embedded texts.
  struct Digits {
    int min_integer = 0;
    bool grouping = false;
    std::vector<std::pair<int, std::string>> embedded;  // position, text
    std::string after;                                  // the fraction and scaling
  } digits_;
  int embedded_position_ = 0;
};

}  // namespace certfill
