// Calibration pages: every frame stands where the page generators print its item, with and
// without a workbook's shifts and corrections; the files are clean PDFs printed at actual size.
#include "app/pages/calibration.h"

#include <gtest/gtest.h>

#include <optional>

#include "app/pages/certificate_pages.h"
#include "app/pages/dates.h"
#include "app/pages/manufacturers.h"
#include "app/pages/pdf_certificate_document.h"
#include "app/workbook/cell_int.h"
#include "tests/app/pages/recording_document.h"
#include "tests/support/test_support.h"

namespace certfill {
namespace {

using testing::DrawCall;
using testing::RecordingDocument;
using testing::RecordingPage;

// A class of one pupil with every item of the three pages filled, and subjects enough to
// reach the second column of blank page 2.
Workbook Book() {
  Workbook b;
  testing::FillSettings(b.tables);
  auto& pupil = b.tables[0][2];
  pupil[1] = "Иванова";
  pupil[2] = "Анна";
  pupil[3] = "Сергеевна";
  pupil[4] = "05.03.2004";
  pupil[47] = "69 0012345";
  pupil[48] = "Да";
  for (int x = 5; x <= 46; ++x) {
    b.tables[0][1][x] = "П" + std::to_string(x);
    pupil[x] = "5";
  }
  b.tables[1][2][1] = "Иванова";
  b.tables[1][1][4] = "Русский язык";
  b.tables[1][2][4] = "+";
  return b;
}

struct Frame {
  int left, top, width, height;
  std::string label;
};

// The frames of a calibration page: each closed rectangle followed by a text is an item's
// frame and its label (the rectangle drawn last before the label).
std::vector<Frame> Frames(const RecordingPage& page) {
  std::vector<Frame> frames;
  std::optional<Frame> last;
  const auto& c = page.calls;
  for (size_t i = 0; i < c.size(); ++i) {
    if (c[i].kind == DrawCall::kText && last) {
      last->label = c[i].text;
      frames.push_back(*last);
      last.reset();
    }
    if (c[i].kind != DrawCall::kMove || i + 4 >= c.size()) continue;
    bool closed = c[i + 4].kind == DrawCall::kLine && c[i + 4].x == c[i].x && c[i + 4].y == c[i].y;
    for (size_t k = 1; k <= 4; ++k) closed = closed && c[i + k].kind == DrawCall::kLine;
    if (closed && c[i + 2].x > c[i].x && c[i + 2].y > c[i].y)
      last = Frame{c[i].x, c[i].y, c[i + 2].x - c[i].x, c[i + 2].y - c[i].y, ""};
  }
  return frames;
}

Frame FindFrame(const std::vector<Frame>& frames, const std::string& label) {
  for (const auto& f : frames)
    if (f.label == label) return f;
  ADD_FAILURE() << "no frame «" << label << "»";
  return {};
}

// The item's first line as the page generator drew it sits in the frame as its alignment
// says, and the frame is as high as that line.
void ExpectInFrame(const Frame& f, const DrawCall& text, TextAlign align) {
  SCOPED_TRACE(f.label + " / " + text.text);
  const int width = RecordingPage().TextWidth(text.text);
  EXPECT_EQ(text.y, f.top);
  EXPECT_EQ(f.height, text.points * 3 / 2);
  switch (align) {
    case alLeft:
      EXPECT_EQ(text.x, f.left);
      break;
    case alRight:
      EXPECT_EQ(text.x + width, f.left + f.width);
      break;
    case alCenter:
      EXPECT_NEAR(2 * text.x + width, 2 * f.left + f.width, 1);
      break;
  }
}

struct Item {
  std::string label, text;
  TextAlign align;
};

class CalibrationFrames : public ::testing::TestWithParam<std::tuple<int, bool>> {
 protected:
  void SetUp() override {
    maker_ = std::get<0>(GetParam());
    book_ = Book();
    if (std::get<1>(GetParam())) {
      // Shifts and a different correction for every item.
      auto& s3 = book_.tables[2];
      s3[11][2] = "3", s3[11][3] = "-2";
      s3[12][2] = "-4", s3[12][3] = "5";
      s3[13][2] = "2", s3[13][3] = "1";
      for (int k = 0; k < kCorrections; ++k) {
        book_.delta[0][k] = k - 4;
        book_.delta[1][k] = 3 - k;
      }
    }
    state_ = CalibrationState(maker_, &book_);
  }

  // The generator's page and the calibration page of file `page`.
  std::pair<RecordingPage, RecordingPage> Pages(int page) {
    AppState s = state_;
    RecordingDocument printed, calibration;
    const auto build = page == 0 ? BuildTitul : page == 1 ? BuildBlank1 : BuildBlank2;
    build(s, printed, {}, {});
    BuildCalibration(state_, maker_, page, calibration);
    EXPECT_EQ(calibration.pages.size(), 1u);
    return {printed.pages.at(0), calibration.pages.at(0)};
  }

  int maker_ = 0;
  Workbook book_;
  AppState state_;
};

TEST_P(CalibrationFrames, TitlePage) {
  const auto [printed, calibration] = Pages(0);
  const auto frames = Frames(calibration);
  EXPECT_EQ(frames.size(), 9u);
  const Item items[] = {
      {"Фамилия (C17, D17)", "Иванова", alCenter},
      {"Имя и отчество (C18, D18)", "Анна Сергеевна", alCenter},
      {"Текст G3 (C19, D19)", "0517", alLeft},
      {"Текст A3–A8", "Строка 3", alCenter},
      {"Знак «/»", "/", alLeft},
      {"Текст F3–F5", "Директор", alRight},
      {"Дата выдачи (C20, D20)", IssueDateInWords(state_.tables), alCenter},
      {"ДУБЛИКАТ", "ДУБЛИКАТ", alLeft},
  };
  for (const auto& item : items)
    ExpectInFrame(FindFrame(frames, item.label), printed.Find(item.text), item.align);
  const Frame qr = FindFrame(frames, "QR-код (C21, D21)");
  ASSERT_EQ(printed.qr_codes.size(), 1u);
  EXPECT_EQ(printed.qr_codes[0].rect,
            (pdf::TRect{qr.left, qr.top, qr.left + qr.width, qr.top + qr.height}));
}

TEST_P(CalibrationFrames, BlankPage1) {
  const auto [printed, calibration] = Pages(1);
  const auto frames = Frames(calibration);
  EXPECT_EQ(frames.size(), 9u);
  const Item items[] = {
      {"Номер (AV) (C22, D22)", "69 0012345", alCenter},
      {"Фамилия (C23, D23)", "Иванова", alCenter},
      {"Имя и отчество (C24, D24)", "Анна Сергеевна", alCenter},
      {"Дата рождения (C25, D25)", DateInWords("05.03.2004"), alCenter},
      {"Дата выдачи (C26, D26)", IssueDateInWords(state_.tables), alCenter},
      {"Знак «/»", "/", alLeft},
      {"Текст F3–F5", "Директор", alRight},
      {"Предметы", "Русский язык", alLeft},
      {"ДУБЛИКАТ", "ДУБЛИКАТ", alLeft},
  };
  for (const auto& item : items)
    ExpectInFrame(FindFrame(frames, item.label), printed.Find(item.text), item.align);
}

TEST_P(CalibrationFrames, BlankPage2) {
  const auto [printed, calibration] = Pages(2);
  const auto frames = Frames(calibration);
  EXPECT_EQ(frames.size(), 5u);
  // The first subject of each column and its mark: column 2 starts at a new left edge.
  const DrawCall first = printed.Find("П5");
  std::optional<DrawCall> second;
  for (const auto& c : printed.calls)
    if (c.kind == DrawCall::kText && c.text.starts_with("П") && c.x != first.x) {
      second = c;
      break;
    }
  ASSERT_TRUE(second) << "the subjects never reach column 2";
  // The mark drawn first to the right of a subject, on its line.
  auto mark_beside = [&](const DrawCall& subject) {
    std::optional<DrawCall> mark;
    for (const auto& c : printed.calls)
      if (c.kind == DrawCall::kText && c.y == subject.y && c.x > subject.x &&
          c.text.starts_with("5") && (!mark || c.x < mark->x))
        mark = c;
    EXPECT_TRUE(mark) << "no mark beside " << subject.text;
    return mark.value_or(DrawCall{});
  };
  ExpectInFrame(FindFrame(frames, "Предметы, столбец 1"), first, alLeft);
  ExpectInFrame(FindFrame(frames, "Отметки, столбец 1"), mark_beside(first), alLeft);
  ExpectInFrame(FindFrame(frames, "Предметы, столбец 2"), *second, alLeft);
  ExpectInFrame(FindFrame(frames, "Отметки, столбец 2"), mark_beside(*second), alLeft);
  ExpectInFrame(FindFrame(frames, "ДУБЛИКАТ"), printed.Find("ДУБЛИКАТ"), alLeft);
}

INSTANTIATE_TEST_SUITE_P(Makers, CalibrationFrames,
                         ::testing::Combine(::testing::Values(0, 5, 10), ::testing::Bool()));

// Each correction moves exactly the frame labelled with its cells, by its millimetres.
TEST(Calibration, EachCorrectionMovesItsLabelledFrame) {
  Workbook book = Book();
  auto frames_of = [&](int page) {
    RecordingDocument doc;
    BuildCalibration(CalibrationState(0, &book), 0, page, doc);
    return Frames(doc.pages.at(0));
  };
  std::vector<Frame> before[2] = {frames_of(0), frames_of(1)};
  for (int k = 0; k < kCorrections; ++k) {
    book.delta = {};
    book.delta[0][k] = 3;
    book.delta[1][k] = -2;
    const std::string cells = " (C" + std::to_string(17 + k) + ", D" + std::to_string(17 + k) + ")";
    int moved = 0;
    for (int page : {0, 1}) {
      const auto after = frames_of(page);
      ASSERT_EQ(after.size(), before[page].size());
      for (size_t i = 0; i < after.size(); ++i) {
        const Frame& a = after[i];
        const Frame& b = before[page][i];
        const bool labelled = a.label.ends_with(cells);
        EXPECT_EQ(a.left - b.left, labelled ? 30 : 0) << a.label;
        EXPECT_EQ(a.top - b.top, labelled ? -20 : 0) << a.label;
        moved += labelled;
      }
    }
    EXPECT_EQ(moved, 1) << cells;
  }
}

// Each text frame carries two short ticks, above and below, where its lines are aligned: the
// middle of a centred item, the right edge of a right-aligned one; a left-aligned item has none.
TEST_P(CalibrationFrames, TicksWhereTheLinesAreAligned) {
  const RecordingPage calibration = Pages(0).second;
  const auto frames = Frames(calibration);
  const auto strokes = calibration.Strokes();
  struct Case {
    const char* label;
    TextAlign align;
  };
  for (const Case& c : {Case{"Фамилия (C17, D17)", alCenter}, Case{"Текст F3–F5", alRight},
                        Case{"Текст A3–A8", alCenter}, Case{"Текст G3 (C19, D19)", alLeft},
                        Case{"Знак «/»", alLeft}}) {
    SCOPED_TRACE(c.label);
    const Frame f = FindFrame(frames, c.label);
    const int bottom = f.top + f.height;
    std::vector<int> above, below;
    for (const auto& s : strokes) {
      if (s[0] != s[2]) continue;
      if (s[1] == f.top - 30 && s[3] == f.top) above.push_back(s[0]);
      if (s[1] == bottom && s[3] == bottom + 30) below.push_back(s[0]);
    }
    std::vector<int> expected;
    if (c.align == alCenter) expected = {f.left + f.width / 2};
    if (c.align == alRight) expected = {f.left + f.width};
    EXPECT_EQ(above, expected);
    EXPECT_EQ(below, expected);
  }
}

// The heading stays at the top unless a page shift brings frames up into it: then it goes to the
// bottom of the page. Wherever it is, no frame runs through it.
TEST(Calibration, HeadingKeepsClearOfTheFrames) {
  struct Case {
    int page;
    const char* down;  // the page's shift downwards, mm
    bool at_bottom;
  };
  for (const Case& c : {Case{1, "0", false}, Case{1, "-20", true}, Case{2, "0", false},
                        Case{2, "-10", true}}) {
    SCOPED_TRACE(std::to_string(c.page) + " " + c.down);
    Workbook book = Book();
    book.tables[2][11 + c.page][3] = c.down;
    RecordingDocument doc;
    BuildCalibration(CalibrationState(0, &book), 0, c.page, doc);
    RecordingPage& page = doc.pages.at(0);
    std::optional<DrawCall> heading;
    for (const auto& call : page.calls)
      if (call.kind == DrawCall::kText && call.text.rfind("Калибровка:", 0) == 0) heading = call;
    ASSERT_TRUE(heading);
    const int height = heading->points * 3 / 2, width = page.TextWidth(heading->text);
    EXPECT_EQ(heading->y, c.at_bottom ? 2100 - 110 - height : 110);
    for (const Frame& f : Frames(page)) {
      const bool apart = heading->x + width <= f.left || f.left + f.width <= heading->x ||
                         heading->y + height <= f.top || f.top + f.height <= heading->y;
      EXPECT_TRUE(apart) << f.label;
    }
  }
}

TEST(Calibration, WithoutABookNothingIsShifted) {
  RecordingDocument plain, zero;
  BuildCalibration(CalibrationState(3), 3, 0, plain);
  Workbook book = Book();
  book.delta = {};
  BuildCalibration(CalibrationState(3, &book), 3, 0, zero);
  EXPECT_EQ(plain.pages.at(0).calls, zero.pages.at(0).calls);

  book.tables[2][11][2] = "1,5";  // a page shift must be a whole number
  RecordingDocument refused;
  EXPECT_THROW(BuildCalibration(CalibrationState(3, &book), 3, 0, refused), ECellConversion);
  EXPECT_TRUE(refused.pages.empty());
}

TEST(Calibration, WritesThreeCleanFilesPrintedAtActualSize) {
  testing::TempDir dir;
  const auto files = WriteCalibration(CalibrationState(10), 10, dir.path());
  EXPECT_EQ(files[0], dir / "Калибровка_11_Titul.pdf");
  EXPECT_EQ(files[1], dir / "Калибровка_11_Blank_1.pdf");
  EXPECT_EQ(files[2], dir / "Калибровка_11_Blank_2.pdf");
  for (const auto& f : files) {
    SCOPED_TRACE(f.string());
    EXPECT_EQ(testing::QpdfProblems(f), "");
    EXPECT_EQ(testing::RunCommand("qpdf --show-npages " + testing::ShellQuote(f.string())).output,
              "1\n");
    const auto catalog =
        testing::RunCommand("qpdf --show-object=1 " + testing::ShellQuote(f.string()));
    EXPECT_NE(catalog.output.find("/ViewerPreferences << /PrintScaling /None >>"),
              std::string::npos)
        << catalog.output;
  }
  const auto text =
      testing::RunCommand("pdftotext -layout " + testing::ShellQuote(files[0].string()) + " -");
  EXPECT_NE(text.output.find("Фамилия (C17, D17)"), std::string::npos) << text.output;
  EXPECT_NE(text.output.find("ФГУП \"Гознак\""), std::string::npos);

  // A folder that is not there: the error names the file, nothing is left behind.
  EXPECT_THROW(WriteCalibration(CalibrationState(0), 0, dir / "нет"), ECalibrationWrite);
  EXPECT_FALSE(std::filesystem::exists(dir / "нет"));
}

}  // namespace
}  // namespace certfill
