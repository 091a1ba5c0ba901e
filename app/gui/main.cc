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
#include <stdexcept>
#include <vector>

#include "app/check.h"
#include "app/gui/calibration_menu.h"
#include "app/gui/command_line.h"
#include "app/gui/dialogs.h"
#include "app/gui/help_window.h"
#include "app/gui/icons.h"
#include "app/gui/main_window.h"
#include "app/gui/proof_button.h"
#include "app/save.h"
#include "file/atomic_file.h"

int main(int argc, char** argv) {
  // --version, --help and a missing display are answered on the terminal, before any window.
  if (const std::optional<int> answered = certfill::AnswerWithoutWindow(argc, argv))
    return *answered;
  // An interrupted save leaves no temporary file; set up before Qt starts its threads.
  certfill::RemoveTemporaryFilesOnInterrupt();
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("certfill"));
  QApplication::setWindowIcon(certfill::AppIcon());
  QApplication::setDesktopFileName(QStringLiteral("zapolnenie-attestatov"));

  const std::unique_ptr<QTranslator> qt_texts = certfill::InstallQtTranslations();

  certfill::QtDialogs dialogs;
  // The faces are found and loaded once, at the first check, and serve every later save.
  certfill::MainWindow window(dialogs, [](certfill::AppState& state, const auto& folder) {
    const std::vector<certfill::Finding> found = certfill::CheckAndSave(state, folder);
    for (const certfill::Finding& f : found) {
      if (f.level == certfill::Finding::kError)
        throw std::runtime_error("В книге есть ошибки — бланки не сохранены. " +
                                 certfill::FindingLine(f));
    }
  });
  certfill::HelpWindow help(&window);  // a window of its own, closed with the main window
  window.SetHelpWindow(&help);
  // ~/.config/certfill/certfill.conf
  window.UseSettings(
      std::make_unique<QSettings>(QStringLiteral("certfill"), QStringLiteral("certfill")));
  certfill::InstallCalibrationMenu(window, dialogs);
  certfill::ProofButton proof(window, dialogs);
  help.LoadGuide(dialogs, certfill::HelpFileCandidates());
  window.show();
  const QStringList args = QApplication::arguments();
  if (args.size() > 1) window.LoadWorkbook(certfill::ToPath(args.at(1)));
  return app.exec();
}
