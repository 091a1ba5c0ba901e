// Calibration pages from the window: the manufacturer list's context menu offers
// «Калибровочные страницы…», which asks for a folder and writes the three calibration files of
// the chosen manufacturer with the loaded workbook's page shifts and corrections.
#pragma once

#include <QMenu>
#include <filesystem>
#include <memory>
#include <vector>

namespace certfill {

class Dialogs;
class MainWindow;

// Gives the manufacturer list (window.ManufacturerList) its context menu.
void InstallCalibrationMenu(MainWindow& window, Dialogs& dialogs);

// The context menu: one action, enabled once a manufacturer is chosen.
std::unique_ptr<QMenu> CalibrationMenu(MainWindow& window, Dialogs& dialogs);

// The action: asks for a folder, writes the files and says so in the status bar. The files
// written; none when the folder dialog was cancelled or the writing failed (the error is shown
// through `dialogs`).
std::vector<std::filesystem::path> WriteCalibrationPages(MainWindow& window, Dialogs& dialogs);

}  // namespace certfill
