// The dictionary wrappers of a document: TPdfInfo over the information dictionary
// and TPdfCatalog over the catalog. The wrapped dictionaries belong to the object table;
// taking one holds it back to the final pass of a save.
#pragma once

#include <string>
#include <string_view>

#include "pdf/date.h"
#include "pdf/dict.h"

namespace certfill::pdf {

class TPdfDocument;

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
  std::string Creator() const { return Get("Creator"); }
  void SetCreator(std::string_view v) { Set("Creator", v); }
  std::string Title() const { return Get("Title"); }
  void SetTitle(std::string_view v) { Set("Title", v); }
  std::string Subject() const { return Get("Subject"); }
  void SetSubject(std::string_view v) { Set("Subject", v); }
  std::string Keywords() const { return Get("Keywords"); }
  void SetKeywords(std::string_view v) { Set("Keywords", v); }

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

enum TPdfPageLayout { plSinglePage, plOneColumn, plTwoColumnLeft, plTwoColumnRight };

// The name a page layout is written with: "SinglePage", ...
const char* PageLayoutName(TPdfPageLayout layout);

class TPdfCatalog : public TPdfDictionaryWrapper {
 public:
  explicit TPdfCatalog(TPdfDocument& AOwner) : FOwner(AOwner) {}

  // An absent or unknown value reads as plSinglePage.
  TPdfPageLayout PageLayout() const;
  void SetPageLayout(TPdfPageLayout AValue);
  // The page-tree root; EPdfInvalidOperation "GetPages" when absent.
  TPdfDictionary* Pages() const;
  // Stored under "Pages" only when its "Type" is "Pages"; it must be an indirect object.
  void SetPages(TPdfDictionary* AValue);
  // Called at the start of a save: no open action is ever set, so "OpenAction" goes.
  void SaveOpenAction();

  TPdfDocument& Owner() const { return FOwner; }

 private:
  TPdfDocument& FOwner;
};

}  // namespace certfill::pdf
