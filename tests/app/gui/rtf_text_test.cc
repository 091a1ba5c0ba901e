// The guide's RTF as rich text in the help window.
#include "app/gui/rtf_text.h"

#include <gtest/gtest.h>

#include <QFont>
#include <QTextBlock>
#include <QTextDocument>

#include "app/help/rtf_reader.h"
#include "tests/support/test_support.h"

namespace certfill {
namespace {

TEST(RtfText, FillsAQTextDocument) {
  // Two paragraphs: a centred bold title at \fs32, and an indented body with italic, underline and
  // a \line break.
  RtfDocument doc = ReadRtf(
      testing::Rtf("{\\rtf1\\pard\\qc\\b\\fs32 Заголовок\\par\\pard\\li720\\fs20 \\i курсив\\i0  и "
                   "\\ul черта\\ulnone\\line дальше\\par}"));
  QFont base("Sans");
  base.setPixelSize(11);
  QTextDocument out;
  FillTextDocument(doc, base, out);
  // Each \par closes one block, and \line does not start a new one.
  EXPECT_EQ(out.blockCount(), 2);
  QTextBlock title = out.firstBlock();
  EXPECT_EQ(title.blockFormat().alignment(), Qt::AlignHCenter);
  QTextCharFormat title_chr = title.begin().fragment().charFormat();
  EXPECT_EQ(title_chr.fontWeight(), QFont::Bold);
  // \fs counts half-points, so 32 becomes 16 pt.
  EXPECT_DOUBLE_EQ(title_chr.fontPointSize(), 16);
  QTextBlock body = title.next();
  // \line becomes U+2028 inside the block; the space after \i0 is its delimiter, so one space
  // remains before «и».
  EXPECT_EQ(body.text(), QString::fromUtf8("курсив и черта\u2028дальше"));
  // \li720 is 720 twips, half an inch; the expected margin of 48 is half an inch at 96 units per
  // inch.
  EXPECT_DOUBLE_EQ(body.blockFormat().leftMargin(), 48);
  QTextCharFormat italic = body.begin().fragment().charFormat();
  EXPECT_TRUE(italic.fontItalic());
  // \fs20 gives 10 pt, and the font size carries over from the title's paragraph format.
  EXPECT_DOUBLE_EQ(italic.fontPointSize(), 10);
}

}  // namespace
}  // namespace certfill
