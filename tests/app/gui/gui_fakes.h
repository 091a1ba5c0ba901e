// Stand-ins for the user and the save: dialogs answered from a script, a save that writes three
// small PDF files (or fails), and tiny hand-made PDF files.
#pragma once

#include <QPrinter>
#include <QString>
#include <QWidget>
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
  void ShowError(QWidget* parent, const QString& message) override {
    errors.push_back(message);
    error_titles.push_back(parent ? parent->window()->windowTitle() : QString());
  }

  std::vector<QString> error_titles;  // the caption each error box would carry
  std::vector<std::pair<QString, QString>> start_folders;
  void StartIn(const QString& workbook_folder, const QString& output_folder) override {
    start_folders.emplace_back(workbook_folder, output_folder);
  }

  // The pupils the user ticks; an empty queue cancels. What the dialog was shown is kept.
  std::deque<std::optional<std::vector<int>>> pupil_choices;
  std::vector<std::pair<int, QString>> pupils_shown;
  std::vector<int> pupils_checked;
  std::optional<std::vector<int>> ChoosePupils(QWidget*,
                                               const std::vector<std::pair<int, QString>>& pupils,
                                               const std::vector<int>& checked) override {
    pupils_shown = pupils;
    pupils_checked = checked;
    if (pupil_choices.empty()) return std::nullopt;
    auto answer = pupil_choices.front();
    pupil_choices.pop_front();
    return answer;
  }

  std::vector<std::array<std::filesystem::path, 3>> saved;
  void ShowSaved(QWidget*, const std::array<std::filesystem::path, 3>& files) override {
    saved.push_back(files);
  }

  // The print dialog's answer: the printer (or a file to print into, which a real dialog does
  // not offer), pages from_page-to_page from 1 when set, copies and order; neither cancels.
  QString printer_name;
  std::filesystem::path print_to;
  int from_page = 0, to_page = 0;
  int copies = 1;
  bool reverse = false;
  int printer_pages = 0;  // the page count the printer dialog was given
  bool SetUpPrinter(QWidget*, QPrinter& printer, int pages) override {
    printer_pages = pages;
    if (printer_name.isEmpty() && print_to.empty()) return false;
    if (print_to.empty()) {
      printer.setPrinterName(printer_name);
    } else {
      printer.setOutputFormat(QPrinter::PdfFormat);
      printer.setOutputFileName(FromPath(print_to));
    }
    printer.setCopyCount(copies);
    if (reverse) printer.setPageOrder(QPrinter::LastPageFirst);
    if (from_page > 0) {
      printer.setPrintRange(QPrinter::PageRange);
      printer.setFromTo(from_page, to_page);
    }
    return true;
  }

  std::vector<QString> notices;
  void ShowNotice(QWidget*, const QString& message) override { notices.push_back(message); }

  std::vector<QString> warnings;
  bool confirm = true;
  bool Confirm(QWidget*, const QString& message) override {
    warnings.push_back(message);
    return confirm;
  }

 private:
  static std::optional<std::filesystem::path> Next(
      std::deque<std::optional<std::filesystem::path>>& answers) {
    if (answers.empty()) return std::nullopt;
    auto answer = answers.front();
    answers.pop_front();
    return answer;
  }
};

// A PDF of `pages` A4 landscape pages, page i showing "<label> i" (i from 1).
std::string TinyPdf(int pages, const std::string& label);

// Writes the three output files: title pages for pupil_count pupils (at least 1), two blank files;
// every page is labelled with `label`. Counts its calls; throws `error` when it is set.
struct FakeSave {
  int calls = 0;
  std::string label = "save";
  std::optional<std::string> error;
  std::vector<std::filesystem::path> folders;

  void operator()(AppState& state, const std::filesystem::path& folder);
};

}  // namespace certfill::testing
