// certfill-gui: the desktop window of the certificate filler.
// Start-up: Qt's texts in Russian, the main window (centred, with what the last run remembered),
// then the hidden help window, which loads the guide once, then a workbook named on the command
// line (certfill-gui FILE), then the message loop until the main window is closed.
#include <QApplication>
#include <QSettings>
#include <QStringList>
#include <QTranslator>
#include <memory>
#include <optional>

#include "app/gui/calibration_menu.h"
#include "app/gui/dialogs.h"
#include "app/gui/help_window.h"
#include "app/gui/icons.h"
#include "app/gui/main_window.h"
#include "app/save.h"
#include "pdf/font/font_source.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("certfill"));
  QApplication::setWindowIcon(certfill::AppIcon());
  QApplication::setDesktopFileName(QStringLiteral("certfill"));

  const std::unique_ptr<QTranslator> qt_texts = certfill::InstallQtTranslations();

  certfill::QtDialogs dialogs;
  // Found and loaded at the first save, the faces serve every later one.
  std::optional<certfill::pdf::FontSource> fonts;
  certfill::TForm1 Form1(dialogs, [&fonts](certfill::AppState& state, const auto& folder) {
    if (!fonts) fonts.emplace();
    certfill::SaveCertificates(state, folder, {}, &*fonts);
  });
  certfill::TForm2 Form2(&Form1);  // a window of its own, closed with the main window
  Form1.SetHelpWindow(&Form2);
  // ~/.config/certfill/certfill.conf
  Form1.UseSettings(
      std::make_unique<QSettings>(QStringLiteral("certfill"), QStringLiteral("certfill")));
  certfill::InstallCalibrationMenu(Form1, dialogs);
  Form2.FormCreate(dialogs, certfill::HelpFileCandidates());
  Form1.show();
  const QStringList args = QApplication::arguments();
  if (args.size() > 1) Form1.LoadWorkbook(certfill::ToPath(args.at(1)));
  return app.exec();
}
