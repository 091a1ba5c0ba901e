// The dictionary wrappers of a document: TPdfInfo over the information dictionary
// and TPdfCatalog over the catalog. The wrapped dictionaries belong to the object table;
// taking one holds it back to the final pass of a save.
#pragma once

#include <string>
#include <string_view>

#include "pdf/date.h"
#include "pdf/dict.h"

namespace certfill::pdf {

class TPdfDictionaryWrapper {
 public:
  virtual ~TPdfDictionaryWrapper() = default;
  TPdfDictionary* Data() const { return FData; }
  // Wraps AData (not owned) and marks it held back.
  void SetData(TPdfDictionary* AData);

 protected:
  TPdfDictionary* FData = nullptr;
};

// Every setter replaces the earlier value and moves its key to the end of the dictionary.
class TPdfInfo : public TPdfDictionaryWrapper {
 public:
  // Texts are UTF-8 here, stored as TPdfTextString; empty when absent.
  std::string Author() const { return Get("Author"); }
  void SetAuthor(std::string_view v) { Set("Author", v); }

  // Stored as TPdfText "D:YYYYMMDDHHMMSSZ"; zero when absent or unreadable.
  TPdfDateTime CreationDate() const { return GetDate("CreationDate"); }
  void SetCreationDate(const TPdfDateTime& v);
  TPdfDateTime ModDate() const { return GetDate("ModDate"); }
  void SetModDate(const TPdfDateTime& v);

 private:
  std::string Get(std::string_view key) const;
  void Set(std::string_view key, std::string_view utf8);
  TPdfDateTime GetDate(std::string_view key) const;
};

class TPdfCatalog : public TPdfDictionaryWrapper {
 public:
  // The page-tree root; EPdfInvalidOperation "GetPages" when absent.
  TPdfDictionary* Pages() const;
  // Stored under "Pages" only when its "Type" is "Pages"; it must be an indirect object.
  void SetPages(TPdfDictionary* AValue);
};

}  // namespace certfill::pdf
