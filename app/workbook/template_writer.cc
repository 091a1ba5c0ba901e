#include "app/workbook/template_writer.h"

#include <unistd.h>
#include <xlsxwriter.h>

#include <array>
#include <string>
#include <vector>

#include "app/workbook/cells.h"

namespace certfill {

namespace {

// Columns and rows count from 0 here as in libxlsxwriter; the labels name them as the
// spreadsheet shows them.
using namespace cells;
constexpr lxw_col_t kColB = kSurname, kColC = kName, kColD = kPatronymic, kColE = kBirthDate,
                    kColF = kFirstMark, kColAV = kNumber, kColAW = kDuplicate;
constexpr lxw_col_t kSheet2FirstSubject = kFirstListed;

// " (C3)" after a label: where the value goes.
std::string At(int row, int column) {
  return " (" + CellName(row, column) + ")";
}

const std::vector<std::string> kSubjects = {"Русский язык",
                                            "Литература",
                                            "Родной язык (русский)",
                                            "Родная литература (русская)",
                                            "Иностранный язык (английский)",
                                            "Алгебра и начала математического анализа",
                                            "Геометрия",
                                            "Информатика",
                                            "История",
                                            "Обществознание",
                                            "География",
                                            "Физика",
                                            "Химия",
                                            "Биология",
                                            "Астрономия",
                                            "Физическая культура",
                                            "Основы безопасности жизнедеятельности",
                                            "Индивидуальный проект"};

struct Pupil {
  const char* surname;
  const char* name;
  const char* patronymic;
  int year, month, day;  // date of birth
  const char* number;    // text at the top of blank page 1
  bool duplicate;
};

const std::array<Pupil, 25> kPupils = {{
    {"Александрова", "Анна", "Сергеевна", 2003, 3, 5, "69 0012345", false},
    {"Белов", "Дмитрий", "Андреевич", 2003, 7, 14, "69 0012346", false},
    {"Васильева-Новосельцева", "Екатерина", "Владимировна", 2003, 1, 22, "69 0012347", false},
    {"Гаврилов", "Игорь", "Олегович", 2002, 12, 31, "69 0012348", false},
    {"Денисова", "Мария", "Игоревна", 2003, 9, 1, "69 0012349", true},
    {"Егоров", "Никита", "Павлович", 2003, 4, 18, "69 0012350", false},
    {"Жукова", "Полина", "Алексеевна", 2003, 6, 9, "69 0012351", false},
    {"Зайцев", "Артём", "Николаевич", 2003, 2, 28, "69 0012352", false},
    {"Иванова", "Софья", "Дмитриевна", 2003, 11, 3, "69 0012353", false},
    {"Ким", "Виктор", "", 2003, 8, 25, "69 0012354", false},
    {"Ковалёв", "Максим", "Викторович", 2003, 5, 12, "69 0012355", false},
    {"Лебедева", "Дарья", "Романовна", 2003, 10, 7, "69 0012356", false},
    {"Морозов", "Кирилл", "Евгеньевич", 2003, 3, 30, "69 0012357", false},
    {"Николаева", "Алиса", "Максимовна", 2003, 1, 15, "69 0012358", false},
    {"Орлов", "Тимофей", "Ильич", 2003, 7, 4, "69 0012359", false},
    {"Петрова", "Варвара", "Константиновна", 2003, 12, 19, "69 0012360", false},
    {"Римский-Корсаков", "Александр", "Вячеславович", 2003, 9, 29, "69 0012361", false},
    {"Семёнова", "Ксения", "Андреевна", 2003, 2, 11, "69 0012362", false},
    {"Тарасов", "Георгий", "Сергеевич", 2003, 6, 23, "69 0012363", false},
    {"Успенская", "Вероника", "Олеговна", 2003, 4, 2, "69 0012364", false},
    {"Фёдоров", "Матвей", "Денисович", 2003, 10, 26, "69 0012365", true},
    {"Харитонова", "Ульяна", "Петровна", 2003, 8, 8, "69 0012366", false},
    {"Цветков", "Лев", "Артёмович", 2003, 11, 17, "69 0012367", false},
    {"Шестакова", "Елизавета", "Михайловна", 2003, 5, 21, "69 0012368", false},
    {"Щербаков", "Роман", "Григорьевич", 2003, 1, 9, "69 0012369", false},
}};

class Writer {
 public:
  explicit Writer(const std::string& path) : book_(workbook_new(path.c_str())) {
    if (!book_) throw ETemplateWrite("не удалось создать книгу");
    label_ = workbook_add_format(book_);
    format_set_bold(label_);
    format_set_text_wrap(label_);
    format_set_align(label_, LXW_ALIGN_VERTICAL_TOP);
    format_set_bg_color(label_, 0xE8EEF7);
    heading_ = workbook_add_format(book_);
    format_set_text_wrap(heading_);
    format_set_align(heading_, LXW_ALIGN_VERTICAL_TOP);
    format_set_bg_color(heading_, 0xFFF2CC);
    date_ = workbook_add_format(book_);
    format_set_num_format(date_, "dd.mm.yyyy");
  }
  ~Writer() {
    if (book_) workbook_close(book_);
  }
  Writer(const Writer&) = delete;
  Writer& operator=(const Writer&) = delete;

  lxw_worksheet* Sheet(const char* name) { return workbook_add_worksheet(book_, name); }

  void Close() {
    lxw_error error = workbook_close(book_);
    book_ = nullptr;
    if (error != LXW_NO_ERROR) throw ETemplateWrite(lxw_strerror(error));
  }

  lxw_format* label_;
  lxw_format* heading_;
  lxw_format* date_;

 private:
  lxw_workbook* book_;
};

void Text(lxw_worksheet* ws, lxw_row_t row, lxw_col_t col, const std::string& text,
          lxw_format* format = nullptr) {
  worksheet_write_string(ws, row, col, text.c_str(), format);
}

void Pupils(Writer& w, int example) {
  lxw_worksheet* ws = w.Sheet("Ученики и отметки");
  worksheet_set_column(ws, 0, 0, 10, nullptr);
  worksheet_set_column(ws, kColB, kColD, 18, nullptr);
  worksheet_set_column(ws, kColE, kColE, 13, nullptr);
  worksheet_set_column(ws, kColF, kColAV - 1, 14, nullptr);
  worksheet_set_column(ws, kColAV, kColAW, 22, nullptr);
  worksheet_set_row(ws, 0, 60, nullptr);
  worksheet_set_row(ws, kHeadingRow, 75, nullptr);
  worksheet_freeze_panes(ws, kFirstPupilRow, kSurname + 1);

  Text(ws, 0, 0,
       "Строка 1 не печатается. Ученики — со строки " + std::to_string(kFirstPupilRow + 1) +
           " по " + std::to_string(kLastPupilRow + 1),
       w.label_);
  Text(ws, 0, kColB, "Фамилия (" + ColumnName(kColB) + "; непустая ячейка = ученик)", w.label_);
  Text(ws, 0, kColC, "Имя (" + ColumnName(kColC) + ")", w.label_);
  Text(ws, 0, kColD, "Отчество (" + ColumnName(kColD) + ")", w.label_);
  Text(ws, 0, kColE, "Дата рождения (" + ColumnName(kColE) + "), ДД.ММ.ГГГГ", w.label_);
  Text(ws, 0, kColF,
       "Отметки (" + ColumnRange(kFirstMark, kLastMark) +
           "): 5, 4, 3 или текст, например «зачтено»; пусто — предмет не печатается",
       w.label_);
  Text(ws, 0, kColAV, "Номер (" + ColumnName(kColAV) + "): вверху страницы 1 бланка и в QR-коде",
       w.label_);
  Text(ws, 0, kColAW, "Дубликат (" + ColumnName(kColAW) + "): «Да» — печатать ДУБЛИКАТ", w.label_);
  Text(ws, kHeadingRow, 0, "Названия предметов (страница 2 бланка) →", w.label_);
  for (lxw_row_t r = kFirstPupilRow; r <= kLastPupilRow; ++r)
    Text(ws, r, 0, std::to_string(r - kFirstPupilRow + 1), w.label_);
  if (!example) return;

  for (size_t s = 0; s < kSubjects.size(); ++s)
    Text(ws, kHeadingRow, kColF + s, kSubjects[s], w.heading_);
  for (int p = 0; p < example; ++p) {
    const Pupil& pupil = kPupils[p % kPupils.size()];
    lxw_row_t row = kFirstPupilRow + p;
    Text(ws, row, kColB, pupil.surname);
    Text(ws, row, kColC, pupil.name);
    if (*pupil.patronymic) Text(ws, row, kColD, pupil.patronymic);
    lxw_datetime born = {pupil.year, pupil.month, pupil.day, 0, 0, 0};
    worksheet_write_datetime(ws, row, kColE, &born, w.date_);
    for (size_t s = 0; s < kSubjects.size(); ++s) {
      lxw_col_t col = kColF + s;
      if (s == kSubjects.size() - 1) {
        Text(ws, row, col, "зачтено");  // the project is passed, not marked
      } else if (s == 3 && p % 5 == 4) {
        continue;  // a few pupils did not take this subject
      } else {
        worksheet_write_number(ws, row, col, 5 - static_cast<int>((p * 7 + s * 3) % 5 % 3),
                               nullptr);
      }
    }
    Text(ws, row, kColAV, pupil.number);
    if (pupil.duplicate) Text(ws, row, kColAW, "Да");
  }
}

void Subjects(Writer& w, int example) {
  lxw_worksheet* ws = w.Sheet("Предметы страницы 1");
  worksheet_set_column(ws, 0, 0, 10, nullptr);
  worksheet_set_column(ws, kColB, kColB, 24, nullptr);
  worksheet_set_column(ws, kColC, kColD, 4, nullptr);
  worksheet_set_column(ws, kSheet2FirstSubject, kLastListed, 14, nullptr);
  worksheet_set_row(ws, 0, 60, nullptr);
  worksheet_set_row(ws, kHeadingRow, 75, nullptr);
  worksheet_freeze_panes(ws, kFirstPupilRow, kSurname + 1);

  Text(ws, 0, 0, "Строка 1 не печатается. Ученики — в тех же строках, что на листе 1", w.label_);
  Text(ws, 0, kColB,
       "Фамилия (" + ColumnName(kColB) + ") для страницы 1 бланка; непустая = бланк печатается",
       w.label_);
  Text(ws, 0, kSheet2FirstSubject,
       "Предметы (" + ColumnRange(kFirstListed, kLastListed) +
           "): любое значение в ячейке ученика вносит предмет в список страницы 1",
       w.label_);
  Text(ws, kHeadingRow, 0, "Названия предметов (страница 1 бланка) →", w.label_);
  for (lxw_row_t r = kFirstPupilRow; r <= kLastPupilRow; ++r)
    Text(ws, r, 0, std::to_string(r - kFirstPupilRow + 1), w.label_);
  if (!example) return;

  const std::vector<std::string> electives = {"Финансовая грамотность", "Практикум по математике",
                                              "Русское правописание", "Черчение"};
  for (size_t s = 0; s < electives.size(); ++s)
    Text(ws, kHeadingRow, kSheet2FirstSubject + s, electives[s], w.heading_);
  for (int p = 0; p < example; ++p) {
    lxw_row_t row = kFirstPupilRow + p;
    Text(ws, row, kColB, kPupils[p % kPupils.size()].surname);
    for (size_t s = 0; s < electives.size(); ++s) {
      if ((p + s) % 3 != 0) Text(ws, row, kSheet2FirstSubject + s, "+");
    }
  }
}

void Common(Writer& w, int example) {
  lxw_worksheet* ws = w.Sheet("Общие данные");
  worksheet_set_column(ws, 0, 0, 34, nullptr);
  worksheet_set_column(ws, kColB, kColB, 34, nullptr);
  worksheet_set_column(ws, kIssueDay.column, kIssueYear.column, 12, nullptr);
  worksheet_set_column(ws, kSignerColumn, kQrText.column, 22, nullptr);
  // The labels stand in the row above the cells they name.
  const lxw_row_t labels = kIssueDay.row - 1;
  worksheet_set_row(ws, labels, 60, nullptr);

  Text(ws, 0, 0, "Общие данные всех бланков. Сдвиги и поправки — в целых миллиметрах", w.label_);
  Text(ws, labels, kIssuerColumn,
       "Текст титульного листа, 6 строк (" +
           CellRange(kIssuerFirstRow, kIssuerColumn, kIssuerLastRow, kIssuerColumn) + ")",
       w.label_);
  Text(ws, labels, kIssueDay.column, "День выдачи" + At(kIssueDay.row, kIssueDay.column), w.label_);
  Text(ws, labels, kIssueMonth.column,
       "Месяц словом: «июня»" + At(kIssueMonth.row, kIssueMonth.column), w.label_);
  Text(ws, labels, kIssueYear.column, "Год, две цифры" + At(kIssueYear.row, kIssueYear.column),
       w.label_);
  Text(ws, labels, kSignerColumn,
       "Три строки справа (" +
           CellRange(kSignerFirstRow, kSignerColumn, kSignerLastRow, kSignerColumn) +
           "); непустая " + CellName(kSignerSlash.row, kSignerSlash.column) + " печатает «/»",
       w.label_);
  Text(ws, labels, kNarrowText.column,
       "Текст в узком поле титула" + At(kNarrowText.row, kNarrowText.column), w.label_);
  Text(ws, labels, kQrText.column, "Текст для QR-кода" + At(kQrText.row, kQrText.column), w.label_);
  for (lxw_row_t r = kIssuerFirstRow; r <= kIssuerLastRow; ++r)
    Text(ws, r, kColB, "← строка " + std::to_string(r - kIssuerFirstRow + 1) + " титула", w.label_);

  const std::string right = ColumnName(kRightColumn), down = ColumnName(kDownColumn);
  Text(ws, kShiftRows[0] - 1, 0, "Сдвиг всей страницы", w.label_);
  Text(ws, kShiftRows[0] - 1, kColB,
       right + " — вправо, " + down + " — вниз (мм; минус — влево, вверх)", w.label_);
  const char* pages[] = {"Титульный лист", "Страница 1 бланка", "Страница 2 бланка"};
  for (int i = 0; i < 3; ++i) {
    Text(ws, kShiftRows[i], kColB, pages[i], w.label_);
    worksheet_write_number(ws, kShiftRows[i], kRightColumn, 0, nullptr);
    worksheet_write_number(ws, kShiftRows[i], kDownColumn, 0, nullptr);
  }
  Text(ws, kFirstCorrectionRow - 1, 0, "Поправки отдельных надписей", w.label_);
  Text(ws, kFirstCorrectionRow - 1, kColB, right + " — вправо, " + down + " — вниз (мм)", w.label_);
  const std::string items[kCorrections] = {
      "Титул: фамилия",
      "Титул: имя и отчество",
      "Титул: текст " + CellName(kNarrowText.row, kNarrowText.column),
      "Титул: дата выдачи",
      "Титул: QR-код",
      "Стр. 1: номер (" + ColumnName(kNumber) + ")",
      "Стр. 1: фамилия",
      "Стр. 1: имя и отчество",
      "Стр. 1: дата рождения",
      "Стр. 1: дата выдачи"};
  for (int k = 0; k < kCorrections; ++k) {
    Text(ws, kFirstCorrectionRow + k, kColB, items[k], w.label_);
    worksheet_write_number(ws, kFirstCorrectionRow + k, kRightColumn, 0, nullptr);
    worksheet_write_number(ws, kFirstCorrectionRow + k, kDownColumn, 0, nullptr);
  }
  if (!example) return;

  const char* lines[] = {"Муниципальное бюджетное",
                         "общеобразовательное учреждение",
                         "«Средняя общеобразовательная",
                         "школа № 17»",
                         "города Твери",
                         "Тверская область"};
  for (int i = 0; i < 6; ++i) Text(ws, kIssuerFirstRow + i, kIssuerColumn, lines[i]);
  worksheet_write_number(ws, kIssueDay.row, kIssueDay.column, 25, nullptr);
  Text(ws, kIssueMonth.row, kIssueMonth.column, "июня");
  worksheet_write_number(ws, kIssueYear.row, kIssueYear.column, 21, nullptr);
  Text(ws, kSignerFirstRow, kSignerColumn, "Директор");
  Text(ws, kSignerFirstRow + 1, kSignerColumn, "Смирнова Н. П.");
  Text(ws, kSignerFirstRow + 2, kSignerColumn, "М. П.");
  Text(ws, kNarrowText.row, kNarrowText.column, "0517");
  Text(ws, kQrText.row, kQrText.column, "6901234567");
}

}  // namespace

void WriteTemplateWorkbook(const std::filesystem::path& file, int example) {
  namespace fs = std::filesystem;
  const fs::path folder = file.has_parent_path() ? file.parent_path() : fs::path(".");
  const fs::path temp =
      folder / ("." + file.filename().string() + "." + std::to_string(getpid()) + ".tmp");
  try {
    Writer w(temp.string());
    Pupils(w, example);
    Subjects(w, example);
    Common(w, example);
    w.Close();
    fs::rename(temp, file);
  } catch (const std::exception& e) {
    std::error_code ec;
    fs::remove(temp, ec);
    throw ETemplateWrite("Не удалось записать книгу «" + file.string() + "»: " + e.what());
  }
}

}  // namespace certfill
