#include "app/pages/calibration.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/pages/manufacturers.h"
#include "app/pages/page_layout.h"
#include "app/pages/pdf_certificate_document.h"
#include "app/workbook/cell_int.h"
#include "file/atomic_file.h"
#include "pdf/byte_stream.h"
#include "pdf/errors.h"
#include "pdf/font/font_source.h"

namespace certfill {

namespace {

using namespace cells;

constexpr int kPageWidth = 2970, kPageHeight = 2100;  // A4 landscape, drawing units

// Grid lines: every millimetre, every 5 mm, every 10 mm.
constexpr uint32_t kMillimetreColor = 0xDCE3EC, kFiveColor = 0xA9B6CB, kTenColor = 0x7A8AA6;
constexpr uint32_t kFrameColor = 0xC00000, kLabelColor = 0x800000, kTextColor = 0x000000;
constexpr int kNumberPoints = 16;  // grid numbers, about 2 mm high
constexpr int kLabelPoints = 18;
constexpr int kHeadingPoints = 22;

constexpr const char* kPageNames[3] = {"титульный лист", "страница 1 бланка", "страница 2 бланка"};
constexpr const char* kFileSuffixes[3] = {"_Titul.pdf", "_Blank_1.pdf", "_Blank_2.pdf"};

void Line(PageSurface& page, int x1, int y1, int x2, int y2) {
  page.MoveTo(x1, y1);
  page.LineTo(x2, y2);
}

void Grid(PageSurface& page) {
  struct Step {
    int every;  // millimetres
    int width;  // drawing units
    uint32_t color;
  };
  // Finer lines first, so the coarser ones are drawn over them.
  constexpr Step kSteps[] = {{1, 1, kMillimetreColor}, {5, 1, kFiveColor}, {10, 2, kTenColor}};
  for (const Step& s : kSteps) {
    page.SetPen(s.width, s.color);
    for (int mm = 0; mm * 10 <= kPageWidth; mm += s.every)
      Line(page, mm * 10, 0, mm * 10, kPageHeight);
    for (int mm = 0; mm * 10 <= kPageHeight; mm += s.every)
      Line(page, 0, mm * 10, kPageWidth, mm * 10);
  }
  // Millimetres from the page's left and top edges, every 10 mm, inside the printable area
  // of any printer: the column of x along the top and bottom, of y along both sides.
  page.SetFont("Times", kNumberPoints);
  page.SetTextColor(kTenColor);
  for (int mm = 10; mm * 10 < kPageWidth; mm += 10) {
    const std::string n = std::to_string(mm);
    const int x = mm * 10 + 6;
    page.TextOut(x, 52, n);
    page.TextOut(x, kPageHeight - 50 - page.TextHeight(n), n);
  }
  for (int mm = 10; mm * 10 < kPageHeight; mm += 10) {
    const std::string n = std::to_string(mm);
    const int y = mm * 10 + 4;
    page.TextOut(56, y, n);
    page.TextOut(kPageWidth - 56 - page.TextWidth(n), y, n);
  }
}

// An item's box with the name its frame is labelled with.
struct NamedBox {
  ItemBox box;
  const char* name;
};

// The item's frame: its width and the height of its first line (the side of the QR code), and
// its name with the correction cells that move it.
CalibrationFrame FrameOf(PageSurface& measure, const NamedBox& item) {
  const ItemBox& box = item.box;
  int height = box.width;
  if (box.points > 0) {
    measure.SetFont("Times", box.points);
    height = measure.TextHeight("Ёу");
  }
  std::string text = item.name;
  if (box.correction >= 0) {
    const int row = kFirstCorrectionRow + box.correction;
    text += " (" + CellName(row, kRightColumn) + ", " + CellName(row, kDownColumn) + ")";
  }
  return {{box.x, box.y, box.x + box.width, box.y + height}, text};
}

// The frame, a tick where the item's lines are aligned, and its label.
void Frame(PageSurface& page, const ItemBox& box, const CalibrationFrame& frame) {
  const int l = frame.rect.Left, t = frame.rect.Top, r = frame.rect.Right, b = frame.rect.Bottom;
  const std::string& text = frame.label;
  // The label on a white ground, so the grid does not run through its letters; the frame is
  // drawn over that ground.
  page.SetFont("Times", kLabelPoints);
  page.FillRect({l + 4, t + 4, l + 12 + page.TextWidth(text), t + 6 + page.TextHeight(text)},
                0xFFFFFF);
  page.SetPen(3, kFrameColor);
  page.MoveTo(l, t);
  page.LineTo(r, t);
  page.LineTo(r, b);
  page.LineTo(l, b);
  page.LineTo(l, t);
  if (box.points > 0 && box.align != alLeft) {
    const int x = box.align == alCenter ? (l + r) / 2 : r;
    Line(page, x, t - 30, x, t);
    Line(page, x, b, x, b + 30);
  }
  page.SetTextColor(kLabelColor);
  page.TextOut(l + 8, t + 6, text);
}

// The boxes of the page's items with their names, in the order the page prints them.
std::vector<NamedBox> Boxes(const AppState& state, int page_number) {
  if (page_number == 0) {
    const TitulLayout l = ComputeTitulLayout(state);
    return {
        {l.surname, "Фамилия"},        {l.name_and_patronymic, "Имя и отчество"},
        {l.narrow_text, "Текст G3"},   {l.issuer, "Текст A3–A8"},
        {l.slash, "Знак «/»"},         {l.signer, "Текст F3–F5"},
        {l.issue_date, "Дата выдачи"}, {l.qr_code, "QR-код"},
        {l.duplicate, "ДУБЛИКАТ"},
    };
  }
  if (page_number == 1) {
    const Blank1Layout l = ComputeBlank1Layout(state);
    return {
        {l.number, "Номер (AV)"},
        {l.surname, "Фамилия"},
        {l.name_and_patronymic, "Имя и отчество"},
        {l.birth_date, "Дата рождения"},
        {l.issue_date, "Дата выдачи"},
        {l.slash, "Знак «/»"},
        {l.signer, "Текст F3–F5"},
        {l.subjects, "Предметы"},
        {l.duplicate, "ДУБЛИКАТ"},
    };
  }
  const Blank2Layout l = ComputeBlank2Layout(state);
  return {
      {l.columns[0].subject, "Предметы, столбец 1"},
      {l.columns[0].mark, "Отметки, столбец 1"},
      {l.columns[1].subject, "Предметы, столбец 2"},
      {l.columns[1].mark, "Отметки, столбец 2"},
      {l.duplicate, "ДУБЛИКАТ"},
  };
}

}  // namespace

AppState CalibrationState(int maker, const Workbook* book) {
  AppState state;
  if (book) {
    static_cast<Workbook&>(state) = *book;
  } else {
    for (int row : kShiftRows) {
      state.tables[kSettingsSheet][row][kRightColumn] = "0";
      state.tables[kSettingsSheet][row][kDownColumn] = "0";
    }
  }
  SelectProfile(state.profile, maker);
  return state;
}

void BuildCalibration(const AppState& state, int maker, int page_number, CertificateDocument& doc) {
  // The layout first: a shift that is no whole number stops before any page is added.
  const std::vector<NamedBox> boxes = Boxes(state, page_number);

  PageSurface& page = doc.AddPage();
  Grid(page);

  std::vector<pdf::TRect> taken;  // what the heading must not cover
  if (page_number == 2) {
    // The room of each column, from its first line to its bottom.
    page.SetPen(2, kFrameColor, true);
    for (const Blank2Layout::Column& c : ComputeBlank2Layout(state).columns) {
      const int left = c.subject.x, right = c.mark.x + c.mark.width, top = c.subject.y,
                bottom = c.bottom;
      page.MoveTo(left, top);
      page.LineTo(right, top);
      page.LineTo(right, bottom);
      page.LineTo(left, bottom);
      page.LineTo(left, top);
      taken.push_back({left, top, right, bottom});
    }
  }
  for (const NamedBox& item : boxes) {
    const ItemBox& box = item.box;
    Frame(page, box, FrameOf(page, item));
    taken.push_back({box.x, box.y, box.x + box.width, box.y + 300});  // a few lines
  }

  // The heading at the top of the page, or at its bottom when frames are in the way.
  const int row = kShiftRows[page_number];
  auto mm = [&](int column) {
    return std::to_string(IntOr(state.tables[kSettingsSheet][row][column], 0));  // empty: 0
  };
  const std::string heading = "Калибровка: «" + Manufacturers()[maker].name + "», " +
                              kPageNames[page_number] + ". Сдвиг страницы " +
                              CellName(row, kRightColumn) + " вправо " + mm(kRightColumn) +
                              " мм, " + CellName(row, kDownColumn) + " вниз " + mm(kDownColumn) +
                              " мм. Печатать в масштабе 100 %, без «по размеру страницы».";
  page.SetFont("Times", kHeadingPoints);
  const int w = page.TextWidth(heading), h = page.TextHeight(heading);
  pdf::TRect place{120, 110, 120 + w, 110 + h};
  auto free = [&](const pdf::TRect& r) {
    for (const auto& t : taken)
      if (r.Left < t.Right && t.Left < r.Right && r.Top < t.Bottom && t.Top < r.Bottom)
        return false;
    return true;
  };
  const pdf::TRect bottom{120, kPageHeight - 110 - h, 120 + w, kPageHeight - 110};
  if (!free(place) && free(bottom)) place = bottom;
  page.FillRect({place.Left - 6, place.Top - 4, place.Right + 6, place.Bottom + 2}, 0xFFFFFF);
  page.SetTextColor(kTextColor);
  page.TextOut(place.Left, place.Top, heading);
}

std::vector<CalibrationFrame> CalibrationFrames(const AppState& state, int page,
                                                PageSurface& measure) {
  std::vector<CalibrationFrame> frames;
  for (const NamedBox& item : Boxes(state, page)) frames.push_back(FrameOf(measure, item));
  return frames;
}

std::array<std::filesystem::path, 3> CalibrationFiles(const std::filesystem::path& folder,
                                                      int maker) {
  std::array<std::filesystem::path, 3> files;
  const std::string base = "Калибровка_" + Manufacturers()[maker].number;
  for (int i = 0; i < 3; ++i) files[i] = folder / (base + kFileSuffixes[i]);
  return files;
}

std::array<std::filesystem::path, 3> WriteCalibration(const AppState& state, int maker,
                                                      const std::filesystem::path& folder,
                                                      pdf::FontSource* fonts) {
  // The three files measure and write with the same faces, found and loaded once.
  std::optional<pdf::FontSource> own;
  if (!fonts) fonts = &own.emplace();
  const auto files = CalibrationFiles(folder, maker);
  // The three pages are one set, like the certificates' files: all replaced or none.
  std::vector<std::unique_ptr<AtomicFile>> written;
  size_t i = 0;
  auto cannot_write = [&](const std::filesystem::path& file) {
    return ECalibrationWrite("Не удалось записать файл «" + file.string() +
                             "»: " + WhyNotWritable(file) + ".");
  };
  try {
    for (; i < files.size(); ++i) {
      written.push_back(std::make_unique<AtomicFile>(files[i]));
      pdf::TFileByteStream stream(*written.back());
      PdfCertificateDocument doc(fonts);
      BuildCalibration(state, maker, static_cast<int>(i), doc);
      doc.WriteTo(stream);
    }
    std::vector<AtomicFile*> set;
    for (const auto& file : written) set.push_back(file.get());
    AtomicFile::CommitAll(set);
  } catch (const EReplaceError& e) {
    throw cannot_write(e.target());
  } catch (const EFileError&) {
    throw cannot_write(files[std::min(i, files.size() - 1)]);
  } catch (const pdf::EPdfStreamError&) {
    throw cannot_write(files[std::min(i, files.size() - 1)]);
  }
  return files;
}

}  // namespace certfill
