#include "app/proof.h"

#include <algorithm>
#include <initializer_list>
#include <iterator>
#include <string>
#include <string_view>

#include "app/check.h"
#include "app/pages/certificate_pages.h"
#include "app/pages/dates.h"
#include "app/pages/manufacturers.h"
#include "app/pages/multi_cell.h"
#include "app/pages/page_layout.h"
#include "app/pages/page_texts.h"
#include "app/pages/pdf_certificate_document.h"
#include "app/pages/pupil_choice.h"
#include "app/save.h"
#include "file/atomic_file.h"
#include "pdf/byte_stream.h"
#include "pdf/errors.h"

namespace certfill {

namespace fs = std::filesystem;
using namespace cells;

namespace {

// A4 portrait in drawing units: margins of 20 mm on the left (for a binder), 15 mm elsewhere.
constexpr int kLeft = 200, kRight = 1950, kTop = 150, kBottom = 2820;
constexpr int kWidth = kRight - kLeft;
constexpr int kValueLeft = 720;  // the values beside their labels
constexpr int kListLeft = 260;   // the entries of a subject list
constexpr int kMarkLeft = 1300;  // the marks beside their subjects
constexpr int kHeadingPoints = 40, kTextPoints = 29, kNotePoints = 24;  // 29: as the pages
constexpr int kSectionGap = 50;

// One text of a line of the sheet: where it starts, how wide it may run, its size.
struct Piece {
  int x, width, points;
  std::string_view text;
};

// The pages of the proof, filled from the top down: a line of pieces goes on a new page when
// it would run past the bottom margin.
class ProofWriter {
 public:
  explicit ProofWriter(CertificateDocument& doc) : doc_(doc) {}

  // A new page for a pupil; a page the pupil's lines run on to repeats `title`.
  void StartPupil(std::string title) {
    title_ = std::move(title);
    NewPage();
  }

  void Line(std::initializer_list<Piece> pieces, int gap = 0) {
    MeasuringCanvas<PageSurface> measure{*page_};
    if (Bottom(measure, pieces) > kBottom && y_ > top_) {
      NewPage();
      y_ = Bottom(*page_, {{kLeft, kWidth, kNotePoints, title_ + " (продолжение)"}}) + kSectionGap;
      top_ = y_;
    }
    y_ = Bottom(*page_, pieces) + gap;
  }

 private:
  // Where the pieces written from the current line on end; drawn when `canvas` is the page.
  template <class Canvas>
  int Bottom(Canvas& canvas, std::initializer_list<Piece> pieces) {
    int bottom = y_;
    for (const Piece& p : pieces) {
      int end = y_;
      MultiCell(canvas, end, p.x, y_, p.width, p.points, p.text, alLeft);
      bottom = std::max(bottom, end);
    }
    return bottom;
  }
  void NewPage() {
    page_ = &doc_.AddPage();
    y_ = top_ = kTop;
  }

  CertificateDocument& doc_;
  PageSurface* page_ = nullptr;
  std::string title_;
  int y_ = kTop;
  int top_ = kTop;  // lines above this are the page's heading
};

// What a printed text shows; a dash where the blank stays empty.
std::string Shown(const std::string& text) {
  return text.find_first_not_of(' ') == std::string::npos ? "—" : text;
}

bool ShortMarkWords(int maker) {
  AppState blank;  // the widths of the mark columns depend on the profile alone
  SelectProfile(blank.profile, maker);
  std::vector<Finding> shifts_not_needed;
  return ComputeBlank2Layout(blank, Findings(shifts_not_needed)).short_mark_words;
}

// Whether a finding concerns the pupil of `row` or what every pupil's pages print.
bool Concerns(const Finding& f, int row) {
  return f.sheet == kSettingsSheet || f.row < kFirstPupilRow || f.row == row;
}

[[noreturn]] void CannotWrite(const fs::path& target) {
  throw ESaveError("Не удалось записать файл «" + target.string() + "»: " + WhyNotWritable(target) +
                   ".");
}

}  // namespace

fs::path ProofFile(const AppState& state, const fs::path& folder) {
  return folder / (OutputName(state) + kProofSuffix);
}

std::vector<int> ProofRows(const AppState& state) {
  const std::vector<int> titles = PupilRows(state, kMarksSheet),
                         blanks = PupilRows(state, kListSheet);
  std::vector<int> rows;
  std::set_union(titles.begin(), titles.end(), blanks.begin(), blanks.end(),
                 std::back_inserter(rows));
  return rows;
}

void BuildProofSheet(const AppState& state, std::optional<int> maker,
                     const std::vector<Finding>& findings, CertificateDocument& doc) {
  const Tables& tables = state.tables;
  std::vector<Finding> reported_by_check;  // the check has said what is wrong with the date
  const std::string issued = IssueDateInWords(tables, Findings(reported_by_check));
  const bool short_words = maker && ShortMarkWords(*maker);
  std::string short_makers;  // without a manufacturer: those whose page 2 prints "(удовл.)"
  int short_count = 0;
  for (int m = 0; !maker && m < kManufacturers; ++m) {
    if (!ShortMarkWords(m)) continue;
    short_makers += (short_makers.empty() ? "" : ", ") + Manufacturers()[m].number;
    ++short_count;
  }
  const std::string source = "Книга «" + state.book_name + "», " +
                             (maker ? "бланки изготовителя «" + Manufacturers()[*maker].name + "»"
                                    : std::string("изготовитель бланков не выбран"));

  ProofWriter out(doc);
  auto field = [&](std::string_view label, const std::string& value) {
    out.Line({{kLeft, kValueLeft - kLeft - 20, kTextPoints, label},
              {kValueLeft, kRight - kValueLeft, kTextPoints, Shown(value)}});
  };
  auto note = [&](const std::string& text, int gap = 0) {
    out.Line({{kLeft, kWidth, kNotePoints, text}}, gap);
  };
  auto section = [&](std::string_view title) {
    out.Line({{kLeft, kWidth, kTextPoints, title}}, 10);
  };

  for (int row : ProofRows(state)) {
    const auto& pupil = tables[kMarksSheet][row];
    const std::string on_list = PrintedSurname(tables[kListSheet][row][kSurname]);
    const std::string on_title = PrintedSurname(pupil[kSurname]);
    const std::string& surname = on_title.empty() ? on_list : on_title;
    out.StartPupil("Сверка: " + surname + ", строка " + std::to_string(row + 1));
    out.Line({{kLeft, kWidth, kHeadingPoints, "Сверка сведений для аттестата"}}, 10);
    note(source + ", строка " + std::to_string(row + 1) + ".");
    note("Проверьте каждую букву и цифру: так они будут напечатаны на бланке аттестата.",
         kSectionGap);

    field("Фамилия", surname);
    if (!on_title.empty() && !on_list.empty() && on_list != on_title)
      field("Фамилия на страницах 1 и 2", on_list);
    field("Имя и отчество", NameAndPatronymic(tables, row));
    std::string born;
    try {
      born = DateInWords(pupil[kBirthDate]);
    } catch (const EDateConversion&) {  // printed empty; the check names the cell
    }
    field("Дата рождения", born);
    field("Номер (столбец AV)", pupil[kNumber]);
    field("Дубликат", IsDuplicate(pupil[kDuplicate])
                          ? "да: на всех трёх страницах печатается «ДУБЛИКАТ»"
                          : "нет");
    field("Дата выдачи", issued);
    out.Line({}, kSectionGap);

    if (on_list.empty()) {
      // Both blank pages are made for the pupils of sheet 2 only.
      note("Страницы 1 и 2 бланка не печатаются: на листе 2 в строке " + std::to_string(row + 1) +
               " нет фамилии.",
           kSectionGap);
    } else {
      section("Страница 1 бланка, список предметов:");
      const std::vector<SubjectEntry> listed = Page1Subjects(tables, row);
      if (listed.empty()) note("предметов нет");
      for (const SubjectEntry& e : listed)
        out.Line({{kListLeft, kRight - kListLeft, kTextPoints, e.subject}});
      out.Line({}, kSectionGap);

      section("Страница 2 бланка, предметы и отметки:");
      const std::vector<SubjectEntry> marks = Page2Marks(tables, row, short_words);
      if (marks.empty()) note("отметок нет");
      bool words_differ = false;
      for (const SubjectEntry& e : marks) {
        out.Line({{kListLeft, kMarkLeft - kListLeft - 40, kTextPoints, e.subject},
                  {kMarkLeft, kRight - kMarkLeft, kTextPoints, e.mark}});
        words_differ = words_differ || MarkText(pupil[e.column], true) != e.mark;
      }
      if (words_differ && short_count > 0)
        note("Слово при отметке 3 показано полностью; на бланках " +
             std::string(short_count == 1 ? "изготовителя " : "изготовителей ") + short_makers +
             " графа отметок узкая, и там печатается «" + MarkText("3", true) + "».");
      out.Line({}, kSectionGap);
    }

    section("Замечания проверки книги:");
    bool any = false;
    for (const Finding& f : findings) {
      if (!Concerns(f, row)) continue;
      note(FindingLine(f), 6);
      any = true;
    }
    if (!any) note("замечаний нет");
    out.Line({}, 2 * kSectionGap);

    out.Line({{kLeft, kWidth, kTextPoints,
               "Сведения проверены: ________ (подпись выпускника) ________ (дата)"}});
  }
}

std::vector<Finding> WriteProofSheet(const AppState& state, std::optional<int> maker,
                                     const fs::path& folder, pdf::FontSource* fonts) {
  const fs::path target = ProofFile(state, folder);
  if (ProofRows(state).empty())
    throw ENoPupils("нет ни одного ученика (в столбце " + ColumnName(kSurname) + " строк " +
                    std::to_string(kFirstPupilRow + 1) + "–" + std::to_string(kLastPupilRow + 1) +
                    " листов 1 и 2 нет фамилий) — файл «" + target.filename().string() +
                    "» не создан.");
  fonts = PageFontSource(fonts);
  const std::vector<Finding> findings = CheckWorkbook(state, maker, fonts);
  PdfCertificateDocument doc(fonts, false);
  BuildProofSheet(state, maker, findings, doc);
  try {
    AtomicFile file(target);
    pdf::TFileByteStream stream(file);
    doc.WriteTo(stream);
    file.Commit();
  } catch (const EFileError&) {
    CannotWrite(target);
  } catch (const pdf::EPdfStreamError&) {
    CannotWrite(target);
  }
  return findings;
}

}  // namespace certfill
