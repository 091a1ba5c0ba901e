#include "app/pages/certificate_pages.h"

#include <algorithm>
#include <map>
#include <tuple>

#include "app/pages/dates.h"
#include "app/pages/multi_cell.h"
#include "app/pages/page_layout.h"
#include "app/pages/page_texts.h"
#include "app/pages/printable.h"
#include "app/pages/pupil_choice.h"
#include "app/pages/qr_payload.h"
#include "app/workbook/cell_int.h"
#include "text/code_page.h"
#include "qr/qr_error.h"
#include "qr/qr_symbol.h"

namespace certfill {

namespace {

using namespace cells;

// The text blocks of sheet 3, lines joined by "&" (a forced line break).
std::string Lines(const SheetTable& settings, int column, int first_row, int last_row) {
  std::string text;
  for (int r = first_row; r <= last_row; ++r)
    text += (r > first_row ? "&" : "") + settings[r][column];
  return text;
}

void Stroke(PageSurface& page, int x1, int y1, int x2, int y2) {
  page.MoveTo(x1, y1);
  page.LineTo(x2, y2);
}

// Crosses out the free part of a list from `top` down, as far as it has room.
void CrossOut(PageSurface& page, const CrossOutArea& area, int top) {
  const int left = area.left, right = area.right, bottom = area.bottom;
  if (bottom - top > area.top_room) Stroke(page, left, top, right, top);
  if (bottom - top > area.z_room) {
    Stroke(page, right, top, left, bottom);
    Stroke(page, left, bottom, right, bottom);
  }
}

struct Place {
  int sheet, row, column;
};

// What the pages of one file share while they are drawn: the cells whose characters were found
// all printable at a size, which the next pages need not look at again (every page of a file
// prints in the same face).
struct CheckedCells {
  std::vector<std::tuple<int, int, int, int>> clean;  // sheet, row, column, size
  bool Has(Place p, int points) const {
    return std::find(clean.begin(), clean.end(),
                     std::make_tuple(p.sheet, p.row, p.column, points)) != clean.end();
  }
};

// Where a text's last line would start below the top of its box, by text and box: the pages
// of a file measure the same subjects and marks again and again.
struct LastLineOffsets {
  struct Entry {
    int width, points, align, offset;
  };
  std::map<std::string, std::vector<Entry>, std::less<>> known;
};

// The top of the last line `text` would take in `box`.
int LastLineTop(PageSurface& page, const ItemBox& box, const std::string& text,
                LastLineOffsets& offsets) {
  if (auto it = offsets.known.find(text); it != offsets.known.end()) {
    for (const LastLineOffsets::Entry& e : it->second) {
      if (e.width != box.width || e.points != box.points || e.align != box.align) continue;
      // Measuring leaves the page's font set and selected: so does this.
      page.SetFont("Times", box.points);
      page.TextHeight("");
      return box.y + e.offset;
    }
  }
  MeasuringCanvas<PageSurface> measure{page};
  int end = box.y;
  CellExtent extent;
  MultiCell(measure, end, box.x, box.y, box.width, box.points, text, box.align, &extent);
  offsets.known[text].push_back({box.width, box.points, box.align, extent.last_top - box.y});
  return extent.last_top;
}

// Draws the text items of one page and says what is wrong with the cells they print.
class ItemWriter {
 public:
  ItemWriter(PageSurface& page, int& next_line_top, const Tables& tables, const Findings& report,
             CheckedCells& checked)
      : page_(page),
        next_line_top_(next_line_top),
        tables_(tables),
        report_(report),
        checked_(checked) {}

  // A character the face cannot draw is an error; one the pages drop a warning.
  void CheckCharacters(Place p, int points) {
    const std::string& text = tables_[p.sheet][p.row][p.column];
    if (text.empty()) return;
    if (checked_.Has(p, points)) {
      page_.SetFont("Times", points);
      return;
    }
    invisible_.clear();
    SplitPrintable(text, ' ', chars_, &invisible_);
    for (char32_t c : invisible_) {
      report_.Warning(p.sheet, p.row, p.column,
                      "невидимый или управляющий символ " + CodePointName(c) +
                          " в тексте: на бланке его не будет (табуляция — пробел). Удалите его "
                          "из ячейки, чтобы напечаталось то, что видно в книге");
    }
    page_.SetFont("Times", points);
    bool clean = invisible_.empty();
    for (size_t k = 0; k < chars_.size(); ++k) {
      const char32_t c = chars_.codes[k];
      if (c == ' ' || page_.CanDraw(c)) continue;
      clean = false;
      report_.Error<EUnprintableCharacter>(
          p.sheet, p.row, p.column,
          "символ «" + std::string(chars_.Character(k)) + "» (" + CodePointName(c) +
              ") нельзя напечатать: в шрифте бланка его нет. Удалите или замените его");
    }
    if (clean) checked_.clean.emplace_back(p.sheet, p.row, p.column, points);
  }

  // Draws `text` into its box and warns when it runs wider than the box or takes more than
  // `max_lines` lines. `cells` are the cells the text comes from, the first one is named.
  void Item(const ItemBox& box, const std::string& text, std::initializer_list<Place> cells,
            int max_lines) {
    for (const Place& p : cells) CheckCharacters(p, box.points);
    const int width = box.width;
    CellExtent extent;
    MultiCell(page_, next_line_top_, box.x, box.y, width, box.points, text, box.align, &extent);
    if (!report_.collecting() || cells.size() == 0) return;
    const Place p = *cells.begin();
    if (extent.widest > width)
      report_.Warning(p.sheet, p.row, p.column,
                      "текст " + Quote(text) + " шире своей графы на бланке на " +
                          std::to_string((extent.widest - width + 9) / 10) +
                          " мм и заходит за её край — сократите его");
    else if (max_lines > 0 && extent.lines > max_lines)
      report_.Warning(p.sheet, p.row, p.column,
                      "текст " + Quote(text) +
                          " не помещается в свою графу на бланке: " + std::to_string(extent.lines) +
                          " строк(и) вместо " + std::to_string(max_lines) + " — сократите его");
  }

 private:
  PageSurface& page_;
  int& next_line_top_;  // the top of the line after the last one drawn
  const Tables& tables_;
  const Findings& report_;
  CheckedCells& checked_;
  PrintableChars chars_;  // of the cell being checked
  std::vector<char32_t> invisible_;
};

void Overflow(const Findings& report, int page, int sheet, int row,
              const std::vector<std::string>& subjects) {
  std::string list;
  for (const auto& s : subjects) list += (list.empty() ? "" : ", ") + Quote(s);
  report.Error<ESubjectOverflow>(sheet, row, kSurname,
                                 "на странице " + std::to_string(page) +
                                     " бланка не хватает места для предметов " + list +
                                     " — сократите названия предметов или их список");
}

// Where the QR data of a pupil is longest: that cell is the one to shorten.
Place LongestQrField(const Tables& tables, int row) {
  Place longest{kSettingsSheet, kQrText.row, kQrText.column};
  for (int column : {kSurname, kName, kPatronymic, kNumber}) {
    if (tables[kMarksSheet][row][column].size() >
        tables[longest.sheet][longest.row][longest.column].size())
      longest = {kMarksSheet, row, column};
  }
  return longest;
}

// A page for each pupil of `sheet` (column B), filled by draw(row, page, items, next_line_top);
// progress after each page. Returns the top of the line after the last text of the last page.
template <class DrawPage>
int PupilPages(const AppState& state, int sheet, CertificateDocument& doc,
               const PageProgress& progress, const Findings& report, DrawPage draw) {
  const std::vector<int> rows = PupilRows(state, sheet);
  CheckedCells checked;
  int next_line_top = 0;
  int done = 0;
  for (int row : rows) {
    PageSurface& page = doc.AddPage();
    ItemWriter items(page, next_line_top, state.tables, report, checked);
    draw(row, page, items, next_line_top);
    if (progress) progress(++done, static_cast<int>(rows.size()));
  }
  return next_line_top;
}

}  // namespace

std::vector<int> PupilRows(const Tables& tables, int sheet) {
  std::vector<int> rows;
  for (int y = kFirstPupilRow; y <= kLastPupilRow; ++y) {
    if (!tables[sheet][y][kSurname].empty()) rows.push_back(y);
  }
  return rows;
}

std::string MarkText(const std::string& mark, bool short_words) {
  if (mark == "5") return mark + " (отлично)";
  if (mark == "4") return mark + " (хорошо)";
  if (mark == "3") return mark + (short_words ? " (удовл.)" : " (удовлетворительно)");
  return mark;
}

bool IsDuplicate(const std::string& flag) {
  return flag == "Да";
}

int BuildTitul(const AppState& state, CertificateDocument& doc, const PageProgress& progress,
               const Findings& report) {
  const TitulLayout layout = ComputeTitulLayout(state, report);
  const Tables& tables = state.tables;
  const SheetTable& settings = tables[kSettingsSheet];
  auto setting = [&](Cell c) -> const std::string& { return settings[c.row][c.column]; };
  auto settings_cell = [](int row, int column) { return Place{kSettingsSheet, row, column}; };
  qr::TQRCodeSymbol symbol;  // one symbol object serves every page of the file
  auto draw = [&](int row, PageSurface& page, ItemWriter& items, int&) {
    const auto& pupil = tables[kMarksSheet][row];
    auto pupil_cell = [row](int column) { return Place{kMarksSheet, row, column}; };
    items.Item(layout.surname, PrintedSurname(pupil[kSurname]), {pupil_cell(kSurname)}, 1);
    items.Item(layout.name_and_patronymic, NameAndPatronymic(tables, row),
               {pupil_cell(kName), pupil_cell(kPatronymic)}, 1);
    items.Item(layout.narrow_text, setting(kNarrowText),
               {settings_cell(kNarrowText.row, kNarrowText.column)}, 1);
    items.Item(layout.issuer, Lines(settings, kIssuerColumn, kIssuerFirstRow, kIssuerLastRow),
               {settings_cell(kIssuerFirstRow, kIssuerColumn)},
               kIssuerLastRow - kIssuerFirstRow + 1);
    for (int r = kIssuerFirstRow + 1; r <= kIssuerLastRow; ++r)
      items.CheckCharacters(settings_cell(r, kIssuerColumn), layout.issuer.points);
    if (!setting(kSignerSlash).empty()) items.Item(layout.slash, "/", {}, 0);
    items.Item(layout.signer, Lines(settings, kSignerColumn, kSignerFirstRow, kSignerLastRow),
               {settings_cell(kSignerFirstRow, kSignerColumn)},
               kSignerLastRow - kSignerFirstRow + 1);
    for (int r = kSignerFirstRow + 1; r <= kSignerLastRow; ++r)
      items.CheckCharacters(settings_cell(r, kSignerColumn), layout.signer.points);
    items.Item(layout.issue_date, IssueDateInWords(tables, report),
               {settings_cell(kIssueDay.row, kIssueDay.column),
                settings_cell(kIssueMonth.row, kIssueMonth.column)},
               1);
    // The QR code. It is drawn even when the data did not fit a symbol (the previous symbol
    // stays), and the error stops the file after the drawing.
    const ItemBox& qr = layout.qr_code;
    const pdf::TRect qr_square{qr.x, qr.y, qr.x + qr.width, qr.y + qr.width};
    bool too_long = false;
    symbol.BeginUpdate();
    symbol.SetData(text::Utf8ToUtf16(QrPayload(tables, row)));
    symbol.SetEncoding(0);
    symbol.SetErrorCorrectionOrdinal(qr::ecoH);
    symbol.SetQuietZone(0);
    try {
      symbol.EndUpdate(true);
    } catch (const qr::EQRMatrixTooLarge&) {
      too_long = true;
    }
    page.DrawQRCode(qr_square, symbol);
    const Place longest = LongestQrField(tables, row);
    const std::string& longest_text = tables[longest.sheet][longest.row][longest.column];
    if (too_long)
      report.Error<EQrPayloadTooLong>(
          longest.sheet, longest.row, longest.column,
          "данные ученика " + Quote(pupil[kSurname]) +
              " для QR-кода титульного листа не помещаются в код — сократите текст этой ячейки " +
              Quote(longest_text));
    else if (symbol.Rows() > kMaxReliableQrRows)
      report.Warning(longest.sheet, longest.row, longest.column,
                     "QR-код ученика " + Quote(pupil[kSurname]) +
                         " получается слишком плотным: на 20 мм его трудно будет прочитать — "
                         "сократите текст этой ячейки " +
                         Quote(longest_text));
    if (IsDuplicate(pupil[kDuplicate])) items.Item(layout.duplicate, "ДУБЛИКАТ", {}, 0);
  };
  return PupilPages(state, kMarksSheet, doc, progress, report, draw);
}

int BuildBlank1(const AppState& state, CertificateDocument& doc, const PageProgress& progress,
                const Findings& report) {
  const Blank1Layout layout = ComputeBlank1Layout(state, report);
  const Tables& tables = state.tables;
  const SheetTable& settings = tables[kSettingsSheet];
  auto settings_cell = [](int row, int column) { return Place{kSettingsSheet, row, column}; };
  LastLineOffsets offsets;
  auto draw = [&](int row, PageSurface& page, ItemWriter& items, int& list_end) {
    const auto& pupil = tables[kMarksSheet][row];
    const auto& subjects = tables[kListSheet][row];
    auto pupil_cell = [row](int column) { return Place{kMarksSheet, row, column}; };
    // Name, date of birth and number come from sheet 1: without that row there is no pupil.
    const bool on_sheet1 = !pupil[kSurname].empty();
    if (!on_sheet1)
      report.Error<EMissingPupil>(
          kListSheet, row, kSurname,
          "ученик " + Quote(subjects[kSurname]) + " есть на листе 2, а в строке " +
              std::to_string(row + 1) +
              " листа 1 фамилии нет: имени, даты рождения и номера бланка взять неоткуда. "
              "Впишите ученика в ту же строку листа 1 или уберите его с листа 2");
    items.Item(layout.number, pupil[kNumber], {pupil_cell(kNumber)}, 1);
    items.Item(layout.surname, PrintedSurname(subjects[kSurname]), {Place{kListSheet, row, kSurname}}, 1);
    items.Item(layout.name_and_patronymic, NameAndPatronymic(tables, row),
               {pupil_cell(kName), pupil_cell(kPatronymic)}, 1);
    std::string born;
    try {
      born = DateInWords(pupil[kBirthDate]);
    } catch (const EDateConversion&) {
      if (on_sheet1)
        report.Error<EDateConversion>(
            kMarksSheet, row, kBirthDate,
            (pupil[kBirthDate].empty() ? std::string("даты рождения нет")
                                       : Quote(pupil[kBirthDate]) + " — такой даты нет") +
                " (ученик " + Quote(subjects[kSurname]) +
                "). Впишите дату рождения в виде ДД.ММ.ГГГГ");
    }
    items.Item(layout.birth_date, born, {pupil_cell(kBirthDate)}, 1);
    items.Item(layout.issue_date, IssueDateInWords(tables, report),
               {settings_cell(kIssueDay.row, kIssueDay.column),
                settings_cell(kIssueMonth.row, kIssueMonth.column)},
               1);
    if (!settings[kSignerSlash.row][kSignerSlash.column].empty())
      items.Item(layout.slash, "/", {}, 0);
    items.Item(layout.signer, Lines(settings, kSignerColumn, kSignerFirstRow, kSignerLastRow),
               {settings_cell(kSignerFirstRow, kSignerColumn)},
               kSignerLastRow - kSignerFirstRow + 1);
    for (int r = kSignerFirstRow + 1; r <= kSignerLastRow; ++r)
      items.CheckCharacters(settings_cell(r, kSignerColumn), layout.signer.points);

    // The pupil's subjects, one under another, above the date of issue; the list ends where
    // the line after its last entry would start.
    list_end = layout.subjects.y;
    std::vector<std::string> left_out;
    for (const SubjectEntry& listed : Page1Subjects(tables, row)) {
      const std::string& heading = listed.subject;
      ItemBox entry = layout.subjects;
      entry.y = list_end;
      if (left_out.empty() && LastLineTop(page, entry, heading, offsets) < layout.subjects_limit)
        items.Item(entry, heading, {Place{kListSheet, kHeadingRow, listed.column}}, 0);
      else
        left_out.push_back(heading);
    }
    if (!left_out.empty()) Overflow(report, 1, kListSheet, row, left_out);

    CrossOut(page, layout.cross_out, list_end + layout.cross_out.gap);
    if (IsDuplicate(pupil[kDuplicate])) items.Item(layout.duplicate, "ДУБЛИКАТ", {}, 0);
  };
  return PupilPages(state, kListSheet, doc, progress, report, draw);
}

int BuildBlank2(const AppState& state, CertificateDocument& doc, const PageProgress& progress,
                const Findings& report) {
  const Blank2Layout layout = ComputeBlank2Layout(state, report);
  const Tables& tables = state.tables;
  const Blank2Layout::Column &first = layout.columns[0], &second = layout.columns[1];
  LastLineOffsets offsets;
  auto draw = [&](int row, PageSurface& page, ItemWriter& items, int& list_end) {
    const auto& pupil = tables[kMarksSheet][row];
    // The column being filled; its entries start where the list ends.
    const Blank2Layout::Column* column = &first;
    list_end = column->subject.y;
    auto at_list_end = [&](ItemBox box) {
      box.y = list_end;
      return box;
    };
    // Whether an entry starting at the list's end would have its last line above the limit.
    auto fits = [&](const std::string& subject, const std::string& mark) {
      const int last = std::max(LastLineTop(page, at_list_end(column->subject), subject, offsets),
                                LastLineTop(page, at_list_end(column->mark), mark, offsets));
      return last < column->entries_limit;
    };
    std::vector<std::string> left_out;
    for (const SubjectEntry& entry : Page2Marks(tables, row, layout.short_mark_words)) {
      const std::string &subject = entry.subject, &mark = entry.mark;
      bool room = left_out.empty() && fits(subject, mark);
      if (left_out.empty() && !room && column == &first) {
        column = &second;
        list_end = column->subject.y;
        room = fits(subject, mark);
      }
      if (!room) {
        left_out.push_back(subject);
        continue;
      }
      // The mark level with its subject; the next entry below the subject's last line,
      // whatever the height of the mark.
      const ItemBox mark_box = at_list_end(column->mark);
      items.Item(at_list_end(column->subject), subject,
                 {Place{kMarksSheet, kHeadingRow, entry.column}}, 0);
      const int below_subject = list_end;
      items.Item(mark_box, mark, {Place{kMarksSheet, row, entry.column}}, 0);
      list_end = below_subject;
    }
    if (!left_out.empty()) Overflow(report, 2, kMarksSheet, row, left_out);

    CrossOut(page, column->cross_out, list_end + column->cross_out.gap);
    if (column == &first) CrossOut(page, second.cross_out, second.unused_top);
    if (IsDuplicate(pupil[kDuplicate])) items.Item(layout.duplicate, "ДУБЛИКАТ", {}, 0);
  };
  return PupilPages(state, kListSheet, doc, progress, report, draw);
}

}  // namespace certfill
