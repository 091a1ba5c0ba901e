/*
 * Writes the string and name objects: literal text escaped inside parentheses, raw bytes
 * unchanged, and names after a "/". UTF-8 text is written as a literal or as UTF-16 hex, and the
 * UTF-16 class stores its value as UTF-8 and converts it on each access.
 */
#include "pdf/text.h"

#include "text/code_page.h"
#include "pdf/pdf_write.h"

namespace certfill::pdf {

void TPdfText::InternalWriteTo(TPdfWrite& W) {
  W.Add('(').AddEscapeContent(FValue).Add(')');
}

void TPdfRawText::InternalWriteTo(TPdfWrite& W) {
  W.Add(FValue);
}

void TPdfName::InternalWriteTo(TPdfWrite& W) {
  W.Add('/').AddEscapeName(FValue);
}

void TPdfTextUTF8::InternalWriteTo(TPdfWrite& W) {
  std::string winAnsi;
  // Text that Windows-1252 holds exactly is written as a literal string. Any other text becomes
  // UTF-16 hex after the byte order mark FEFF.
  if (text::Utf8ToWinAnsiExact(FValue, winAnsi)) {
    W.Add('(').AddEscapeContent(winAnsi).Add(')');
  } else {
    W.Add("<FEFF").AddUnicodeHex(text::Utf8ToUtf16(FValue)).Add('>');
  }
}

TPdfTextString::TPdfTextString(std::u16string_view AValue) : TPdfTextUTF8(text::Utf16ToUtf8(AValue)) {}

std::u16string TPdfTextString::Value() const {
  return text::Utf8ToUtf16(FValue);
}

void TPdfTextString::SetValue(std::u16string_view v) {
  FValue = text::Utf16ToUtf8(v);
}

}  // namespace certfill::pdf
