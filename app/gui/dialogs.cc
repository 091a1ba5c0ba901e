/*
 * Connects the windows to Qt's modal dialogs. QtDialogs answers each Dialogs question by running a
 * dialog to its end, and a cancel becomes nullopt or false. It remembers two folders between
 * calls: last_folder_ for workbooks and output_folder_ for output. StartIn seeds them, and they
 * change only after a real choice. The path helpers convert names through the file system's 8-bit
 * encoding, and InstallQtTranslations puts Qt's own texts and the default locale into Russian.
 */
#include "app/gui/dialogs.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLibraryInfo>
#include <QListWidget>
#include <QLocale>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QTranslator>
#include <QUrl>
#include <QVBoxLayout>
#include <QWidget>
#include <algorithm>

namespace certfill {

std::filesystem::path ToPath(const QString& name) {
  // encodeName gives the bytes the file system uses for the name, and the path is built from those
  // bytes as they are.
  return std::filesystem::path(QFile::encodeName(name).toStdString());
}

QString FromPath(const std::filesystem::path& path) {
  return QFile::decodeName(path.c_str());
}

std::unique_ptr<QTranslator> InstallQtTranslations() {
  // The program speaks Russian whatever the system's language.
  auto translator = std::make_unique<QTranslator>();
  // When no Russian Qt translation is found, nothing is installed and the default locale is left
  // as it was.
  if (!translator->load(QLocale(QLocale::Russian, QLocale::Russia), QStringLiteral("qtbase"),
                        QStringLiteral("_"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
    return nullptr;
  // The application keeps only a pointer to the translator, so the returned object must outlive
  // its use.
  QCoreApplication::installTranslator(translator.get());
  // Dates, numbers and page sizes of Qt's dialogs in Russian too, whatever LANG says.
  QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
  return translator;
}

namespace {

// The desktop's own file dialogs speak the system's language; Qt's speak Russian always.
QFileDialog::Options RussianFileDialog() {
  // A native dialog follows the system's language, so on a non-Russian system Qt's own dialog is
  // forced, and the installed translation makes it Russian.
  return QLocale::system().language() == QLocale::Russian ? QFileDialog::Options()
                                                          : QFileDialog::DontUseNativeDialog;
}

}  // namespace

std::optional<std::filesystem::path> QtDialogs::OpenWorkbook(QWidget* parent) {
  QString file =
      QFileDialog::getOpenFileName(parent, QString(), last_folder_,
                                   QStringLiteral("Форма с данными (*.xlsx *.ods *.xls);;"
                                                  "Все файлы (*)"),
                                   nullptr, RussianFileDialog());
  // A cancel yields an empty name, and last_folder_ keeps its value.
  if (file.isEmpty()) return std::nullopt;
  // The folder of the chosen file is remembered, not the file: picking /home/u/11a.xlsx makes the
  // next dialog open in /home/u.
  last_folder_ = QFileInfo(file).absolutePath();
  return ToPath(file);
}

std::optional<std::filesystem::path> QtDialogs::SelectFolder(QWidget* parent,
                                                             const QString& caption) {
  // Without a remembered folder the dialog picks its own place.
  QString folder = QFileDialog::getExistingDirectory(
      parent, caption, output_folder_, QFileDialog::ShowDirsOnly | RussianFileDialog());
  // An empty answer is a cancel, so output_folder_ changes only on a real choice.
  if (folder.isEmpty()) return std::nullopt;
  output_folder_ = folder;
  return ToPath(folder);
}

void QtDialogs::ShowError(QWidget* parent, const QString& message) {
  // Titled like the window it belongs to, so the clerk sees which window the error is about.
  QString title = parent ? parent->window()->windowTitle() : QApplication::applicationName();
  QMessageBox::critical(parent, title, message);
}

namespace {

QString Title(QWidget* parent) {
  return parent ? parent->window()->windowTitle() : QApplication::applicationName();
}

}  // namespace

void QtDialogs::StartIn(const QString& workbook_folder, const QString& output_folder) {
  // An empty argument keeps whatever folder is already remembered.
  if (!workbook_folder.isEmpty()) last_folder_ = workbook_folder;
  if (!output_folder.isEmpty()) output_folder_ = output_folder;
}

std::optional<std::vector<int>> QtDialogs::ChoosePupils(
    QWidget* parent, const std::vector<std::pair<int, QString>>& pupils,
    const std::vector<int>& checked) {
  // The layout, label, list and buttons are declared after the dialog, so they are destroyed first
  // and detach themselves from it instead of being deleted a second time by it.
  QDialog dialog(parent);
  dialog.setWindowTitle(QStringLiteral("Ученики"));
  QVBoxLayout layout(&dialog);
  QLabel hint(
      QStringLiteral("Отметьте учеников, бланки которых нужно записать. Когда отмечены "
                     "не все, файлы получают имя со строками книги и не заменяют файлы "
                     "всего класса."));
  hint.setWordWrap(true);
  QListWidget list;
  for (const auto& [row, label] : pupils) {
    list.addItem(label);
    QListWidgetItem* item = list.item(list.count() - 1);
    // The workbook row is stored on the item, so the result holds rows, not positions in the list.
    item->setData(Qt::UserRole, row);
    // Without ItemIsSelectable the items can only have their check boxes toggled.
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
    // binary_search needs `checked` sorted ascending; with checked {2, 5}, row 5 starts ticked and
    // row 3 does not.
    item->setCheckState(std::binary_search(checked.begin(), checked.end(), row) ? Qt::Checked
                                                                                : Qt::Unchecked);
  }
  QDialogButtonBox buttons(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
  QPushButton* all =
      buttons.addButton(QStringLiteral("Отметить всех"), QDialogButtonBox::ResetRole);
  QPushButton* none =
      buttons.addButton(QStringLiteral("Снять отметки"), QDialogButtonBox::ResetRole);
  auto tick_all = [&list](Qt::CheckState state) {
    // Each setCheckState emits itemChanged, so update runs once per item.
    for (int i = 0; i < list.count(); ++i) list.item(i)->setCheckState(state);
  };
  QObject::connect(all, &QPushButton::clicked, [&] { tick_all(Qt::Checked); });
  QObject::connect(none, &QPushButton::clicked, [&] { tick_all(Qt::Unchecked); });
  auto update = [&] {
    bool any = false;
    for (int i = 0; i < list.count(); ++i) any |= list.item(i)->checkState() == Qt::Checked;
    // Ok is disabled while nothing is ticked, so a dialog accepted through Ok returns at least one
    // row.
    buttons.button(QDialogButtonBox::Ok)->setEnabled(any);
  };
  QObject::connect(&list, &QListWidget::itemChanged, update);
  // The items were ticked before this connection existed, so Ok's first state is set by this
  // direct call.
  update();
  QObject::connect(&buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
  QObject::connect(&buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
  layout.addWidget(&hint);
  layout.addWidget(&list);
  layout.addWidget(&buttons);
  dialog.resize(420, 480);
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  std::vector<int> rows;
  for (int i = 0; i < list.count(); ++i) {
    if (list.item(i)->checkState() == Qt::Checked)
      rows.push_back(list.item(i)->data(Qt::UserRole).toInt());
  }
  return rows;
}

void QtDialogs::ShowSaved(QWidget* parent, const std::array<std::filesystem::path, 3>& files) {
  QString text = QStringLiteral("Записаны файлы:");
  // One path per line under the heading.
  for (const auto& file : files) text += QStringLiteral("\n") + FromPath(file);
  QMessageBox box(QMessageBox::Information, Title(parent), text, QMessageBox::Close, parent);
  QPushButton* open = box.addButton(QStringLiteral("Открыть папку"), QMessageBox::ActionRole);
  box.setTextInteractionFlags(Qt::TextSelectableByMouse);
  box.exec();
  // Closing the box any other way returns without opening anything.
  if (box.clickedButton() != open) return;
  // Only the folder of the first of the three files is opened.
  const QString folder = FromPath(files[0].parent_path());
  if (!QDesktopServices::openUrl(QUrl::fromLocalFile(folder)))
    ShowError(parent, QStringLiteral("Не удалось открыть папку «%1»: в системе не настроен "
                                     "файловый менеджер. Откройте её сами.")
                          .arg(folder));
}

bool QtDialogs::SetUpPrinter(QWidget* parent, QPrinter& printer, int pages) {
  QPrintDialog dialog(&printer, parent);
  // The page range is limited to the file: with pages 3 the user can choose 1 to 3.
  dialog.setMinMax(1, pages);
  dialog.setOption(QAbstractPrintDialog::PrintCurrentPage, false);
  dialog.setOption(QAbstractPrintDialog::PrintSelection, false);
  dialog.setOption(QAbstractPrintDialog::PrintToFile, false);
  // Saved before the dialog, because the user may pick another paper or orientation in it.
  const QPageLayout layout = printer.pageLayout();
  if (dialog.exec() != QDialog::Accepted) return false;
  // The sheet stays as the file has it: landscape, its own size, actual size.
  printer.setPageLayout(layout);
  // Full page puts the printer's origin at the paper's corner, so the file's positions are not
  // shifted by margins.
  printer.setFullPage(true);
  return true;
}

void QtDialogs::ShowNotice(QWidget* parent, const QString& message) {
  QMessageBox::information(parent, Title(parent), message);
}

bool QtDialogs::Confirm(QWidget* parent, const QString& message) {
  QMessageBox box(QMessageBox::Warning, Title(parent), message, QMessageBox::Cancel, parent);
  QPushButton* go_on = box.addButton(QStringLiteral("Продолжить"), QMessageBox::AcceptRole);
  // Cancel is the default, so pressing Enter does not go on.
  box.setDefaultButton(QMessageBox::Cancel);
  box.exec();
  // Escape or the close button leaves go_on unclicked, so the answer is false.
  return box.clickedButton() == go_on;
}

}  // namespace certfill
