// The main window: three steps in three framed groups — load the pupils' workbook, choose the
// manufacturer of the blanks, save the filled blanks — with a guidance line, the import's
// progress bar, a two-panel status bar and the help button. After a completed save a preview
// button (right of «П», hidden before) opens the written files, and «Печать» prints them at
// actual size through the print system; both only while the files on disk are those of the
// loaded workbook, manufacturer and pupil choice. «Ученики» narrows the save to chosen pupils.
//
// The window owns the working state (AppState). Its dialogs and its save step are injected so that
// tests can answer the dialogs and stand in for the save. The workflow state is
// nothing but the controls' texts, colours and enabled states.
#pragma once

#include <QComboBox>
#include <QDateTime>
#include <QFileSystemWatcher>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QProcess>
#include <QProgressBar>
#include <QProgressDialog>
#include <QPushButton>
#include <QSettings>
#include <QStatusBar>
#include <QToolButton>
#include <QWidget>
#include <array>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/gui/dialogs.h"
#include "app/gui/findings_window.h"
#include "app/pages/state.h"

namespace certfill {

class PreviewWindow;
class HelpWindow;

// Writes the three files for `state` into `folder`; throws an exception derived from
// std::exception with a Russian message on any failure.
using SaveStep = std::function<void(AppState& state, const std::filesystem::path& folder)>;

// The fixed colours of the steps.
QColor ManufacturerStepColor();  // RGB(166, 202, 240)
QColor SavingStepColor();        // RGB(192, 220, 192)
QColor FinishedTextColor();      // RGB(0, 128, 0)

class MainWindow : public QWidget {
  Q_OBJECT

 public:
  MainWindow(Dialogs& dialogs, SaveStep save, QWidget* parent = nullptr);
  ~MainWindow() override;

  // The window «П» shows; not owned, may stay null (then «П» does nothing).
  void SetHelpWindow(HelpWindow* help) { help_ = help; }
  const AppState& state() const { return *state_; }
  // The preview window, null until «Просмотр» was first pressed.
  PreviewWindow* preview() const { return preview_.get(); }
  // The check's findings, null until a check found something.
  FindingsWindow* findings() const { return findings_.get(); }
  // What the window says about the loaded workbook (shown on the progress bar when idle).
  QString BookText() const { return ImportProgress.toolTip(); }
  // The status bar's panels: the pupils loaded (and chosen), the manufacturer chosen.
  QString PupilsPanelText() const { return pupils_text_; }
  QString ManufacturerPanelText() const { return manufacturer_panel_.text(); }

  // Remembers the last workbook folder, output folder and manufacturer in `settings` and takes
  // them back now (the manufacturer is applied to the next workbook loaded); without settings
  // nothing is remembered.
  void UseSettings(std::unique_ptr<QSettings> settings);

  // Imports `file` as «Открыть» does after its dialog: a dropped file, or one named at start-up.
  void LoadWorkbook(const std::filesystem::path& file);

  // Prints one of the saved files (0 title, 1 blank page 1, 2 blank page 2) at actual size: the
  // file goes to the print system in the background.
  void PrintFile(int file);
  // Prints any written PDF file (calibration pages) the same way.
  void PrintPdf(const std::filesystem::path& file);
  // Calibration pages written: the print menu offers them from now on.
  void AddCalibrationFiles(const std::vector<std::filesystem::path>& files);
  // «Печать»'s menu: the saved files (while current), the calibration pages written, and
  // «Калибровочные страницы» of any manufacturer, with or without a workbook.
  std::unique_ptr<QMenu> PrintMenu();
  // A message on the status bar for a while, shortened in the middle to its width.
  void ShowStatus(const QString& text, int milliseconds);
  // A workbook is loaded and its last import succeeded.
  bool BookCurrent() const { return !book_.empty() && book_failure_.isEmpty(); }
  // A print job is being handed to the print system.
  bool Printing() const { return lp_ != nullptr; }
  // The saved files are those of the loaded workbook, manufacturer and pupil choice.
  bool FilesCurrent() const;

  // What the controls do when used.
  void OpenWorkbook();                 // «Открыть»: asks for a workbook and imports it
  void ChooseManufacturer(int index);  // a choice in the manufacturer list
  void Save();                         // «Сохранить»
  void ShowGuide();                    // «П»: the help window
  void ShowPreview();                  // «Просмотр»: the files of the last save
  void ChoosePupils();                 // «Ученики»: the pupils to write
  void Print();                        // «Печать»: PrintMenu()

  // The controls, public for tests and screenshots.
  QGroupBox LoadGroup{this};  // step 1: «Загрузите данные»
  QPushButton OpenButton{&LoadGroup};
  QGroupBox ManufacturerGroup{this};  // step 2: «Выберите производителя бланков»
  QComboBox ManufacturerList{&ManufacturerGroup};
  QGroupBox SaveGroup{this};  // step 3: «Сохраните бланки»
  QPushButton SaveButton{&SaveGroup};
  QProgressBar ImportProgress{this};  // when idle, what was read from which workbook
  QLabel GuidanceLine{this};
  QPushButton HelpButton{this};  // «П»
  QToolButton PreviewButton{this};
  QToolButton PupilsButton{this};  // «Ученики», enabled once a workbook is loaded
  QToolButton PrintButton{this};   // «Печать»: the saved files, calibration pages
  QStatusBar StatusBar{this};

 protected:
  void showEvent(QShowEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  // The constructor's steps, one per group of controls it builds.
  void PlaceControls();
  void BuildLoadGroup();          // «Загрузите данные»
  void BuildManufacturerGroup();  // «Выберите производителя бланков»
  void BuildSaveGroup();          // «Сохраните бланки»
  void BuildGuidance();           // the progress bar and the guidance line
  void BuildButtons();            // «П» and «Просмотр»
  void BuildStatusBar();
  void ConnectHandlers();
  void StartAtFirstStep();  // the first step highlighted, the manufacturer list filled
  void SetGuidance(const QString& text);
  // The guidance line, its colour and the save step's colour as the state is now.
  void FollowState();
  void ShowPupilCount();
  void EndPrint();                 // the print job handed over, refused or cancelled
  QString PupilName(int y) const;  // surname, name and patronymic of pupil row y (from 0)
  void Remember(const QString& key, const QVariant& value);

  // The loaded workbook and its check (main_window_check.cc).
  void BookLoaded(const std::filesystem::path& file);
  void BookFailed(const QString& reason);
  void ShowBook(const QString& text);
  bool BookChanged() const;  // the file on disk differs from what was read
  QString BookStatus() const;
  // Runs the check of the loaded workbook for the chosen manufacturer (all before a choice)
  // and lists what it found; true when nothing stops the save.
  bool CheckBook();
  void RereadBook();

  Dialogs& dialogs_;
  SaveStep save_;
  std::unique_ptr<AppState> state_;
  std::unique_ptr<AppState> saved_state_;  // as the shown files were written
  HelpWindow* help_ = nullptr;
  bool shown_ = false;
  QLabel pupils_panel_;
  QString pupils_text_;  // the pupils panel's whole text (shortened on the panel when long)
  QLabel manufacturer_panel_;
  // Folder and file name stem of the last completed save: what the preview shows.
  std::optional<std::filesystem::path> saved_folder_;
  std::string saved_stem_;
  std::array<std::vector<QString>, 3> saved_pupils_;  // per file: the pupil of each page
  std::unique_ptr<PreviewWindow> preview_;
  std::unique_ptr<QSettings> settings_;
  int remembered_maker_ = -1;   // applied to the next workbook when nothing is chosen yet
  bool list_clicked_ = false;   // the wheel turns the list only after the user clicked it
  std::filesystem::path book_;  // the workbook last imported, empty before one
  QString book_failure_;  // why the last import failed (the data are not that workbook's); empty
  QDateTime book_read_;
  std::filesystem::file_time_type book_time_{};
  QFileSystemWatcher book_watch_;
  std::unique_ptr<FindingsWindow> findings_;
  std::unique_ptr<QProcess> lp_;  // the print job on its way, null when none
  std::unique_ptr<QProgressDialog> print_progress_;
  std::vector<std::filesystem::path> calibration_files_;
  // The manufacturer whose check of the loaded workbook found no error (-1: all of them), or
  // kNotChecked; a save for it needs no second check before the folder is chosen.
  static constexpr int kNotChecked = -2;
  int checked_for_ = kNotChecked;
};

}  // namespace certfill
