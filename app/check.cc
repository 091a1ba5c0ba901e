/*
 * Checks a loaded workbook and returns every error and warning, sorted, before anything is
 * printed. CheckWholeWorkbook reads the tables directly: row placement, pupils on both sheets,
 * marks, names, alphabets, the date of issue, corrections and what the import left unread. If a
 * pupils' sheet looks shifted, one error is given and the per-pupil checks are skipped. Page
 * checks copy the workbook into a fresh AppState with a chosen profile and run the three page
 * builders on documents that are never written. Without a manufacturer, all kManufacturers are
 * checked in parallel, equal findings are merged, and a finding from only some makers names them.
 */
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
#include "app/pages/printable.h"
#include "app/pages/pupil_choice.h"
#include "app/save.h"
#include "app/workbook/cell_int.h"
#include "pdf/font/font_source.h"

namespace certfill {

namespace {

using namespace cells;

// A correction larger than this is allowed but most likely a slip.
constexpr int kSmallCorrectionMm = 20;
// Ages at the date of issue outside these are most likely a wrong year of birth.
constexpr int kYoungestAge = 14, kOldestAge = 25;

// Also true for an empty string; the caller tests emptiness first.
bool OnlyBlanks(const std::string& text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return c == ' ' || c == '\t'; });
}

// Strips only spaces and tabs, not line breaks: " Иванов\t" gives "Иванов", and an all-blank text
// gives "".
std::string Trimmed(const std::string& text) {
  const size_t first = text.find_first_not_of(" \t");
  if (first == std::string::npos) return "";
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// The month of issue D3 as 1-12, or 0 when it is no month name in the genitive.
int IssueMonth(const SheetTable& settings) {
  // The match must be exact, so "Января" or "января " gives 0.
  const std::string& month = settings[kIssueMonth.row][kIssueMonth.column];
  for (int m = 1; m <= 12; ++m)
    if (month == kMonthsGenitive[m]) return m;
  return 0;
}

// Whether `day` exists in that month of that year.
bool DayExists(int day, int month, int year) {
  // The answer is whatever ParseShortDate accepts for the text "d.m.yyyy", for example
  // "29.2.2024".
  Date date;
  return ParseShortDate(
      std::to_string(day) + "." + std::to_string(month) + "." + std::to_string(year), date);
}

// The day of issue C3 when it is a whole number 1-31 written in digits alone.
std::optional<int> IssueDay(const SheetTable& settings) {
  const std::string& text = settings[kIssueDay.row][kIssueDay.column];
  const std::optional<int> day = ParseDecimalInt(text);
  // The digits-only test rejects text such as "+5" or " 5" even if ParseDecimalInt would read it,
  // while "05" still gives 5.
  if (text.find_first_not_of("0123456789") != std::string::npos || !day || *day < 1 || *day > 31)
    return std::nullopt;
  return day;
}

// The year of issue E3, when it is one.
std::optional<int> IssueYearIfAny(const Tables& t) {
  // IssueYear runs with a throwaway collector, and any finding it makes means there is no usable
  // year; that message is reported by the year's own check.
  std::vector<Finding> said_elsewhere;
  const int year = IssueYear(t, Findings(said_elsewhere));
  if (!said_elsewhere.empty()) return std::nullopt;
  return year;
}

// The date of issue of sheet 3 when C3, D3 and E3 make one.
std::optional<Date> IssueDate(const Tables& t) {
  // Any missing or impossible part gives nullopt, and then CheckPupilRows skips its age checks.
  const std::optional<int> day = IssueDay(t[kSettingsSheet]);
  const std::optional<int> year = IssueYearIfAny(t);
  const int month = IssueMonth(t[kSettingsSheet]);
  if (!day || !year || month == 0 || !DayExists(*day, month, *year)) return std::nullopt;
  return Date{*year, month, *day};
}

// The day and month of issue, which every title page, every page 1 and every QR code print.
void CheckIssueDay(const Tables& t, const Findings& report) {
  const SheetTable& s3 = t[kSettingsSheet];
  const std::string& day_text = s3[kIssueDay.row][kIssueDay.column];
  const std::string& month = s3[kIssueMonth.row][kIssueMonth.column];
  // No return here, so a missing month and a bad day can both be reported at once.
  if (month.empty())
    report.Error<ECellConversion>(kSettingsSheet, kIssueMonth.row, kIssueMonth.column,
                                  "месяца выдачи нет: впишите название месяца в родительном "
                                  "падеже, со строчной буквы («января» … «декабря»)");
  const std::string fix = ". Впишите в " + CellName(kIssueDay.row, kIssueDay.column) +
                          " число месяца выдачи (1–31) как число, без месяца и года";
  const std::optional<int> day = IssueDay(s3);
  if (!day) {
    report.Error<ECellConversion>(
        kSettingsSheet, kIssueDay.row, kIssueDay.column,
        (day_text.empty() ? std::string("дня выдачи нет") : "день выдачи " + Quote(day_text)) +
            " — напечатается «" + day_text + " " + month + "»" + fix);
    // With no valid day, the day-in-month test below has nothing to test.
    return;
  }
  // 29 February needs the year; a year that is none is said by its own error.
  const int m = IssueMonth(s3);
  const std::optional<int> year = IssueYearIfAny(t);
  // An unknown year counts as 2000, a leap year, so only days no year has fail, such as 31 April.
  // A 29 February error therefore means the year is known, which lets the message dereference
  // `year`.
  if (m != 0 && !DayExists(*day, m, year.value_or(2000)))
    report.Error<ECellConversion>(
        kSettingsSheet, kIssueDay.row, kIssueDay.column,
        "дня «" + day_text + " " + month + "» " +
            (m == 2 && *day == 29 ? "в " + std::to_string(*year) + " году " : std::string()) +
            "нет" + fix);
}

// Whether the rows of a pupils' sheet moved against what the pages read: the row of subject
// headings (row 2) holds a pupil's data, as when the hint row 1 was deleted.
bool RowsMoved(const Tables& t, int sheet) {
  // There are three signs of a shift. A surname from row 1 or 2 of this sheet appears among the
  // other sheet's pupils, or half or more of the non-empty headings are one or two characters, or
  // sheet 1's heading row holds a birth date. For example, headings "Алгебра", "5" and "4" give 3
  // headings and 2 marks, and 4 >= 3 means moved.
  const auto& heading_row = t[sheet][kHeadingRow];
  // A surname of the other sheet in row 1 or 2.
  const int other = sheet == kMarksSheet ? kListSheet : kMarksSheet;
  for (int y = 0; y <= kHeadingRow; ++y) {
    const std::string name(PrintedName(t[sheet][y][kSurname]));
    if (name.empty()) continue;
    for (int z = kFirstPupilRow; z <= kLastPupilRow; ++z)
      if (PrintedName(t[other][z][kSurname]) == name) return true;
  }
  const int first = sheet == kMarksSheet ? kFirstMark : kFirstListed;
  const int last = sheet == kMarksSheet ? kLastMark : kLastListed;
  int headings = 0, marks = 0;
  for (int x = first; x <= last; ++x) {
    const std::string_view heading = PrintedName(heading_row[x]);
    if (heading.empty()) continue;
    ++headings;
    // Subject names are words; marks and list ticks are a character or two.
    if (Utf8Characters(heading).size() <= 2) ++marks;
  }
  Date date;
  return (headings > 0 && 2 * marks >= headings) ||
         (sheet == kMarksSheet && ParseShortDate(heading_row[kBirthDate], date));
}

// One error for sheets whose rows moved: every mark and subject would be off by a row, and
// their findings would only bury this one. Returns whether any sheet moved.
bool CheckRowsInPlace(const Tables& t, const Findings& report) {
  // At most one error per sheet, and the caller skips every pupil check when this returns true.
  bool moved = false;
  for (int sheet : {kMarksSheet, kListSheet}) {
    if (!RowsMoved(t, sheet)) continue;
    moved = true;
    report.Error<ECellConversion>(
        sheet, kHeadingRow, kSurname,
        "в строке 2 стоят данные ученика, а не названия предметов: похоже, удалена строка 1 с "
        "подсказками или строки сдвинуты. Первый ученик пропал бы, а отметки напечатались бы "
        "вместо предметов. Названия предметов должны быть в строке 2, ученики — в строках 3–42: "
        "вставьте пустую строку над строкой предметов");
  }
  return moved;
}

// ASCII letters plus U+00C0–U+024F (Latin-1 Supplement and Latin Extended-A/B), leaving out × and
// ÷.
bool IsLatin(char32_t c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
         (c >= 0xC0 && c <= 0x24F && c != 0xD7 && c != 0xF7);
}

// The Cyrillic block, which includes ё.
bool IsCyrillic(char32_t c) {
  return c >= 0x400 && c <= 0x4FF;
}

// A mark written as a word ("зачтено", "освобождён"), not a number with something added.
bool MarkIsWord(std::string_view mark) {
  // Needs two letters of either alphabet, so "5+" is no word, while "зачтено" and "н/а" are.
  int letters = 0;
  for (const std::string& ch : Utf8Characters(mark)) {
    const char32_t c = CodePoint(ch);
    if (IsLatin(c) || IsCyrillic(c)) ++letters;
  }
  return letters >= 2;
}

// What is wrong with a mark under a subject, if anything: a mark prints with its word only when
// the cell holds exactly 3, 4 or 5; anything else prints as it stands.
std::optional<std::string> MarkSlip(const std::string& mark) {
  // "5 " trims to "5", which differs from the cell, so the first message applies. "5-" is neither
  // a digit nor a word, so the second applies.
  const std::string_view bare = PrintedName(mark);
  const bool digit = bare == "3" || bare == "4" || bare == "5";
  if (digit && bare != mark)
    return "отметка " + Quote(mark) +
           " с пробелом или переводом строки: напечатается без слова («отлично», «хорошо», "
           "«удовлетворительно»). Оставьте в ячейке одну цифру";
  if (!digit && !MarkIsWord(bare))
    return "отметка " + Quote(mark) +
           " напечатается как есть: в аттестат ставят 3, 4 или 5 (или слово, например "
           "«зачтено»)";
  return std::nullopt;
}

// A word that mixes Cyrillic and Latin letters: a Latin «a» in «Ивaнoв» looks right on the blank
// but is another letter in the QR code and in any search. `letters` are those of the alphabet
// the word has fewer of, as «a», «o».
struct MixedWord {
  std::string word, letters;
  bool latin = false;  // the letters named are Latin
};

// A word is a run of Latin or Cyrillic characters, and any other character ends it. Only the first
// mixed word is kept. Its letters come from the alphabet with fewer of them, and a tie counts as
// Latin. For example, "Ивaнoв" has 2 Latin and 4 Cyrillic letters, giving latin true and letters
// "«a», «o»", each named once.
std::optional<MixedWord> FindMixedWord(std::string_view text) {
  std::vector<std::string> word;
  int latin = 0, cyrillic = 0;
  std::optional<MixedWord> found;
  auto end_word = [&] {
    if (!found && latin > 0 && cyrillic > 0) {
      found.emplace();
      found->latin = latin <= cyrillic;
      for (const std::string& ch : word) {
        found->word += ch;
        const char32_t c = CodePoint(ch);
        const std::string quoted = "«" + ch + "»";
        if ((found->latin ? IsLatin(c) : IsCyrillic(c)) &&
            found->letters.find(quoted) == std::string::npos)
          found->letters += (found->letters.empty() ? "" : ", ") + quoted;
      }
    }
    word.clear();
    latin = cyrillic = 0;
  };
  for (const std::string& ch : Utf8Characters(text)) {
    const char32_t c = CodePoint(ch);
    if (IsLatin(c))
      ++latin;
    else if (IsCyrillic(c))
      ++cyrillic;
    else {
      end_word();
      continue;
    }
    word.push_back(ch);
  }
  // Ends a word that runs to the end of the text.
  end_word();
  return found;
}

void CheckAlphabets(const Tables& t, int sheet, int row, int column, const Findings& report) {
  const std::optional<MixedWord> mixed = FindMixedWord(t[sheet][row][column]);
  if (!mixed) return;
  report.Warning(sheet, row, column,
                 "в слове " + Quote(mixed->word) +
                     (mixed->latin ? " латинские буквы " : " русские буквы ") + mixed->letters +
                     (mixed->latin ? " среди русских" : " среди латинских") +
                     ": на бланке их не отличить, но в QR-коде и при поиске это другое слово. "
                     "Наберите их буквами " +
                     (mixed->latin ? "русского" : "латинского") + " алфавита");
}

// Every printed text of the pages and of the QR code, in words of one alphabet.
void CheckAllAlphabets(const Tables& t, const Findings& report) {
  // Covers both heading rows, sheet 1's name, number and mark cells, sheet 2's surnames, the
  // issuer and signer rows and three single settings cells.
  for (int x = kFirstMark; x <= kLastMark; ++x)
    CheckAlphabets(t, kMarksSheet, kHeadingRow, x, report);
  for (int x = kFirstListed; x <= kLastListed; ++x)
    CheckAlphabets(t, kListSheet, kHeadingRow, x, report);
  for (int y : PupilRows(t, kMarksSheet)) {
    for (int x : {kSurname, kName, kPatronymic, kNumber})
      CheckAlphabets(t, kMarksSheet, y, x, report);
    for (int x = kFirstMark; x <= kLastMark; ++x) CheckAlphabets(t, kMarksSheet, y, x, report);
  }
  for (int y : PupilRows(t, kListSheet)) CheckAlphabets(t, kListSheet, y, kSurname, report);
  for (int y = kIssuerFirstRow; y <= kIssuerLastRow; ++y)
    CheckAlphabets(t, kSettingsSheet, y, kIssuerColumn, report);
  for (int y = kSignerFirstRow; y <= kSignerLastRow; ++y)
    CheckAlphabets(t, kSettingsSheet, y, kSignerColumn, report);
  for (Cell c : {kIssueMonth, kNarrowText, kQrText})
    CheckAlphabets(t, kSettingsSheet, c.row, c.column, report);
}

// Names and headings with blanks at their ends, which the pages leave out.
void CheckNameEnds(const Tables& t, int sheet, int row, int column, const Findings& report) {
  const std::string& text = t[sheet][row][column];
  const std::string_view printed = PrintedName(text);
  // Text that prints as nothing is left to the blank-surname and missing-name checks; text with
  // nothing trimmed needs no warning.
  if (printed.empty() || printed.size() == text.size()) return;
  report.Warning(sheet, row, column,
                 "в начале или в конце " + Quote(text) +
                     " пробел или перевод строки: на бланке их не будет. Удалите их из ячейки");
}

// Full years from `born` to `on`.
int Age(const Date& born, const Date& on) {
  // Subtracts one if the birthday has not yet come that year: born 1 Sept 2007, on 20 June 2025,
  // gives 18 - 1 = 17.
  return on.year - born.year - (std::tie(on.month, on.day) < std::tie(born.month, born.day));
}

// The pupils of sheet 1, each on its own: what would print wrong without any other error.
void CheckPupilRows(const Tables& t, const Findings& report) {
  const std::optional<Date> issued = IssueDate(t);
  std::map<std::string, int> numbers;  // the first row of each certificate number
  for (int x = kFirstMark; x <= kLastMark; ++x)
    CheckNameEnds(t, kMarksSheet, kHeadingRow, x, report);
  for (int x = kFirstListed; x <= kLastListed; ++x)
    CheckNameEnds(t, kListSheet, kHeadingRow, x, report);
  for (int y : PupilRows(t, kListSheet)) CheckNameEnds(t, kListSheet, y, kSurname, report);
  for (int y : PupilRows(t, kMarksSheet)) {
    const auto& pupil = t[kMarksSheet][y];
    // A surname of blanks is warned about in CheckPupils, so its row gets no further checks here.
    if (PrintedName(pupil[kSurname]).empty()) continue;  // a surname of blanks is said alone
    const std::string who = " (ученик " + Quote(pupil[kSurname]) + ")";
    for (int x : {kSurname, kName, kPatronymic}) CheckNameEnds(t, kMarksSheet, y, x, report);
    if (PrintedName(pupil[kName]).empty())
      report.Warning(kMarksSheet, y, kName,
                     "имени нет" + who + ": на бланке будет одно отчество. Впишите имя");
    // Only columns with a printed heading count, since marks under an empty heading never print.
    bool marked = false;
    for (int x = kFirstMark; x <= kLastMark; ++x)
      marked =
          marked || (!PrintedName(t[kMarksSheet][kHeadingRow][x]).empty() && !pupil[x].empty());
    // This is an error only when sheet 2's row has a surname, since that is the row that builds
    // the crossed-out page 2.
    if (!marked && !t[kListSheet][y][kSurname].empty())
      report.Error<EMissingPupil>(
          kMarksSheet, y, kSurname,
          "у ученика " + Quote(pupil[kSurname]) + " нет ни одной отметки в столбцах " +
              ColumnRange(kFirstMark, kLastMark) +
              ": страница 2 бланка вышла бы перечёркнутой целиком. Впишите отметки");
    const std::string& flag = pupil[kDuplicate];
    if (!flag.empty() && !IsDuplicate(flag))
      report.Warning(kMarksSheet, y, kDuplicate,
                     Quote(flag) + " не отмечает дубликат" + who +
                         ": дубликат отмечает только ровно «Да» (русскими буквами, с заглавной, "
                         "без пробелов). Для подлинника оставьте ячейку пустой");
    Date born;
    if (issued && ParseShortDate(pupil[kBirthDate], born)) {
      const int age = Age(born, *issued);
      // A later birth date is tested first, so it gets its own message rather than falling under
      // the age range.
      if (std::tie(born.year, born.month, born.day) >
          std::tie(issued->year, issued->month, issued->day))
        report.Warning(kMarksSheet, y, kBirthDate,
                       "дата рождения " + Quote(pupil[kBirthDate]) + who +
                           " позже даты выдачи аттестата — проверьте год рождения");
      else if (age < kYoungestAge || age > kOldestAge)
        report.Warning(kMarksSheet, y, kBirthDate,
                       "по дате рождения " + Quote(pupil[kBirthDate]) + who +
                           " на день выдачи полных лет: " + std::to_string(age) +
                           " — проверьте год рождения");
    }
    const std::string number(PrintedName(pupil[kNumber]));
    if (number.empty()) {
      report.Warning(
          kMarksSheet, y, kNumber,
          "номера нет" + who + ": на странице 1 и в QR-коде его не будет. Впишите номер");
    } else if (auto [first, fresh] = numbers.emplace(number, y); !fresh) {
      report.Warning(
          kMarksSheet, y, kNumber,
          "номер " + Quote(number) + " стоит и в строке " + std::to_string(first->second + 1) +
              " (ученик " + Quote(t[kMarksSheet][first->second][kSurname]) + "), и в строке " +
              std::to_string(y + 1) + who + ": у каждого ученика свой номер. Проверьте номера");
    }
  }
}

// The pupils on the two sheets: the title page counts sheet 1, the blank pages sheet 2.
void CheckPupils(const Tables& t, const Findings& report) {
  // One error for each sheet with no pupils, because that sheet's file could not be built.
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
    // Only a surname missing on sheet 2 is warned about here. The comparison ignores spaces and
    // tabs at the ends, so "Иванов " matches "Иванов".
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
    const std::string_view heading = PrintedName(t[kMarksSheet][kHeadingRow][x]);
    bool marked = false;
    for (int y : pupils) {
      const std::string& mark = t[kMarksSheet][y][x];
      if (mark.empty()) continue;
      marked = true;
      // A mark under an empty heading gets only this warning, and MarkSlip does not judge it.
      if (heading.empty()) {
        report.Warning(kMarksSheet, y, x,
                       "отметка " + Quote(mark) +
                           " стоит под пустым заголовком предмета и не напечатается. Впишите "
                           "предмет в строку 2 или уберите отметку");
        continue;
      }
      if (const std::optional<std::string> slip = MarkSlip(mark))
        report.Warning(kMarksSheet, y, x, *slip);
    }
    // `marked` also counts marks under an empty heading, but this warning needs a heading, so it
    // is unaffected.
    if (!heading.empty() && !marked)
      report.Warning(kMarksSheet, kHeadingRow, x,
                     "предмет " + Quote(heading) +
                         " ни у кого не отмечен и не напечатается — проверьте отметки в этом "
                         "столбце или уберите заголовок");
  }
  // On sheet 2, only ticks under empty headings are checked; their content is not.
  for (int y : PupilRows(t, kListSheet)) {
    for (int x = kFirstListed; x <= kLastListed; ++x) {
      if (!t[kListSheet][y][x].empty() && PrintedName(t[kListSheet][kHeadingRow][x]).empty())
        report.Warning(kListSheet, y, x,
                       "отметка " + Quote(t[kListSheet][y][x]) +
                           " стоит под пустым заголовком предмета — в список страницы 1 бланка "
                           "ничего не попадёт. Впишите предмет в строку 2 или уберите отметку");
    }
  }
}

// What the import saw but the pages never will.
void CheckUnread(const Workbook& book, const Findings& report) {
  // One warning per cell the import recorded outside the pupil rows.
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
  if (!month.empty() && IssueMonth(s3) == 0)
    report.Warning(
        kSettingsSheet, kIssueMonth.row, kIssueMonth.column,
        "месяц выдачи " + Quote(month) +
            " напечатается как есть: нужно название месяца в родительном падеже, со строчной буквы "
            "(«января» … «декабря»)");
  // An empty cell is skipped, and text that is not a whole number is warned about as counting for
  // 0. Magnitudes from 21 up to kMaxShiftMm, such as 25 or -30, get the slip warning.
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
  // Assigning to the Workbook base copies the tables into an otherwise fresh state. Its own list
  // keeps parallel runs from sharing a collector.
  std::vector<Finding> list;
  AppState state;
  static_cast<Workbook&>(state) = book;
  SelectProfile(state.profile, maker);
  CheckPages(state, fonts, Findings(list));
  return list;
}

}  // namespace

void CheckWholeWorkbook(const Workbook& book, const Findings& report) {
  if (!CheckRowsInPlace(book.tables, report)) {
    CheckPupils(book.tables, report);
    CheckMarks(book.tables, report);
    CheckPupilRows(book.tables, report);
    CheckAllAlphabets(book.tables, report);
  }
  CheckIssueDay(book.tables, report);
  CheckSettings(book, report);
  CheckUnread(book, report);
  CheckImport(book, report);
}

void CheckPages(const AppState& state, pdf::FontSource& fonts, const Findings& report) {
  // A copy with no chosen rows lays out every pupil, so the recursion runs only once.
  if (!state.chosen_rows.empty()) {
    AppState every = state;
    every.chosen_rows.clear();
    return CheckPages(every, fonts, report);
  }
  if (HasCutPrintedCell(state)) return;  // its error says enough; its text is no blank's
  // Each builder gets its own document, so one page's measurements do not carry into the next.
  for (auto build : {BuildTitul, BuildBlank1, BuildBlank2}) {
    PdfCertificateDocument doc(&fonts);  // measured like the save, never written
    build(state, doc, {}, report);
  }
}

// If either pupils' sheet moved, every finding outside the settings sheet is dropped, on both
// sheets.
void DropFindingsOfMovedSheets(const Tables& tables, std::vector<Finding>& page_findings) {
  for (int sheet : {kMarksSheet, kListSheet}) {
    if (RowsMoved(tables, sheet))
      std::erase_if(page_findings, [](const Finding& f) { return f.sheet != kSettingsSheet; });
  }
}

// `rows` must be sorted for binary_search. Errors on the settings sheet or above the first pupil
// row keep their level. For example, rows {4} with an error at row 6 turn it into a warning that
// names row 7. Changed levels are why the findings are sorted again.
void ScopeToChosenRows(const std::vector<int>& rows, std::vector<Finding>& findings) {
  if (rows.empty()) return;
  for (Finding& f : findings) {
    if (f.level != Finding::kError || f.sheet == kSettingsSheet || f.row < kFirstPupilRow ||
        std::binary_search(rows.begin(), rows.end(), f.row))
      continue;
    f.level = Finding::kWarning;
    f.message += " — это ошибка ученика строки " + std::to_string(f.row + 1) +
                 ", который сейчас не печатается: перепечатку строк " + RowListText(rows) +
                 " она не останавливает, но исправьте её до печати всего класса";
  }
  SortFindings(findings);
}

void SortFindings(std::vector<Finding>& findings) {
  // Errors come first only because kError compares less than kWarning. stable_sort keeps the order
  // of findings on one cell.
  std::stable_sort(findings.begin(), findings.end(), [](const Finding& a, const Finding& b) {
    return std::tie(a.level, a.sheet, a.row, a.column) <
           std::tie(b.level, b.sheet, b.row, b.column);
  });
}

std::vector<Finding> CheckWorkbook(const Workbook& book, std::optional<int> maker,
                                   pdf::FontSource* fonts) {
  // A null `fonts` becomes the process's source here.
  fonts = PageFontSource(fonts);
  std::vector<Finding> findings;
  const Findings report(findings);
  CheckWholeWorkbook(book, report);

  // Page findings are added after the whole-workbook ones; the final sort orders them all.
  if (maker) {
    std::vector<Finding> pages = PageFindings(book, *maker, *fonts);
    DropFindingsOfMovedSheets(book.tables, pages);
    for (Finding& f : pages) report.Add(std::move(f));
  } else {
    // The twelve layouts side by side, one per core at a time.
    std::vector<std::vector<Finding>> of(kManufacturers);
    std::vector<std::exception_ptr> errors(kManufacturers);
    std::atomic<int> next{0};
    auto work = [&] {
      for (int m; (m = next.fetch_add(1)) < kManufacturers;) {
        try {
          of[m] = PageFindings(book, m, *fonts);
          DropFindingsOfMovedSheets(book.tables, of[m]);
        } catch (...) {
          errors[m] = std::current_exception();
        }
      }
    };
    {
      std::vector<std::jthread> threads;
      // Starts hardware_concurrency - 1 threads plus the caller; a result of 0 or 1 leaves the
      // caller alone. The block joins the threads before `of` is read.
      for (unsigned t = 1; t < std::thread::hardware_concurrency(); ++t) threads.emplace_back(work);
      work();
    }
    // The exception of the lowest-numbered manufacturer that failed is the one thrown.
    for (const auto& error : errors)
      if (error) std::rethrow_exception(error);
    // Which manufacturers give each finding, in the order first found.
    std::vector<std::pair<Finding, std::vector<int>>> found;
    for (int m = 0; m < kManufacturers; ++m) {
      for (Finding& f : of[m]) {
        // Findings are merged with Finding's ==, and each keeps the manufacturers that gave it, in
        // order of m.
        auto it = std::find_if(found.begin(), found.end(),
                               [&](const auto& entry) { return entry.first == f; });
        if (it == found.end())
          found.push_back({std::move(f), {m}});
        else
          it->second.push_back(m);
      }
    }
    for (auto& [f, makers] : found) {
      // The list of makers is added only when some of them lack the finding. A finding from makers
      // 2 and 5 gets their two numbers from Manufacturers().
      if (static_cast<int>(makers.size()) < kManufacturers) {
        std::string which;
        for (int m : makers) which += (which.empty() ? "" : ", ") + Manufacturers()[m].number;
        f.message +=
            (makers.size() == 1 ? " (для бланков изготовителя " : " (для бланков изготовителей ") +
            which + ")";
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
  // Sheets are 0-based inside and shown from 1.
  return LevelName(f.level) + ": лист " + std::to_string(f.sheet + 1) + ", ячейка " + f.Cell() +
         ": " + f.message;
}

std::string FindingsSummary(const std::vector<Finding>& findings) {
  const auto errors = std::count_if(findings.begin(), findings.end(),
                                    [](const Finding& f) { return f.level == Finding::kError; });
  const auto warnings = static_cast<long>(findings.size()) - errors;
  // An empty list gets its own sentence, not "Ошибок: 0, предупреждений: 0.".
  if (findings.empty()) return "Ошибок и предупреждений нет.";
  return "Ошибок: " + std::to_string(errors) + ", предупреждений: " + std::to_string(warnings) +
         ".";
}

}  // namespace certfill
