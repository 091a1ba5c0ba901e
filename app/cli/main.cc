// certfill: the certificate filler for terminals and scripts.
// Exit status: 0 done, 1 bad input or data, 2 bad usage, 3 output could not be written.
#include <malloc.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <cerrno>
#include <cstdio>
#include <ctime>
#include <exception>
#include <fstream>
#include <iostream>
#include <latch>
#include <optional>
#include <string>
#include <vector>

#include "app/batch.h"
#include "app/check.h"
#include "app/pages/calibration.h"
#include "app/pages/manufacturers.h"
#include "app/pages/pdf_certificate_document.h"
#include "app/pages/pupil_choice.h"
#include "app/print_job.h"
#include "app/proof.h"
#include "app/save.h"
#include "app/workbook/template_writer.h"
#include "app/workbook/workbook_import.h"
#include "file/atomic_file.h"

namespace certfill {
namespace {

enum ExitStatus { kOk = 0, kBadInput = 1, kBadUsage = 2, kCannotWrite = 3 };

// The read rectangles, for the JSON dump: rows and columns of each sheet.

std::string JsonString(const std::string& s) {
  std::string out = "\"";
  for (unsigned char c : s) {
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        if (c < 0x20) {
          char buf[8];
          std::snprintf(buf, sizeof buf, "\\u%04x", c);
          out += buf;
        } else {
          out += static_cast<char>(c);
        }
    }
  }
  return out + "\"";
}

void PrintJson(const AppState& state) {
  std::string out = "{\"Fname\":" + JsonString(state.book_name) +
                    ",\"attcount\":" + std::to_string(state.pupil_count) + ",\"delta\":[";
  for (int i = 0; i < 2; ++i) {
    out += i ? ",[" : "[";
    for (int k = 0; k < kCorrections; ++k)
      out += (k ? "," : "") + std::to_string(state.delta[i][k]);
    out += "]";
  }
  out += "],\"sheets\":[";
  for (int s = 0; s < kSheets; ++s) {
    out += s ? ",[" : "[";
    for (int r = 0; r < cells::kReadRects[s].rows; ++r) {
      out += r ? ",[" : "[";
      for (int c = 0; c < cells::kReadRects[s].columns; ++c)
        out += (c ? "," : "") + JsonString(state.tables[s][r][c]);
      out += "]";
    }
    out += "]";
  }
  out += "]}\n";
  std::cout << out;
}

void PrintSummary(const AppState& state) {
  using namespace cells;
  const auto& sheet3 = state.tables[kSettingsSheet];
  std::cout << "Файл: " << state.book_name << "\n"
            << "Учеников: " << state.pupil_count << "\n"
            << "Сдвиги страниц, мм (вправо, вниз):\n";
  const char* pages[] = {"титульный лист", "страница 1", "страница 2"};
  for (int i = 0; i < 3; ++i) {
    const auto& shift = sheet3[kShiftRows[i]];
    std::cout << "  " << pages[i] << ": «" << shift[kRightColumn] << "», «" << shift[kDownColumn]
              << "»\n";
  }
  const int last = kFirstCorrectionRow + kCorrections - 1;
  std::cout << "Поправки, мм (" << CellRange(kFirstCorrectionRow, kRightColumn, last, kRightColumn)
            << " вправо, " << CellRange(kFirstCorrectionRow, kDownColumn, last, kDownColumn)
            << " вниз):\n";
  for (int i = 0; i < 2; ++i) {
    std::cout << (i ? "  вниз:  " : "  вправо:");
    for (int k = 0; k < kCorrections; ++k) std::cout << ' ' << state.delta[i][k];
    std::cout << "\n";
  }
}

int Makers() {
  for (int i = 0; i < kManufacturers; ++i)
    std::cout << (i + 1) << ' ' << Manufacturers()[i].name << "\n";
  return kOk;
}

int Inspect(const std::string& book, bool json) {
  AppState state;
  try {
    ImportWorkbook(state, book);
  } catch (const EWorkbookError& e) {
    std::cerr << "certfill: " << e.what() << "\n";
    return kBadInput;
  }
  if (json)
    PrintJson(state);
  else
    PrintSummary(state);
  return kOk;
}

void PrintFindingsJson(const std::vector<Finding>& findings) {
  std::string out = "{\"findings\":[";
  for (size_t i = 0; i < findings.size(); ++i) {
    const Finding& f = findings[i];
    out += (i ? ",{" : "{");
    out += "\"level\":" + JsonString(f.level == Finding::kError ? "error" : "warning") +
           ",\"sheet\":" + std::to_string(f.sheet + 1) + ",\"cell\":" + JsonString(f.Cell()) +
           ",\"message\":" + JsonString(f.message) + "}";
  }
  std::cout << out << "]}\n";
}

// The profile row of the manufacturer the command line names, or nothing (said on stderr).
std::optional<int> MakerRow(const std::string& maker) {
  try {
    return FindManufacturer(maker);
  } catch (const EUnknownManufacturer& e) {
    std::cerr << "certfill: " << e.what() << "\n";
    return std::nullopt;
  }
}

int Check(const std::string& book, const std::string& maker, bool json) {
  std::optional<int> row;
  if (!maker.empty() && !(row = MakerRow(maker))) return kBadUsage;
  AppState state;
  std::vector<Finding> findings;
  try {
    ImportWorkbook(state, book);
    findings = CheckWorkbook(state, row);
  } catch (const std::runtime_error& e) {  // the workbook or the fonts
    std::cerr << "certfill: " << e.what() << "\n";
    return kBadInput;
  }
  if (json) {
    PrintFindingsJson(findings);
  } else {
    for (const Finding& f : findings) std::cout << FindingLine(f) << "\n";
    std::cout << FindingsSummary(findings) << "\n";
  }
  return HasErrors(findings) ? kBadInput : kOk;
}

int Fill(const std::string& book, const std::string& maker, std::string out,
         const std::string& rows) {
  AppState state;
  int row = 0;
  try {
    row = FindManufacturer(maker);
    if (!rows.empty()) state.chosen_rows = ParseRowList(rows);
  } catch (const std::exception& e) {  // an unknown manufacturer, a row list that cannot be read
    std::cerr << "certfill: " << e.what() << "\n";
    return kBadUsage;
  }
  // One workbook: blocks of 128 KiB and more (a font subset, a part of the workbook) come from
  // the system and go back to it when freed. By default the C library raises that limit after
  // the first such block is freed and then keeps up to twice as much free memory in its heaps,
  // a few hundred kilobytes more at the peak of a fill. A batch keeps the default: its threads
  // reuse those blocks without asking the system each time.
  mallopt(M_MMAP_THRESHOLD, 128 * 1024);
  // The workbook is read beside while fontconfig is set up and the faces are found here.
  std::exception_ptr unread;
  std::latch read(1);
  RunOnSaveThread([&] {
    try {
      ImportWorkbook(state, book);
      CheckChosenRows(state.tables, state.chosen_rows);
    } catch (...) {
      unread = std::current_exception();
    }
    read.count_down();
  });
  try {
    ProcessFonts();
  } catch (const std::exception&) {  // said by the save below
  }
  read.wait();
  try {
    if (unread) std::rethrow_exception(unread);
  } catch (const std::runtime_error& e) {
    std::cerr << "certfill: " << e.what() << "\n";
    return kBadInput;
  }
  SelectProfile(state.profile, row);
  if (out.empty()) {
    out = std::filesystem::path(book).parent_path().string();
    if (out.empty()) out = ".";
  }

  const bool terminal = isatty(STDERR_FILENO);
  const char* files[] = {"титульный лист", "страница 1 бланка", "страница 2 бланка"};
  SaveProgress progress = [&](int file, int done, int total) {
    if (terminal)
      std::cerr << "\r" << files[file] << ": " << done << " из " << total << "\x1b[K" << std::flush;
  };
  // Everything the save would stop at is reported at once, and then no file is touched.
  std::vector<Finding> findings;
  try {
    findings = CheckAndSave(state, out, progress);
  } catch (const std::exception& e) {
    if (terminal) std::cerr << "\r\x1b[K";
    std::cerr << "certfill: " << e.what() << "\n";
    // A file that cannot be written says so itself; no file of the set was replaced.
    const bool cannot_write = dynamic_cast<const ESaveError*>(&e) != nullptr;
    if (!cannot_write && !dynamic_cast<const EPageFontMissing*>(&e)) {
      const std::string note = EarlierSetNote(out, OutputName(state));
      if (!note.empty()) std::cerr << "certfill: " << note << "\n";
    }
    return cannot_write ? kCannotWrite : kBadInput;
  }
  if (terminal) std::cerr << "\r\x1b[K";
  for (const Finding& f : findings) std::cerr << FindingLine(f) << "\n";
  if (HasErrors(findings)) {
    std::cerr << "certfill: " << FindingsSummary(findings)
              << " Файлы не созданы: исправьте ошибки в книге и повторите.\n";
    return kBadInput;
  }
  for (const auto& file : OutputFiles(out, OutputName(state))) std::cout << file.string() << "\n";
  return kOk;
}

// The proof sheet of a workbook, for all pupils or the chosen rows: its path on stdout, the
// check's findings on stderr (they are on the sheet too, so it is written with errors as well).
int Proof(const std::string& book, const std::string& maker, std::string out,
          const std::string& rows) {
  AppState state;
  std::optional<int> row;
  try {
    if (!maker.empty()) row = FindManufacturer(maker);
    if (!rows.empty()) state.chosen_rows = ParseRowList(rows);
  } catch (const std::exception& e) {  // an unknown manufacturer, a row list that cannot be read
    std::cerr << "certfill: " << e.what() << "\n";
    return kBadUsage;
  }
  if (out.empty()) out = std::filesystem::path(book).parent_path().string();
  if (out.empty()) out = ".";
  std::vector<Finding> findings;
  try {
    ImportWorkbook(state, book);
    CheckChosenRows(state.tables, state.chosen_rows);
    findings = WriteProofSheet(state, row, out);
  } catch (const ESaveError& e) {
    std::cerr << "certfill: " << e.what() << "\n";
    return kCannotWrite;
  } catch (const std::runtime_error& e) {  // the workbook, the rows, the fonts
    std::cerr << "certfill: " << e.what() << "\n";
    return kBadInput;
  }
  for (const Finding& f : findings) std::cerr << FindingLine(f) << "\n";
  if (!findings.empty()) std::cerr << "certfill: " << FindingsSummary(findings) << "\n";
  std::cout << ProofFile(state, out).string() << "\n";
  return kOk;
}

// Several workbooks: a line per workbook with its files or its message, in the order given;
// progress (workbooks done of the total) on a terminal.
int FillMany(const std::vector<std::string>& books, const std::string& maker,
             const std::string& out, unsigned jobs) {
  const std::optional<int> maker_row = MakerRow(maker);
  if (!maker_row) return kBadUsage;
  const int row = *maker_row;
  const bool terminal = isatty(STDERR_FILENO);
  std::vector<std::filesystem::path> paths(books.begin(), books.end());
  std::vector<BatchResult> results;
  try {
    results = FillWorkbooks(
        paths, row, out.empty() ? std::nullopt : std::optional<std::filesystem::path>(out), jobs,
        ProcessFonts(), [&](int done, int total) {
          if (terminal)
            std::cerr << "\rкниг готово: " << done << " из " << total << "\x1b[K" << std::flush;
        });
  } catch (const std::exception& e) {
    std::cerr << "certfill: " << e.what() << "\n";
    return kBadInput;
  }
  if (terminal) std::cerr << "\r\x1b[K";
  int failed = 0;
  for (const BatchResult& r : results) {
    for (const std::string& warning : r.warnings)
      std::cerr << r.book.string() << ": " << warning << "\n";
    if (r.error.empty()) {
      std::cout << r.book.string() << ": записаны";
      for (const auto& file : r.files) std::cout << " " << file.string();
      std::cout << "\n";
    } else {
      ++failed;
      std::cout << r.book.string() << ": ошибка: " << r.error << "\n";
    }
  }
  std::cout << "Книг: " << results.size() << ", заполнено: " << results.size() - failed
            << ", с ошибками: " << failed << "\n";
  return failed ? kBadInput : kOk;
}

int Template(const std::string& out, bool example, std::string format, bool force) {
  // Without --format the name says which: "книга.ods" is an OpenDocument spreadsheet.
  if (format.empty())
    format = out.size() >= 4 && out.substr(out.size() - 4) == ".ods" ? "ods" : "xlsx";
  try {
    WriteTemplateWorkbook(out, example ? kExamplePupils : 0,
                          format == "ods" ? TemplateFormat::kOds : TemplateFormat::kXlsx, force);
  } catch (const ETemplateExists& e) {
    std::cerr << "certfill: " << e.what() << ". Укажите другое имя или добавьте --force, чтобы "
              << "заменить файл\n";
    return kCannotWrite;
  } catch (const ETemplateWrite& e) {
    std::cerr << "certfill: " << e.what() << "\n";
    return kCannotWrite;
  }
  std::cout << out << "\n";
  return kOk;
}

// The calibration pages of a manufacturer, with the shifts and corrections of `book` if given.
int Calibrate(const std::string& maker, const std::string& book, std::string out) {
  const std::optional<int> maker_row = MakerRow(maker);
  if (!maker_row) return kBadUsage;
  const int row = *maker_row;
  AppState state;
  if (!book.empty()) {
    try {
      ImportWorkbook(state, book);
    } catch (const EWorkbookError& e) {
      std::cerr << "certfill: " << e.what() << "\n";
      return kBadInput;
    }
  }
  if (out.empty()) out = book.empty() ? "." : std::filesystem::path(book).parent_path().string();
  if (out.empty()) out = ".";
  try {
    const auto files =
        WriteCalibration(CalibrationState(row, book.empty() ? nullptr : &state), row, out);
    for (const auto& file : files) std::cout << file.string() << "\n";
  } catch (const ECalibrationWrite& e) {
    std::cerr << "certfill: " << e.what() << "\n";
    return kCannotWrite;
  } catch (const std::exception& e) {
    std::cerr << "certfill: " << e.what() << "\n";
    return kBadInput;
  }
  return kOk;
}

// Hands written PDF files to the system's print service (CUPS' lp) at actual size: scaling off,
// never fitted to the page.
int Print(const PrintJob& job) {
  if (const std::string bad = FirstNonPdf(job.files); !bad.empty()) {
    std::cerr << "certfill: «" << bad << "» — не файл PDF или его нельзя прочитать\n";
    return kBadInput;
  }
  std::vector<std::string> args = LpArguments(job);
  args.insert(args.begin(), "lp");
  std::vector<char*> argv;
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  // lp gets the usual signals: this process blocks them for its own interrupt handling.
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  sigset_t none;
  sigemptyset(&none);
  posix_spawnattr_setsigmask(&attr, &none);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK);
  pid_t pid = 0;
  const int spawned = posix_spawnp(&pid, "lp", nullptr, &attr, argv.data(), environ);
  posix_spawnattr_destroy(&attr);
  if (spawned != 0) {
    std::cerr << "certfill: не найдена команда lp — нужна служба печати CUPS (пакет cups-client)\n";
    return kCannotWrite;
  }
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::cerr << "certfill: служба печати не приняла задание"
              << (job.printer.empty() ? "" : " для принтера «" + job.printer + "»") << "\n";
    return kCannotWrite;
  }
  return kOk;
}

// The help of the command and of every sub-command in Russian: CLI11's own labels, the help
// flag, the option groups and the kinds of values.
void SpeakRussian(CLI::App& app) {
  auto formatter = app.get_formatter();
  for (const auto& [key, text] : std::initializer_list<std::pair<const char*, const char*>>{
           {"Usage", "Запуск"},
           {"OPTIONS", "ПАРАМЕТРЫ"},
           {"SUBCOMMAND", "КОМАНДА"},
           {"SUBCOMMANDS", "КОМАНДЫ"},
           {"Positionals", "Аргументы"},
           {"REQUIRED", "(обязательно)"},
           {"Needs", "Требует"},
           {"Excludes", "Исключает"},
           {"Env", "Переменная окружения"},
           {"TEXT", "ТЕКСТ"},
           {"UINT", "N"},
           {"INT", "N"},
       })
    formatter->label(key, text);
  auto translate = [](CLI::App& command) {
    command.set_help_flag("-h,--help", "Показать эту справку и выйти");
    for (CLI::Option* option : command.get_options()) {
      if (option->get_group() == "Options") option->group("Параметры");
      const std::string& name = option->get_name(false, true);
      if (option->get_positional()) option->type_name("");  // named by itself
      if (name == "--out") option->type_name("ПАПКА");
      if (name == "--book") option->type_name("КНИГА");
      if (name == "--maker") option->type_name("N|НАЗВАНИЕ");
      if (name == "--rows") option->type_name("СТРОКИ");
      if (name == "--jobs") option->type_name("N");
      if (name == "--format") option->type_name("ФОРМАТ");
    }
  };
  translate(app);
  for (CLI::App* command : app.get_subcommands({})) {
    command->group("Команды");
    translate(*command);
  }
}

// The option or argument a CLI11 message starts with: «--jobs: Value 0 not in range…»,
// «--maker is required», «Could not convert: --jobs = x».
std::string NameInMessage(std::string message) {
  const std::string convert = "Could not convert: ";
  if (message.rfind(convert, 0) == 0) message.erase(0, convert.size());
  return message.substr(0, message.find_first_of(": "));
}

// The values given to `name` in `command`, quoted, for the messages about a wrong value.
std::string GivenValue(const CLI::App* command, const std::string& name) {
  const CLI::Option* option = command ? command->get_option_no_throw(name) : nullptr;
  if (!option || option->results().empty()) return "";
  std::string values;
  for (const std::string& value : option->results()) values += (values.empty() ? "" : " ") + value;
  return "«" + values + "» ";
}

std::string ValueHint(const std::string& name) {
  if (name == "--jobs") return ": нужно целое число от 1 до 1024";
  if (name == "--copies") return ": нужно целое число от 1 до 999";
  if (name == "--format") return ": нужно xlsx или ods";
  return "";
}

// The message for a mistake on the command line, in Russian, naming what is wrong. CLI11 builds
// its messages in English only, so each kind is told anew from the parts the message names.
std::string UsageError(const CLI::App& app, const CLI::App* command, const CLI::ParseError& e) {
  const std::string message = e.what();
  const std::string name = NameInMessage(message);
  const auto unexpected = [&](const std::vector<std::string>& args) {
    const std::string& arg = args.front();
    if (arg.size() > 1 && arg[0] == '-') return "неизвестный параметр «" + arg + "»";
    if (!command)
      return "неизвестная команда «" + arg + "»; команды: " + [&] {
        std::string names;
        for (const CLI::App* sub : app.get_subcommands({}))
          names += (names.empty() ? "" : ", ") + sub->get_name();
        return names;
      }();
    return "лишний аргумент «" + arg + "»";
  };
  if (dynamic_cast<const CLI::RequiredError*>(&e)) {
    if (!command) {
      const std::vector<std::string> rest = app.remaining();
      return rest.empty() ? "не указана команда" : unexpected(rest);
    }
    if (name.rfind("-", 0) == 0) return "не указан обязательный параметр " + name;
    return "не указан обязательный аргумент " + name;
  }
  if (dynamic_cast<const CLI::ExtrasError*>(&e)) {
    std::vector<std::string> rest = app.remaining(true);
    if (rest.empty() && command) rest = command->remaining();
    if (!rest.empty()) return unexpected(rest);
    return "лишние аргументы: " + message.substr(message.find(": ") + 2);
  }
  if (dynamic_cast<const CLI::ArgumentMismatch*>(&e))
    return "у параметра " + name +
           (message.find("At Most") != std::string::npos ? " слишком много значений"
                                                         : " не указано значение");
  if (dynamic_cast<const CLI::ValidationError*>(&e))
    return "недопустимое значение " + GivenValue(command, name) + "параметра " + name +
           ValueHint(name);
  if (dynamic_cast<const CLI::ConversionError*>(&e))
    return "не удалось понять значение " + GivenValue(command, name) + "параметра " + name +
           ValueHint(name);
  if (dynamic_cast<const CLI::RequiresError*>(&e)) {
    const auto at = message.find(" requires ");
    return "параметр " + name + " требует параметра " + message.substr(at + 10);
  }
  if (dynamic_cast<const CLI::ExcludesError*>(&e)) {
    const auto at = message.find(" excludes ");
    return "параметр " + name + " нельзя указывать вместе с " + message.substr(at + 10);
  }
  return "ошибка в командной строке (" + message + ")";
}

int Run(int argc, char** argv) {
  CLI::App app{"certfill — заполнение бланков аттестатов по книге Excel"};
  app.require_subcommand(1);
  app.set_version_flag("--version", "certfill " CERTFILL_VERSION, "Показать версию и выйти");

  app.add_subcommand("makers", "Список изготовителей бланков");

  std::string book;
  bool json = false;
  CLI::App* inspect = app.add_subcommand("inspect", "Показать, что прочитано из книги");
  inspect->add_option("КНИГА", book, "Книга .xlsx, .ods или .xls")->required();
  inspect->add_flag("--json", json, "Все прочитанные ячейки в JSON");

  std::string maker, out_dir;
  std::vector<std::string> books;
  unsigned jobs = 0;
  CLI::App* fill = app.add_subcommand("fill", "Заполнить бланки: три файла PDF на книгу");
  fill->add_option("КНИГА", books, "Книги .xlsx, .ods или .xls")->required();
  fill->add_option("--jobs", jobs, "Сколько книг заполнять одновременно (по умолчанию — по ядрам)")
      ->check(CLI::Range(1u, 1024u).description("от 1 до 1024"));
  fill->add_option("--maker", maker, "Изготовитель бланков: номер 1–12 или название")->required();
  fill->add_option("--out", out_dir, "Папка для файлов (по умолчанию — папка книги)");
  std::string rows;
  fill->add_option("--rows", rows,
                   "Только ученики этих строк книги, например 5,7-9; файлы получают имя "
                   "ИМЯ_строки_5,7-9_… и не заменяют файлы всего класса");

  CLI::App* check = app.add_subcommand("check", "Проверить книгу: все ошибки и предупреждения");
  check->add_option("КНИГА", book, "Книга .xlsx, .ods или .xls")->required();
  check->add_option("--maker", maker, "Изготовитель бланков (по умолчанию — все двенадцать)");
  check->add_flag("--json", json, "Результат в JSON");

  std::string out;
  bool example = false;
  CLI::App* templ = app.add_subcommand("template", "Записать пустую книгу нужного вида");
  std::string format;
  templ->add_option("ФАЙЛ", out, "Файл .xlsx или .ods")->required();
  templ->add_flag("--example", example, "Заполнить вымышленным классом");
  bool force = false;
  templ->add_flag("--force", force, "Заменить файл, если он уже есть");
  templ->add_option("--format", format, "Формат: xlsx или ods (по умолчанию — по имени файла)")
      ->check(CLI::IsMember({"xlsx", "ods"}));

  std::string calibration_maker, calibration_book, calibration_out;
  CLI::App* calibrate = app.add_subcommand(
      "calibrate", "Страницы для калибровки принтера: сетка в миллиметрах и рамки надписей");
  calibrate
      ->add_option("--maker", calibration_maker, "Изготовитель бланков: номер 1–12 или название")
      ->required();
  calibrate->add_option(
      "--book", calibration_book,
      "Книга (.xlsx, .ods, .xls), сдвиги и поправки которой учесть (без неё — нулевые)");
  calibrate->add_option("--out", calibration_out,
                        "Папка для файлов (по умолчанию — папка книги или текущая)");

  PrintJob print_job;
  CLI::App* print = app.add_subcommand(
      "print", "Напечатать записанные файлы PDF в натуральную величину, без масштабирования");
  print->add_option("ФАЙЛ", print_job.files, "Файлы PDF")->required();
  print->add_option("--printer", print_job.printer, "Принтер (по умолчанию — принтер системы)")
      ->type_name("ПРИНТЕР");
  print->add_option("--copies", print_job.copies, "Число копий")
      ->check(CLI::Range(1, 999).description(""));
  print->add_option("--pages", print_job.pages, "Страницы, например 1-3,5 (страница — ученик)")
      ->type_name("СТРАНИЦЫ");
  print->add_flag("--reverse", print_job.reverse,
                  "Обратный порядок: последняя страница первой (для нумерованных бланков)");

  std::string proof_book, proof_maker, proof_out, proof_rows;
  CLI::App* proof = app.add_subcommand(
      "proof", "Лист сверки: по странице на ученика со всем, что напечатают бланки, для подписи");
  proof->add_option("КНИГА", proof_book, "Книга .xlsx, .ods или .xls")->required();
  proof->add_option("--maker", proof_maker,
                    "Изготовитель бланков (по умолчанию — не выбран: отметка 3 с полным словом)");
  proof->add_option("--rows", proof_rows,
                    "Только ученики этих строк книги, например 5,7-9; файл получает имя "
                    "ИМЯ_строки_5,7-9_Сверка.pdf");
  proof->add_option("--out", proof_out, "Папка для файла (по умолчанию — папка книги)");

  SpeakRussian(app);

  try {
    app.parse(argc, argv);
  } catch (const CLI::Success& e) {
    return app.exit(e) == 0 ? kOk : kBadUsage;
  } catch (const CLI::ParseError& e) {
    const std::vector<CLI::App*> given = app.get_subcommands();
    const std::string command =
        given.empty() ? "certfill" : "certfill " + given.front()->get_name();
    std::cerr << "certfill: " << UsageError(app, given.empty() ? nullptr : given.front(), e)
              << "\nПодробнее: " << command << " --help\n";
    return kBadUsage;
  }
  if (app.got_subcommand("makers")) return Makers();
  if (app.got_subcommand("inspect")) return Inspect(book, json);
  if (app.got_subcommand("fill")) {
    if (books.size() > 1 && !rows.empty()) {
      std::cerr << "certfill: --rows выбирает строки одной книги — укажите одну книгу\n";
      return kBadUsage;
    }
    if (books.size() > 1) return FillMany(books, maker, out_dir, jobs);
    return Fill(books.front(), maker, out_dir, rows);
  }
  if (app.got_subcommand("calibrate"))
    return Calibrate(calibration_maker, calibration_book, calibration_out);
  if (app.got_subcommand("check")) return Check(book, maker, json);
  if (app.got_subcommand("proof")) return Proof(proof_book, proof_maker, proof_out, proof_rows);
  if (app.got_subcommand("print")) return Print(print_job);
  return Template(out, example, format, force);
}

}  // namespace
}  // namespace certfill

int main(int argc, char** argv) {
  // The time zone is read once, before any thread starts: the dates of the files and of the
  // workbook's parts are then converted on any thread without setting it up twice at once.
  tzset();
  // Ctrl+C, SIGTERM or a closed terminal leaves no temporary file and the earlier files as they
  // were; set up before any thread starts.
  certfill::RemoveTemporaryFilesOnInterrupt();
  return certfill::Run(argc, argv);
}
