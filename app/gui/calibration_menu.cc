#include "app/gui/calibration_menu.h"

#include "app/gui/dialogs.h"
#include "app/gui/main_window.h"
#include "app/pages/calibration.h"
#include "app/pages/manufacturers.h"

namespace certfill {

void InstallCalibrationMenu(TForm1& form, Dialogs& dialogs) {
  form.ComboBox1.setContextMenuPolicy(Qt::CustomContextMenu);
  QObject::connect(&form.ComboBox1, &QWidget::customContextMenuRequested, &form,
                   [&form, &dialogs](const QPoint& at) {
                     const std::unique_ptr<QMenu> menu = CalibrationMenu(form, dialogs);
                     menu->exec(form.ComboBox1.mapToGlobal(at));
                   });
}

std::unique_ptr<QMenu> CalibrationMenu(TForm1& form, Dialogs& dialogs) {
  auto menu = std::make_unique<QMenu>(&form);
  QAction* action = menu->addAction(QStringLiteral("Калибровочные страницы…"));
  action->setToolTip(
      QStringLiteral("Сетка в миллиметрах и рамки надписей для пробной печати на обычной бумаге"));
  const int maker = form.ComboBox1.currentIndex();
  action->setEnabled(maker >= 0 && maker < kManufacturers);
  QObject::connect(action, &QAction::triggered, &form,
                   [&form, &dialogs] { WriteCalibrationPages(form, dialogs); });
  return menu;
}

std::vector<std::filesystem::path> WriteCalibrationPages(TForm1& form, Dialogs& dialogs) {
  const int maker = form.ComboBox1.currentIndex();
  if (maker < 0 || maker >= kManufacturers) return {};
  const auto folder =
      dialogs.SelectFolder(&form, QStringLiteral("Выберите папку для калибровочных страниц"));
  if (!folder) return {};
  // The loaded workbook's shifts and corrections; none before a workbook was read.
  const AppState& state = form.state();
  const Workbook* book = state.book_name.empty() ? nullptr : &state;
  try {
    const auto files = WriteCalibration(CalibrationState(maker, book), maker, *folder);
    form.StatusBar1.showMessage(
        QStringLiteral(
            "Калибровочные страницы записаны в папку «%1». Печатайте их в масштабе 100 %.")
            .arg(FromPath(*folder)),
        30000);
    return {files.begin(), files.end()};
  } catch (const std::exception& e) {
    dialogs.ShowError(&form, QString::fromUtf8(e.what()));
    return {};
  }
}

}  // namespace certfill
