// String and name objects.
//   TPdfText       8-bit text in the document's code page: "(" escaped bytes ")"
//   TPdfRawText    bytes written verbatim (needs a space before it)
//   TPdfClearText  bytes as a literal string
//   TPdfName       "/" + escaped name
//   TPdfTextUTF8   UTF-8 text: a literal string when Windows-1252 holds it exactly, else
//                  "<FEFF" + UTF-16 hex + ">"
//   TPdfTextString the same, read and written as UTF-16
#pragma once

#include <string>
#include <string_view>

#include "pdf/object.h"

namespace certfill::pdf {

class TPdfText : public TPdfObject {
 public:
  explicit TPdfText(std::string_view AValue = {}) : FValue(AValue) {}
  const std::string& Value() const { return FValue; }
  void SetValue(std::string_view v) { FValue = v; }
  bool SpaceNotNeeded() const override { return true; }

 protected:
  // Always the literal form: our system locale (a Russian Windows, code page 1251) has no
  // double-byte character set, so the hex form of a double-byte locale never applies.
  void InternalWriteTo(TPdfWrite& W) override;

  std::string FValue;
};

class TPdfRawText : public TPdfText {
 public:
  using TPdfText::TPdfText;
  bool SpaceNotNeeded() const override { return false; }

 protected:
  void InternalWriteTo(TPdfWrite& W) override;
};

class TPdfClearText : public TPdfText {
 public:
  TPdfClearText(const void* Buffer, size_t Len)
      : TPdfText(std::string_view(static_cast<const char*>(Buffer), Len)) {}
};

class TPdfName : public TPdfText {
 public:
  using TPdfText::TPdfText;

 protected:
  void InternalWriteTo(TPdfWrite& W) override;
};

class TPdfTextUTF8 : public TPdfObject {
 public:
  explicit TPdfTextUTF8(std::string_view AValue = {}) : FValue(AValue) {}
  const std::string& Value() const { return FValue; }
  void SetValue(std::string_view v) { FValue = v; }
  bool SpaceNotNeeded() const override { return true; }

 protected:
  void InternalWriteTo(TPdfWrite& W) override;

  std::string FValue;
};

class TPdfTextString : public TPdfTextUTF8 {
 public:
  explicit TPdfTextString(std::u16string_view AValue = {});
  // Hides the UTF-8 accessors of the base on purpose: this class is read and written as UTF-16.
  std::u16string Value() const;
  void SetValue(std::u16string_view v);
  const std::string& ValueUTF8() const { return FValue; }
};

}  // namespace certfill::pdf
