#include "app/gui/dialogs.h"

#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QWidget>

namespace certfill {

std::filesystem::path ToPath(const QString& name) {
  return std::filesystem::path(QFile::encodeName(name).toStdString());
}

QString FromPath(const std::filesystem::path& path) {
  return QFile::decodeName(path.c_str());
}

std::optional<std::filesystem::path> QtDialogs::OpenWorkbook(QWidget* parent) {
  QString file =
      QFileDialog::getOpenFileName(parent, QString(), last_folder_,
                                   QStringLiteral("Форма с данными (*.xlsx *.ods *.xls);;"
                                                  "Все файлы (*)"));
  if (file.isEmpty()) return std::nullopt;
  last_folder_ = QFileInfo(file).absolutePath();
  return ToPath(file);
}

std::optional<std::filesystem::path> QtDialogs::SelectFolder(QWidget* parent,
                                                             const QString& caption) {
  // Asked with an empty start folder, as the save sequence does: the dialog picks its own place.
  QString folder = QFileDialog::getExistingDirectory(parent, caption, QString());
  if (folder.isEmpty()) return std::nullopt;
  return ToPath(folder);
}

void QtDialogs::ShowError(QWidget* parent, const QString& message) {
  // Titled like the window it belongs to, so the clerk sees which window the error is about.
  QString title = parent ? parent->window()->windowTitle() : QApplication::applicationName();
  QMessageBox::critical(parent, title, message);
}

}  // namespace certfill
