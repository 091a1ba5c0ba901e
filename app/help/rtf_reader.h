// A small reader for the rich text of the help document: paragraphs of runs with bold, italic,
// underline and size, plus paragraph alignment and indents. Understood: groups, \par, \line,
// \tab, \pard, \plain, \b, \i, \ul, \fs, \q?, \li, \fi, \sb, \sa, \'hh and raw 8-bit bytes in
// the code page of the document (\ansicpg) or of the font (\fcharset), \uN with \uc fallbacks,
// and the usual special characters. Unknown control words are skipped, destinations that hold no
// document text (font table, styles, pictures, \* groups...) are skipped whole.
//
// Damage is survivable: a missing closing brace, too deep nesting or junk keep what could be
// read and are described in `damage`. Only input that is not RTF at all throws ERtfError.
// No Qt here: the help window turns the result into a QTextDocument (rtf_text.h).
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace certfill {

class ERtfError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

enum class RtfAlign { kLeft, kCenter, kRight, kJustify };

struct RtfCharFormat {
  bool bold = false;
  bool italic = false;
  bool underline = false;
  int half_points = 24;  // \fs: font size in half points, kept within 2..400

  bool operator==(const RtfCharFormat&) const = default;
};

struct RtfRun {
  std::string text;  // UTF-8; "\t" for a tab, U+2028 for a line break inside the paragraph
  RtfCharFormat format;
};

// Indents and spacing in twips (1/1440 inch), kept within -31680..31680 (22 inches).
struct RtfParagraph {
  std::vector<RtfRun> runs;
  RtfAlign align = RtfAlign::kLeft;
  int left_indent = 0;   // \li
  int first_indent = 0;  // \fi, relative to left_indent
  int space_before = 0;  // \sb
  int space_after = 0;   // \sa
};

struct RtfDocument {
  std::vector<RtfParagraph> paragraphs;
  std::string damage;  // empty for a well-formed document, else what was wrong (Russian)
};

// Reads an RTF document. Throws ERtfError when the bytes do not start with "{\rtf".
RtfDocument ReadRtf(std::string_view rtf);

// The text of all paragraphs, one line each (for tests and diagnostics).
std::string PlainText(const RtfDocument& doc);

}  // namespace certfill
