#include "app/pages/certificate_pages.h"

#include <algorithm>
#include <map>
#include <tuple>

#include "app/pages/dates.h"
#include "app/pages/multi_cell.h"
#include "app/pages/page_items.h"
#include "app/pages/page_layout.h"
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
std::string Lines(const SheetTable& sheet3, int column, int first_row, int last_row) {
  std::string text;
  for (int r = first_row; r <= last_row; ++r)
    text += (r > first_row ? "&" : "") + sheet3[r][column];
  return text;
}

void Stroke(PageSurface& page, int x1, int y1, int x2, int y2) {
  page.MoveTo(x1, y1);
  page.LineTo(x2, y2);
}

// How much room the free part of a list needs, from the top of the crossing-out to its bottom,
// before the stroke along its top and before the whole Z are drawn.
struct Room {
  int top, z;
};
constexpr Room kBlank1Room{-20, 20};
constexpr Room kBlank2Room{0, 40};

// Crosses out the free part of a list: a stroke along `top`, then down to `bottom` and along it.
void CrossOut(PageSurface& page, int left, int right, int top, int bottom, Room room) {
  if (bottom - top > room.top) Stroke(page, left, top, right, top);
  if (bottom - top > room.z) {
    Stroke(page, right, top, left, bottom);
    Stroke(page, left, bottom, right, bottom);
  }
}

// Measures as the page does and draws nothing: where a text would end before it is drawn.
struct Measure {
  PageSurface& page;
  void SetFont(std::string_view face, int points) { page.SetFont(face, points); }
  int TextWidth(std::string_view text) { return page.TextWidth(text); }
  void CharWidths(const char32_t* chars, size_t count, int* widths) {
    page.CharWidths(chars, count, widths);
  }
  int TextHeight(std::string_view text) { return page.TextHeight(text); }
  void TextOut(int, int, std::string_view) {}
};

struct Place {
  int sheet, row, column;
};

// What the pages of one file share while they are drawn: the cells whose characters were found
// all printable at a size, which the next pages need not look at again (every page of a file
// prints in the same face).
struct CheckedCells {
  std::vector<std::tuple<int, int, int, int>> clean;  // sheet, row, column, size
  bool Has(Place p, int fs) const {
    return std::find(clean.begin(), clean.end(), std::make_tuple(p.sheet, p.row, p.column, fs)) !=
           clean.end();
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
  Measure measure{page};
  int end = box.y;
  CellExtent extent;
  MultiCell(measure, end, box.x, box.y, box.width, box.points, text, box.align, &extent);
  offsets.known[text].push_back({box.width, box.points, box.align, extent.last_top - box.y});
  return extent.last_top;
}

// Draws the text items of one page and says what is wrong with the cells they print.
class ItemWriter {
 public:
  ItemWriter(PageSurface& page, int& lposy, const Tables& tables, const Findings& report,
             CheckedCells& checked)
      : page_(page), lposy_(lposy), tables_(tables), report_(report), checked_(checked) {}

  // A character the face cannot draw is an error; one the pages drop a warning.
  void CheckCharacters(Place p, int fs) {
    const std::string& text = tables_[p.sheet][p.row][p.column];
    if (text.empty()) return;
    if (checked_.Has(p, fs)) {
      page_.SetFont("Times", fs);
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
    page_.SetFont("Times", fs);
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
    if (clean) checked_.clean.emplace_back(p.sheet, p.row, p.column, fs);
  }

  // Draws `text` into its box and warns when it runs wider than the box or takes more than
  // `max_lines` lines. `cells` are the cells the text comes from, the first one is named.
  void Item(const ItemBox& box, const std::string& text, std::initializer_list<Place> cells,
            int max_lines) {
    for (const Place& p : cells) CheckCharacters(p, box.points);
    const int width = box.width;
    CellExtent extent;
    MultiCell(page_, lposy_, box.x, box.y, width, box.points, text, box.align, &extent);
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
  int& lposy_;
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
Place LongestQrField(const Tables& t, int row) {
  Place longest{kSettingsSheet, kQrText.row, kQrText.column};
  for (int column : {kSurname, kName, kPatronymic, kNumber}) {
    if (t[kMarksSheet][row][column].size() > t[longest.sheet][longest.row][longest.column].size())
      longest = {kMarksSheet, row, column};
  }
  return longest;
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
  const TitulLayout l = ComputeTitulLayout(state, report);
  const Tables& t = state.tables;
  const SheetTable& s3 = t[kSettingsSheet];
  auto setting = [&](Cell c) -> const std::string& { return s3[c.row][c.column]; };
  auto s3cell = [](int row, int column) { return Place{kSettingsSheet, row, column}; };
  const std::vector<int> rows = PupilRows(state, kMarksSheet);
  qr::TQRCodeSymbol FQRCode;  // one symbol object serves every page of the file
  CheckedCells checked;
  int lposy = 0;
  int done = 0;
  for (int y : rows) {
    const auto& pupil = t[kMarksSheet][y];
    PageSurface& page = doc.AddPage();
    ItemWriter items(page, lposy, t, report, checked);
    auto on_1 = [y](int column) { return Place{kMarksSheet, y, column}; };
    items.Item(TitulBox(l, 1), pupil[kSurname], {on_1(kSurname)}, 1);
    items.Item(TitulBox(l, 2), pupil[kName] + " " + pupil[kPatronymic],
               {on_1(kName), on_1(kPatronymic)}, 1);
    items.Item(TitulBox(l, 3), setting(kNarrowText), {s3cell(kNarrowText.row, kNarrowText.column)},
               1);
    items.Item(TitulBox(l, 4), Lines(s3, kIssuerColumn, kIssuerFirstRow, kIssuerLastRow),
               {s3cell(kIssuerFirstRow, kIssuerColumn)}, kIssuerLastRow - kIssuerFirstRow + 1);
    for (int r = kIssuerFirstRow + 1; r <= kIssuerLastRow; ++r)
      items.CheckCharacters(s3cell(r, kIssuerColumn), 29);
    if (!setting(kSignerSlash).empty()) items.Item(TitulBox(l, 5), "/", {}, 0);
    items.Item(TitulBox(l, 6), Lines(s3, kSignerColumn, kSignerFirstRow, kSignerLastRow),
               {s3cell(kSignerFirstRow, kSignerColumn)}, kSignerLastRow - kSignerFirstRow + 1);
    for (int r = kSignerFirstRow + 1; r <= kSignerLastRow; ++r)
      items.CheckCharacters(s3cell(r, kSignerColumn), 29);
    items.Item(
        TitulBox(l, 7), outdate(t, report),
        {s3cell(kIssueDay.row, kIssueDay.column), s3cell(kIssueMonth.row, kIssueMonth.column)}, 1);
    // The QR code, 20 mm square. It is drawn even when the data did not fit a symbol (the
    // previous symbol stays), and the error stops the file after the drawing.
    const ItemBox qr = TitulBox(l, kTitulQrItem);
    const pdf::TRect AR{qr.x, qr.y, qr.x + qr.width, qr.y + qr.width};
    bool too_long = false;
    FQRCode.BeginUpdate();
    FQRCode.SetData(text::Utf8ToUtf16(QrPayload(t, y)));
    FQRCode.SetEncoding(0);
    FQRCode.SetErrorCorrectionOrdinal(qr::ecoH);
    FQRCode.SetQuietZone(0);
    try {
      FQRCode.EndUpdate(true);
    } catch (const qr::EQRMatrixTooLarge&) {
      too_long = true;
    }
    page.DrawQRCode(AR, FQRCode);
    const Place longest = LongestQrField(t, y);
    const std::string& longest_text = t[longest.sheet][longest.row][longest.column];
    if (too_long)
      report.Error<EQrPayloadTooLong>(
          longest.sheet, longest.row, longest.column,
          "данные ученика " + Quote(pupil[kSurname]) +
              " для QR-кода титульного листа не помещаются в код — сократите текст этой ячейки " +
              Quote(longest_text));
    else if (FQRCode.Rows() > kMaxReliableQrRows)
      report.Warning(longest.sheet, longest.row, longest.column,
                     "QR-код ученика " + Quote(pupil[kSurname]) +
                         " получается слишком плотным: на 20 мм его трудно будет прочитать — "
                         "сократите текст этой ячейки " +
                         Quote(longest_text));
    if (IsDuplicate(pupil[kDuplicate])) items.Item(TitulBox(l, 9), "ДУБЛИКАТ", {}, 0);
    if (progress) progress(++done, static_cast<int>(rows.size()));
  }
  return lposy;
}

int BuildBlank1(const AppState& state, CertificateDocument& doc, const PageProgress& progress,
                const Findings& report) {
  const Blank1Layout l = ComputeBlank1Layout(state, report);
  const Tables& t = state.tables;
  const SheetTable& s3 = t[kSettingsSheet];
  auto s3cell = [](int row, int column) { return Place{kSettingsSheet, row, column}; };
  const std::vector<int> rows = PupilRows(state, kListSheet);
  CheckedCells checked;
  LastLineOffsets offsets;
  int lposy = 0;
  int done = 0;
  for (int y : rows) {
    const auto& pupil = t[kMarksSheet][y];
    const auto& subjects = t[kListSheet][y];
    PageSurface& page = doc.AddPage();
    ItemWriter items(page, lposy, t, report, checked);
    auto on_1 = [y](int column) { return Place{kMarksSheet, y, column}; };
    // Name, date of birth and number come from sheet 1: without that row there is no pupil.
    const bool on_sheet1 = !pupil[kSurname].empty();
    if (!on_sheet1)
      report.Error<EMissingPupil>(
          kListSheet, y, kSurname,
          "ученик " + Quote(subjects[kSurname]) + " есть на листе 2, а в строке " +
              std::to_string(y + 1) +
              " листа 1 фамилии нет: имени, даты рождения и номера бланка взять неоткуда. "
              "Впишите ученика в ту же строку листа 1 или уберите его с листа 2");
    items.Item(Blank1Box(l, 1), pupil[kNumber], {on_1(kNumber)}, 1);
    items.Item(Blank1Box(l, 2), subjects[kSurname], {Place{kListSheet, y, kSurname}}, 1);
    items.Item(Blank1Box(l, 3), pupil[kName] + " " + pupil[kPatronymic],
               {on_1(kName), on_1(kPatronymic)}, 1);
    std::string born;
    try {
      born = Monthstr(pupil[kBirthDate]);
    } catch (const EDateConversion&) {
      if (on_sheet1)
        report.Error<EDateConversion>(
            kMarksSheet, y, kBirthDate,
            (pupil[kBirthDate].empty() ? std::string("даты рождения нет")
                                       : Quote(pupil[kBirthDate]) + " — такой даты нет") +
                " (ученик " + Quote(subjects[kSurname]) +
                "). Впишите дату рождения в виде ДД.ММ.ГГГГ");
    }
    items.Item(Blank1Box(l, 4), born, {on_1(kBirthDate)}, 1);
    items.Item(
        Blank1Box(l, 5), outdate(t, report),
        {s3cell(kIssueDay.row, kIssueDay.column), s3cell(kIssueMonth.row, kIssueMonth.column)}, 1);
    if (!s3[kSignerSlash.row][kSignerSlash.column].empty()) items.Item(Blank1Box(l, 6), "/", {}, 0);
    items.Item(Blank1Box(l, 7), Lines(s3, kSignerColumn, kSignerFirstRow, kSignerLastRow),
               {s3cell(kSignerFirstRow, kSignerColumn)}, kSignerLastRow - kSignerFirstRow + 1);
    for (int r = kSignerFirstRow + 1; r <= kSignerLastRow; ++r)
      items.CheckCharacters(s3cell(r, kSignerColumn), 29);

    // The pupil's subjects, one under another, above the date of issue: an entry fits when its
    // last line starts above py5 - 160.
    const ItemBox list = Blank1Box(l, kBlank1ListItem);
    const int py5 = l.py[5];
    lposy = list.y;
    std::vector<std::string> left_out;
    for (int x = kFirstListed; x <= kLastListed; ++x) {
      const std::string& heading = t[kListSheet][kHeadingRow][x];
      if (heading.empty() || subjects[x].empty()) continue;
      ItemBox entry = list;
      entry.y = lposy;
      if (left_out.empty() && LastLineTop(page, entry, heading, offsets) < py5 - 160)
        items.Item(entry, heading, {Place{kListSheet, kHeadingRow, x}}, 0);
      else
        left_out.push_back(heading);
    }
    if (!left_out.empty()) Overflow(report, 1, kListSheet, y, left_out);

    // The free part of the list is crossed out with a Z.
    CrossOut(page, list.x + 50, list.x + list.width - 50, lposy + 20, py5 - 130, kBlank1Room);
    if (IsDuplicate(pupil[kDuplicate])) items.Item(Blank1Box(l, 9), "ДУБЛИКАТ", {}, 0);
    if (progress) progress(++done, static_cast<int>(rows.size()));
  }
  return lposy;
}

int BuildBlank2(const AppState& state, CertificateDocument& doc, const PageProgress& progress,
                const Findings& report) {
  const Blank2Layout l = ComputeBlank2Layout(state, report);
  const Tables& t = state.tables;
  const bool short_words = l.pw2 < 360 || l.pw4 < 360;
  const std::vector<int> rows = PupilRows(state, kListSheet);
  CheckedCells checked;
  LastLineOffsets offsets;
  int lposy = 0;
  int done = 0;
  for (int y : rows) {
    const auto& pupil = t[kMarksSheet][y];
    PageSurface& page = doc.AddPage();
    ItemWriter items(page, lposy, t, report, checked);
    // The column being filled: its subject and mark boxes (their tops move down the list) and
    // its bottom.
    struct Column {
      ItemBox subject, mark;
      int bottom;
    };
    const Column first{Blank2Box(l, kSubjects1), Blank2Box(l, kMarks1), l.py5};
    const Column second{Blank2Box(l, kSubjects2), Blank2Box(l, kMarks2), l.py7};
    Column col = first;
    lposy = col.subject.y;
    bool p1empty = false;  // column 1 is full, the list goes on in column 2
    auto at = [&](ItemBox box) {
      box.y = lposy;
      return box;
    };
    // Where an entry starting at lposy would have its last line: it fits above bottom - 60.
    auto fits = [&](const std::string& subject, const std::string& mark) {
      const int last = std::max(LastLineTop(page, at(col.subject), subject, offsets),
                                LastLineTop(page, at(col.mark), mark, offsets));
      return last < col.bottom - 60;
    };
    std::vector<std::string> left_out;
    for (int x = kFirstMark; x <= kLastMark; ++x) {
      const std::string& subject = t[kMarksSheet][kHeadingRow][x];
      const std::string& estimation = pupil[x];
      if (subject.empty() || estimation.empty()) continue;
      const std::string mark = MarkText(estimation, short_words);
      bool room = left_out.empty() && fits(subject, mark);
      if (left_out.empty() && !room && !p1empty) {
        p1empty = true;
        col = second;
        lposy = col.subject.y;
        room = fits(subject, mark);
      }
      if (!room) {
        left_out.push_back(subject);
        continue;
      }
      const ItemBox mark_box = at(col.mark);
      items.Item(at(col.subject), subject, {Place{kMarksSheet, kHeadingRow, x}}, 0);
      const int npy = lposy;
      items.Item(mark_box, mark, {Place{kMarksSheet, y, x}}, 0);
      lposy = npy;
    }
    if (!left_out.empty()) Overflow(report, 2, kMarksSheet, y, left_out);

    const int L1 = l.px1 + 50, R1 = l.px2 + l.pw2 - 50, B1 = l.py5 - 30;
    const int L2 = l.px3 + 50, R2 = l.px4 + l.pw4 - 50, B2 = l.py7 - 30;
    if (!p1empty) {
      CrossOut(page, L1, R1, lposy + 20, B1, kBlank2Room);
      CrossOut(page, L2, R2, l.py3 + 30, B2, kBlank2Room);
    } else {
      CrossOut(page, L2, R2, lposy + 20, B2, kBlank2Room);
    }
    if (IsDuplicate(pupil[kDuplicate]))
      items.Item(Blank2Box(l, kBlank2Duplicate), "ДУБЛИКАТ", {}, 0);
    if (progress) progress(++done, static_cast<int>(rows.size()));
  }
  return lposy;
}

}  // namespace certfill
