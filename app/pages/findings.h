// What is wrong with a workbook, cell by cell. The page generators and the rules they use report
// through a Findings: the save passes an empty one, so the first error throws at once (as the
// exception class its callers expect, the message naming sheet and cell); the check passes a
// list, so every error and warning is kept and the pages go on with a stand-in value.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace certfill {

struct Finding {
  enum Level { kError, kWarning } level = kError;
  int sheet = 0;   // from 0, as in `Tables`
  int row = 0;     // from 0
  int column = 0;  // from 0
  std::string message;
  bool operator==(const Finding&) const = default;

  std::string Cell() const;  // "C13"
};

// "Лист 3, ячейка C13: " + message.
std::string FindingText(const Finding& finding);

// A cell's text as a message quotes it: «…» around at most the first 40 characters, an ellipsis
// after them when the text is longer; a line break shows as «↵».
std::string Quote(std::string_view text);

class Findings {
 public:
  Findings() = default;  // the save: errors throw, warnings are not kept
  explicit Findings(std::vector<Finding>& list) : list_(&list) {}

  bool collecting() const { return list_ != nullptr; }

  // Throws E(FindingText(...)) when not collecting; else adds the error (once).
  template <class E>
  void Error(int sheet, int row, int column, std::string message) const {
    Finding f{Finding::kError, sheet, row, column, std::move(message)};
    if (!list_) throw E(FindingText(f));
    Add(std::move(f));
  }
  void Warning(int sheet, int row, int column, std::string message) const;
  // Adds a finding made elsewhere (once); only when collecting.
  void Add(Finding f) const;

 private:
  std::vector<Finding>* list_ = nullptr;
};

}  // namespace certfill
