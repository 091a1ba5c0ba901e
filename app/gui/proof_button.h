// The proof sheet from the window: a small button beside «Сохранить», usable when it is, asks for
// a folder as the save does and writes the proof sheet (app/proof.h) of the loaded workbook for
// the chosen pupils, with the chosen manufacturer's mark words.
#pragma once

#include <QToolButton>
#include <filesystem>
#include <optional>

namespace certfill {

class Dialogs;
class MainWindow;

class ProofButton : public QToolButton {
 public:
  // A child of window.SaveGroup, right of «Сохранить».
  ProofButton(MainWindow& window, Dialogs& dialogs);

  // Asks for the folder and writes the sheet; says in the status bar where, and what the check
  // found. The file, or none when the dialog was cancelled or the writing failed (the error is
  // shown through the dialogs).
  std::optional<std::filesystem::path> WriteProof();

 protected:
  // Enabled while «Сохранить» is: a workbook loaded and a manufacturer chosen.
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  MainWindow& window_;
  Dialogs& dialogs_;
};

}  // namespace certfill
