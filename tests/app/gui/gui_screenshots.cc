// Screenshots of the windows in every state, to look at by eye:
//   xvfb-run -a build/bin/gui_screenshots OUT_DIR
// (or with QT_QPA_PLATFORM=offscreen). Uses the example workbook and the real save, so the
// preview shows the real pages.
#include <QApplication>
#include <QPixmap>
#include <QTest>
#include <cstdio>

#include "app/gui/calibration_menu.h"
#include "app/gui/help_window.h"
#include "app/gui/main_window.h"
#include "app/gui/proof_button.h"
#include "app/gui/preview_window.h"
#include "app/save.h"
#include "tests/app/gui/gui_fakes.h"
#include "tests/support/test_support.h"

using namespace certfill;

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  if (argc != 2) {
    std::fprintf(stderr, "usage: gui_screenshots OUT_DIR\n");
    // The exit code 2 marks a usage error, apart from the 0 of a finished run.
    return 2;
  }
  const QString out = QString::fromLocal8Bit(argv[1]);
  testing::TempDir dir;
  testing::FakeDialogs dialogs;
  // Only the dialogs are scripted; the real SaveCertificates writes the files, so the preview
  // shows real pages.
  MainWindow window(dialogs,
                    [](AppState& s, const std::filesystem::path& f) { SaveCertificates(s, f); });
  ProofButton proof(window, dialogs);
  HelpWindow help(&window);
  window.SetHelpWindow(&help);
  help.LoadGuide(dialogs, {testing::SourceDir() / "data" / "help.rtf"});
  window.show();

  // Pending events are processed and there is a short wait before each grab, so layout and
  // painting settle; each image is written to OUT_DIR/name.png.
  auto shot = [&](QWidget& w, const char* name) {
    QApplication::processEvents();
    QTest::qWait(50);
    w.grab().save(out + "/" + name + ".png");
  };
  shot(window, "1-start");
  // The answer is queued before OpenWorkbook asks for it; with an empty queue FakeDialogs would
  // answer "cancelled" and nothing would load.
  dialogs.workbooks.push_back(testing::SourceDir() / "examples" / "attestaty-11a.xlsx");
  window.OpenWorkbook();
  shot(window, "2-loaded");
  // The list's index and the window's choice are set together, as the tests do when picking a
  // manufacturer directly.
  window.ManufacturerList.setCurrentIndex(4);
  window.ChooseManufacturer(4);
  shot(window, "3-chosen");
  {
    const auto menu = CalibrationMenu(window, dialogs);
    // The menu pops up near the list and is grabbed on its own, since it is a separate widget.
    menu->popup(window.ManufacturerList.mapToGlobal(QPoint(20, 10)));
    shot(*menu, "3-calibration-menu");
  }
  dialogs.folders.push_back(dir.path());
  window.Save();
  shot(window, "4-saved");
  window.ShowPreview();  // while the files are those of the loaded workbook
  // Page indexes start at 0, so this shows the second page.
  window.preview()->ShowPage(1);
  shot(*window.preview(), "7-preview");
  window.preview()->Frames.setChecked(true);
  shot(*window.preview(), "8-preview-frames");
  // A one-byte file is not a workbook, so this import fails and gives the failed-import shot.
  testing::WriteFile(dir / "broken.xlsx", "x");
  dialogs.workbooks.push_back(dir / "broken.xlsx");
  window.OpenWorkbook();
  shot(window, "5-failed-import");
  window.ShowGuide();
  shot(help, "6-help");
  // FakeDialogs collects error messages instead of showing boxes, so they are printed here to be
  // seen.
  for (const QString& e : dialogs.errors) std::fprintf(stderr, "error: %s\n", qPrintable(e));
  return 0;
}
