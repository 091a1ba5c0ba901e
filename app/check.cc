#include "app/check.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <map>
#include <thread>
#include <tuple>

#include "app/import_check.h"
#include "app/pages/certificate_pages.h"
#include "app/pages/dates.h"
#include "app/pages/manufacturers.h"
#include "app/pages/page_layout.h"
#include "app/pages/pdf_certificate_document.h"
#include "app/save.h"
#include "app/workbook/cell_int.h"
#include "pdf/font/font_source.h"

namespace certfill {

namespace {

using namespace cells;

// A correction larger than this is allowed but most likely a slip.
constexpr int kSmallCorrectionMm = 20;

bool OnlyBlanks(const std::string& text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return c == ' ' || c == '\t'; });
}

std::string Trimmed(const std::string& text) {
  const size_t first = text.find_first_not_of(" \t");
  if (first == std::string::npos) return "";
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// The pupils on the two sheets: the title page counts sheet 1, the blank pages sheet 2.
void CheckPupils(const Tables& t, const Findings& report) {
  for (int sheet : {kMarksSheet, kListSheet}) {
    if (PupilRows(t, sheet).empty())
      report.Error<ENoPupils>(sheet, kFirstPupilRow, kSurname,
                              "нет ни одного ученика (в столбце " + ColumnName(kSurname) +
                                  " строк " + std::to_string(kFirstPupilRow + 1) + "–" +
                                  std::to_string(kLastPupilRow + 1) + " нет фамилий), и файл " +
                                  (sheet == kMarksSheet ? "титульных листов" : "страниц бланка") +
                                  " не создать. Впишите фамилии учеников в столбец " +
                                  ColumnName(kSurname));
  }
  for (int y = kFirstPupilRow; y <= kLastPupilRow; ++y) {
    const std::string& on1 = t[kMarksSheet][y][kSurname];
    const std::string& on2 = t[kListSheet][y][kSurname];
    for (int sheet : {kMarksSheet, kListSheet}) {
      const std::string& surname = t[sheet][y][kSurname];
      if (!surname.empty() && OnlyBlanks(surname))
        report.Warning(sheet, y, kSurname,
                       "фамилия из одних пробелов: строка всё равно попадёт в файлы, с пустой "
                       "фамилией. Очистите ячейку или впишите фамилию");
    }
    if (!on1.empty() && on2.empty())
      report.Warning(kListSheet, y, kSurname,
                     "ученик " + Quote(on1) +
                         " есть на листе 1, а на листе 2 в этой строке фамилии нет: страниц "
                         "бланка будет меньше, чем титульных листов, и стопки разойдутся. "
                         "Впишите фамилию и на лист 2");
    else if (!on1.empty() && !on2.empty() && Trimmed(on1) != Trimmed(on2))
      report.Warning(kListSheet, y, kSurname,
                     "на листе 2 " + Quote(on2) + ", а в той же строке листа 1 " + Quote(on1) +
                         ": титульный лист и бланк получат разных учеников. Проверьте, что "
                         "строки учеников на листах совпадают");
  }
}

// Marks of blank page 2 (sheet 1) and the subject list of blank page 1 (sheet 2).
void CheckMarks(const Tables& t, const Findings& report) {
  const std::vector<int> pupils = PupilRows(t, kMarksSheet);
  for (int x = kFirstMark; x <= kLastMark; ++x) {
    const std::string& heading = t[kMarksSheet][kHeadingRow][x];
    bool marked = false;
    for (int y : pupils) {
      const std::string& mark = t[kMarksSheet][y][x];
      if (mark.empty()) continue;
      marked = true;
      if (heading.empty()) {
        report.Warning(kMarksSheet, y, x,
                       "отметка " + Quote(mark) +
                           " стоит под пустым заголовком предмета и не напечатается. Впишите "
                           "предмет в строку 2 или уберите отметку");
        continue;
      }
      const std::optional<int> number = ParseDecimalInt(mark);
      const bool numeric = number || mark.find_first_not_of("0123456789,.- ") == std::string::npos;
      if (numeric && MarkText(mark, false) == mark)
        report.Warning(kMarksSheet, y, x,
                       "отметка " + Quote(mark) +
                           " напечатается как есть: в аттестат ставят 3, 4 или 5 (или слово, "
                           "например «зачтено»)");
    }
    if (!heading.empty() && !marked)
      report.Warning(kMarksSheet, kHeadingRow, x,
                     "предмет " + Quote(heading) +
                         " ни у кого не отмечен и не напечатается — проверьте отметки в этом "
                         "столбце или уберите заголовок");
  }
  for (int y : PupilRows(t, kListSheet)) {
    for (int x = kFirstListed; x <= kLastListed; ++x) {
      if (!t[kListSheet][y][x].empty() && t[kListSheet][kHeadingRow][x].empty())
        report.Warning(kListSheet, y, x,
                       "отметка " + Quote(t[kListSheet][y][x]) +
                           " стоит под пустым заголовком предмета — в список страницы 1 бланка "
                           "ничего не попадёт. Впишите предмет в строку 2 или уберите отметку");
    }
  }
}

// What the import saw but the pages never will.
void CheckUnread(const Workbook& book, const Findings& report) {
  for (const CellRef& c : book.unread)
    report.Warning(c.sheet, c.row, c.column,
                   "в строке " + std::to_string(c.row + 1) +
                       " есть данные, а ученики читаются только из строк 3–42: эта строка не "
                       "попадёт в бланки. Больше 40 учеников — разделите класс на две книги");
}

void CheckSettings(const Workbook& book, const Findings& report) {
  const Tables& t = book.tables;
  const SheetTable& s3 = t[kSettingsSheet];
  const std::string& month = s3[kIssueMonth.row][kIssueMonth.column];
  if (std::find_if(Mes + 1, Mes + 13, [&](const char* m) { return month == m; }) == Mes + 13)
    report.Warning(kSettingsSheet, kIssueMonth.row, kIssueMonth.column,
                   (month.empty() ? std::string("месяца выдачи нет")
                                  : "месяц выдачи " + Quote(month) + " напечатается как есть") +
                       ": нужно название месяца в родительном падеже, со строчной буквы "
                       "(«января» … «декабря»)");
  for (int y : PupilRows(t, kMarksSheet)) {
    const std::string& flag = t[kMarksSheet][y][kDuplicate];
    std::string letters;
    for (char c : flag)
      if (c != ' ') letters += c;
    if (!IsDuplicate(flag) &&
        (letters == "Да" || letters == "да" || letters == "ДА" || letters == "дА"))
      report.Warning(
          kMarksSheet, y, kDuplicate,
          Quote(flag) + " не отмечает дубликат: нужно ровно «Да» (с заглавной, без пробелов)");
  }
  for (int k = 0; k < kCorrections; ++k) {
    const int row = kFirstCorrectionRow + k;
    for (int axis = 0; axis < 2; ++axis) {
      const int column = axis == 0 ? kRightColumn : kDownColumn;
      const std::string& text = s3[row][column];
      if (text.empty()) continue;
      const std::optional<int> mm = ParseDecimalInt(text);
      if (!mm)
        report.Warning(
            kSettingsSheet, row, column,
            "поправка " + Quote(text) + " — не целое число миллиметров, она считается за 0");
      else if (std::abs(*mm) > kSmallCorrectionMm && std::abs(*mm) <= kMaxShiftMm)
        report.Warning(
            kSettingsSheet, row, column,
            "поправка " + std::to_string(*mm) + " мм — больше 20 мм: проверьте, не ошибка ли это");
    }
  }
}

// The findings of the three page generators for one manufacturer.
std::vector<Finding> PageFindings(const Workbook& book, int maker, pdf::FontSource& fonts) {
  std::vector<Finding> list;
  AppState state;
  static_cast<Workbook&>(state) = book;
  SelectProfile(state.posarray, maker);
  CheckPages(state, fonts, Findings(list));
  return list;
}

}  // namespace

void CheckWholeWorkbook(const Workbook& book, const Findings& report) {
  CheckPupils(book.tables, report);
  CheckMarks(book.tables, report);
  CheckSettings(book, report);
  CheckUnread(book, report);
  CheckImport(book, report);
}

void CheckPages(const AppState& state, pdf::FontSource& fonts, const Findings& report) {
  if (!state.chosen_rows.empty()) {
    AppState every = state;
    every.chosen_rows.clear();
    return CheckPages(every, fonts, report);
  }
  if (HasCutPrintedCell(state)) return;  // its error says enough; its text is no blank's
  for (auto build : {BuildTitul, BuildBlank1, BuildBlank2}) {
    PdfCertificateDocument doc(&fonts);  // measured like the save, never written
    build(state, doc, {}, report);
  }
}

void SortFindings(std::vector<Finding>& findings) {
  std::stable_sort(findings.begin(), findings.end(), [](const Finding& a, const Finding& b) {
    return std::tie(a.level, a.sheet, a.row, a.column) <
           std::tie(b.level, b.sheet, b.row, b.column);
  });
}

std::vector<Finding> CheckWorkbook(const Workbook& book, std::optional<int> maker,
                                   pdf::FontSource* fonts) {
  fonts = PageFontSource(fonts);
  std::vector<Finding> findings;
  const Findings report(findings);
  CheckWholeWorkbook(book, report);

  if (maker) {
    for (Finding& f : PageFindings(book, *maker, *fonts)) report.Add(std::move(f));
  } else {
    // The twelve layouts side by side, one per core at a time.
    std::vector<std::vector<Finding>> of(kManufacturers);
    std::vector<std::exception_ptr> errors(kManufacturers);
    std::atomic<int> next{0};
    auto work = [&] {
      for (int m; (m = next.fetch_add(1)) < kManufacturers;) {
        try {
          of[m] = PageFindings(book, m, *fonts);
        } catch (...) {
          errors[m] = std::current_exception();
        }
      }
    };
    {
      std::vector<std::jthread> threads;
      for (unsigned t = 1; t < std::thread::hardware_concurrency(); ++t) threads.emplace_back(work);
      work();
    }
    for (const auto& error : errors)
      if (error) std::rethrow_exception(error);
    // Which manufacturers give each finding, in the order first found.
    std::vector<std::pair<Finding, std::vector<int>>> found;
    for (int m = 0; m < kManufacturers; ++m) {
      for (Finding& f : of[m]) {
        auto it = std::find_if(found.begin(), found.end(),
                               [&](const auto& entry) { return entry.first == f; });
        if (it == found.end())
          found.push_back({std::move(f), {m}});
        else
          it->second.push_back(m);
      }
    }
    for (auto& [f, makers] : found) {
      if (static_cast<int>(makers.size()) < kManufacturers) {
        std::string which;
        for (int m : makers) which += (which.empty() ? "" : ", ") + atttemp()[m].number;
        f.message += " (для бланков изготовителей " + which + ")";
      }
      report.Add(std::move(f));
    }
  }
  SortFindings(findings);
  return findings;
}

bool HasErrors(const std::vector<Finding>& findings) {
  return std::any_of(findings.begin(), findings.end(),
                     [](const Finding& f) { return f.level == Finding::kError; });
}

std::string LevelName(Finding::Level level) {
  return level == Finding::kError ? "ошибка" : "предупреждение";
}

std::string FindingLine(const Finding& f) {
  return LevelName(f.level) + ": лист " + std::to_string(f.sheet + 1) + ", ячейка " + f.Cell() +
         ": " + f.message;
}

std::string FindingsSummary(const std::vector<Finding>& findings) {
  const auto errors = std::count_if(findings.begin(), findings.end(),
                                    [](const Finding& f) { return f.level == Finding::kError; });
  const auto warnings = static_cast<long>(findings.size()) - errors;
  if (findings.empty()) return "Ошибок и предупреждений нет.";
  return "Ошибок: " + std::to_string(errors) + ", предупреждений: " + std::to_string(warnings) +
         ".";
}

}  // namespace certfill
