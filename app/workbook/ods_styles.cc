/*
 * Turns the style elements of an OpenDocument spreadsheet, fed one at a time as a parser streams
 * them, into format codes and lookup tables. Start opens a style only when none is open, noting
 * its family and depth. Child elements then either add pieces to the style's code or mark a table
 * as hidden. End stores the style under its name once its own element closes, and Text gathers
 * literal text only while a literal element is open. Code joins a stored style with its map
 * sections, and FormatOf walks cell-style parents to a data style and caches the NumberFormat.
 */
#include "app/workbook/ods_styles.h"

#include <algorithm>
#include <charconv>
#include <cstring>

namespace certfill {

namespace {

// Each namespace ends in a space because names arrive as "uri local". In strips that exact prefix,
// so only a name in the given namespace gives a non-empty local part.
constexpr std::string_view kStyle = "urn:oasis:names:tc:opendocument:xmlns:style:1.0 ";
constexpr std::string_view kNumber = "urn:oasis:names:tc:opendocument:xmlns:datastyle:1.0 ";
constexpr std::string_view kTable = "urn:oasis:names:tc:opendocument:xmlns:table:1.0 ";
constexpr std::string_view kLoext =
    "urn:org:documentfoundation:names:experimental:office:xmlns:loext:1.0 ";

// "local" when `name` is in namespace `ns`, else empty.
std::string_view In(std::string_view ns, std::string_view name) {
  return name.substr(0, ns.size()) == ns ? name.substr(ns.size()) : std::string_view();
}

// attrs is expat's null-terminated array of name and value pairs. An absent attribute gives an
// empty view, which every caller treats as "not set".
std::string_view Attribute(const char** attrs, std::string_view ns, std::string_view local) {
  for (; *attrs; attrs += 2)
    if (In(ns, attrs[0]) == local) return attrs[1];
  return {};
}

// from_chars leaves n alone when it cannot parse, so empty, non-numeric or overflowing text yields
// `missing`. Leading digits are still taken, so "12px" gives 12.
int Number(std::string_view text, int missing) {
  int n = missing;
  std::from_chars(text.data(), text.data() + text.size(), n);
  return n;
}

// `text` as a literal of a format code: in quotes, a quote itself after a backslash.
std::string Quoted(std::string_view text) {
  std::string out = "\"";
  // A quote closes the literal, adds an escaped quote, and reopens it. For example, a"b becomes
  // "a"\""b".
  for (char c : text) out += c == '"' ? std::string("\"\\\"\"") : std::string(1, c);
  return out + "\"";
}

// "value()>=0" as "[>=0]"; a condition of another form as a bracket no format knows, so that
// the format is not rendered rather than shown wrong.
std::string Condition(std::string_view condition) {
  constexpr std::string_view kValue = "value()";
  if (condition.substr(0, kValue.size()) != kValue) return "[?]";
  std::string rest(condition.substr(kValue.size()));
  rest.erase(std::remove(rest.begin(), rest.end(), ' '), rest.end());
  // For example, "value() != 0" becomes "[<>0]".
  if (rest.substr(0, 2) == "!=") rest.replace(0, 2, "<>");
  return "[" + rest + "]";
}

}  // namespace

void OdsStyles::Start(std::string_view name, const char** attrs) {
  ++depth_;
  // Only elements at the level of a container's children can open a style. style_name_ is
  // overwritten for every such element, even one that opens no style.
  if (!style_depth_) {
    style_name_ = std::string(Attribute(attrs, kStyle, "name"));
    const std::string_view style = In(kStyle, name), number = In(kNumber, name);
    family_ = Family::kNone;
    elapsed_ = false;
    if (style == "style") {
      const std::string_view family = Attribute(attrs, kStyle, "family");
      if (family == "table-cell") {
        family_ = Family::kCell;
        cell_ = {std::string(Attribute(attrs, kStyle, "parent-style-name")),
                 std::string(Attribute(attrs, kStyle, "data-style-name"))};
      } else if (family == "table") {
        family_ = Family::kTable;
      }
    } else if (number == "number-style" || number == "currency-style" || number == "date-style" ||
               number == "boolean-style" || number == "text-style") {
      family_ = Family::kNumber;
    } else if (number == "percentage-style") {
      family_ = Family::kPercentage;
    } else if (number == "time-style") {
      family_ = Family::kTime;
      // Hours that do not wrap at 24 become the bracketed elapsed form in the hours element below.
      elapsed_ = Attribute(attrs, kNumber, "truncate-on-overflow") == "false";
    }
    if (family_ != Family::kNone) {
      // The depth lets End find the style's own closing tag. data_ is reset so that no code from
      // the previous style leaks into this one.
      style_depth_ = depth_;
      data_ = {};
    }
    return;
  }
  if (family_ == Family::kTable) {
    if (In(kStyle, name) == "table-properties" && Attribute(attrs, kTable, "display") == "false")
      hidden_tables_.insert(style_name_);
    return;
  }
  // A cell style's children add nothing, because its parent and data style came from its opening
  // element.
  if (family_ == Family::kCell) return;
  if (In(kStyle, name) == "map") {
    // With the style itself, three maps make the four sections a format may have.
    if (data_.maps.size() < 3)
      data_.maps.emplace_back(Attribute(attrs, kStyle, "condition"),
                              Attribute(attrs, kStyle, "apply-style-name"));
    return;
  }
  const std::string_view part = In(kNumber, name);
  const bool long_form = Attribute(attrs, kNumber, "style") == "long";
  std::string& code = data_.code;
  // The integer part must wait for End, because embedded texts arrive as children. Only the
  // decimals and the scaling are built here.
  if (part == "number") {
    digits_ = {};
    digits_.min_integer = Number(Attribute(attrs, kNumber, "min-integer-digits"), 0);
    digits_.grouping = Attribute(attrs, kNumber, "grouping") == "true";
    const std::string_view places = Attribute(attrs, kNumber, "decimal-places");
    std::string_view least = Attribute(attrs, kNumber, "min-decimal-places");
    if (least.empty()) least = Attribute(attrs, kLoext, "min-decimal-places");
    if (places.empty()) {
      digits_.after = "General";  // as many decimals as the number has
    } else {
      // decimal-places 2 with a minimum of 1 gives ".0#". Without a minimum it gives ".00", and
      // with 0 places there is no decimal part.
      const int most = std::clamp(Number(places, 0), 0, 30);
      const int shown = std::clamp(Number(least, most), 0, most);
      if (most > 0) digits_.after = "." + std::string(shown, '0') + std::string(most - shown, '#');
    }
    // Each factor of 1000 adds a scaling comma, so a factor of 1000000 gives ",,".
    for (int factor = Number(Attribute(attrs, kNumber, "display-factor"), 1); factor >= 1000;
         factor /= 1000)
      digits_.after += ',';
  } else if (part == "embedded-text") {
    embedded_position_ = Number(Attribute(attrs, kNumber, "position"), 0);
    texts_ = Texts::kEmbedded;
  } else if (part == "scientific-number") {
    const int min_integer = std::max(Number(Attribute(attrs, kNumber, "min-integer-digits"), 1), 1);
    const int interval = Number(Attribute(attrs, kNumber, "exponent-interval"), 1);
    const int places = std::clamp(Number(Attribute(attrs, kNumber, "decimal-places"), 0), 0, 30);
    // An interval of 3 with one integer digit and 2 places gives "##0.00E+00".
    code += std::string(std::max(interval - min_integer, 0), '#') + std::string(min_integer, '0');
    if (places > 0) code += "." + std::string(places, '0');
    code += Attribute(attrs, kNumber, "forced-exponent-sign") == "false" ? "E-" : "E+";
    code += std::string(
        std::clamp(Number(Attribute(attrs, kNumber, "min-exponent-digits"), 2), 1, 5), '0');
  } else if (part == "fraction") {
    code += "# ?/?";  // not rendered
  } else if (part == "text" || part == "currency-symbol") {
    texts_ = Texts::kLiteral;
  } else if (part == "fill-character") {
    texts_ = Texts::kFill;
  } else if (part == "text-content") {
    code += "@";
  } else if (part == "boolean") {
    // This is an assignment, so it replaces any code already built for the style.
    code = "BOOLEAN";
  } else if (part == "day") {
    code += long_form ? "dd" : "d";
  } else if (part == "month") {
    code += Attribute(attrs, kNumber, "textual") == "true" ? "mmm" : long_form ? "mm" : "m";
  } else if (part == "year") {
    code += long_form ? "yyyy" : "yy";
  } else if (part == "day-of-week") {
    code += "dddd";
  } else if (part == "hours") {
    code += elapsed_ ? (long_form ? "[hh]" : "[h]") : (long_form ? "hh" : "h");
  } else if (part == "minutes") {
    code += long_form ? "mm" : "m";
  } else if (part == "seconds") {
    code += long_form ? "ss" : "s";
    const int places = std::clamp(Number(Attribute(attrs, kNumber, "decimal-places"), 0), 0, 3);
    if (places > 0) code += "." + std::string(places, '0');
  } else if (part == "am-pm") {
    code += "AM/PM";
  }
}

void OdsStyles::End(std::string_view name) {
  // depth is the depth of the element now closing, taken before the decrement.
  const int depth = depth_--;
  if (!style_depth_) return;
  if (depth == style_depth_) {
    style_depth_ = 0;
    if (family_ == Family::kCell) {
      cell_styles_[style_name_] = std::move(cell_);
    } else if (family_ != Family::kTable) {
      // A code too long to render is kept just too long, so that no copy of it costs more.
      if (data_.code.size() > kMaxFormatCode) data_.code.resize(kMaxFormatCode + 1);
      data_styles_[style_name_] = std::move(data_);
    }
    return;
  }
  const std::string_view part = In(kNumber, name);
  if (part == "number") {
    // The integer digits, right to left, with the embedded texts where they stand: a text at
    // position 7 has seven digits after it.
    int places = std::max(digits_.min_integer, 1);
    for (const auto& e : digits_.embedded) places = std::max(places, e.first);
    // Grouping needs at least four places. With one required digit the loop gives "#,##0".
    if (digits_.grouping) places = std::max(places, 4);
    std::string integer;
    // A text at position p+1 goes just before digit p. For example, position 2 with one required
    // digit gives "\"x\"#0".
    for (int p = places - 1; p >= 0; --p) {
      for (const auto& e : digits_.embedded)
        if (e.first == p + 1) integer += Quoted(e.second);
      integer += p < digits_.min_integer ? '0' : '#';
      if (digits_.grouping && p == places - 1) integer += ',';
    }
    for (const auto& e : digits_.embedded)
      if (e.first == 0) integer += Quoted(e.second);
    // With no decimal-places the whole number becomes General, and its integer digits and embedded
    // texts are dropped.
    data_.code += digits_.after == "General" ? "General" : integer + digits_.after;
  } else if (texts_ == Texts::kEmbedded && part == "embedded-text") {
    digits_.embedded.emplace_back(embedded_position_, std::move(text_));
  } else if (texts_ == Texts::kLiteral && (part == "text" || part == "currency-symbol")) {
    if (family_ == Family::kPercentage) {
      // The percent sign of a percentage style is the one that multiplies by 100.
      size_t from = 0;
      // Only the percent signs stay unquoted. For example, "50 %" gives "\"50 \"%\"\"".
      for (size_t at; (at = text_.find('%', from)) != std::string::npos; from = at + 1)
        data_.code += Quoted(std::string_view(text_).substr(from, at - from)) + "%";
      data_.code += Quoted(std::string_view(text_).substr(from));
    } else {
      data_.code += Quoted(text_);
    }
  } else if (texts_ == Texts::kFill && part == "fill-character") {
    data_.code += "* ";
  } else {
    // A nested element closing inside a literal keeps the text gathered so far.
    return;
  }
  texts_ = Texts::kNone;
  text_.clear();
}

void OdsStyles::Text(std::string_view text) {
  // Text outside a text-carrying element of a number style is ignored.
  if (texts_ != Texts::kNone) text_ += text;
}

std::string OdsStyles::Code(const std::string& data_style) const {
  auto it = data_styles_.find(data_style);
  // An unknown or empty style name gives an empty code.
  if (it == data_styles_.end()) return "";
  // Each map is a section with its condition; the style itself is the last section.
  std::string code;
  for (const auto& [condition, applied] : it->second.maps) {
    auto section = data_styles_.find(applied);
    // A map whose style is not known adds an empty section. For example, a map "value()>=0"
    // applying a style coded "0.00", on a style coded "-0.00", gives "[>=0]0.00;-0.00".
    code +=
        Condition(condition) + (section == data_styles_.end() ? "" : section->second.code) + ";";
  }
  return code + it->second.code;
}

const NumberFormat& OdsStyles::FormatOf(std::string_view cell_style) {
  auto known = formats_.find(std::string(cell_style));
  if (known != formats_.end()) return known->second;
  // The data style of the style or of the nearest parent that names one.
  std::string name(cell_style), data_style;
  // The limit of 16 steps ends a parent cycle. The walk also stops at the first data style found,
  // or at a name that is not a cell style.
  for (int depth = 0; depth < 16 && data_style.empty(); ++depth) {
    auto style = cell_styles_.find(name);
    if (style == cell_styles_.end()) break;
    data_style = style->second.data_style;
    name = style->second.parent;
  }
  // formats_ is node-based, so the returned reference stays valid when later insertions rehash the
  // map.
  return formats_.emplace(std::string(cell_style), NumberFormat(Code(data_style))).first->second;
}

bool OdsStyles::HidesTable(std::string_view table_style) const {
  // The set holds table style names whose table-properties set display to false.
  return hidden_tables_.count(std::string(table_style)) > 0;
}

}  // namespace certfill
