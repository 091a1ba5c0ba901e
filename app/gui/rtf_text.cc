/*
 * Turns a parsed RtfDocument into a QTextDocument. Each paragraph becomes one block carrying its
 * alignment, indents and spacing, converted from twips to pixels. Each run is inserted with its
 * bold, italic, underline and point size in the family of `base`.
 */
#include "app/gui/rtf_text.h"

#include <QTextBlockFormat>
#include <QTextCharFormat>
#include <QTextCursor>

namespace certfill {

namespace {

// 1440 twips to the inch, 96 pixels to the inch.
qreal Pixels(int twips) {
  // 1440 / 96 = 15 twips per pixel, so 720 twips (half an inch) gives 48 pixels.
  return twips / 15.0;
}

// kLeft and any value not listed fall through to AlignLeft.
Qt::Alignment Alignment(RtfAlign align) {
  switch (align) {
    case RtfAlign::kCenter:
      return Qt::AlignHCenter;
    case RtfAlign::kRight:
      return Qt::AlignRight;
    case RtfAlign::kJustify:
      return Qt::AlignJustify;
    case RtfAlign::kLeft:
      break;
  }
  return Qt::AlignLeft;
}

}  // namespace

void FillTextDocument(const RtfDocument& doc, const QFont& base, QTextDocument& out) {
  out.clear();
  out.setDefaultFont(base);
  QTextCursor cursor(&out);
  bool first = true;
  for (const RtfParagraph& p : doc.paragraphs) {
    QTextBlockFormat block;
    block.setAlignment(Alignment(p.align));
    // A negative left indent is drawn at 0. The first-line indent keeps its sign, so a negative
    // \fi still hangs the first line out from the left margin.
    block.setLeftMargin(Pixels(std::max(0, p.left_indent)));
    block.setTextIndent(Pixels(p.first_indent));
    block.setTopMargin(Pixels(p.space_before));
    block.setBottomMargin(Pixels(p.space_after));
    // The cleared document already holds one empty block. The first paragraph takes it over and
    // each later one inserts a new block, so no empty block leads the text.
    if (first) {
      cursor.setBlockFormat(block);
      first = false;
    } else {
      cursor.insertBlock(block);
    }
    for (const RtfRun& run : p.runs) {
      QTextCharFormat chr;
      chr.setFontFamilies({base.family()});
      chr.setFontWeight(run.format.bold ? QFont::Bold : QFont::Normal);
      chr.setFontItalic(run.format.italic);
      chr.setFontUnderline(run.format.underline);
      // Half points become points: the default 24 gives 12 pt.
      chr.setFontPointSize(run.format.half_points / 2.0);
      QString text = QString::fromUtf8(run.text.data(), static_cast<qsizetype>(run.text.size()));
      text.replace(QChar(0x2028), QChar::LineSeparator);
      cursor.insertText(text, chr);
    }
  }
}

}  // namespace certfill
