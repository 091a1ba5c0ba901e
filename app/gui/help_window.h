// The help window «О программе»: the user guide help.rtf in a scrollable
// rich-text view and «OK». Non-modal; «OK» and the title bar's close button only hide it, and the
// main window's «П» shows it again with the same content. The guide is read once, at start-up.
#pragma once

#include <QPushButton>
#include <QTextBrowser>
#include <QWidget>
#include <filesystem>
#include <vector>

#include "app/gui/dialogs.h"
#include "app/help/rtf_reader.h"

namespace certfill {

class HelpWindow : public QWidget {
  Q_OBJECT

 public:
  // Created hidden. With a parent it is still a window of its own (and closes with it).
  explicit HelpWindow(QWidget* parent = nullptr);

  // Start-up: centres the window and loads the first of `candidates` that exists. A missing,
  // unreadable or non-RTF file is reported through dialogs.ShowError and leaves the view empty;
  // a damaged RTF file shows what could be read.
  void LoadGuide(Dialogs& dialogs, const std::vector<std::filesystem::path>& candidates);

  void CloseGuide();  // «OK»: hides the window

  QTextBrowser Guide{this};
  QPushButton OkButton{this};

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  bool shown_ = false;
};

// Where help.rtf is looked for, in this order: the executable's folder, the data folder beside
// it (../share/certfill, for a relocated installation), the installed data folder.
std::vector<std::filesystem::path> HelpFileCandidates();

// Reads and parses a help file. Throws std::runtime_error with a Russian message naming the file
// when it is missing, unreadable, larger than 4 MiB or not RTF.
RtfDocument LoadHelpFile(const std::filesystem::path& file);

}  // namespace certfill
