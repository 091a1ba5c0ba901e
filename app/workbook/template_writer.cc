/*
 * Builds the three-sheet pupils' template through the BookOut/SheetOut interface, which has two
 * back ends: XlsxBookOut/XlsxSheet over libxlsxwriter, and the ODS writer. Pupils, Subjects and
 * Common each add one sheet in that order and write its widths, heights, frozen panes and labels.
 * When `example` is non-zero, they also fill sample data from kSubjects and kPupils.
 * WriteTemplateWorkbook refuses an existing file unless told to replace it, and writes the book to
 * an AtomicFile's temporary path. It then calls Close() before Commit(), so the file appears under
 * its name only once the book is complete. Every failure becomes an ETemplateWrite that names the
 * file.
 */
#include "app/workbook/template_writer.h"

#include <fcntl.h>
#include <unistd.h>
#include <xlsxwriter.h>

#include <array>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "app/workbook/book_out.h"
#include "app/workbook/cells.h"
#include "app/workbook/ods_writer.h"
#include "file/atomic_file.h"

namespace certfill {

namespace {

// Columns and rows count from 0 here as in libxlsxwriter; the labels name them as the
// spreadsheet shows them.
using namespace cells;
// Spreadsheet-letter aliases for the cells:: positions, so the labels written here sit in the same
// cells the constants describe.
constexpr int kColB = kSurname, kColC = kName, kColD = kPatronymic, kColE = kBirthDate,
              kColF = kFirstMark, kColAV = kNumber, kColAW = kDuplicate;
// Sheet 2 lists its subjects from the column cells:: marks as the first listed one.
constexpr int kSheet2FirstSubject = kFirstListed;

// " (C3)" after a label: where the value goes.
std::string At(Cell cell) {
  return " (" + CellName(cell.row, cell.column) + ")";
}

// Heading texts for sheet 1, placed one per column from kColF. In the example, the last one is
// filled with "зачтено" instead of a mark.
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

// One sample pupil; an empty patronymic leaves column D blank.
struct Pupil {
  const char* surname;
  const char* name;
  const char* patronymic;
  int year, month, day;  // date of birth
  const char* number;    // text at the top of blank page 1
  bool duplicate;
};

// Holds 25 entries, the same as kExamplePupils. Larger example counts reuse them cyclically
// through p % kPupils.size().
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

// Forwards each call to libxlsxwriter with the ints cast to its row and column types. The plain
// look passes a null format, which leaves the cell with the default format; the formats belong to
// the workbook.
class XlsxSheet : public SheetOut {
 public:
  XlsxSheet(lxw_worksheet* ws, lxw_format* label, lxw_format* heading, lxw_format* date)
      : ws_(ws), label_(label), heading_(heading), date_(date) {}
  void Text(int row, int column, const std::string& text, Look look) override {
    worksheet_write_string(ws_, static_cast<lxw_row_t>(row), static_cast<lxw_col_t>(column),
                           text.c_str(),
                           look == Look::kLabel     ? label_
                           : look == Look::kHeading ? heading_
                                                    : nullptr);
  }
  void Number(int row, int column, double value) override {
    worksheet_write_number(ws_, static_cast<lxw_row_t>(row), static_cast<lxw_col_t>(column), value,
                           nullptr);
  }
  // The time part is zero, and the date_ format shows it as dd.mm.yyyy.
  void Date(int row, int column, int year, int month, int day) override {
    lxw_datetime date = {year, month, day, 0, 0, 0};
    worksheet_write_datetime(ws_, static_cast<lxw_row_t>(row), static_cast<lxw_col_t>(column),
                             &date, date_);
  }
  void Columns(int first, int last, double width) override {
    worksheet_set_column(ws_, static_cast<lxw_col_t>(first), static_cast<lxw_col_t>(last), width,
                         nullptr);
  }
  void RowHeight(int row, double height) override {
    worksheet_set_row(ws_, static_cast<lxw_row_t>(row), height, nullptr);
  }
  // `rows` and `columns` are the counts of frozen lines above and to the left of the first
  // scrolling cell.
  void Freeze(int rows, int columns) override {
    worksheet_freeze_panes(ws_, static_cast<lxw_row_t>(rows), static_cast<lxw_col_t>(columns));
  }

 private:
  lxw_worksheet* ws_;
  lxw_format *label_, *heading_, *date_;
};

class XlsxBookOut : public BookOut {
 public:
  // Adds the three formats used by every sheet. Their colours, bold, wrap and top alignment match
  // the ceLabel, ceHeading and N1 styles of the ODS writer.
  explicit XlsxBookOut(const std::string& path) : book_(workbook_new(path.c_str())) {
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
  // Reached with book_ still set only when Close() never ran, for example after an exception; the
  // workbook is then closed and its result ignored.
  ~XlsxBookOut() override {
    if (book_) workbook_close(book_);
  }
  // Copying is disabled because two copies would close the same workbook twice.
  XlsxBookOut(const XlsxBookOut&) = delete;
  XlsxBookOut& operator=(const XlsxBookOut&) = delete;

  SheetOut& Sheet(const std::string& name) override {
    sheets_.push_back(std::make_unique<XlsxSheet>(workbook_add_worksheet(book_, name.c_str()),
                                                  label_, heading_, date_));
    return *sheets_.back();
  }

  void Close() override {
    // The library reports its failures on stderr in English as well: the user gets one message
    // in Russian, so its own is not shown.
    fflush(stderr);
    // stderr is pointed at /dev/null only while workbook_close runs, and only if both descriptors
    // were obtained. The first fflush keeps earlier buffered output on the real stderr, and the
    // second keeps the library's output away from it.
    const int saved = ::dup(STDERR_FILENO);
    const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (saved >= 0 && null >= 0) ::dup2(null, STDERR_FILENO);
    const lxw_error error = workbook_close(book_);
    fflush(stderr);
    if (saved >= 0) {
      ::dup2(saved, STDERR_FILENO);
      ::close(saved);
    }
    if (null >= 0) ::close(null);
    // Cleared even on error, so the destructor never closes the workbook a second time.
    book_ = nullptr;
    if (error == LXW_NO_ERROR) return;
    if (error == LXW_ERROR_CREATING_TMPFILE)
      throw ETemplateWrite(
          "не удалось создать временный файл в папке временных файлов (TMPDIR или /tmp)");
    throw ETemplateWrite("ошибка записи (код " + std::to_string(static_cast<int>(error)) + ")");
  }

 private:
  lxw_workbook* book_;
  lxw_format *label_, *heading_, *date_;
  std::vector<std::unique_ptr<XlsxSheet>> sheets_;
};

// Builds sheet 1. Row 0 and column A hold labels, the heading row names the subjects, and pupils
// fill kFirstPupilRow..kLastPupilRow. Freezing kFirstPupilRow rows and kSurname + 1 columns keeps
// the labels and the surname column in view.
void Pupils(BookOut& book, int example) {
  SheetOut& ws = book.Sheet("Ученики и отметки");
  ws.Columns(0, 0, 10);
  ws.Columns(kColB, kColD, 18);
  ws.Columns(kColE, kColE, 13);
  // Every mark column, from kColF up to the column before the number, is 14 wide.
  ws.Columns(kColF, kColAV - 1, 14);
  ws.Columns(kColAV, kColAW, 22);
  ws.RowHeight(0, 60);
  ws.RowHeight(kHeadingRow, 75);
  ws.Freeze(kFirstPupilRow, kSurname + 1);

  ws.Text(0, 0,
          "Строка 1 не печатается. Ученики — со строки " + std::to_string(kFirstPupilRow + 1) +
              " по " + std::to_string(kLastPupilRow + 1),
          Look::kLabel);
  ws.Text(0, kColB, "Фамилия (" + ColumnName(kColB) + "; непустая ячейка = ученик)", Look::kLabel);
  ws.Text(0, kColC, "Имя (" + ColumnName(kColC) + ")", Look::kLabel);
  ws.Text(0, kColD, "Отчество (" + ColumnName(kColD) + ")", Look::kLabel);
  ws.Text(0, kColE, "Дата рождения (" + ColumnName(kColE) + "), ДД.ММ.ГГГГ", Look::kLabel);
  ws.Text(0, kColF,
          "Отметки (" + ColumnRange(kFirstMark, kLastMark) +
              "): 5, 4, 3 или текст, например «зачтено»; пусто — предмет не печатается",
          Look::kLabel);
  ws.Text(0, kColAV, "Номер (" + ColumnName(kColAV) + "): вверху страницы 1 бланка и в QR-коде",
          Look::kLabel);
  ws.Text(0, kColAW, "Дубликат (" + ColumnName(kColAW) + "): «Да» — печатать ДУБЛИКАТ",
          Look::kLabel);
  ws.Text(kHeadingRow, 0, "Названия предметов (страница 2 бланка) →", Look::kLabel);
  // Numbers the pupil rows from 1 in column A.
  for (int r = kFirstPupilRow; r <= kLastPupilRow; ++r)
    ws.Text(r, 0, std::to_string(r - kFirstPupilRow + 1), Look::kLabel);
  if (!example) return;

  for (size_t s = 0; s < kSubjects.size(); ++s)
    ws.Text(kHeadingRow, kColF + s, kSubjects[s], Look::kHeading);
  // Pupil p goes to row kFirstPupilRow + p, so `example` must not exceed the pupil rows.
  for (int p = 0; p < example; ++p) {
    const Pupil& pupil = kPupils[p % kPupils.size()];
    int row = kFirstPupilRow + p;
    ws.Text(row, kColB, pupil.surname);
    ws.Text(row, kColC, pupil.name);
    if (*pupil.patronymic) ws.Text(row, kColD, pupil.patronymic);
    ws.Date(row, kColE, pupil.year, pupil.month, pupil.day);
    for (size_t s = 0; s < kSubjects.size(); ++s) {
      int col = kColF + s;
      if (s == kSubjects.size() - 1) {
        ws.Text(row, col, "зачтено");  // the project is passed, not marked
      } else if (s == 3 && p % 5 == 4) {
        continue;  // a few pupils did not take this subject
      } else {
        // (p·7 + s·3) % 5 % 3 maps 0..4 to 0, 1, 2, 0, 1, so every mark is 5, 4 or 3. For example,
        // p = 1, s = 0 gives 7 % 5 = 2, and so mark 3.
        ws.Number(row, col, 5 - static_cast<int>((p * 7 + s * 3) % 5 % 3));
      }
    }
    ws.Text(row, kColAV, pupil.number);
    if (pupil.duplicate) ws.Text(row, kColAW, "Да");
  }
}

// Builds sheet 2 with the same pupil rows and frozen panes as sheet 1. A pupil's surname, plus any
// value under an elective, puts that elective on page 1. Columns C to D are only 4 wide, because
// this sheet leaves them empty.
void Subjects(BookOut& book, int example) {
  SheetOut& ws = book.Sheet("Предметы страницы 1");
  ws.Columns(0, 0, 10);
  ws.Columns(kColB, kColB, 24);
  ws.Columns(kColC, kColD, 4);
  ws.Columns(kSheet2FirstSubject, kLastListed, 14);
  ws.RowHeight(0, 60);
  ws.RowHeight(kHeadingRow, 75);
  ws.Freeze(kFirstPupilRow, kSurname + 1);

  ws.Text(0, 0, "Строка 1 не печатается. Ученики — в тех же строках, что на листе 1", Look::kLabel);
  ws.Text(0, kColB,
          "Фамилия (" + ColumnName(kColB) + ") для страницы 1 бланка; непустая = бланк печатается",
          Look::kLabel);
  ws.Text(0, kSheet2FirstSubject,
          "Предметы (" + ColumnRange(kFirstListed, kLastListed) +
              "): любое значение в ячейке ученика вносит предмет в список страницы 1",
          Look::kLabel);
  ws.Text(kHeadingRow, 0, "Названия предметов (страница 1 бланка) →", Look::kLabel);
  for (int r = kFirstPupilRow; r <= kLastPupilRow; ++r)
    ws.Text(r, 0, std::to_string(r - kFirstPupilRow + 1), Look::kLabel);
  if (!example) return;

  const std::vector<std::string> electives = {"Финансовая грамотность", "Практикум по математике",
                                              "Русское правописание", "Черчение"};
  for (size_t s = 0; s < electives.size(); ++s)
    ws.Text(kHeadingRow, kSheet2FirstSubject + s, electives[s], Look::kHeading);
  for (int p = 0; p < example; ++p) {
    int row = kFirstPupilRow + p;
    ws.Text(row, kColB, kPupils[p % kPupils.size()].surname);
    for (size_t s = 0; s < electives.size(); ++s) {
      // Marks elective s for pupil p unless (p + s) % 3 == 0; for example, pupil 0 gets electives
      // 1 and 2 but not 0 and 3.
      if ((p + s) % 3 != 0) ws.Text(row, kSheet2FirstSubject + s, "+");
    }
  }
}

// Builds sheet 3. Labels sit in the row above the issue-date cells, and the page shifts and
// per-item corrections are pre-filled with 0 in the right and down columns, so they start as
// numbers. The example adds the issuer lines, the issue date, the signer lines, the narrow-field
// text and the QR text.
void Common(BookOut& book, int example) {
  SheetOut& ws = book.Sheet("Общие данные");
  ws.Columns(0, 0, 34);
  ws.Columns(kColB, kColB, 34);
  ws.Columns(kIssueDay.column, kIssueYear.column, 12);
  ws.Columns(kSignerColumn, kQrText.column, 22);
  // The labels stand in the row above the cells they name.
  const int labels = kIssueDay.row - 1;
  ws.RowHeight(labels, 60);

  ws.Text(0, 0, "Общие данные всех бланков. Сдвиги и поправки — в целых миллиметрах", Look::kLabel);
  ws.Text(labels, kIssuerColumn,
          "Текст титульного листа, 6 строк (" +
              CellRange(kIssuerFirstRow, kIssuerColumn, kIssuerLastRow, kIssuerColumn) + ")",
          Look::kLabel);
  ws.Text(labels, kIssueDay.column, "День выдачи" + At(kIssueDay), Look::kLabel);
  ws.Text(labels, kIssueMonth.column, "Месяц словом: «июня»" + At(kIssueMonth), Look::kLabel);
  ws.Text(labels, kIssueYear.column, "Год, две цифры" + At(kIssueYear), Look::kLabel);
  ws.Text(labels, kSignerColumn,
          "Три строки справа (" +
              CellRange(kSignerFirstRow, kSignerColumn, kSignerLastRow, kSignerColumn) +
              "); непустая " + CellName(kSignerSlash.row, kSignerSlash.column) + " печатает «/»",
          Look::kLabel);
  ws.Text(labels, kNarrowText.column, "Текст в узком поле титула" + At(kNarrowText), Look::kLabel);
  ws.Text(labels, kQrText.column, "Текст для QR-кода" + At(kQrText), Look::kLabel);
  for (int r = kIssuerFirstRow; r <= kIssuerLastRow; ++r)
    ws.Text(r, kColB, "← строка " + std::to_string(r - kIssuerFirstRow + 1) + " титула",
            Look::kLabel);

  const std::string right = ColumnName(kRightColumn), down = ColumnName(kDownColumn);
  // Each block's caption goes in the row just above its first row.
  ws.Text(kShiftRows[0] - 1, 0, "Сдвиг всей страницы", Look::kLabel);
  ws.Text(kShiftRows[0] - 1, kColB,
          right + " — вправо, " + down + " — вниз (мм; минус — влево, вверх)", Look::kLabel);
  // Three pages, one per entry of kShiftRows.
  const char* pages[] = {"Титульный лист", "Страница 1 бланка", "Страница 2 бланка"};
  for (int i = 0; i < 3; ++i) {
    ws.Text(kShiftRows[i], kColB, pages[i], Look::kLabel);
    ws.Number(kShiftRows[i], kRightColumn, 0);
    ws.Number(kShiftRows[i], kDownColumn, 0);
  }
  ws.Text(kFirstCorrectionRow - 1, 0, "Поправки отдельных надписей", Look::kLabel);
  ws.Text(kFirstCorrectionRow - 1, kColB, right + " — вправо, " + down + " — вниз (мм)",
          Look::kLabel);
  // Sized by kCorrections and walked by the loop below, so its entries must stay in step with that
  // count.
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
    ws.Text(kFirstCorrectionRow + k, kColB, items[k], Look::kLabel);
    ws.Number(kFirstCorrectionRow + k, kRightColumn, 0);
    ws.Number(kFirstCorrectionRow + k, kDownColumn, 0);
  }
  if (!example) return;

  const char* lines[] = {"Муниципальное бюджетное",
                         "общеобразовательное учреждение",
                         "«Средняя общеобразовательная",
                         "школа № 17»",
                         "города Твери",
                         "Тверская область"};
  // Six lines fill kIssuerFirstRow onwards, matching the "6 строк" label.
  for (int i = 0; i < 6; ++i) ws.Text(kIssuerFirstRow + i, kIssuerColumn, lines[i]);
  ws.Number(kIssueDay.row, kIssueDay.column, 25);
  ws.Text(kIssueMonth.row, kIssueMonth.column, "июня");
  ws.Number(kIssueYear.row, kIssueYear.column, 21);
  ws.Text(kSignerFirstRow, kSignerColumn, "Директор");
  ws.Text(kSignerFirstRow + 1, kSignerColumn, "Смирнова Н. П.");
  ws.Text(kSignerFirstRow + 2, kSignerColumn, "М. П.");
  ws.Text(kNarrowText.row, kNarrowText.column, "0517");
  ws.Text(kQrText.row, kQrText.column, "6901234567");
}

}  // namespace

// symlink_status does not follow links, so a dangling symlink also counts as existing. Any status
// other than not_found, including one that could not be read, stops the write.
void WriteTemplateWorkbook(const std::filesystem::path& file, int example, TemplateFormat format,
                           bool replace) {
  std::error_code ec;
  if (!replace && std::filesystem::symlink_status(file, ec).type() !=
                      std::filesystem::file_type::not_found)
    throw ETemplateExists("Файл «" + file.string() +
                          "» уже есть — книга не записана, чтобы не заменить его данные");
  try {
    // Written under a temporary name beside the file, which an interrupt removes.
    AtomicFile out(file);
    std::unique_ptr<BookOut> book;
    // The book is written to the temporary path, never to `file` itself.
    if (format == TemplateFormat::kOds)
      book = OpenOdsBook(out.TempPath().string());
    else
      book = std::make_unique<XlsxBookOut>(out.TempPath().string());
    Pupils(*book, example);
    Subjects(*book, example);
    Common(*book, example);
    // Close() must come before Commit(), so that only a finished book is renamed into place.
    book->Close();
    out.Commit();
  } catch (const EFileError&) {
    throw ETemplateWrite("Не удалось записать книгу «" + file.string() + "»: " +
                         WhyNotWritable(file));
  } catch (const std::exception& e) {
    throw ETemplateWrite("Не удалось записать книгу «" + file.string() + "»: " + e.what());
  }
}

}  // namespace certfill
