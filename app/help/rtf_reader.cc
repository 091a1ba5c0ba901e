/*
 * Parses RTF bytes into paragraphs of formatted runs in one forward pass. Reader keeps a stack of
 * GroupState: '{' pushes a copy of the enclosing state and '}' pops it, so formatting set inside a
 * group ends with it. Control words change the top state or produce characters. Characters go
 * through Emit, which appends to the current paragraph's last run or starts a new run when the
 * format differs. EndParagraph moves the paragraph into the document with the group's paragraph
 * format. Size limits stop hostile input, and what went wrong is gathered into `damage` rather
 * than thrown.
 */
#include "app/help/rtf_reader.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <map>
#include <optional>

#include "text/code_page.h"

namespace certfill {

namespace {

// Limits that keep hostile input cheap: nesting past kMaxDepth is skipped, parameters saturate,
// a font table larger than kMaxFonts forgets the rest, a document of more than kMaxParagraphs
// paragraphs is cut (the help document has a few hundred).
constexpr size_t kMaxDepth = 200;
constexpr size_t kMaxFonts = 1000;
constexpr size_t kMaxParagraphs = 20000;
// Control words longer than this are read past and ignored, parameter included.
constexpr int kMaxWordLetters = 32;
constexpr int kMaxFallback = 8;
// 22 inches at 1440 twips per inch.
constexpr int kMaxTwips = 31680;
// Parameter digits saturate at the largest 32-bit int instead of overflowing.
constexpr int64_t kParamLimit = 2147483647;

constexpr char32_t kReplacement = 0xFFFD;

// A byte of text in the document's code page.
char32_t DecodeByte(unsigned char byte, int codepage) {
  return text::CodePageToUnicode(static_cast<uint32_t>(codepage), byte);
}

bool IsLetter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

// Returns -1 for a character that is not a hex digit, which makes \' leave the input unread.
int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Groups whose text is not document text. Groups marked with \* are skipped as well.
bool IsSkippedDestination(std::string_view word) {
  // Only consulted when a word reaches ControlWord, so it has no effect inside an already skipped
  // group. The search is linear.
  static constexpr std::string_view kWords[] = {"author",
                                                "buptim",
                                                "colortbl",
                                                "comment",
                                                "creatim",
                                                "doccomm",
                                                "fldinst",
                                                "footer",
                                                "footerf",
                                                "footerl",
                                                "footerr",
                                                "footnote",
                                                "ftncn",
                                                "ftnsep",
                                                "ftnsepc",
                                                "header",
                                                "headerf",
                                                "headerl",
                                                "headerr",
                                                "info",
                                                "keywords",
                                                "listtable",
                                                "listoverridetable",
                                                "object",
                                                "operator",
                                                "pict",
                                                "printim",
                                                "private",
                                                "revtim",
                                                "rxe",
                                                "stylesheet",
                                                "subject",
                                                "tc",
                                                "title",
                                                "txe",
                                                "xe",
                                                "revtbl",
                                                "rsidtbl",
                                                "generator",
                                                "xmlnstbl",
                                                "themedata",
                                                "colorschememapping",
                                                "latentstyles",
                                                "datastore",
                                                "pgdsctbl",
                                                "filetbl",
                                                "nonshppict",
                                                "pn",
                                                "objdata",
                                                "result"};
  return std::find(std::begin(kWords), std::end(kWords), word) != std::end(kWords);
}

// Values in twips as the control words set them; copied onto the paragraph when it ends.
struct ParagraphFormat {
  RtfAlign align = RtfAlign::kLeft;
  int left_indent = 0;
  int first_indent = 0;
  int space_before = 0;
  int space_after = 0;
};

// Copied whole into each nested group, so skip and fonttbl are inherited by every group inside a
// skipped destination.
struct GroupState {
  RtfCharFormat chr;
  ParagraphFormat para;
  int font = -1;      // \f; -1: the default font (\deff)
  int fallback = 1;   // \uc: characters that follow \uN as its fallback
  bool skip = false;  // inside a destination without document text
  // Set with skip by \fonttbl, so no text shows but \f, \fcharset and \cpg are still read.
  bool fonttbl = false;
};

class Reader {
 public:
  explicit Reader(std::string_view in) : in_(in) {}

  RtfDocument Read() {
    size_t start = 0;
    // Three leading marker bytes and then whitespace are passed over before the "{\rtf" check.
    if (in_.substr(0, 3) == "\xEF\xBB\xBF") start = 3;
    while (start < in_.size() &&
           std::string_view(" \t\r\n").find(in_[start]) != std::string_view::npos)
      ++start;
    // The only throw: every later problem is recorded in damage instead.
    if (in_.substr(start, 5) != "{\\rtf") throw ERtfError("файл не является документом RTF");
    pos_ = start;

    // Reading stops at the end of the input, when the document's outer group closes, or when the
    // paragraph limit is hit.
    while (pos_ < in_.size() && !ended_ && !cut_) {
      char c = in_[pos_++];
      switch (c) {
        case '{':
          OpenGroup();
          break;
        case '}':
          CloseGroup();
          break;
        case '\\':
          ControlSequence();
          break;
        // Raw line breaks mean nothing in RTF text; only a backslash before one ends a paragraph.
        case '\r':
        case '\n':
          break;
        default:
          if (Skipping()) break;
          // 8-bit bytes are decoded in the active code page. Control bytes other than tab are
          // dropped.
          if (static_cast<unsigned char>(c) >= 0x80) {
            Byte(static_cast<unsigned char>(c));
          } else if (c == '\t' || static_cast<unsigned char>(c) >= 0x20) {
            Char(static_cast<unsigned char>(c));
          }
      }
    }

    if (cut_) {
      Damage("документ слишком велик, показано начало");
    } else if (!ended_) {
      // Counts both the groups on the stack and those lost to overflow.
      Damage("документ оборван: не закрыто групп — " + std::to_string(stack_.size() + overflow_));
    }
    // A high surrogate still waiting when input runs out becomes U+FFFD.
    if (!stack_.empty()) FlushSurrogate();
    // Text after the last \par becomes a final paragraph with default formatting, unless the
    // paragraph limit was reached.
    if (!current_.runs.empty()) FinishParagraph(ParagraphFormat{});
    return std::move(doc_);
  }

 private:
  // Only valid while a group is open.
  GroupState& State() { return stack_.back(); }
  // Text is dropped past the depth limit, outside any group, and inside skipped destinations.
  bool Skipping() const { return overflow_ > 0 || stack_.empty() || stack_.back().skip; }

  // Repeated problems are recorded once and joined with "; ".
  void Damage(const std::string& what) {
    if (doc_.damage.find(what) != std::string::npos) return;
    if (!doc_.damage.empty()) doc_.damage += "; ";
    doc_.damage += what;
  }

  // Past kMaxDepth only a count is kept. Everything up to the matching closing braces is then
  // skipped, including nested groups.
  void OpenGroup() {
    if (overflow_ > 0 || stack_.size() >= kMaxDepth) {
      ++overflow_;
      Damage("слишком глубокая вложенность групп");
      return;
    }
    stack_.push_back(stack_.empty() ? GroupState{} : stack_.back());
  }

  void CloseGroup() {
    fallback_left_ = 0;
    if (overflow_ > 0) {
      --overflow_;
      return;
    }
    FlushSurrogate();
    stack_.pop_back();
    // The loop stops here, so a stray '}' never pops an empty stack.
    if (stack_.empty()) ended_ = true;  // the document's own group is closed; the rest is not RTF
  }

  // After a backslash.
  void ControlSequence() {
    if (pos_ >= in_.size()) return;
    char c = in_[pos_];
    if (!IsLetter(c)) {
      ++pos_;
      ControlSymbol(c);
      return;
    }
    size_t word_start = pos_;
    while (pos_ < in_.size() && IsLetter(in_[pos_])) ++pos_;
    std::string_view word = in_.substr(word_start, pos_ - word_start);
    std::optional<int> param;
    bool negative = false;
    if (pos_ + 1 < in_.size() && in_[pos_] == '-' && IsDigit(in_[pos_ + 1])) {
      negative = true;
      ++pos_;
    }
    if (pos_ < in_.size() && IsDigit(in_[pos_])) {
      int64_t value = 0;
      while (pos_ < in_.size() && IsDigit(in_[pos_])) {
        value = std::min(kParamLimit, value * 10 + (in_[pos_] - '0'));
        ++pos_;
      }
      param = static_cast<int>(negative ? -value : value);
    }
    if (pos_ < in_.size() && in_[pos_] == ' ') ++pos_;
    if (word.size() > static_cast<size_t>(kMaxWordLetters)) return;
    // Inside skipped groups only the font table's words matter.
    if (Skipping() && (overflow_ > 0 || !stack_.back().fonttbl)) return;
    ControlWord(word, param);
  }

  void ControlSymbol(char c) {
    // \'hh needs two hex digits. With fewer, only the quote is consumed and the following
    // characters are read as text. Valid digits are consumed even while skipping.
    if (c == '\'') {
      int hi = pos_ < in_.size() ? HexValue(in_[pos_]) : -1;
      int lo = pos_ + 1 < in_.size() ? HexValue(in_[pos_ + 1]) : -1;
      if (hi < 0 || lo < 0) return;
      pos_ += 2;
      if (!Skipping()) Byte(static_cast<unsigned char>(hi * 16 + lo));
      return;
    }
    if (Skipping()) return;
    // \* marks the enclosing group as a destination to skip whole.
    if (c == '*') {
      State().skip = true;
      return;
    }
    switch (c) {
      case '\\':
      case '{':
      case '}':
        Char(static_cast<unsigned char>(c));
        break;
      case '~':
        Char(0x00A0);
        break;
      case '_':
        Char(0x2011);
        break;
      case '-':
        Char(0x00AD);
        break;
      // Backslash-newline ends the paragraph unless it is taken as a fallback character.
      case '\r':
      case '\n':
        if (!ConsumeFallback()) EndParagraph();
        break;
      default:
        ConsumeFallback();  // \| \: and unknown symbols mean nothing here
    }
  }

  // A control word inside the fallback text of \uN stands for one fallback character.
  bool ConsumeFallback() {
    if (fallback_left_ == 0) return false;
    --fallback_left_;
    return true;
  }

  // A missing parameter gives 0. Values are clamped to ±kMaxTwips.
  static int Twips(std::optional<int> param) {
    return std::clamp(param.value_or(0), -kMaxTwips, kMaxTwips);
  }

  void ControlWord(std::string_view w, std::optional<int> param) {
    GroupState& s = State();
    // Inside the font table only font numbers and their charset or code page are recorded, under
    // the last \f seen. FontRoom caps how many distinct fonts are kept.
    if (s.fonttbl) {
      if (w == "f" && param) font_def_ = *param;
      if (w == "fcharset" && param && font_def_ && FontRoom(*font_def_))
        fonts_[*font_def_].charset = *param;
      if (w == "cpg" && param && font_def_ && FontRoom(*font_def_))
        fonts_[*font_def_].codepage = *param;
      return;
    }
    if (w == "u") {
      int v = param.value_or(0);
      if (v < 0 && v >= -32768) v += 65536;
      Unicode(v);
      fallback_left_ = s.fallback;
      return;
    }
    // Any other control word inside fallback text counts as one fallback character and is
    // otherwise ignored.
    if (ConsumeFallback()) return;
    // \b and \b1 turn a property on, \b0 turns it off.
    bool on = !param || *param != 0;

    if (w == "par" || w == "sect" || w == "page") {
      EndParagraph();
    } else if (w == "line") {
      Char(0x2028);
    } else if (w == "tab") {
      Char('\t');
    } else if (w == "pard") {
      s.para = ParagraphFormat{};
    } else if (w == "plain") {
      s.chr = RtfCharFormat{};
      s.font = -1;
    } else if (w == "b") {
      s.chr.bold = on;
    } else if (w == "i") {
      s.chr.italic = on;
    } else if (w == "ul" || w == "uld" || w == "uldb" || w == "uldash" || w == "ulw" ||
               w == "ulth" || w == "ulwave" || w == "uldashd" || w == "uldashdd") {
      s.chr.underline = on;
    } else if (w == "ulnone") {
      s.chr.underline = false;
    } else if (w == "fs") {
      // A missing parameter or one below 2 gives 24; above 400 is capped, so \fs1000 gives 400.
      int size = param.value_or(24);
      s.chr.half_points = size < 2 ? 24 : std::min(size, 400);
    } else if (w == "ql") {
      s.para.align = RtfAlign::kLeft;
    } else if (w == "qc") {
      s.para.align = RtfAlign::kCenter;
    } else if (w == "qr") {
      s.para.align = RtfAlign::kRight;
    } else if (w == "qj") {
      s.para.align = RtfAlign::kJustify;
    } else if (w == "li") {
      s.para.left_indent = Twips(param);
    } else if (w == "fi") {
      s.para.first_indent = Twips(param);
    } else if (w == "sb") {
      s.para.space_before = std::max(0, Twips(param));
    } else if (w == "sa") {
      s.para.space_after = std::max(0, Twips(param));
    } else if (w == "uc") {
      s.fallback = std::clamp(param.value_or(1), 0, kMaxFallback);
    } else if (w == "f") {
      // A negative font number is treated as 0.
      s.font = std::max(param.value_or(0), 0);
    } else if (w == "deff") {
      default_font_ = std::max(param.value_or(0), 0);
    } else if (w == "ansicpg") {
      // Only a positive \ansicpg replaces the default code page.
      if (param && *param > 0) codepage_ = *param;
    } else if (w == "fonttbl") {
      s.fonttbl = true;
      s.skip = true;
    } else if (w == "emdash") {
      Char(0x2014);
    } else if (w == "endash") {
      Char(0x2013);
    } else if (w == "bullet") {
      Char(0x2022);
    } else if (w == "lquote") {
      Char(0x2018);
    } else if (w == "rquote") {
      Char(0x2019);
    } else if (w == "ldblquote") {
      Char(0x201C);
    } else if (w == "rdblquote") {
      Char(0x201D);
    } else if (w == "emspace" || w == "enspace" || w == "qmspace") {
      Char(w == "emspace" ? 0x2003 : w == "enspace" ? 0x2002 : 0x2005);
    } else if (IsSkippedDestination(w)) {
      s.skip = true;
    }
    // Every other word (\rtf, \ansi, colours, page setup...) changes nothing we show.
  }

  // A font already known always has room; a new one only while fewer than kMaxFonts are kept.
  bool FontRoom(int font) const { return fonts_.count(font) || fonts_.size() < kMaxFonts; }

  // Uses the group's font, or the \deff font when none is set. That font's \cpg wins. Otherwise
  // charset 0 maps to 1252 and 204 to 1251, and anything else or an unknown font uses the document
  // code page.
  int Codepage() const {
    int font = stack_.back().font >= 0 ? stack_.back().font : default_font_;
    auto it = fonts_.find(font);
    if (it == fonts_.end()) return codepage_;
    if (it->second.codepage > 0) return it->second.codepage;
    switch (it->second.charset) {
      case 0:
        return 1252;
      case 204:
        return 1251;
      default:
        return codepage_;
    }
  }

  void Byte(unsigned char byte) {
    if (ConsumeFallback()) return;
    char32_t cp = DecodeByte(byte, Codepage());
    if (cp < 0x20 && cp != '\t') return;
    Emit(cp);
  }

  void Char(char32_t cp) {
    if (ConsumeFallback()) return;
    Emit(cp);
  }

  void Unicode(int value) {
    if (value <= 0 || value > 0x10FFFF) {
      Emit(kReplacement);
      return;
    }
    char32_t cp = static_cast<char32_t>(value);
    if (cp >= 0xD800 && cp <= 0xDBFF) {
      FlushSurrogate();
      high_surrogate_ = cp;
      return;
    }
    if (cp >= 0xDC00 && cp <= 0xDFFF) {
      if (high_surrogate_) {
        char32_t full = 0x10000 + ((high_surrogate_ - 0xD800) << 10) + (cp - 0xDC00);
        high_surrogate_ = 0;
        Emit(full);
      } else {
        Emit(kReplacement);
      }
      return;
    }
    if (cp < 0x20 && cp != '\t') return;
    Emit(cp);
  }

  void FlushSurrogate() {
    if (!high_surrogate_) return;
    high_surrogate_ = 0;
    Emit(kReplacement);
  }

  void Emit(char32_t cp) {
    if (Skipping()) return;
    // A waiting high surrogate not followed by its low half is written out as U+FFFD first. It is
    // cleared before the recursive call, so that call does not loop.
    if (high_surrogate_) {
      high_surrogate_ = 0;
      Emit(kReplacement);
    }
    const RtfCharFormat& f = State().chr;
    // Consecutive characters with the same format merge into one run.
    if (current_.runs.empty() || !(current_.runs.back().format == f))
      current_.runs.push_back({{}, f});
    text::AppendUtf8(current_.runs.back().text, cp);
  }

  void EndParagraph() {
    if (Skipping()) return;
    FlushSurrogate();
    // The paragraph takes the format in force in the current group at the moment it ends.
    FinishParagraph(State().para);
  }

  void FinishParagraph(const ParagraphFormat& p) {
    // At the limit the paragraph is dropped and cut_ stops the read loop.
    if (doc_.paragraphs.size() >= kMaxParagraphs) {
      cut_ = true;
      return;
    }
    current_.align = p.align;
    current_.left_indent = p.left_indent;
    current_.first_indent = p.first_indent;
    current_.space_before = p.space_before;
    current_.space_after = p.space_after;
    doc_.paragraphs.push_back(std::move(current_));
    current_ = RtfParagraph{};
  }

  struct Font {
    // Charset 1 matches neither mapped charset, so an undescribed font uses the document code
    // page. A codepage of 0 means none was given.
    int charset = 1;
    int codepage = 0;
  };

  std::string_view in_;
  size_t pos_ = 0;
  std::vector<GroupState> stack_;
  size_t overflow_ = 0;  // groups opened past kMaxDepth, skipped with everything in them
  bool ended_ = false;
  bool cut_ = false;
  RtfDocument doc_;
  RtfParagraph current_;
  int codepage_ = 1251;  // without \ansicpg: the ANSI code page of a Russian system
  int default_font_ = 0;
  std::optional<int> font_def_;  // the font being described in the font table
  std::map<int, Font> fonts_;
  int fallback_left_ = 0;
  char32_t high_surrogate_ = 0;
};

}  // namespace

RtfDocument ReadRtf(std::string_view rtf) {
  // Each call gets its own Reader, so no state is shared between documents.
  return Reader(rtf).Read();
}

// Each paragraph, the last included, ends with '\n'; an empty document gives an empty string. Tabs
// and U+2028 stay in the text as read.
std::string PlainText(const RtfDocument& doc) {
  std::string out;
  for (const RtfParagraph& p : doc.paragraphs) {
    for (const RtfRun& r : p.runs) out += r.text;
    out += '\n';
  }
  return out;
}

}  // namespace certfill
