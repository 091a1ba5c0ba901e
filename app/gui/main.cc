// certfill-gui: the desktop window of the certificate filler.
// Start-up: the main window (centred), then the hidden help window, which loads
// the guide once, then the message loop until the main window is closed.
#include <QApplication>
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

  certfill::QtDialogs dialogs;
  // Found and loaded at the first save, the faces serve every later one.
  std::optional<certfill::pdf::FontSource> fonts;
  certfill::TForm1 Form1(dialogs, [&fonts](certfill::AppState& state, const auto& folder) {
    if (!fonts) fonts.emplace();
    certfill::SaveCertificates(state, folder, {}, &*fonts);
  });
  certfill::TForm2 Form2(&Form1);  // a window of its own, closed with the main window
  Form1.SetHelpWindow(&Form2);
  certfill::InstallCalibrationMenu(Form1, dialogs);
  Form2.FormCreate(dialogs, certfill::HelpFileCandidates());
  Form1.show();
  return app.exec();
}
