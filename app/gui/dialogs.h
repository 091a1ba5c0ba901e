// The questions the windows ask the user, behind an interface so that tests can answer them.
// QtDialogs asks through the real Qt dialogs.
#pragma once

#include <QString>
#include <array>
#include <filesystem>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

class QPrinter;
class QTranslator;
class QWidget;

namespace certfill {

class Dialogs {
 public:
  virtual ~Dialogs() = default;

  // The workbook to open (filter «Форма с данными» *.xlsx), nothing when the user cancelled.
  virtual std::optional<std::filesystem::path> OpenWorkbook(QWidget* parent) = 0;

  // An existing folder, nothing when the user cancelled.
  virtual std::optional<std::filesystem::path> SelectFolder(QWidget* parent,
                                                            const QString& caption) = 0;

  // The application's error display: a message box with the error's own text.
  virtual void ShowError(QWidget* parent, const QString& message) = 0;

  // The questions below have answers that change nothing by default, so that a stand-in needs
  // to answer only what it is asked about.

  // Where the next workbook and folder dialogs open (remembered between runs); empty strings
  // leave the choice to the dialogs.
  virtual void StartIn(const QString& /*workbook_folder*/, const QString& /*output_folder*/) {}

  // The pupils to write: `pupils` are the loaded ones (row from 0, label), `checked` the rows
  // ticked now. The rows ticked when the user confirmed (never none), nothing when cancelled.
  virtual std::optional<std::vector<int>> ChoosePupils(
      QWidget* /*parent*/, const std::vector<std::pair<int, QString>>& /*pupils*/,
      const std::vector<int>& /*checked*/) {
    return std::nullopt;
  }

  // After a save: the three files written, with «Открыть папку».
  virtual void ShowSaved(QWidget* /*parent*/,
                         const std::array<std::filesystem::path, 3>& /*files*/) {}

  // The printer, copies, pages and order of a file of `pages` pages; the page size, landscape and
  // actual size are set already and stay. Printing into a file is not offered: the files are
  // PDF already. False when the user cancelled.
  virtual bool SetUpPrinter(QWidget* /*parent*/, QPrinter& /*printer*/, int /*pages*/) {
    return false;
  }

  // Something the user must know that is no error (a choice undone, a file read again).
  virtual void ShowNotice(QWidget* /*parent*/, const QString& /*message*/) {}

  // A warning with «Продолжить» and «Отмена»; true to go on.
  virtual bool Confirm(QWidget* /*parent*/, const QString& /*message*/) { return true; }
};

class QtDialogs : public Dialogs {
 public:
  std::optional<std::filesystem::path> OpenWorkbook(QWidget* parent) override;
  std::optional<std::filesystem::path> SelectFolder(QWidget* parent,
                                                    const QString& caption) override;
  void ShowError(QWidget* parent, const QString& message) override;
  void StartIn(const QString& workbook_folder, const QString& output_folder) override;
  std::optional<std::vector<int>> ChoosePupils(QWidget* parent,
                                               const std::vector<std::pair<int, QString>>& pupils,
                                               const std::vector<int>& checked) override;
  void ShowSaved(QWidget* parent, const std::array<std::filesystem::path, 3>& files) override;
  bool SetUpPrinter(QWidget* parent, QPrinter& printer, int pages) override;
  void ShowNotice(QWidget* parent, const QString& message) override;
  bool Confirm(QWidget* parent, const QString& message) override;

 private:
  QString last_folder_;    // where the file dialog opens next time
  QString output_folder_;  // where the folder dialog opens; empty: its own choice
};

// Qt's own texts (dialog buttons, the file and print dialogs) in Russian, from the translations
// Qt installs (Debian package qt6-translations-l10n); null when they are not installed. Keep the
// translator as long as the application runs.
std::unique_ptr<QTranslator> InstallQtTranslations();

// File names between Qt and the standard library, in the file system's encoding.
std::filesystem::path ToPath(const QString& name);
QString FromPath(const std::filesystem::path& path);

}  // namespace certfill
