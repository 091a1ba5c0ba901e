/*
 * Gives the manufacturer list a context menu whose single action writes calibration pages for the
 * chosen manufacturer. The install step connects the list's context-menu request to a lambda that
 * builds a fresh menu each time and runs it at the click point. The action calls
 * WriteCalibrationPages, which asks for a folder and writes the files using the loaded workbook's
 * shifts only while that workbook is current.
 */
#include "app/gui/calibration_menu.h"

#include "app/gui/dialogs.h"
#include "app/gui/main_window.h"
#include "app/pages/calibration.h"
#include "app/pages/manufacturers.h"

namespace certfill {

void InstallCalibrationMenu(MainWindow& window, Dialogs& dialogs) {
  window.ManufacturerList.setContextMenuPolicy(Qt::CustomContextMenu);
  // The lambda captures `dialogs` by reference, so it must outlive the window; the window as
  // context ends the connection with it.
  QObject::connect(&window.ManufacturerList, &QWidget::customContextMenuRequested, &window,
                   [&window, &dialogs](const QPoint& at) {
                     // Built anew on each request, so the action's enabled state follows the
                     // list's selection at that moment; the unique_ptr deletes the menu once exec
                     // returns.
                     const std::unique_ptr<QMenu> menu = CalibrationMenu(window, dialogs);
                     menu->exec(window.ManufacturerList.mapToGlobal(at));
                   });
}

std::unique_ptr<QMenu> CalibrationMenu(MainWindow& window, Dialogs& dialogs) {
  auto menu = std::make_unique<QMenu>(&window);
  QAction* action = menu->addAction(QStringLiteral("Калибровочные страницы…"));
  action->setToolTip(
      QStringLiteral("Сетка в миллиметрах и рамки надписей для пробной печати на обычной бумаге"));
  const int maker = window.ManufacturerList.currentIndex();
  // currentIndex is -1 with nothing chosen, which disables the action.
  action->setEnabled(maker >= 0 && maker < kManufacturers);
  QObject::connect(action, &QAction::triggered, &window,
                   [&window, &dialogs] { WriteCalibrationPages(window, dialogs); });
  return menu;
}

std::vector<std::filesystem::path> WriteCalibrationPages(MainWindow& window, Dialogs& dialogs,
                                                         int maker) {
  if (maker < 0) maker = window.ManufacturerList.currentIndex();
  if (maker < 0 || maker >= kManufacturers) return {};
  const auto folder =
      dialogs.SelectFolder(&window, QStringLiteral("Выберите папку для калибровочных страниц"));
  // A cancelled folder dialog writes nothing and returns no files.
  if (!folder) return {};
  // The loaded workbook's shifts and corrections; none before a workbook was read, nor after one
  // failed to (the data in memory are then not that workbook's).
  const Workbook* book = window.BookCurrent() ? &window.state() : nullptr;
  try {
    const auto files = WriteCalibration(CalibrationState(maker, book), maker, *folder);
    window.ShowStatus(QStringLiteral("Калибровочные страницы записаны в папку «%1». Печатайте "
                                     "их в масштабе 100 % («Печать»).")
                          .arg(FromPath(*folder)),
                      30000);
    window.AddCalibrationFiles({files.begin(), files.end()});
    return {files.begin(), files.end()};
  } catch (const std::exception& e) {
    dialogs.ShowError(&window, QString::fromUtf8(e.what()));
    return {};
  }
}

}  // namespace certfill
