#include "app/workbook/number_format.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <memory>
#include <utility>

namespace certfill {

namespace {

constexpr char kNoBreakSpace[] = "\u00A0";

enum class Kind : uint8_t {
  kLiteral,
  kDigit,  // text: "0", "#" or "?"
  kPoint,  // the decimal point
  kComma,  // "," of the code: thousands or ÷1000, as it stands
  kPercent,
  kExponent,   // text: "E" or "e"; width 1 when the sign of a positive exponent shows
  kTextValue,  // @
  kGeneral,
  kFill,  // *x: fills the column's width, which a text has not
  kYear,
  kMonthOrMinute,
  kMonth,
  kDay,
  kHour,
  kMinute,
  kSecond,
  kSecondFraction,  // width: decimals of a second
  kAmPm,            // text: "AM/PM", "am/pm", "A/P", …
  kElapsedHour,
  kElapsedMinute,
  kElapsedSecond,
};

bool IsDate(Kind k) {
  return k == Kind::kYear || k == Kind::kMonth || k == Kind::kDay;
}
bool IsTime(Kind k) {
  return k == Kind::kHour || k == Kind::kMinute || k == Kind::kSecond ||
         k == Kind::kSecondFraction || k == Kind::kAmPm || k == Kind::kElapsedHour ||
         k == Kind::kElapsedMinute || k == Kind::kElapsedSecond;
}

char Lower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool StartsWithNoCase(std::string_view s, std::string_view head) {
  if (s.size() < head.size()) return false;
  for (size_t i = 0; i < head.size(); ++i)
    if (Lower(s[i]) != Lower(head[i])) return false;
  return true;
}

// The length of the UTF-8 character at s[i].
size_t CharLength(std::string_view s, size_t i) {
  const unsigned char lead = static_cast<unsigned char>(s[i]);
  const size_t n = lead < 0xC0 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
  return std::min(n, s.size() - i);
}

// A number as its decimal digits: value = 0.digits × 10^point, no leading or trailing zeros in
// `digits` (empty for zero).
struct Decimal {
  std::string digits;
  int point = 0;
};

// |value| with the 15 significant digits it shows (integers below 2^53 whole), as ShownValue
// rounds it.
Decimal ToDecimal(double value) {
  Decimal d;
  value = std::fabs(value);
  if (value == 0 || !std::isfinite(value)) return d;
  char buf[48];
  if (value < 9007199254740992.0 && value == std::trunc(value)) {
    const auto end = std::to_chars(buf, buf + sizeof buf, static_cast<uint64_t>(value)).ptr;
    d.digits.assign(buf, end);
    d.point = static_cast<int>(d.digits.size());
  } else {
    const auto end =
        std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific, 14).ptr;
    const std::string_view s(buf, static_cast<size_t>(end - buf));  // "d.ddddddddddddddde+XX"
    const size_t e = s.find('e');
    d.digits = std::string(1, s[0]) + std::string(s.substr(2, e - 2));
    int exponent = 0;
    std::from_chars(s.data() + e + (s[e + 1] == '+' ? 2 : 1), s.data() + s.size(), exponent);
    d.point = exponent + 1;
  }
  while (!d.digits.empty() && d.digits.back() == '0') d.digits.pop_back();
  return d;
}

// Rounds half away from zero to `decimals` places after the point.
void Round(Decimal& d, int decimals) {
  const long keep = static_cast<long>(d.point) + decimals;
  if (keep >= static_cast<long>(d.digits.size())) return;
  if (keep < 0) {
    d = {};
    return;
  }
  const bool up = d.digits[static_cast<size_t>(keep)] >= '5';
  d.digits.resize(static_cast<size_t>(keep));
  if (up) {
    while (!d.digits.empty() && d.digits.back() == '9') d.digits.pop_back();
    if (d.digits.empty()) {
      d.digits = "1";
      ++d.point;
    } else {
      ++d.digits.back();
    }
  }
  while (!d.digits.empty() && d.digits.back() == '0') d.digits.pop_back();
}

// The digits before the point ("" for less than 1) and the first `n` after it.
std::string IntegerDigits(const Decimal& d) {
  if (d.digits.empty() || d.point <= 0) return "";
  std::string out = d.digits.substr(0, static_cast<size_t>(d.point));
  out.resize(static_cast<size_t>(d.point), '0');
  return out;
}
std::string FractionDigits(const Decimal& d, int n) {
  std::string out;
  for (int j = 0; j < n; ++j) {
    const long at = static_cast<long>(d.point) + j;
    out += at >= 0 && at < static_cast<long>(d.digits.size()) ? d.digits[static_cast<size_t>(at)]
                                                              : '0';
  }
  return out;
}

struct Condition {
  enum Op { kNone, kLess, kLessEqual, kGreater, kGreaterEqual, kEqual, kNotEqual } op = kNone;
  double value = 0;

  bool Holds(double v) const {
    switch (op) {
      case kLess:
        return v < value;
      case kLessEqual:
        return v <= value;
      case kGreater:
        return v > value;
      case kGreaterEqual:
        return v >= value;
      case kEqual:
        return v == value;
      case kNotEqual:
        return v != value;
      case kNone:
        break;
    }
    return true;
  }
};

// "h", "hh", "mm", "s", … (the inside of [h], an elapsed time): the unit's letter, else 0.
char ElapsedUnit(std::string_view inside) {
  if (inside.empty()) return 0;
  const char unit = Lower(inside[0]);
  if (unit != 'h' && unit != 'm' && unit != 's') return 0;
  for (char c : inside)
    if (Lower(c) != unit) return 0;
  return unit;
}

// "[<=100" without its bracket: the condition, or kNone when it is none.
Condition ParseCondition(std::string_view s) {
  Condition c;
  size_t i = 0;
  auto take = [&](std::string_view op) {
    if (s.substr(0, op.size()) != op) return false;
    i = op.size();
    return true;
  };
  if (take("<=")) {
    c.op = Condition::kLessEqual;
  } else if (take(">=")) {
    c.op = Condition::kGreaterEqual;
  } else if (take("<>")) {
    c.op = Condition::kNotEqual;
  } else if (take("<")) {
    c.op = Condition::kLess;
  } else if (take(">")) {
    c.op = Condition::kGreater;
  } else if (take("=")) {
    c.op = Condition::kEqual;
  } else {
    return c;
  }
  std::string_view number = s.substr(i);
  while (!number.empty() && number.front() == ' ') number.remove_prefix(1);
  auto [end, ec] = std::from_chars(number.data(), number.data() + number.size(), c.value);
  if (ec != std::errc() || end != number.data() + number.size()) c.op = Condition::kNone;
  return c;
}

}  // namespace

struct NumberFormat::Token {
  Kind kind;
  std::string text;
  int width = 0;
};

struct NumberFormat::Section {
  std::vector<Token> tokens;
  Condition condition;
  bool renderable = true;
  bool has_date = false, has_time = false, has_digits = false, has_text = false;
  bool has_general = false;
  // Numbers: placeholders before the point, after it, and of the exponent; thousands grouped;
  // the power of ten the value is scaled by (% and trailing commas); scientific.
  int integer_places = 0, fraction_places = 0, exponent_places = 0;
  bool grouping = false, scientific = false, engineering = false;
  int scale = 0;
  int second_decimals = 0;

  bool percent = false;
  bool fraction_pads = false;  // a 0 or ? after the point: it shows even for a whole number

  void Parse(std::string_view code);
  void Classify();
  void Scientific(Decimal& d, int& exponent) const;
  std::string Number(double value, bool minus) const;
  bool DateTime(double value, DateSystem dates, std::string& out) const;
  std::string Text(std::string_view text) const;
};

void NumberFormat::Section::Parse(std::string_view s) {
  auto literal = [&](std::string_view text) {
    if (text.empty()) return;
    if (!tokens.empty() && tokens.back().kind == Kind::kLiteral)
      tokens.back().text += text;
    else
      tokens.push_back({Kind::kLiteral, std::string(text)});
  };
  auto run = [&](size_t i, char letter) {
    size_t n = 0;
    while (i + n < s.size() && Lower(s[i + n]) == letter) ++n;
    return n;
  };
  for (size_t i = 0; i < s.size();) {
    const char c = s[i];
    const char lc = Lower(c);
    if (c == '"') {
      const size_t close = s.find('"', i + 1);
      const size_t end = close == std::string_view::npos ? s.size() : close;
      literal(s.substr(i + 1, end - i - 1));
      i = end + 1;
    } else if (c == '\\' || c == '_' || c == '*') {
      if (i + 1 >= s.size()) {
        ++i;
        continue;
      }
      const size_t n = CharLength(s, i + 1);
      if (c == '\\') literal(s.substr(i + 1, n));
      if (c == '_') literal(" ");  // a space as wide as the character
      if (c == '*') tokens.push_back({Kind::kFill, ""});
      i += 1 + n;
    } else if (c == '[') {
      const size_t close = s.find(']', i + 1);
      if (close == std::string_view::npos) {
        renderable = false;
        break;
      }
      const std::string_view inside = s.substr(i + 1, close - i - 1);
      i = close + 1;
      const Condition cond = ParseCondition(inside);
      if (cond.op != Condition::kNone) {
        condition = cond;
      } else if (StartsWithNoCase(inside, "$-F400")) {
        // The system's long time, whatever codes follow: in Russian, hh:mm:ss.
        tokens.clear();
        Parse("hh:mm:ss");
        return;
      } else if (!inside.empty() && inside.front() == '$') {
        // [$₽-419]: the currency text before the locale, [$-F800]: a locale only.
        const size_t dash = inside.find('-');
        literal(inside.substr(1, dash == std::string_view::npos ? dash : dash - 1));
      } else if (const char unit = ElapsedUnit(inside)) {
        const Kind k = unit == 'h'   ? Kind::kElapsedHour
                       : unit == 'm' ? Kind::kElapsedMinute
                                     : Kind::kElapsedSecond;
        tokens.push_back({k, "", static_cast<int>(inside.size())});
      } else {
        static constexpr std::string_view kColours[] = {"black",   "blue", "cyan",  "green",
                                                        "magenta", "red",  "white", "yellow"};
        const bool colour =
            std::any_of(std::begin(kColours), std::end(kColours),
                        [&](std::string_view name) {
                          return inside.size() == name.size() && StartsWithNoCase(inside, name);
                        }) ||
            StartsWithNoCase(inside, "color");
        if (!colour) renderable = false;  // [DBNum1], [NatNum1], [~buddhist], …
      }
    } else if (c == '0' || c == '#' || c == '?') {
      tokens.push_back({Kind::kDigit, std::string(1, c)});
      ++i;
    } else if (c == '.') {
      tokens.push_back({Kind::kPoint, "."});
      ++i;
    } else if (c == ',') {
      tokens.push_back({Kind::kComma, ","});
      ++i;
    } else if (c == '%') {
      tokens.push_back({Kind::kPercent, "%"});
      ++i;
    } else if (c == '@') {
      tokens.push_back({Kind::kTextValue, "@"});
      ++i;
    } else if (lc == 'e' && i + 1 < s.size() && (s[i + 1] == '+' || s[i + 1] == '-')) {
      tokens.push_back({Kind::kExponent, std::string(1, c), s[i + 1] == '+' ? 1 : 0});
      i += 2;
    } else if (StartsWithNoCase(s.substr(i), "general")) {
      tokens.push_back({Kind::kGeneral, ""});
      i += 7;
    } else if (StartsWithNoCase(s.substr(i), "am/pm") || StartsWithNoCase(s.substr(i), "a/p")) {
      const size_t n = StartsWithNoCase(s.substr(i), "am/pm") ? 5 : 3;
      tokens.push_back({Kind::kAmPm, std::string(s.substr(i, n))});
      i += n;
    } else if (lc == 'b' && i + 1 < s.size() && (s[i + 1] == '1' || s[i + 1] == '2')) {
      renderable = false;  // another calendar
      i += 2;
    } else if (lc == 'y' || lc == 'd' || lc == 'm' || lc == 'h' || lc == 's') {
      const size_t n = run(i, lc);
      const Kind k = lc == 'y'   ? Kind::kYear
                     : lc == 'd' ? Kind::kDay
                     : lc == 'm' ? (n > 2 ? Kind::kMonth : Kind::kMonthOrMinute)
                     : lc == 'h' ? Kind::kHour
                                 : Kind::kSecond;
      tokens.push_back({k, "", static_cast<int>(n)});
      i += n;
    } else {
      const size_t n = CharLength(s, i);
      literal(s.substr(i, n));
      i += n;
    }
  }
  Classify();
}

void NumberFormat::Section::Classify() {
  // m and mm are minutes right after an hour or right before a second, else months.
  auto neighbour = [&](size_t i, int step) -> const Token* {
    for (long j = static_cast<long>(i) + step; j >= 0 && j < static_cast<long>(tokens.size());
         j += step) {
      const Kind k = tokens[static_cast<size_t>(j)].kind;
      if (IsDate(k) || IsTime(k) || k == Kind::kMonthOrMinute)
        return &tokens[static_cast<size_t>(j)];
    }
    return nullptr;
  };
  for (size_t i = 0; i < tokens.size(); ++i) {
    if (tokens[i].kind != Kind::kMonthOrMinute) continue;
    const Token* before = neighbour(i, -1);
    const Token* after = neighbour(i, +1);
    const bool minute =
        (before && (before->kind == Kind::kHour || before->kind == Kind::kElapsedHour)) ||
        (after && (after->kind == Kind::kSecond || after->kind == Kind::kElapsedSecond));
    tokens[i].kind = minute ? Kind::kMinute : Kind::kMonth;
  }
  for (const Token& t : tokens) {
    has_date = has_date || IsDate(t.kind);
    has_time = has_time || IsTime(t.kind);
    has_text = has_text || t.kind == Kind::kTextValue;
    has_general = has_general || t.kind == Kind::kGeneral;
  }
  if (has_date || has_time) {
    // Points, digits and commas are the date's separators, except the decimals of a second.
    for (size_t i = 0; i < tokens.size(); ++i) {
      Token& t = tokens[i];
      if (t.kind == Kind::kPoint && i > 0 &&
          (tokens[i - 1].kind == Kind::kSecond || tokens[i - 1].kind == Kind::kElapsedSecond) &&
          i + 1 < tokens.size() && tokens[i + 1].kind == Kind::kDigit) {
        size_t end = i + 1;
        while (end < tokens.size() && tokens[end].kind == Kind::kDigit) ++end;
        const int n = static_cast<int>(std::min<size_t>(end - i - 1, 3));
        tokens.erase(tokens.begin() + static_cast<long>(i) + 1,
                     tokens.begin() + static_cast<long>(end));
        t = {Kind::kSecondFraction, "", n};
        second_decimals = t.width;
      } else if (t.kind == Kind::kPoint || t.kind == Kind::kDigit || t.kind == Kind::kComma ||
                 t.kind == Kind::kPercent || t.kind == Kind::kExponent) {
        t = {Kind::kLiteral, t.kind == Kind::kExponent ? t.text + (t.width ? "+" : "-") : t.text};
      }
    }
    return;
  }
  // A number: the placeholders of the integer part, of the fraction, of the exponent.
  bool point = false, exponent = false;
  for (size_t i = 0; i < tokens.size(); ++i) {
    Token& t = tokens[i];
    if (t.kind == Kind::kDigit) {
      has_digits = true;
      if (exponent) {
        ++exponent_places;
        continue;
      }
      ++(point ? fraction_places : integer_places);
      if (!point && t.text == "#") engineering = true;
      if (point && t.text != "#") fraction_pads = true;
    } else if (t.kind == Kind::kPoint) {
      if (point || exponent) t = {Kind::kLiteral, "."};
      point = true;
    } else if (t.kind == Kind::kExponent) {
      exponent = scientific = true;
    } else if (t.kind == Kind::kPercent) {
      percent = true;
    } else if (t.kind == Kind::kLiteral && t.text == "/" && has_digits && !exponent) {
      renderable = false;  // a fraction
    }
  }
  engineering = engineering && scientific && integer_places > 1;
  if (percent) scale += 2;
  // A comma between two placeholders groups thousands; after the last placeholder of the
  // number it divides by a thousand; anywhere else it means nothing.
  for (size_t i = 0; i < tokens.size(); ++i) {
    if (tokens[i].kind != Kind::kComma) continue;
    const bool digit_before =
        i > 0 && (tokens[i - 1].kind == Kind::kDigit || tokens[i - 1].kind == Kind::kComma);
    size_t next = i + 1;
    while (next < tokens.size() && tokens[next].kind == Kind::kComma) ++next;
    const bool digit_after = next < tokens.size() && tokens[next].kind == Kind::kDigit;
    if (digit_before && digit_after)
      grouping = true;
    else if (digit_before)
      scale -= 3;
  }
}

void NumberFormat::Section::Scientific(Decimal& d, int& exponent) const {
  exponent = 0;
  if (d.digits.empty()) return;
  const int places = std::max(integer_places, 1);
  // The exponent that leaves `places` digits before the point, or with a # among them (##0.0E+0)
  // the multiple of `places` that leaves 1 to `places`.
  auto exponent_for = [&](int point) {
    return engineering
               ? static_cast<int>(std::floor((point - 1) / static_cast<double>(places))) * places
               : point - places;
  };
  const int point = d.point;
  exponent = exponent_for(point);
  d.point = point - exponent;
  Round(d, fraction_places);
  if (d.point > places) {  // rounding carried into a new digit: 9,99E+00 became 10,0
    const int carried = d.point + exponent;
    exponent = exponent_for(carried);
    d.point = carried - exponent;
  }
}

std::string NumberFormat::Section::Number(double value, bool minus) const {
  Decimal d = ToDecimal(value);
  if (!d.digits.empty()) d.point += scale;
  int exponent = 0;
  if (scientific)
    Scientific(d, exponent);
  else
    Round(d, fraction_places);
  const std::string integer = IntegerDigits(d);
  const std::string fraction = FractionDigits(d, fraction_places);
  const std::string exponent_digits = scientific ? std::to_string(std::abs(exponent)) : "";
  const size_t last_shown = fraction.find_last_not_of('0');
  // The decimal comma shows only with something after it: 5 under #.## is «5».
  const bool fraction_shows = last_shown != std::string::npos || fraction_pads;

  std::string out;
  // The placeholder for digit `p` (0 the units) of `digits`, right-aligned on `places`
  // placeholders: the first of them also takes the digits that have no placeholder.
  auto place = [&](const std::string& digits, int p, int places, char placeholder, bool group) {
    const int n = static_cast<int>(digits.size());
    auto put = [&](int q, char c) {
      out += c;
      if (group && q > 0 && q % 3 == 0) out += kNoBreakSpace;
    };
    if (p == places - 1)
      for (int q = n - 1; q > p; --q) put(q, digits[static_cast<size_t>(n - 1 - q)]);
    if (p < n)
      put(p, digits[static_cast<size_t>(n - 1 - p)]);
    else if (placeholder == '0')
      put(p, '0');
    else if (placeholder == '?')
      out += ' ';
  };
  int integer_left = integer_places, exponent_left = exponent_places, fraction_at = 0;
  bool after_point = false, after_exponent = false;
  for (const Token& t : tokens) {
    switch (t.kind) {
      case Kind::kDigit:
        if (after_exponent) {
          place(exponent_digits, --exponent_left, exponent_places, t.text[0], false);
        } else if (!after_point) {
          place(integer, --integer_left, integer_places, t.text[0], grouping);
        } else {
          const int j = fraction_at++;
          if (last_shown != std::string::npos && j <= static_cast<int>(last_shown))
            out += fraction[static_cast<size_t>(j)];
          else if (t.text == "0")
            out += '0';
          else if (t.text == "?")
            out += ' ';
        }
        break;
      case Kind::kPoint:
        after_point = true;
        if (fraction_shows) out += ',';
        break;
      case Kind::kExponent:
        after_exponent = true;
        out += t.text;
        if (exponent < 0)
          out += '-';
        else if (t.width)
          out += '+';
        break;
      case Kind::kPercent:
        out += '%';
        break;
      case Kind::kGeneral:
        out += GeneralNumberText(std::fabs(value));
        break;
      case Kind::kLiteral:
        out += t.text;
        break;
      default:
        break;
    }
  }
  const bool zero = has_general ? ShownValue(value) == 0 : d.digits.empty();
  if (minus && !zero && (has_digits || has_general)) out.insert(0, "-");
  return out;
}

bool NumberFormat::Section::DateTime(double value, DateSystem dates, std::string& out) const {
  if (!has_time) {
    out = DateSerialText(value, dates);
    return !out.empty();
  }
  if (value < 0 || value > 1e7) return false;  // the spreadsheet shows ##### too
  int64_t per_second = 1;
  for (int i = 0; i < second_decimals; ++i) per_second *= 10;
  const int64_t per_day = 86400 * per_second;
  // A clock time is cut to the second it shows (12:30:59,6 shows 12:30:59 and 12:30), once the
  // noise of binary fractions is taken off (12:30 is stored as 12:29:59,99999999997); a time
  // that shows fractions of a second is rounded to them, and so is an elapsed time.
  const double x = value * static_cast<double>(per_day);
  bool elapsed_codes = false;
  for (const Token& t : tokens)
    elapsed_codes = elapsed_codes || t.kind == Kind::kElapsedHour ||
                    t.kind == Kind::kElapsedMinute || t.kind == Kind::kElapsedSecond;
  const int64_t ticks =
      static_cast<int64_t>(second_decimals > 0 || elapsed_codes ? std::floor(x + 0.5)
                                                                : std::floor(x + x * 1e-14 + 1e-9));
  const int64_t elapsed = ticks / per_second;  // whole seconds
  const int64_t of_day = ticks % per_day / per_second;
  const int hour = static_cast<int>(of_day / 3600), minute = static_cast<int>(of_day / 60 % 60),
            second = static_cast<int>(of_day % 60);

  size_t first = 0, last = tokens.size();
  out.clear();
  if (has_date) {
    // A date and a time: the date as every date, then the codes of the time.
    out = DateSerialText(static_cast<double>(ticks / per_day), dates);
    if (out.empty()) return false;
    out += ' ';
    while (first < last && !IsTime(tokens[first].kind)) ++first;
    while (last > first && !IsTime(tokens[last - 1].kind)) --last;
  }
  bool am_pm = false, hours = false, minutes = false;
  for (const Token& t : tokens) {
    am_pm = am_pm || t.kind == Kind::kAmPm;
    hours = hours || t.kind == Kind::kHour || t.kind == Kind::kElapsedHour;
    minutes = minutes || t.kind == Kind::kMinute || t.kind == Kind::kElapsedMinute;
  }
  auto number = [&](int64_t n, int width) {
    std::string digits = std::to_string(n);
    if (width >= 2 && digits.size() < 2) digits.insert(0, "0");
    out += digits;
  };
  for (size_t i = first; i < last; ++i) {
    const Token& t = tokens[i];
    switch (t.kind) {
      case Kind::kHour:
        number(am_pm ? (hour % 12 == 0 ? 12 : hour % 12) : hour, t.width);
        break;
      case Kind::kMinute:
        number(minute, t.width);
        break;
      case Kind::kSecond:
        number(second, t.width);
        break;
      case Kind::kElapsedHour:
        number(elapsed / 3600, t.width);
        break;
      case Kind::kElapsedMinute:
        number(hours ? minute : elapsed / 60, t.width);
        break;
      case Kind::kElapsedSecond:
        number(hours || minutes ? second : elapsed, t.width);
        break;
      case Kind::kSecondFraction: {
        std::string digits = std::to_string(ticks % per_second);
        digits.insert(0, static_cast<size_t>(t.width) - std::min(digits.size(), size_t(t.width)),
                      '0');
        out += ',' + digits;
        break;
      }
      case Kind::kAmPm: {
        // AM/PM shows AM or PM, am/pm am or pm, A/P A or P, as the code writes them.
        const size_t slash = t.text.find('/');
        const std::string am = t.text.substr(0, slash), pm = t.text.substr(slash + 1);
        out += hour < 12 ? am : pm;
        break;
      }
      case Kind::kLiteral:
        out += t.text;
        break;
      default:
        break;
    }
  }
  return true;
}

std::string NumberFormat::Section::Text(std::string_view text) const {
  std::string out;
  for (const Token& t : tokens) {
    if (t.kind == Kind::kTextValue)
      out += text;
    else if (t.kind == Kind::kLiteral || t.kind == Kind::kDigit || t.kind == Kind::kPoint ||
             t.kind == Kind::kComma || t.kind == Kind::kPercent)
      out += t.text;
  }
  return out;
}

NumberFormat::NumberFormat() = default;
NumberFormat::NumberFormat(const NumberFormat&) = default;
NumberFormat::NumberFormat(NumberFormat&&) noexcept = default;
NumberFormat& NumberFormat::operator=(const NumberFormat&) = default;
NumberFormat& NumberFormat::operator=(NumberFormat&&) noexcept = default;
NumberFormat::~NumberFormat() = default;

NumberFormat::NumberFormat(std::string_view code) : code_(code) {
  if (code.empty() || (code.size() == 7 && StartsWithNoCase(code, "general"))) return;
  general_ = false;
  if (code == "BOOLEAN") {
    boolean_ = true;
    return;
  }
  if (code.size() > kMaxFormatCode) {
    renderable_ = false;
    return;
  }
  // Sections are split at ";" outside quotes, brackets and escapes; a spreadsheet takes four.
  std::vector<Section> sections;
  size_t start = 0;
  for (size_t i = 0; i <= code.size() && sections.size() < 4; ++i) {
    if (i < code.size() && code[i] == '"') {
      const size_t close = code.find('"', i + 1);
      i = close == std::string_view::npos ? code.size() - 1 : close;
    } else if (i < code.size() && code[i] == '[') {
      const size_t close = code.find(']', i + 1);
      i = close == std::string_view::npos ? code.size() - 1 : close;
    } else if (i < code.size() && (code[i] == '\\' || code[i] == '_' || code[i] == '*')) {
      ++i;
    } else if (i == code.size() || code[i] == ';') {
      sections.emplace_back();
      sections.back().Parse(code.substr(start, i - start));
      renderable_ = renderable_ && sections.back().renderable;
      start = i + 1;
    }
  }
  // The fourth section is for texts, and so is the last when it has an @.
  if (sections.size() == 4 || sections.back().has_text) {
    texts_.push_back(std::move(sections.back()));
    sections.pop_back();
  }
  numbers_ = std::move(sections);
  conditional_ = std::any_of(numbers_.begin(), numbers_.end(),
                             [](const Section& s) { return s.condition.op != Condition::kNone; });
}

NumberFormat NumberFormat::Unknown(std::string description) {
  NumberFormat format;
  format.code_ = std::move(description);
  format.general_ = false;
  format.renderable_ = false;
  return format;
}

ShownNumber NumberFormat::Show(double value, DateSystem dates) const {
  if (!renderable_) return {GeneralNumberText(value), false};
  if (boolean_) return {value != 0 ? "ИСТИНА" : "ЛОЖЬ"};
  if (general_ || numbers_.empty() || !std::isfinite(value)) return {GeneralNumberText(value)};
  // Rounding to the digits shown never makes a number zero or changes its sign: only the
  // conditions need the rounded value.
  const double v = conditional_ ? ShownValue(value) : value;
  const Section* section = nullptr;
  if (!conditional_) {
    // positive;negative;zero — the negative section shows no minus of its own.
    const size_t n = numbers_.size();
    if (n == 1 || (v > 0) || (v == 0 && n == 2)) {
      section = &numbers_[0];
    } else if (v < 0) {
      section = &numbers_[1];
    } else {
      section = &numbers_[2];
    }
  } else {
    // The first section whose condition holds, else the first without a condition.
    for (const Section& s : numbers_) {
      if (s.condition.op != Condition::kNone && s.condition.Holds(v)) {
        section = &s;
        break;
      }
    }
    if (!section)
      for (const Section& s : numbers_)
        if (s.condition.op == Condition::kNone) {
          section = &s;
          break;
        }
    if (!section) return {GeneralNumberText(value), false};
  }
  if (section->has_date || section->has_time) {
    std::string text;
    if (!section->DateTime(value, dates, text)) return {GeneralNumberText(value), false};
    return {std::move(text)};
  }
  // Only the first section shows a minus of its own, unless it is the one for negative numbers
  // ([<0]"минус "0): the others are written for what they show.
  const Condition& c = section->condition;
  const bool for_negatives =
      (c.op == Condition::kLess || c.op == Condition::kLessEqual) && c.value == 0;
  return {section->Number(v, v < 0 && section == &numbers_[0] && !for_negatives)};
}

std::string NumberFormat::ShowText(std::string_view text) const {
  return shows_text() ? texts_.front().Text(text) : std::string(text);
}

std::string_view BuiltInFormatCode(int id) {
  static constexpr std::pair<int, std::string_view> kBuiltIn[] = {
      {0, "General"},
      {1, "0"},
      {2, "0.00"},
      {3, "#,##0"},
      {4, "#,##0.00"},
      {9, "0%"},
      {10, "0.00%"},
      {11, "0.00E+00"},
      {12, "# ?/?"},
      {13, "# ?\?/?\?"},
      {14, "dd.mm.yyyy"},
      {15, "d-mmm-yy"},
      {16, "d-mmm"},
      {17, "mmm-yy"},
      {18, "h:mm AM/PM"},
      {19, "h:mm:ss AM/PM"},
      {20, "h:mm"},
      {21, "h:mm:ss"},
      {22, "dd.mm.yyyy h:mm"},
      {45, "mm:ss"},
      {46, "[h]:mm:ss"},
      {47, "mm:ss.0"},
      {48, "##0.0E+0"},
      {49, "@"},
  };
  for (const auto& [known, code] : kBuiltIn)
    if (known == id) return code;
  return "";
}

StyleFormats::StyleFormats(std::unordered_map<int, std::string> codes, std::vector<int> style_ids)
    : codes_(std::move(codes)), style_ids_(std::move(style_ids)), by_style_(style_ids_.size()) {}

const NumberFormat& StyleFormats::Of(size_t style) {
  static const NumberFormat general;
  if (style >= style_ids_.size()) return general;
  if (!by_style_[style]) {
    const int id = style_ids_[style];
    std::unique_ptr<NumberFormat>& format = parsed_[id];
    if (!format) {
      auto own = codes_.find(id);
      const std::string_view built_in = BuiltInFormatCode(id);
      format = std::make_unique<NumberFormat>(
          own != codes_.end() ? NumberFormat(own->second)
          : built_in.empty() ? NumberFormat::Unknown("встроенный формат № " + std::to_string(id))
                             : NumberFormat(built_in));
    }
    by_style_[style] = format.get();
  }
  return *by_style_[style];
}

}  // namespace certfill
