// Calibration pages from the window: the manufacturer list's context menu offers
// «Калибровочные страницы…», which asks for a folder and writes the three calibration files of
// the chosen manufacturer with the loaded workbook's page shifts and corrections (the print menu
// offers them for any manufacturer, before a workbook too); the files written can be printed.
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

// The action for `maker` (-1: the one chosen in the list): asks for a folder, writes the files
// with the loaded workbook's shifts and corrections (none without a workbook), says so in the
// status bar and adds them to the print menu. The files written; none when the folder dialog was
// cancelled or the writing failed (the error is shown through `dialogs`).
std::vector<std::filesystem::path> WriteCalibrationPages(MainWindow& window, Dialogs& dialogs,
                                                         int maker = -1);

}  // namespace certfill
