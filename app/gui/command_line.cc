#include "app/gui/command_line.h"

#include <cstdio>
#include <string_view>

namespace certfill {

std::optional<int> AnswerVersionOrHelp(int argc, const char* const* argv) {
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
  }
  return std::nullopt;
}

}  // namespace certfill
