// Stand-ins for the user and the save: dialogs answered from a script, a save that writes three
// small PDF files (or fails), and tiny hand-made PDF files.
#pragma once

#include <QString>
#include <deque>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "app/gui/dialogs.h"
#include "app/pages/state.h"

namespace certfill::testing {

class FakeDialogs : public Dialogs {
 public:
  // Answers, used in order; an empty queue answers "cancelled".
  std::deque<std::optional<std::filesystem::path>> workbooks;
  std::deque<std::optional<std::filesystem::path>> folders;

  int open_calls = 0;
  std::vector<QString> folder_captions;
  std::vector<QString> errors;

  std::optional<std::filesystem::path> OpenWorkbook(QWidget*) override {
    ++open_calls;
    return Next(workbooks);
  }
  std::optional<std::filesystem::path> SelectFolder(QWidget*, const QString& caption) override {
    folder_captions.push_back(caption);
    return Next(folders);
  }
  void ShowError(QWidget*, const QString& message) override { errors.push_back(message); }

 private:
  static std::optional<std::filesystem::path> Next(
      std::deque<std::optional<std::filesystem::path>>& answers) {
    if (answers.empty()) return std::nullopt;
    auto answer = answers.front();
    answers.pop_front();
    return answer;
  }
};

// RTF for a UTF-8 text: every non-ASCII character becomes \uN? (RTF sources are 7-bit).
std::string Rtf(std::string_view utf8);

// A PDF of `pages` A4 landscape pages, page i showing "<label> i" (i from 1).
std::string TinyPdf(int pages, const std::string& label);

// Writes the three output files: title pages for attcount pupils (at least 1), two blank files;
// every page is labelled with `label`. Counts its calls; throws `error` when it is set.
struct FakeSave {
  int calls = 0;
  std::string label = "save";
  std::optional<std::string> error;
  std::vector<std::filesystem::path> folders;

  void operator()(AppState& state, const std::filesystem::path& folder);
};

}  // namespace certfill::testing
