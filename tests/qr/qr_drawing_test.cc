// Drawing a symbol on a page's surface: the geometry and the bitmap as recorded, and a page
// with a symbol that an independent reader decodes after printing.
#include "qr/qr_drawing.h"

#include <gtest/gtest.h>

#include <string>
#include <variant>
#include <vector>

#include "pdf/draw/document_gdi.h"
#include "tests/pdf/draw/draw_test_util.h"
#include "tests/qr/zbar_decode.h"
#include "tests/support/test_support.h"

namespace certfill {
namespace {

using pdf::TRect;

// A version 1 symbol (21 x 21 modules) without a quiet zone.
struct Symbol21 : qr::TQRCodeSymbol {
  Symbol21() {
    SetQuietZone(0);
    SetData(u"1");
  }
};

// What DrawQR recorded on a fresh page: the fills and the stretched bitmaps.
struct Drawn {
  std::vector<TRect> fills;
  std::vector<pdf::TEmrStretchBlt> bitmaps;
  uint32_t brushAfter = 0;
};

Drawn Draw(const TRect& r, const qr::TQRCodeSymbol& symbol, uint32_t brush = 0xFFFFFF) {
  auto doc = pdf::testing::NewProgramDocument();
  doc->AddPage();
  pdf::TRecordingCanvas& c = doc->PageCanvas();
  c.Brush().SetColor(brush);
  DrawQR(c, r, symbol);
  Drawn d;
  d.brushAfter = c.Brush().Color();
  for (const auto& record : doc->CurrentPage()->PageCurrentMetaFile()->Records()) {
    if (const auto* f = std::get_if<pdf::TEmrBitBlt>(&record))
      d.fills.push_back({f->xDest, f->yDest, f->xDest + f->cxDest, f->yDest + f->cyDest});
    if (const auto* s = std::get_if<pdf::TEmrStretchBlt>(&record)) d.bitmaps.push_back(*s);
  }
  return d;
}

TRect DestOf(const pdf::TEmrStretchBlt& s) {
  return {s.xDest, s.yDest, s.xDest + s.cxDest, s.yDest + s.cyDest};
}

TEST(DrawQRTest, SymbolFillsACentredSquareWithTheOddUnitOffTheFarSide) {
  const Symbol21 symbol;
  const struct {
    TRect given, square;
  } cases[] = {
      {{0, 0, 203, 200}, {1, 0, 201, 200}},      // 1 off the left, 2 off the right
      {{0, 0, 200, 205}, {0, 2, 200, 202}},      // 2 off the top, 3 off the bottom
      {{10, 20, 210, 220}, {10, 20, 210, 220}},  // a square stays as it is
  };
  for (const auto& c : cases) {
    const Drawn d = Draw(c.given, symbol);
    ASSERT_EQ(d.fills.size(), 1u);
    EXPECT_EQ(d.fills[0], c.given);  // the background, before any adjustment
    ASSERT_EQ(d.bitmaps.size(), 1u);
    EXPECT_EQ(DestOf(d.bitmaps[0]), c.square);
  }
}

TEST(DrawQRTest, BitmapIsMonochromeOnlyForBlackOnSolidWhite) {
  const Symbol21 symbol;
  const Drawn mono = Draw({0, 0, 200, 200}, symbol);
  ASSERT_EQ(mono.bitmaps.size(), 1u);
  const auto& m = mono.bitmaps[0];
  EXPECT_EQ(m.bmiSrc.bmiHeader.biBitCount, 1);
  EXPECT_EQ(m.cxSrc, 21);
  EXPECT_EQ(m.cySrc, 21);
  // One pixel per module, dark = 0 (black), top row first.
  for (int row = 0; row < 21; ++row)
    for (int column = 0; column < 21; ++column) {
      const bool bit = (m.bitsSrc[row * 4 + column / 8] >> (7 - column % 8)) & 1;
      ASSERT_EQ(!bit, symbol.IsBlack(row, column)) << row << "," << column;
    }

  const Drawn yellow = Draw({0, 0, 200, 200}, symbol, 0x00FFFF);
  const auto& y = yellow.bitmaps.at(0);
  EXPECT_EQ(y.bmiSrc.bmiHeader.biBitCount, 24);
  ASSERT_FALSE(symbol.IsBlack(1, 1));   // inside the finder pattern's ring
  const size_t light = 1 * 64 + 1 * 3;  // rows of 21 * 3 = 63 bytes, padded to 64
  EXPECT_EQ((std::vector<uint8_t>(y.bitsSrc.begin() + light, y.bitsSrc.begin() + light + 3)),
            (std::vector<uint8_t>{0x00, 0xFF, 0xFF}));  // blue, green, red
  EXPECT_EQ(yellow.brushAfter, 0x00FFFFu);
}

TEST(DrawQRTest, WithoutASymbolOnlyTheBackgroundIsFilled) {
  const Drawn d = Draw({0, 0, 200, 200}, qr::TQRCodeSymbol());
  EXPECT_EQ(d.fills, (std::vector<TRect>{{0, 0, 200, 200}}));
  EXPECT_TRUE(d.bitmaps.empty());
}

// The title page's way: a symbol at level H without quiet zone in a 20 mm square, saved,
// printed at 300 dpi and read back by zbar.
TEST(DrawQRTest, PrintedSymbolDecodesToThePayload) {
  const std::u16string payload = u"Иванова|Мария|Петровна|15.06.2007|123456|.2024";
  qr::TQRCodeSymbol symbol;
  symbol.BeginUpdate();
  symbol.SetErrorCorrectionOrdinal(qr::ecoH);
  symbol.SetQuietZone(0);
  symbol.SetData(payload);
  symbol.EndUpdate(true);
  ASSERT_GT(symbol.Rows(), 0);

  certfill::testing::TempDir dir;
  auto doc = pdf::testing::NewProgramDocument();
  doc->AddPage();
  DrawQR(doc->PageCanvas(), {1000, 700, 1200, 900}, symbol);
  const auto file = dir / "qr.pdf";
  ASSERT_TRUE(doc->SaveToFile(file));
  EXPECT_EQ(certfill::testing::QpdfProblems(file), "");

  const auto png = dir / "page";
  const auto render = certfill::testing::RunCommand(
      "pdftoppm -r 300 -png -singlefile " + certfill::testing::ShellQuote(file.string()) + " " +
      certfill::testing::ShellQuote(png.string()));
  ASSERT_EQ(render.status, 0) << render.output;
  const auto decoded = certfill::testing::RunCommand(
      "(zbarimg --raw -q -Sbinary " + certfill::testing::ShellQuote(png.string() + ".png") +
      " 2>/dev/null)");
  ASSERT_EQ(decoded.status, 0) << decoded.output;
  // Automatic encoding puts Cyrillic text in byte mode as UTF-8 behind its three-byte mark.
  EXPECT_EQ(decoded.output, "\xEF\xBB\xBF" + qr::testing::ToUtf8(payload));
}

}  // namespace
}  // namespace certfill
