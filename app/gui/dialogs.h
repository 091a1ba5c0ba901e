// The questions the windows ask the user, behind an interface so that tests can answer them.
// QtDialogs asks through the real Qt dialogs.
#pragma once

#include <QString>
#include <filesystem>
#include <optional>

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
};

class QtDialogs : public Dialogs {
 public:
  std::optional<std::filesystem::path> OpenWorkbook(QWidget* parent) override;
  std::optional<std::filesystem::path> SelectFolder(QWidget* parent,
                                                    const QString& caption) override;
  void ShowError(QWidget* parent, const QString& message) override;

 private:
  QString last_folder_;  // where the file dialog opens next time
};

// File names between Qt and the standard library, in the file system's encoding.
std::filesystem::path ToPath(const QString& name);
QString FromPath(const std::filesystem::path& path);

}  // namespace certfill
