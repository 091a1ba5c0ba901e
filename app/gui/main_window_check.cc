// The main window's side of the check: which workbook is loaded and since when, its findings
// in their own window, the re-read after fixes, and a save that stays off after a failed
// import (the state then still holds the earlier workbook, which must not be printed unseen).
#include <exception>

#include "app/check.h"
#include "app/gui/main_window.h"
#include "app/pages/pdf_certificate_document.h"

namespace certfill {

namespace {

QString FileName(const std::filesystem::path& file) {
  return QString::fromStdString(file.filename().string());
}

std::filesystem::file_time_type ModificationTime(const std::filesystem::path& file) {
  std::error_code ec;
  const auto time = std::filesystem::last_write_time(file, ec);
  return ec ? std::filesystem::file_time_type{} : time;
}

}  // namespace

void MainWindow::ShowBook(const QString& text) {
  // The progress bar is full after an import: its text line says what was read. A long text
  // (a failure's reason) is shortened to the bar, whole in the tooltip.
  QString format =
      ImportProgress.fontMetrics().elidedText(text, Qt::ElideRight, ImportProgress.width() - 8);
  ImportProgress.setFormat(format.replace(QLatin1Char('%'), QStringLiteral("%%")));
  ImportProgress.setTextVisible(!text.isEmpty());
  ImportProgress.setToolTip(text);
}

void MainWindow::BookLoaded(const std::filesystem::path& file) {
  if (book_.empty()) {  // the first workbook: from now on its file is watched
    connect(&book_watch_, &QFileSystemWatcher::fileChanged, this, [this] {
      ShowBook(BookStatus());
      // An editor that saves by renaming a new file into place ends the watch of the old one.
      book_watch_.addPath(QString::fromStdString(book_.string()));
    });
  } else {
    book_watch_.removePath(QString::fromStdString(book_.string()));
  }
  book_ = file;
  checked_for_ = kNotChecked;
  book_read_ = QDateTime::currentDateTime();
  book_time_ = ModificationTime(file);
  book_watch_.addPath(QString::fromStdString(file.string()));
  ShowBook(BookStatus());
  // A save is possible again once a manufacturer is chosen.
  if (ManufacturerList.currentIndex() >= 0) {
    SaveGroup.setEnabled(true);
    SaveButton.setEnabled(true);
  }
  CheckBook();
}

void MainWindow::BookFailed(const QString& reason) {
  // The earlier workbook is still in memory; saving it now would print what the clerk did not
  // mean to, so the save (and the pupil choice) waits for a workbook that imports.
  book_failure_ = reason;
  SaveButton.setEnabled(false);
  PupilsButton.setEnabled(false);
  checked_for_ = kNotChecked;
  ShowBook(QStringLiteral("Не загружено: ") + reason);
  if (findings_) findings_->ShowUnchecked(QStringLiteral("Книга не прочитана: ") + reason);
  FollowState();
}

bool MainWindow::BookChanged() const {
  return !book_.empty() && ModificationTime(book_) != book_time_;
}

QString MainWindow::BookStatus() const {
  const QString read = book_read_.toString(QStringLiteral("HH:mm:ss"));
  if (BookChanged())
    return QStringLiteral("Книга %1 изменилась после чтения в %2 — прочитайте её заново")
        .arg(FileName(book_), read);
  return QStringLiteral("Книга %1, прочитана в %2").arg(FileName(book_), read);
}

bool MainWindow::CheckBook() {
  if (book_.empty()) return true;
  const int index = ManufacturerList.currentIndex();
  checked_for_ = kNotChecked;
  std::vector<Finding> found;
  const QString book = BookStatus();
  ShowBook(book);
  try {
    found = CheckWorkbook(*state_, index >= 0 ? std::optional<int>(index) : std::nullopt);
    ScopeToChosenRows(state_->chosen_rows, found);
  } catch (const std::exception& e) {  // no face to print with
    if (!findings_) findings_ = std::make_unique<FindingsWindow>(this);
    findings_->SetRecheck([this] { RereadBook(); });
    findings_->ShowUnchecked(book + QStringLiteral("\n") + QString::fromUtf8(e.what()));
    return false;
  }
  if (!HasErrors(found)) checked_for_ = index;
  if (found.empty() && !findings_) return true;
  if (!findings_) {
    findings_ = std::make_unique<FindingsWindow>(this);
    findings_->SetRecheck([this] { RereadBook(); });
  }
  if (!found.empty() || findings_->isVisible()) findings_->Show(book, found);
  return !HasErrors(found);
}

void MainWindow::RereadBook() {
  if (!book_.empty()) LoadWorkbook(book_);
}

}  // namespace certfill
