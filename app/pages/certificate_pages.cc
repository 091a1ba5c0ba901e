#include "app/pages/certificate_pages.h"

#include "app/pages/dates.h"
#include "app/pages/multi_cell.h"
#include "app/pages/page_layout.h"
#include "app/pages/pupil_choice.h"
#include "app/pages/qr_payload.h"
#include "app/workbook/cell_int.h"
#include "pdf/code_page.h"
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

bool IsDuplicate(const std::string& flag) {
  return flag == "Да";
}

void Stroke(PageSurface& page, int x1, int y1, int x2, int y2) {
  page.MoveTo(x1, y1);
  page.LineTo(x2, y2);
}

[[noreturn]] void Overflow(int page, const std::string& surname, int sheet, int row,
                           const std::vector<std::string>& subjects) {
  std::string list;
  for (const auto& s : subjects) list += (list.empty() ? "«" : ", «") + s + "»";
  throw ESubjectOverflow("Страница " + std::to_string(page) + " бланка, ученик «" + surname +
                         "» (лист " + std::to_string(sheet) + ", строка " +
                         std::to_string(row + 1) + "): не хватает места для предметов " + list +
                         ". Сократите названия предметов или их список.");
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

void BuildTitul(AppState& state, CertificateDocument& doc, const PageProgress& progress) {
  const TitulLayout l = ComputeTitulLayout(state);
  const Tables& t = state.tables;
  const SheetTable& s3 = t[kSettingsSheet];
  auto setting = [&](Cell c) -> const std::string& { return s3[c.row][c.column]; };
  const std::vector<int> rows = PupilRows(state, kMarksSheet);
  qr::TQRCodeSymbol FQRCode;  // one symbol object serves every page of the file
  int done = 0;
  for (int y : rows) {
    const auto& pupil = t[kMarksSheet][y];
    PageSurface& page = doc.AddPage();
    auto cell = [&](int item, int width, int fs, const std::string& text, int alg) {
      MultiCell(page, state.lposy, l.px[item], l.py[item], width, fs, text, alg);
    };
    cell(1, 1100, 52, pupil[kSurname], alCenter);
    cell(2, 1100, 52, pupil[kName] + " " + pupil[kPatronymic], alCenter);
    cell(3, l.pw3, 29, setting(kNarrowText), alLeft);
    cell(4, 900, 29, Lines(s3, kIssuerColumn, kIssuerFirstRow, kIssuerLastRow), alCenter);
    if (!setting(kSignerSlash).empty()) cell(5, 50, 29, "/", alLeft);
    cell(6, 720, 29, Lines(s3, kSignerColumn, kSignerFirstRow, kSignerLastRow), alRight);
    cell(7, 500, 29, outdate(t), alCenter);
    // The QR code, 20 mm square. It is drawn even when the data did not fit a symbol (the
    // previous symbol stays), and the error stops the file after the drawing.
    const pdf::TRect AR{l.px[8], l.py[8], l.px[8] + 200, l.py[8] + 200};
    bool too_long = false;
    FQRCode.BeginUpdate();
    FQRCode.SetData(pdf::Utf8ToUtf16(QrPayload(t, y)));
    FQRCode.SetEncoding(0);
    FQRCode.SetErrorCorrectionOrdinal(qr::ecoH);
    FQRCode.SetQuietZone(0);
    try {
      FQRCode.EndUpdate(true);
    } catch (const qr::EQRMatrixTooLarge&) {
      too_long = true;
    }
    page.DrawQRCode(AR, FQRCode);
    if (too_long)
      throw EQrPayloadTooLong("Титульный лист, ученик «" + pupil[kSurname] + "» (лист 1, строка " +
                              std::to_string(y + 1) +
                              "): данные для QR-кода слишком длинные (Trying to store too many "
                              "bytes). Сократите текст в столбце AV или в ячейке H3 листа 3.");
    if (IsDuplicate(pupil[kDuplicate])) cell(9, 360, 29, "ДУБЛИКАТ", alLeft);
    if (progress) progress(++done, static_cast<int>(rows.size()));
  }
}

void BuildBlank1(AppState& state, CertificateDocument& doc, const PageProgress& progress) {
  const Blank1Layout l = ComputeBlank1Layout(state);
  const Tables& t = state.tables;
  const SheetTable& s3 = t[kSettingsSheet];
  const std::vector<int> rows = PupilRows(state, kListSheet);
  int done = 0;
  for (int y : rows) {
    const auto& pupil = t[kMarksSheet][y];
    const auto& subjects = t[kListSheet][y];
    PageSurface& page = doc.AddPage();
    auto cell = [&](int x, int top, int width, int fs, const std::string& text, int alg) {
      MultiCell(page, state.lposy, x, top, width, fs, text, alg);
    };
    cell(l.px[1], l.py[1], 1250, 29, pupil[kNumber], alCenter);
    cell(l.px[2], l.py[2], 1250, 52, subjects[kSurname], alCenter);
    cell(l.px[3], l.py[3], 1250, 52, pupil[kName] + " " + pupil[kPatronymic], alCenter);
    std::string born;
    try {
      born = Monthstr(pupil[kBirthDate]);
    } catch (const EDateConversion& e) {
      // The clerk needs the pupil and the cell, then the reader's own words.
      throw EDateConversion("Страница 1 бланка, ученик «" + subjects[kSurname] + "» (лист 1, ячейка " +
                            CellName(y, kBirthDate) + "): " + e.what());
    }
    cell(l.px[4], l.py[4], 1250, 29, born, alCenter);
    cell(l.px[5], l.py[5], 1250, 29, outdate(t), alCenter);
    if (!s3[kSignerSlash.row][kSignerSlash.column].empty())
      cell(l.px[6], l.py[6], 50, 29, "/", alLeft);
    cell(l.px[7], l.py[7], 1050, 29, Lines(s3, kSignerColumn, kSignerFirstRow, kSignerLastRow),
         alRight);

    // The pupil's subjects, one under another, above the date of issue.
    const int px8 = l.px[8], py5 = l.py[5];
    state.lposy = l.py[8];
    std::vector<std::string> left_out;
    for (int x = kFirstListed; x <= kLastListed; ++x) {
      const std::string& heading = t[kListSheet][kHeadingRow][x];
      if (heading.empty() || subjects[x].empty()) continue;
      if (py5 - 160 > state.lposy)
        cell(px8, state.lposy, l.pw1, 29, heading, alLeft);
      else
        left_out.push_back(heading);
    }
    if (!left_out.empty()) Overflow(1, subjects[kSurname], 2, y, left_out);

    // The free part of the list is crossed out with a Z.
    const int L = px8 + 50, R = px8 + l.pw1 - 50, T = state.lposy + 20, B = py5 - 130;
    if (py5 - 130 > state.lposy) Stroke(page, L, T, R, T);
    if (py5 - 170 > state.lposy) {
      Stroke(page, R, T, L, B);
      Stroke(page, L, B, R, B);
    }
    if (IsDuplicate(pupil[kDuplicate])) cell(l.px[9], l.py[9], 360, 29, "ДУБЛИКАТ", alLeft);
    if (progress) progress(++done, static_cast<int>(rows.size()));
  }
}

void BuildBlank2(AppState& state, CertificateDocument& doc, const PageProgress& progress) {
  const Blank2Layout l = ComputeBlank2Layout(state);
  const Tables& t = state.tables;
  const bool short_words = l.pw2 < 360 || l.pw4 < 360;
  const std::vector<int> rows = PupilRows(state, kListSheet);
  int done = 0;
  for (int y : rows) {
    const auto& pupil = t[kMarksSheet][y];
    PageSurface& page = doc.AddPage();
    int epx1 = l.px1, epx2 = l.px2, subject_width = l.pw1, mark_width = l.pw2;
    int& lposy = state.lposy;
    lposy = l.py1;
    bool p1empty = false;
    std::vector<std::string> left_out;
    for (int x = kFirstMark; x <= kLastMark; ++x) {
      const std::string& subject = t[kMarksSheet][kHeadingRow][x];
      const std::string& estimation = pupil[x];
      const bool listed = !subject.empty() && !estimation.empty();
      if (lposy >= l.py5 - 60) {
        if (p1empty) {
          // Both columns are full: what is left would be printed over the list.
          if (listed) left_out.push_back(subject);
          continue;
        }
        p1empty = true;
        epx1 = l.px3;
        epx2 = l.px4;
        subject_width = l.pw3;
        mark_width = l.pw4;
        lposy = l.py3;
      }
      if (!listed) continue;
      const int py = lposy;
      MultiCell(page, lposy, epx1, py, subject_width, 29, subject, alLeft);
      const int npy = lposy;
      MultiCell(page, lposy, epx2, py, mark_width, 29, MarkText(estimation, short_words), alLeft);
      lposy = npy;
    }
    if (!left_out.empty()) Overflow(2, t[kListSheet][y][kSurname], 1, y, left_out);

    const int L1 = l.px1 + 50, R1 = l.px2 + l.pw2 - 50, B1 = l.py5 - 30;
    const int L2 = l.px3 + 50, R2 = l.px4 + l.pw4 - 50, B2 = l.py7 - 30;
    const int T = lposy + 20;
    if (!p1empty) {
      if (l.py5 - 30 > T) Stroke(page, L1, T, R1, T);
      if (l.py5 - 70 > T) {
        Stroke(page, R1, T, L1, B1);
        Stroke(page, L1, B1, R1, B1);
      }
      const int T2 = l.py3 + 30;
      Stroke(page, L2, T2, R2, T2);
      Stroke(page, R2, T2, L2, B2);
      Stroke(page, L2, B2, R2, B2);
    } else {
      Stroke(page, L2, T, R2, T);
      Stroke(page, R2, T, L2, B2);
      Stroke(page, L2, B2, R2, B2);
    }
    if (IsDuplicate(pupil[kDuplicate]))
      MultiCell(page, lposy, l.px9, l.py9, 360, 29, "ДУБЛИКАТ", alLeft);
    if (progress) progress(++done, static_cast<int>(rows.size()));
  }
}

}  // namespace certfill
