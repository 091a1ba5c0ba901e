/*
 * Decides, before Qt starts, whether the program ends at once. It scans argv for --version and
 * -h/--help and answers on stdout with status 0. With no reachable display it refuses with status
 * 1. Otherwise it installs a Qt message filter (unless QT_LOGGING_RULES is set) and returns
 * nothing, so the caller goes on to the window.
 */
#include "app/gui/command_line.h"

#include <QString>
#include <QtGlobal>
#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace certfill {
namespace {

bool Set(const char* name) {
  const char* value = std::getenv(name);
  // An empty variable counts as unset, so DISPLAY= alone does not pass the display check.
  return value && *value;
}

void DropQtChatter(QtMsgType type, const QMessageLogContext&, const QString& message) {
  // Critical and fatal messages still reach stderr, prefixed with the program's name.
  if (type == QtDebugMsg || type == QtInfoMsg || type == QtWarningMsg) return;
  std::fprintf(stderr, "certfill-gui: %s\n", message.toLocal8Bit().constData());
}

}  // namespace

std::optional<int> AnswerWithoutWindow(int argc, const char* const* argv) {
  bool platform_named = false;
  // Whichever of --version or --help comes first on the line wins, and other arguments before it
  // are skipped: "certfill-gui 11a.xlsx --help" still prints the help.
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--") break;  // what follows is a file name, whatever it looks like
    if (arg == "--version") {
      std::fputs("certfill-gui " CERTFILL_VERSION "\n", stdout);
      return 0;
    }
    if (arg == "-h" || arg == "--help") {
      std::fputs(
          "Запуск: certfill-gui [КНИГА]\n"
          "\n"
          "Окно заполнения бланков аттестатов: книга учеников (.xlsx, .ods или .xls),\n"
          "изготовитель бланков и три файла PDF для печати на бланках.\n"
          "\n"
          "Аргументы:\n"
          "  КНИГА        книга, которую открыть сразу\n"
          "\n"
          "Параметры:\n"
          "  -h, --help   показать эту справку и выйти\n"
          "  --version    показать версию и выйти\n"
          "\n"
          "Из терминала и в сценариях: certfill --help. Руководство: man certfill-gui.\n",
          stdout);
      return 0;
    }
    // A platform named on the command line skips the display check below, as QT_QPA_PLATFORM does.
    if (arg == "-platform" || arg == "--platform") platform_named = true;
  }
  if (!platform_named && !Set("QT_QPA_PLATFORM") && !Set("DISPLAY") && !Set("WAYLAND_DISPLAY")) {
    std::fputs(
        "certfill-gui: нет графического экрана (не заданы DISPLAY и WAYLAND_DISPLAY) — "
        "запустите программу в графическом сеансе; в терминале работает certfill\n",
        stderr);
    return 1;
  }
  // With QT_LOGGING_RULES set, Qt's default handler stays, so the messages asked for appear.
  if (!Set("QT_LOGGING_RULES")) qInstallMessageHandler(DropQtChatter);
  return std::nullopt;
}

}  // namespace certfill
