// A cell's number format, as a spreadsheet in a Russian locale applies it: the text a cell shows
// for its value. A format is parsed once, for the style that carries it, and then shows any
// number of values. Codes are written as .xlsx and .xls files store them ("." the decimal point
// and "," the thousands separator of the code); the text shows a decimal comma and a no-break
// space between thousands.
//
// Shown as the spreadsheet shows them:
//  - General; the digit placeholders 0 # ?; the decimal point; "," between placeholders
//    (thousands) and after them (÷1000 each); % (×100); scientific E+ E- (with an exponent that
//    is a multiple of the integer placeholders when they hold a #);
//  - literal text in quotes, after \, and the characters that stand for themselves; _x as a
//    space; *x fills nothing; colours; locale and currency tags ([$₽-419] shows «₽»);
//  - sections positive;negative;zero;text and conditions ([>100]); @ for the cell's text;
//  - dates as dd.mm.yyyy whatever their codes; times (h hh [h] m mm [m] s ss [s], fractions
//    of a second, AM/PM, A/P) as their codes say; a date and time as the date dd.mm.yyyy, a
//    space and the time;
//  - "BOOLEAN" (a number with an OpenDocument boolean style): ИСТИНА or ЛОЖЬ.
// Not rendered, the General text shown instead and `rendered` false: fractions (# ?/?), other
// numerals and calendars ([DBNum1], [NatNum1], [~buddhist], B1, B2), and dates and times the
// spreadsheet cannot show either (before the year 1 or after 9999, a negative time).
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "app/workbook/cell_text.h"

namespace certfill {

// A longer code is not rendered (a spreadsheet takes 255 characters).
inline constexpr size_t kMaxFormatCode = 1000;

// What a number shows, and whether its format was rendered (else `text` is the General text).
struct ShownNumber {
  std::string text;
  bool rendered = true;
};

class NumberFormat {
 public:
  NumberFormat();  // General
  explicit NumberFormat(std::string_view code);
  // A format known only by what `description` says of it (a built-in id whose look depends on
  // the spreadsheet's language): not rendered, and `description` stands for its code.
  static NumberFormat Unknown(std::string description);
  NumberFormat(const NumberFormat&);
  NumberFormat(NumberFormat&&) noexcept;
  NumberFormat& operator=(const NumberFormat&);
  NumberFormat& operator=(NumberFormat&&) noexcept;
  ~NumberFormat();

  const std::string& code() const { return code_; }
  bool general() const { return general_; }
  // Whether the format has a section for texts, which ShowText applies.
  bool shows_text() const { return !texts_.empty(); }

  // `value` as the format shows it (after ShownValue); dates counted in `dates`.
  ShownNumber Show(double value, DateSystem dates) const;
  // A text cell's text as the format's text section shows it; the text itself without one.
  std::string ShowText(std::string_view text) const;

  struct Token;
  struct Section;

 private:
  std::string code_;
  bool general_ = true;
  bool renderable_ = true;
  bool boolean_ = false;
  bool conditional_ = false;      // a section for numbers has a condition
  std::vector<Section> numbers_;  // the sections for numbers, in order
  std::vector<Section> texts_;    // the section for texts, if any
};

// The code of a built-in number format id of .xlsx and .xls files (0-4, 9-22, 45-49), as a
// Russian spreadsheet shows it; empty for the ids whose look depends on the spreadsheet's
// language (currency, accounting, East Asian dates) or that have none.
std::string_view BuiltInFormatCode(int id);

// The number formats of a workbook's cell styles: each style shows a format id, which is the
// workbook's own code for it or a built-in one. A format is parsed the first time a cell shows
// it, once for every style that uses it, so that neither many styles nor long codes cost what
// the cells read do not use. An id without a code is shown as General and said
// (NumberFormat::Unknown).
class StyleFormats {
 public:
  StyleFormats() = default;
  // `codes`: the workbook's own codes by id; `style_ids`: the format id of each style in order.
  StyleFormats(std::unordered_map<int, std::string> codes, std::vector<int> style_ids);

  // The format of cell style `style`; General for a style the workbook does not have.
  const NumberFormat& Of(size_t style);

 private:
  std::unordered_map<int, std::string> codes_;
  std::vector<int> style_ids_;
  std::vector<const NumberFormat*> by_style_;
  std::unordered_map<int, std::unique_ptr<NumberFormat>> parsed_;
};

}  // namespace certfill
