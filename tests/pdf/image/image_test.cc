// Bitmaps drawn on the surface become image XObjects of the document: the image bytes, the
// drawing operators, reuse of identical bitmaps and the registry.
#include "pdf/image/image.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <variant>
#include <vector>

#include "pdf/draw/document_gdi.h"
#include "pdf/errors.h"
#include "pdf/image/bitmap.h"
#include "pdf/image/crc32c.h"
#include "tests/pdf/draw/draw_test_util.h"
#include "tests/support/test_support.h"

namespace certfill::pdf {
namespace {

using certfill::testing::QpdfProblems;
using certfill::testing::ReadFile;
using certfill::testing::TempDir;
using testing::Count;
using testing::NewProgramDocument;
using testing::ReplayCurrentPage;

// A 21 x 21 monochrome picture with a diagonal, a dark border and a mark that tells the top
// from the bottom; `seed` moves the mark so that bitmaps can differ.
Bitmap Monochrome21(int seed = 0) {
  // The dark pixels are the one-pixel border, the main diagonal x == y and a single mark in row 2
  // at x = 5 + seed. Seed 0 puts the mark at (5, 2) and seed 1 at (6, 2). Up to seed 14 the mark
  // stays off the diagonal and inside the border, so each such seed gives a different bitmap.
  Bitmap b;
  b.SetMonochrome(true);
  b.SetSize(21, 21);
  for (int y = 0; y < 21; ++y)
    for (int x = 0; x < 21; ++x) {
      const bool dark =
          x == 0 || y == 0 || x == 20 || y == 20 || x == y || (y == 2 && x == 5 + seed);
      // Only pure black and pure white are stored, so each pixel reads back as 0 or as nonzero.
      // The image tests turn those into palette indexes 0 and 215.
      b.SetPixel(x, y, dark ? 0x000000 : 0xFFFFFF);
    }
  return b;
}

// Builds the hex text that the Indexed colour space must carry. Each HalftonePalette entry keeps
// red in its low byte and is written as red, green, blue hex followed by a space, all inside angle
// brackets. With 256 entries that is 256 × 7 + 2 = 1794 characters, the size checked below.
std::string PaletteHex() {
  std::string s = "<";
  // Eight bytes hold six hex digits, the space and the terminating zero that snprintf adds.
  char buf[8];
  for (uint32_t c : HalftonePalette()) {
    snprintf(buf, sizeof buf, "%02X%02X%02X ", c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
    s += buf;
  }
  return s + ">";
}

// 0xE3069283 is the well-known CRC-32C check value of the nine digits. The first argument is the
// running value, so feeding "1234" and then "56789" must give the same result as all nine bytes at
// once. An empty input leaves the starting 0 unchanged.
TEST(Crc32cTest, CheckValueAndChaining) {
  EXPECT_EQ(Crc32c(0, "123456789", 9), 0xE3069283u);
  EXPECT_EQ(Crc32c(Crc32c(0, "1234", 4), "56789", 5), 0xE3069283u);
  EXPECT_EQ(Crc32c(0, "", 0), 0u);
}

TEST(BitmapTest, FormatsKeepTheirColours) {
  Bitmap b;
  // At 24 bits, 3 pixels take 9 bytes, and each row is padded up to a multiple of 4.
  b.SetSize(3, 2);
  b.SetPixel(0, 0, 0x0000FF);
  b.SetPixel(2, 1, 0xFFFFFF);
  EXPECT_EQ(b.RowSize(), 12u);        // 9 bytes padded to 12
  EXPECT_EQ(b.ScanLine(0)[2], 0xFF);  // red is the third byte in memory
  // Going to 8 bits maps every pixel through a 256-entry palette. White and pure red come back
  // unchanged because the palette holds both exactly.
  b.SetPixelFormat(TPixelFormat::pf8bit);
  EXPECT_EQ(b.Palette().size(), 256u);
  EXPECT_EQ(b.Pixel(2, 1), 0xFFFFFFu);
  EXPECT_EQ(b.Pixel(0, 0), 0x0000FFu);  // the cube holds pure red
  // At one bit a 3-pixel row still takes 4 bytes. Red becomes black (0) and white stays white.
  b.SetMonochrome(true);
  EXPECT_EQ(b.RowSize(), 4u);
  EXPECT_EQ(b.Pixel(2, 1), 0xFFFFFFu);
  EXPECT_EQ(b.Pixel(0, 0), 0u);
  // Row 1 has only pixel 2 white, so its bit is 0x80 >> 2 = 0x20.
  EXPECT_EQ(b.ScanLine(1)[0], 0x20);  // leftmost pixel in the high bit
  b.SetSize(4, 4);                    // grows, keeping what was there
  EXPECT_EQ(b.Pixel(2, 1), 0xFFFFFFu);
  // After growing to 4 × 4 the valid x values are 0 to 3, so x = 4 throws.
  EXPECT_THROW(b.SetPixel(4, 0, 0), std::out_of_range);
}

// The hash covers the palette as well as the pixels. Changing entry 255, which no pixel points to,
// still changes the hash.
TEST(BitmapHashTest, TellsBitmapsApartByPixelsAndPalette) {
  const THash128Rec a = BitmapHash(Monochrome21());
  EXPECT_EQ(BitmapHash(Monochrome21()), a);
  EXPECT_NE(BitmapHash(Monochrome21(1)), a);
  Bitmap colour = Monochrome21();
  colour.SetPixelFormat(TPixelFormat::pf8bit);
  Bitmap recoloured = colour;
  std::vector<uint32_t> palette = colour.Palette();
  palette[255] = 0x123456;  // an entry no pixel uses
  recoloured.SetPalette(palette);
  EXPECT_NE(BitmapHash(recoloured), BitmapHash(colour));
  // An empty bitmap still has the chains' starting words.
  EXPECT_FALSE(BitmapHash(Bitmap()).IsZero());
}

// The title page's case: a monochrome bitmap into (100, 100, 300, 300) on a page with nothing
// else, so the clip box is the picture's own box.
TEST(ImageTest, MonochromeBitmapBecomesAnIndexedImageDrawnIntoItsBox) {
  TempDir dir;
  auto doc = NewProgramDocument();
  // With no compression the streams stay raw, so the test can search the file for exact bytes.
  doc->SetCompressionMethod(cmNone);
  doc->AddPage();
  const Bitmap bitmap = Monochrome21();
  doc->PageCanvas().StretchDraw({100, 100, 300, 300}, bitmap);
  const auto file = dir / "image.pdf";
  ASSERT_TRUE(doc->SaveToFile(file));
  // An empty string means qpdf reported no problem with the file.
  EXPECT_EQ(QpdfProblems(file), "");
  const std::string pdf = ReadFile(file);

  // The image holds one palette index per pixel, top row first: white becomes 215 and black 0.
  // That gives 21 × 21 = 441 bytes, the /Length expected below.
  std::string pixels;
  for (int y = 0; y < 21; ++y)
    for (int x = 0; x < 21; ++x) pixels += static_cast<char>(bitmap.Pixel(x, y) ? 215 : 0);
  const std::string palette = PaletteHex();
  ASSERT_EQ(palette.size(), 1794u);
  // The first palette entry is black, which is why black pixels use index 0.
  EXPECT_EQ(palette.substr(0, 8), "<000000 ");
  const std::string image =
      "<</Length 441/Type/XObject/Subtype/Image/ColorSpace[/Indexed/DeviceRGB 255 " + palette +
      "]/Width 21/Height 21/BitsPerComponent 8/Name/Img0>>\nstream\n" + pixels + "\nendstream";
  // A count of exactly one shows the image object is written once, with its bytes, palette and
  // name in this order.
  EXPECT_EQ(Count(pdf, image), 1u);
  // Width and height of 199 units (the box ends at the last unit drawn), as single-precision
  // differences of the box's edges.
  EXPECT_EQ(
      Count(pdf,
            "stream\nq\nq\n28.35 510.24 56.41 56.41 re\nW\nn\n"
            "56.409454 0.000000 0.000000 56.409485 28.346458 510.244080 cm\n/Img0 Do\nQ\nQ\n"),
      1u);
  // The page resources name Img0 once.
  EXPECT_EQ(Count(pdf, "/XObject<</Img0 "), 1u);
  // Written at the flush after its page, before the held-back page content.
  EXPECT_LT(pdf.find("/Name/Img0"), pdf.find("stream\nq\n"));
}

// The pixels the replay of a 1-bit record must give, worked out pixel by pixel: the
// nearest-pixel stretch of the source rectangle onto cxSrc x cySrc pixels, white outside the
// bitmap and for rows the record lacks, each colour as a monochrome bitmap's SetPixel stores
// it, and then black and white as the halftone indexes 0 and 215.
std::string ReplayedPixels(const TEmrStretchBlt& r) {
  const TBitmapInfoHeader& h = r.bmiSrc.bmiHeader;
  // A negative biHeight means the rows are stored top row first, as the StretchDraw test checks
  // with -21.
  const int64_t width = h.biWidth, height = h.biHeight < 0 ? -h.biHeight : h.biHeight;
  // One-bit rows are padded to whole 32-bit words: 21 pixels give (21 + 31) / 32 × 4 = 4 bytes per
  // row.
  const int64_t stride = (width + 31) / 32 * 4;
  const auto colour = [&](int64_t x, int64_t y) -> uint32_t {
    // Reads outside the bitmap give white.
    if (x < 0 || y < 0 || x >= width || y >= height) return 0xFFFFFF;
    // A bottom-up record stores the top row last, so row y is read from height - 1 - y.
    const int64_t row = h.biHeight < 0 ? y : height - 1 - y;
    // A row that the record's bytes do not reach gives white. In the "rows missing" case only rows
    // 0 to 9 have bytes.
    if ((row + 1) * stride > static_cast<int64_t>(r.bitsSrc.size())) return 0xFFFFFF;
    // The leftmost pixel sits in the high bit. For example, x = 9 reads byte 1 of the row, shifted
    // right by 6.
    const size_t index = (r.bitsSrc[row * stride + x / 8] >> (7 - x % 8)) & 1;
    // An index with no colour-table entry gives black. In the "one colour" case every 1 bit
    // becomes 0.
    return index < r.bmiSrc.bmiColors.size() ? r.bmiSrc.bmiColors[index] : 0;
  };
  const int ws = r.cxSrc, hs = r.cySrc;
  // The source origin is moved by the transform's offsets and the source extent is scaled by its
  // diagonal. Each is computed in float and then truncated, so eM11 = 0.5 gives srcW = 10 from
  // 10.5.
  const auto srcX = static_cast<int64_t>(static_cast<float>(r.xSrc) + r.xformSrc.eDx);
  const auto srcY = static_cast<int64_t>(static_cast<float>(r.ySrc) + r.xformSrc.eDy);
  const auto srcW = static_cast<int64_t>(static_cast<float>(ws) * r.xformSrc.eM11);
  const auto srcH = static_cast<int64_t>(static_cast<float>(hs) * r.xformSrc.eM22);
  // The colours pass through a monochrome bitmap so that greys end up black or white exactly as
  // SetPixel stores them.
  Bitmap b;
  b.SetMonochrome(true);
  b.SetSize(ws, hs);
  for (int y = 0; y < hs; ++y)
    for (int x = 0; x < ws; ++x)
      b.SetPixel(x, y, colour(srcX + x * srcW / ws, srcY + y * srcH / hs));
  std::string pixels;
  for (int y = 0; y < hs; ++y)
    for (int x = 0; x < ws; ++x) pixels += static_cast<char>(b.Pixel(x, y) ? 215 : 0);
  return pixels;
}

TEST(ImageTest, OneBitRecordsReplayAsTheirColoursPixelByPixel) {
  const std::vector<std::pair<const char*, std::function<void(TEmrStretchBlt&)>>> cases = {
      {"as recorded", [](TEmrStretchBlt&) {}},
      {"part of the width", [](TEmrStretchBlt& r) { r.cxSrc = 13; }},
      {"wider than the bitmap", [](TEmrStretchBlt& r) { r.bmiSrc.bmiHeader.biWidth = 16; }},
      {"colours swapped",
       [](TEmrStretchBlt& r) {
         r.bmiSrc.bmiColors = {0xFFFFFF, 0x000000};
       }},
      {"greys",
       [](TEmrStretchBlt& r) {
         r.bmiSrc.bmiColors = {0x202020, 0x909090};
       }},
      {"one colour", [](TEmrStretchBlt& r) { r.bmiSrc.bmiColors = {0xFFFFFF}; }},
      {"shifted source",
       [](TEmrStretchBlt& r) {
         r.xSrc = 5;
         r.ySrc = -3;
       }},
      {"stretched",
       [](TEmrStretchBlt& r) {
         r.xformSrc.eM11 = 0.5f;
         r.xformSrc.eM22 = 2;
       }},
      {"bottom row first", [](TEmrStretchBlt& r) { r.bmiSrc.bmiHeader.biHeight = 21; }},
      {"rows missing", [](TEmrStretchBlt& r) { r.bitsSrc.resize(10 * 4); }},
  };
  for (const auto& [name, change] : cases) {
    auto doc = NewProgramDocument();
    doc->SetCompressionMethod(cmNone);
    doc->AddPage();
    doc->PageCanvas().StretchDraw({100, 100, 300, 300}, Monochrome21());
    std::string expected;
    // The record is changed in place before saving, so the saved image must come from replaying
    // the changed record.
    for (auto& record : doc->CurrentPage()->PageCurrentMetaFile()->Records()) {
      if (auto* stretch = std::get_if<TEmrStretchBlt>(&record)) {
        change(*stretch);
        expected = ReplayedPixels(*stretch);
      }
    }
    TempDir dir;
    ASSERT_TRUE(doc->SaveToFile(dir / "one-bit.pdf")) << name;
    const std::string pdf = ReadFile(dir / "one-bit.pdf");
    const std::string head = "/Name/Img0>>\nstream\n";
    const size_t at = pdf.find(head);
    ASSERT_NE(at, std::string::npos) << name;
    // The ten extra characters are "\nendstream", which proves the stream holds exactly the
    // expected bytes and nothing more.
    EXPECT_EQ(pdf.substr(at + head.size(), expected.size() + 10), expected + "\nendstream") << name;
  }
}

// No compression method is set here, so the image is deflated. The check is that the Filter key
// follows the Name key.
TEST(ImageTest, CompressedImageHasItsFilterAfterTheName) {
  auto doc = NewProgramDocument();
  doc->AddPage();
  doc->PageCanvas().StretchDraw({100, 100, 300, 300}, Monochrome21());
  TempDir dir;
  ASSERT_TRUE(doc->SaveToFile(dir / "z.pdf"));
  EXPECT_EQ(QpdfProblems(dir / "z.pdf"), "");
  EXPECT_EQ(Count(ReadFile(dir / "z.pdf"), "/BitsPerComponent 8/Name/Img0/Filter/FlateDecode>>"),
            1u);
}

// The two seed-0 bitmaps on different pages share Img0. The seed-3 bitmap differs by one pixel and
// gets its own Img1.
TEST(ImageTest, IdenticalBitmapsShareOneImageAcrossPages) {
  TempDir dir;
  auto doc = NewProgramDocument();
  doc->SetCompressionMethod(cmNone);
  doc->AddPage();
  doc->PageCanvas().StretchDraw({100, 100, 300, 300}, Monochrome21());
  doc->AddPage();
  doc->PageCanvas().StretchDraw({500, 100, 700, 300}, Monochrome21());
  doc->PageCanvas().StretchDraw({100, 500, 300, 700}, Monochrome21(3));
  const auto file = dir / "shared.pdf";
  ASSERT_TRUE(doc->SaveToFile(file));
  EXPECT_EQ(QpdfProblems(file), "");
  const std::string pdf = ReadFile(file);
  EXPECT_EQ(Count(pdf, "/Subtype/Image"), 2u);
  EXPECT_EQ(Count(pdf, "/Img0 Do"), 2u);
  EXPECT_EQ(Count(pdf, "/Img1 Do"), 1u);
  EXPECT_EQ(doc->XObjectList().ItemCount(), 2);
  EXPECT_EQ(doc->GetXObjectIndex("Img1"), 1);
}

TEST(ImageTest, ColourBitmapIsWrittenAsDeviceRgb) {
  auto doc = NewProgramDocument();
  doc->SetCompressionMethod(cmNone);
  doc->AddPage();
  Bitmap b;
  b.SetSize(2, 2);
  // The pixels are given with red in the low byte, and the image writes them as red, green, blue
  // bytes, so this pixel becomes FF 00 00.
  b.SetPixel(0, 0, 0x0000FF);  // red
  b.SetPixel(1, 0, 0x00FF00);
  b.SetPixel(0, 1, 0xFF0000);
  b.SetPixel(1, 1, 0xFFFFFF);
  doc->PageCanvas().StretchDraw({100, 100, 300, 300}, b);
  TempDir dir;
  ASSERT_TRUE(doc->SaveToFile(dir / "rgb.pdf"));
  EXPECT_EQ(QpdfProblems(dir / "rgb.pdf"), "");
  EXPECT_EQ(
      Count(ReadFile(dir / "rgb.pdf"),
            std::string("<</Length 12/Type/XObject/Subtype/Image/ColorSpace/DeviceRGB/Width 2/"
                        "Height 2/BitsPerComponent 8/Name/Img0>>\nstream\n"
                        "\xFF\0\0\0\xFF\0\0\0\xFF\xFF\xFF\xFF\nendstream",
                        12 + 103)),
      1u);

  // A transparent colour is masked out.
  b.SetTransparentColor(0xFFFFFF);
  // Once the bitmap has a transparent colour, the image's attributes carry a Mask array as their
  // fifth entry (index 4).
  TPdfImage masked(doc.get(), b);
  EXPECT_NE(dynamic_cast<TPdfArray*>(masked.Attributes().ValueByName("Mask")), nullptr);
  EXPECT_EQ(masked.Attributes().Items(4)->Key(), "Mask");
}

TEST(ImageTest, SavingTwiceWritesTheImageTwiceInFull) {
  TempDir dir;
  auto doc = NewProgramDocument();
  doc->SetCompressionMethod(cmNone);
  doc->AddPage();
  doc->PageCanvas().StretchDraw({100, 100, 300, 300}, Monochrome21());
  ASSERT_TRUE(doc->SaveToFile(dir / "one.pdf"));
  ASSERT_TRUE(doc->SaveToFile(dir / "two.pdf"));
  EXPECT_EQ(QpdfProblems(dir / "two.pdf"), "");
  const std::string two = ReadFile(dir / "two.pdf");
  // The second save writes the full 441-byte image again rather than a reference to what the first
  // save wrote.
  EXPECT_EQ(Count(two, "/Length 441/Type/XObject"), 1u);
  EXPECT_EQ(Count(two, "/Img0 Do"), 1u);
}

TEST(ImageTest, PaletteOfTheWrongSizeIsRefused) {
  Bitmap b;
  b.SetPixelFormat(TPixelFormat::pf8bit);
  b.SetSize(2, 2);
  // An 8-bit bitmap with a two-entry palette must be refused, and the error message is the class
  // name.
  b.SetPalette({0x000000, 0xFFFFFF});
  try {
    TPdfImage image(nullptr, b);
    FAIL() << "no error";
  } catch (const EPdfInvalidValue& e) {
    EXPECT_STREQ(e.what(), "TPdfImage");
  }
}

TEST(XObjectRegistryTest, RefusesWhatCannotBeRegistered) {
  auto doc = NewProgramDocument();
  doc->AddPage();
  doc->AddXObject("Img0", std::make_unique<TPdfImage>(doc.get(), Monochrome21()));
  // A plain dictionary placed in the object table but not an XObject.
  auto* plain = doc->Xref().AddObject(std::make_unique<TPdfDictionary>(&doc->Xref()));
  auto* named = doc->GetXObject("Img0");
  ASSERT_NE(named, nullptr);
  // Each call adds a fresh form XObject to the table without giving it a registry name.
  auto unregistered = [&] {
    auto x = std::make_unique<TPdfXObject>(doc.get());
    x->Attributes().AddItem("Type", "XObject");
    x->Attributes().AddItem("Subtype", "Form");
    return doc->Xref().AddObject(std::move(x));
  };

  const struct {
    const char* message;
    std::function<void()> call;
  } cases[] = {
      {"AddXObject: dup name Img0",
       [&] { doc->AddXObject("Img0", std::make_unique<TPdfImage>(doc.get(), Monochrome21(1))); }},
      {"AddXObject: invalid TPdfImage X",
       [&] { doc->AddXObject("X", std::make_unique<TPdfXObject>(doc.get())); }},
      {"RegisterXObject: no AObject", [&] { doc->RegisterXObject(nullptr, "X"); }},
      {"RegisterXObject: no XObject", [&] { doc->RegisterXObject(plain, "X"); }},
      {"RegisterXObject: dup name Img0", [&] { doc->RegisterXObject(unregistered(), "Img0"); }},
      {"DrawXObject: unknown Img9", [&] { doc->Canvas().DrawXObject(0, 0, 1, 1, "Img9"); }},
  };
  for (const auto& c : cases) {
    try {
      c.call();
      ADD_FAILURE() << "no error for " << c.message;
    } catch (const EPdfInvalidValue& e) {
      EXPECT_EQ(std::string(e.what()), c.message);
    }
  }
  // An object that already has a name returns -1, and the second name is not added.
  EXPECT_EQ(doc->RegisterXObject(named, "Other"), -1);  // named already: left alone
  EXPECT_EQ(doc->GetXObjectIndex("Other"), -1);
  // A new form takes the next index, 1, after Img0 at index 0.
  EXPECT_EQ(doc->RegisterXObject(unregistered(), "Form1"), 1);
  EXPECT_EQ(doc->GetXObjectIndex("Form1"), 1);
  EXPECT_EQ(doc->GetXObjectImageName(THash128Rec{}, 21, 21), "");  // a zero hash never matches
}

TEST(StretchDrawTest, RecordsTheBitmapAsTheSurfaceHoldsIt) {
  auto doc = NewProgramDocument();
  doc->AddPage();
  Bitmap colour;
  colour.SetSize(2, 1);
  colour.SetPixel(1, 0, 0x0000FF);
  doc->PageCanvas().StretchDraw({10, 20, 30, 60}, Monochrome21());
  doc->PageCanvas().StretchDraw({10, 20, 30, 60}, colour);
  // An empty bitmap adds no record.
  doc->PageCanvas().StretchDraw({10, 20, 30, 60}, Bitmap());  // nothing to draw
  const auto& records = doc->CurrentPage()->PageCurrentMetaFile()->Records();
  std::vector<uint32_t> types;
  for (const auto& r : records) types.push_back(RecordType(r));
  // header; font, pen and brush records (3 + 3 + 4); the monochrome bitmap; the stretching mode
  // and the colour bitmap.
  EXPECT_EQ(types, (std::vector<uint32_t>{1, 82, 37, 24, 38, 37, 20, 39, 37, 25, 18, 77, 21, 77}));
  // Record 11 is the monochrome StretchBlt in the expected list; record 13 is the colour one.
  const auto& mono = std::get<TEmrStretchBlt>(records[11]);
  EXPECT_EQ(mono.dwRop, SRCCOPY);
  // The destination is stored as origin and extent: 30 - 10 = 20 wide and 60 - 20 = 40 high.
  EXPECT_EQ((TRect{mono.xDest, mono.yDest, mono.cxDest, mono.cyDest}), (TRect{10, 20, 20, 40}));
  EXPECT_EQ(mono.cxSrc, 21);
  EXPECT_EQ(mono.cySrc, 21);
  EXPECT_EQ(mono.bmiSrc.bmiHeader.biBitCount, 1);
  EXPECT_EQ(mono.bmiSrc.bmiHeader.biHeight, -21);  // top row first
  EXPECT_EQ(mono.bmiSrc.bmiColors, (std::vector<uint32_t>{0x000000, 0xFFFFFF}));
  EXPECT_EQ(mono.bitsSrc.size(), 21u * 4);
  // The bounds are inclusive, so they end one short of origin plus extent: 10 + 20 - 1 = 29 and 20
  // + 40 - 1 = 59.
  EXPECT_EQ(mono.rclBounds, (TInclusiveRect{10, 20, 29, 59}));
  const auto& rgb = std::get<TEmrStretchBlt>(records[13]);
  EXPECT_EQ(rgb.bmiSrc.bmiHeader.biBitCount, 24);
  // Two 24-bit pixels take 6 bytes, padded to 8. Red is stored blue, green, red, so its 0xFF lands
  // at index 5.
  EXPECT_EQ(rgb.bitsSrc, (std::vector<uint8_t>{0, 0, 0, 0, 0, 0xFF, 0, 0}));
}

}  // namespace
}  // namespace certfill::pdf
