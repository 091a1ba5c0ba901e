// TPdfDocument: construction, pages, information, dates and the file layout.
#include "pdf/document.h"

#include <gtest/gtest.h>

#include "pdf/errors.h"
#include "tests/pdf/pdf_test_util.h"
#include "tests/support/test_support.h"

namespace certfill::pdf {
namespace {

using testing::ScopedEnv;
using testing::Serialized;

// 1700000000 seconds after 1970 in UTC.
constexpr const char* kEpoch = "1700000000";
// The 17-character PDF date of kEpoch: 1700000000 seconds is 2023-11-14 22:13:20 UTC (the PdfNow
// test below expects the same), written as "D:", YYYYMMDDHHmmSS and "Z".
constexpr const char* kEpochDate = "D:20231114221320Z";

// The object's full definition text, "N 0 obj ... endobj", unlike Serialized, which yields the
// reference "N 0 R".
std::string Definition(TPdfObject& obj) {
  return testing::Written([&](TPdfWrite& w) { obj.WriteValueTo(w); });
}

// Saves the whole document into memory and returns the bytes; modDate is handed to SaveToStream
// unchanged.
std::string SaveToString(TPdfDocument& doc, const TPdfDateTime& modDate = {}) {
  TMemoryByteStream out;
  doc.SaveToStream(out, modDate);
  return out.Data();
}

// Requires f to throw EPdfInvalidOperation whose what() equals message exactly; no exception
// records a failure, and an exception of another type escapes and fails the test.
template <class F>
void ExpectError(F&& f, const char* message) {
  try {
    f();
    ADD_FAILURE() << "no exception, expected " << message;
  } catch (const EPdfInvalidOperation& e) {
    EXPECT_STREQ(e.what(), message);
  }
}

// SOURCE_DATE_EPOCH pins the CreationDate, so the info object's text can be compared exactly.
TEST(PdfDocument, ConstructionBuildsObjectsOneToThree) {
  ScopedEnv epoch("SOURCE_DATE_EPOCH", kEpoch);
  TPdfDocument doc;
  // Entry 0 is the free head of the cross-reference table, so four items mean three objects:
  // catalog 1, info 2, page tree 3.
  ASSERT_EQ(doc.Xref().ItemCount(), 4);
  EXPECT_EQ(Serialized(*doc.Root().Data()), "1 0 R");
  EXPECT_EQ(Definition(*doc.Xref().GetObject(1)),
            "1 0 obj\n<</Type/Catalog/PageLayout/SinglePage/Pages 3 0 R>>\nendobj\n");
  EXPECT_EQ(Definition(*doc.Xref().GetObject(2)),
            "2 0 obj\n<</Producer(certfill PDF engine 1.0)/CreationDate(" +
                std::string(kEpochDate) + ")>>\nendobj\n");
  EXPECT_EQ(Definition(*doc.Xref().GetObject(3)),
            "3 0 obj\n<</Type/Pages/Kids[]/Count 0>>\nendobj\n");
  // All three are held back to be written at the end of the file; the direct-save test shows them
  // after the page content.
  for (int i = 1; i <= 3; ++i) EXPECT_TRUE(doc.Xref().GetObject(i)->SaveAtTheEnd()) << i;
  // Defaults: code page 1251 with character set 204, Flate compression, and an A4 portrait page of
  // 595 by 842 points.
  EXPECT_EQ(doc.CodePage(), 1251u);
  EXPECT_EQ(doc.CharSet(), 204);
  EXPECT_EQ(doc.CompressionMethod(), cmFlateDecode);
  EXPECT_EQ(doc.DefaultPageWidth(), 595u);
  EXPECT_EQ(doc.DefaultPageHeight(), 842u);
  EXPECT_EQ(doc.Root().Pages(), doc.CurrentPages());
  EXPECT_EQ(doc.Canvas().Page(), nullptr);
}

TEST(PdfDocument, CodePageAndCharSet) {
  struct Case {
    uint32_t codePage, expected;
    int charSet;
  };
  // Code page 0 stands for the default 1251; each other code page keeps its value and selects its
  // own character set.
  for (const Case& c : std::vector<Case>{{0, 1251, 204},
                                         {1251, 1251, 204},
                                         {1250, 1250, 238},
                                         {1252, 1252, 0},
                                         {932, 932, 128}}) {
    TPdfDocument doc(c.codePage);
    EXPECT_EQ(doc.CodePage(), c.expected);
    EXPECT_EQ(doc.CharSet(), c.charSet) << c.codePage;
  }
  // The writer turns 8-bit text of the document's code page into UTF-16.
  TPdfDocument doc;
  TMemoryByteStream out;
  TPdfWrite w(&doc, out);
  w.AddToUnicodeHex("\xC0\xFF\xA8");  // А я Ё in Windows-1251
  w.Save();
  // Each character becomes four hex digits of UTF-16, with no brackets and no byte order mark.
  EXPECT_EQ(out.Data(), "0410044F0401");
}

TEST(PdfDocument, Landscape) {
  TPdfDocument doc;
  doc.SetDefaultPageLandscape(true);
  // Landscape swaps width and height, so only a change of the flag may swap; a second true must
  // leave 842 by 595.
  doc.SetDefaultPageLandscape(true);  // the second time changes nothing
  EXPECT_EQ(doc.DefaultPageWidth(), 842u);
  EXPECT_EQ(doc.DefaultPageHeight(), 595u);
  EXPECT_TRUE(doc.DefaultPageLandscape());
  const TPdfPage* page = doc.AddPage();
  // A new page takes the default size that holds when AddPage is called.
  EXPECT_EQ(page->PageWidth(), 842);
  EXPECT_EQ(page->PageHeight(), 595);
  doc.SetDefaultPageLandscape(false);
  EXPECT_EQ(doc.DefaultPageWidth(), 595u);
  EXPECT_EQ(doc.DefaultPageHeight(), 842u);
}

TEST(PdfDocument, PagesTakeTwoObjectsEachInOrder) {
  TPdfDocument doc;
  doc.SetDefaultPageLandscape(true);
  std::vector<TPdfPage*> pages;
  for (int k = 1; k <= 3; ++k) {
    pages.push_back(doc.AddPage());
    // Each page takes two objects, the page dictionary 2k+2 and its content stream 2k+3: k=1 gives
    // 4 and 5, k=3 gives 8 and 9; the canvas always moves to the newest page.
    EXPECT_EQ(pages.back()->ObjectNumber(), 2 * k + 2);
    EXPECT_EQ(doc.Canvas().Page(), pages.back());
    EXPECT_EQ(doc.Canvas().Contents()->ObjectNumber(), 2 * k + 3);
  }
  EXPECT_EQ(doc.RawPages(), pages);
  // The page tree serializes as a reference, and "3 0 R" has five characters.
  EXPECT_EQ(Serialized(*doc.CurrentPages()).size(), 5u);  // "3 0 R"
  EXPECT_EQ(Definition(*doc.CurrentPages()),
            "3 0 obj\n<</Type/Pages/Kids[4 0 R 6 0 R 8 0 R]/Count 3>>\nendobj\n");
  EXPECT_EQ(Definition(*pages[0]),
            "4 0 obj\n<</MediaBox[0 0 842 595]/Type/Page/Parent 3 0 R/Resources<</Font<<>>"
            "/XObject<<>>/ProcSet[/PDF/Text/ImageC]>>/Contents 5 0 R>>\nendobj\n");
  EXPECT_TRUE(pages[0]->SaveAtTheEnd());
  // The page dictionary waits for the end, while its content stream 5 may be written earlier, as
  // the direct save does.
  EXPECT_FALSE(doc.Xref().GetObject(5)->SaveAtTheEnd());
  EXPECT_EQ(doc.Canvas().PageFontList(), pages[2]->GetResources("Font"));
  // The factor turns logical units into points: 72 points per inch over the default 96 units per
  // inch gives 0.75.
  EXPECT_FLOAT_EQ(doc.Canvas().Factor(), 72.0f / 96);
}

TEST(PdfDocument, CanvasFactorFollowsScreenLogPixels) {
  TPdfDocument doc;
  doc.SetScreenLogPixels(254);
  doc.AddPage();
  // With 254 units per inch the factor is 72 / 254 = 0.28346458 points per unit.
  EXPECT_FLOAT_EQ(doc.Canvas().Factor(), 0.28346458f);
}

TEST(PdfPage, SizeAndTextState) {
  TPdfDocument doc;
  TPdfPage* page = doc.AddPage();
  EXPECT_EQ(page->PageWidth(), 595);
  EXPECT_EQ(page->PageHeight(), 842);
  EXPECT_NE(page->GetResources("ProcSet"), nullptr);
  EXPECT_EQ(page->GetResources("Pattern"), nullptr);

  // Font sizes must lie in 0 to PDF_MAX_FONTSIZE (2000); 2000.5 and -1 are rejected with the
  // setter's name as the message, and the earlier size stays.
  EXPECT_EQ(page->FontSize(), 0);
  page->SetFontSize(11.06f);
  try {
    page->SetFontSize(2000.5f);
    ADD_FAILURE() << "no exception";
  } catch (const EPdfInvalidValue& e) {
    EXPECT_STREQ(e.what(), "SetFontSize");
  }
  EXPECT_THROW(page->SetFontSize(-1), EPdfInvalidValue);
  EXPECT_FLOAT_EQ(page->FontSize(), 11.06f);  // the old value is kept
  page->SetFontSize(PDF_MAX_FONTSIZE);
  EXPECT_EQ(page->FontSize(), 2000);

  page->SetWordSpace(0);
  try {
    page->SetWordSpace(-0.5f);
    ADD_FAILURE() << "no exception";
  } catch (const EPdfInvalidValue& e) {
    EXPECT_STREQ(e.what(), "SetWordSpace");
  }
  // Horizontal scaling is clamped into 10 to 300 rather than rejected: 5 becomes 10 and 400
  // becomes 300.
  page->SetHorizontalScaling(5);
  EXPECT_EQ(page->HorizontalScaling(), 10);
  page->SetHorizontalScaling(400);
  EXPECT_EQ(page->HorizontalScaling(), 300);
  page->SetHorizontalScaling(98.5f);
  EXPECT_FLOAT_EQ(page->HorizontalScaling(), 98.5f);
}

TEST(PdfInfo, TextsDatesAndKeyOrder) {
  ScopedEnv epoch("SOURCE_DATE_EPOCH", kEpoch);
  TPdfDocument doc;
  TPdfInfo& info = doc.Info();
  EXPECT_EQ(info.Author(), "");
  info.SetAuthor("vevuzidivoz");
  EXPECT_EQ(info.Author(), "vevuzidivoz");
  // A setter replaces the value and moves the key to the end; non-ASCII text is UTF-16.
  info.SetCreationDate({2021, 6, 10, 14, 5, 9});
  info.SetAuthor("\xD0\x90\xD0\x91");  // АБ
  EXPECT_EQ(info.Author(), "\xD0\x90\xD0\x91");
  EXPECT_EQ(info.CreationDate(), (TPdfDateTime{2021, 6, 10, 14, 5, 9}));
  EXPECT_TRUE(info.ModDate().IsZero());
  // CreationDate stays after Producer, and Author, set again, moves after it; the Cyrillic author
  // is hex UTF-16 behind the FEFF mark.
  EXPECT_EQ(Definition(*info.Data()),
            "2 0 obj\n<</Producer(certfill PDF engine 1.0)/CreationDate(D:20210610140509Z)"
            "/Author<FEFF04100411>>>\nendobj\n");
  doc.AddPage();
  const std::string file = SaveToString(doc, {2021, 6, 10, 14, 5, 12});
  // Saving appends ModDate from the given date after the existing keys, and the info object then
  // reports it.
  EXPECT_NE(file.find("/Author<FEFF04100411>/ModDate(D:20210610140512Z)>>"), std::string::npos);
  EXPECT_EQ(info.ModDate(), (TPdfDateTime{2021, 6, 10, 14, 5, 12}));

  // A CreationDate that does not parse reads back as the zero date instead of throwing.
  info.Data()->AddItemText("CreationDate", "garbage");
  EXPECT_TRUE(info.CreationDate().IsZero());
}

// The date must have 14 digits after "D:", with "Z" optional; each field is range-checked, so hour
// 24, minute or second 60, 29 February of 2023, month 13, separators, short and empty input all
// fail.
TEST(PdfDates, SeventeenCharacterForm) {
  EXPECT_EQ(DateTimeToPdfDate({2022, 1, 1, 0, 0, 0}), "D:20220101000000Z");
  EXPECT_EQ(DateTimeToPdfDate({2021, 6, 10, 14, 5, 9}), "D:20210610140509Z");
  EXPECT_EQ(PdfDateToDateTime("D:20210610140509Z"), (TPdfDateTime{2021, 6, 10, 14, 5, 9}));
  EXPECT_EQ(PdfDateToDateTime("D:20240229235959"), (TPdfDateTime{2024, 2, 29, 23, 59, 59}));
  for (const char* bad :
       {"D:2021061014050", "D:20210610240000Z", "D:20210610146000Z", "D:20210610140560Z",
        "D:20230229000000Z", "D:20211301000000Z", "D:2021-6-10140509Z", ""})
    EXPECT_FALSE(PdfDateToDateTime(bad).has_value()) << bad;
}

// SOURCE_DATE_EPOCH gives seconds since 1970 in UTC and replaces the clock.
TEST(PdfDates, SourceDateEpochGivesNow) {
  {
    ScopedEnv epoch("SOURCE_DATE_EPOCH", kEpoch);
    EXPECT_EQ(PdfNow(), (TPdfDateTime{2023, 11, 14, 22, 13, 20}));
  }
  {
    ScopedEnv epoch("SOURCE_DATE_EPOCH", "0");
    EXPECT_EQ(PdfNow(), (TPdfDateTime{1970, 1, 1, 0, 0, 0}));
  }
  // Out of the span of four-digit years: the nearest end, so the date keeps its 17 characters.
  for (const auto& [text, expected] : std::vector<std::pair<const char*, TPdfDateTime>>{
           {"253402300799", {9999, 12, 31, 23, 59, 59}},
           {"253402300800", {9999, 12, 31, 23, 59, 59}},
           {"99999999999999999999999", {9999, 12, 31, 23, 59, 59}},
           {"-1", {1970, 1, 1, 0, 0, 0}},
           {"-99999999999999999999999", {1970, 1, 1, 0, 0, 0}}}) {
    // 253402300799 is 9999-12-31 23:59:59; anything larger clamps to it, and any negative value
    // clamps to the start of 1970.
    ScopedEnv epoch("SOURCE_DATE_EPOCH", text);
    EXPECT_EQ(PdfNow(), expected) << text;
    EXPECT_EQ(DateTimeToPdfDate(PdfNow()).size(), 17u) << text;
  }
  {
    ScopedEnv epoch("SOURCE_DATE_EPOCH", "not a number");  // ignored: the clock's time
    // A value that is not a number falls back to the clock, so only a lower bound on the year can
    // be checked.
    EXPECT_GE(PdfNow().Year, 2023);
  }
}

TEST(PdfCatalog, Pages) {
  TPdfDocument doc;
  // A dictionary that is not a page tree is not taken.
  auto* other = doc.Xref().AddObject(std::make_unique<TPdfDictionary>(&doc.Xref()));
  // SetPages ignores a dictionary that is not a page tree, so the catalog keeps object 3.
  doc.Root().SetPages(other);
  EXPECT_EQ(doc.Root().Pages(), doc.CurrentPages());
  doc.Root().Data()->RemoveItem("Pages");
  // Once the Pages key is gone, reading the page tree throws "GetPages".
  ExpectError([&] { doc.Root().Pages(); }, "GetPages");
}

// One empty A4 landscape page, byte for byte.
TEST(PdfFileLayout, OneEmptyLandscapePage) {
  ScopedEnv epoch("SOURCE_DATE_EPOCH", kEpoch);
  TPdfDocument doc;
  doc.SetDefaultPageLandscape(true);
  doc.AddPage();
  const std::string file = SaveToString(doc, {2021, 6, 10, 14, 5, 12});

  const std::vector<std::string> objects = {
      "1 0 obj\n<</Type/Catalog/PageLayout/SinglePage/Pages 3 0 R>>\nendobj\n",
      "2 0 obj\n<</Producer(certfill PDF engine 1.0)/CreationDate(" + std::string(kEpochDate) +
          ")/ModDate(D:20210610140512Z)>>\nendobj\n",
      "3 0 obj\n<</Type/Pages/Kids[4 0 R]/Count 1>>\nendobj\n",
      "4 0 obj\n<</MediaBox[0 0 842 595]/Type/Page/Parent 3 0 R/Resources<</Font<<>>"
      "/XObject<<>>/ProcSet[/PDF/Text/ImageC]>>/Contents 5 0 R>>\nendobj\n",
      "5 0 obj\n<</Length 0>>\nstream\n\nendstream\nendobj\n"};
  // The expected file: the 9-byte header puts object 1 at offset 9; each cross-reference line is a
  // 10-digit offset, the 5-digit generation and "n"; entry 0 is the free head with generation
  // 65535.
  std::string expected = "%PDF-1.3\n";
  std::string xref = "xref\n0 6\n0000000000 65535 f \n";
  for (const std::string& obj : objects) {
    char line[32];
    // The offset is taken before the object is appended, so it points at the object's "N 0 obj".
    std::snprintf(line, sizeof line, "%010zu 00000 n \n", expected.size());
    xref += line;
    expected += obj;
  }
  // startxref must give the offset of the "xref" keyword, and Size 6 counts entry 0 plus the five
  // objects.
  const size_t xrefOffset = expected.size();
  expected += xref + "trailer\n<</Size 6/Root 1 0 R/Info 2 0 R>>\nstartxref\n" +
              std::to_string(xrefOffset) + "\n%%EOF\n";
  EXPECT_EQ(file, expected);
  EXPECT_EQ(file.find("1 0 obj"), 9u);
  EXPECT_EQ(doc.Xref().Items(1).ByteOffset(), 9);
  EXPECT_EQ(doc.Trailer().XrefAddress(), static_cast<int64_t>(xrefOffset));
  EXPECT_EQ(doc.SaveToStreamWriter(), nullptr);  // the save is over
}

TEST(PdfFileLayout, DocumentWithoutPagesRaisesGetPage) {
  TPdfDocument doc;
  TMemoryByteStream out;
  // With no page, saving throws "GetPage" before a byte is written, and the writer is cleared
  // afterwards as well.
  ExpectError([&] { doc.SaveToStream(out); }, "GetPage");
  EXPECT_EQ(out.Data(), "");
  EXPECT_EQ(doc.SaveToStreamWriter(), nullptr);
}

TEST(PdfFileLayout, ThreeStepSaveWritesFlushedObjectsFirst) {
  certfill::testing::TempDir dir;
  TPdfDocument doc;
  doc.SetDefaultPageLandscape(true);
  doc.AddPage();
  TPdfPage* second = doc.AddPage();
  // Long enough to be deflated.
  for (int i = 0; i < 20; ++i) doc.Canvas().Contents()->Writer().Add("0 0 m 842 595 l S\n");

  TMemoryByteStream out;
  // Each step of the three-step save checks its order: a flush or end before Begin, and a second
  // Begin, throw with the call's name.
  ExpectError([&] { doc.SaveToStreamDirectPageFlush(false); }, "SaveToStreamDirectPageFlush");
  ExpectError([&] { doc.SaveToStreamDirectEnd(); }, "SaveToStreamDirectEnd");
  doc.SaveToStreamDirectBegin(out);
  ExpectError([&] { doc.SaveToStreamDirectBegin(out); }, "SaveToStreamDirectBegin called twice");
  doc.SaveToStreamDirectPageFlush(false);  // the two content streams, not held back
  doc.SaveToStreamDirectPageFlush(true);   // now the current page too
  // The flush with true writes the current page dictionary, so it is no longer held for the end.
  EXPECT_FALSE(second->SaveAtTheEnd());
  doc.SaveToStreamDirectEnd();
  const std::string& file = out.Data();

  std::vector<int> order;
  // Object numbers in file order, read as the digits between the preceding newline and " 0 obj\n".
  for (size_t pos = file.find(" 0 obj\n"); pos != std::string::npos;
       pos = file.find(" 0 obj\n", pos + 1)) {
    size_t start = file.rfind('\n', pos) + 1;
    order.push_back(std::stoi(file.substr(start, pos - start)));
  }
  // Content streams 5 and 7 come from the first flush and page 6 from the second; the catalog,
  // info, page tree and first page 4 follow at the end.
  EXPECT_EQ(order, (std::vector<int>{5, 7, 6, 1, 2, 3, 4}));
  EXPECT_NE(file.find("<</Length "), std::string::npos);
  // The text after "stream\n" starts with "x", the usual first byte of a zlib stream, so the
  // content really was deflated.
  EXPECT_NE(file.find("/Filter/FlateDecode>>\nstream\nx"), std::string::npos);
  EXPECT_EQ(file.substr(file.size() - 6), "%%EOF\n");

  certfill::testing::WriteFile(dir / "direct.pdf", file);
  // The written file must come back from the qpdf check with nothing reported.
  EXPECT_EQ(certfill::testing::QpdfProblems(dir / "direct.pdf"), "");
}

TEST(PdfFileLayout, NewDocStartsOver) {
  TPdfDocument doc;
  doc.AddPage();
  doc.NewDoc();
  // NewDoc returns to the state after construction: three objects, no pages, no canvas page, and
  // numbering starts at 4 again.
  EXPECT_EQ(doc.Xref().ItemCount(), 4);
  EXPECT_TRUE(doc.RawPages().empty());
  EXPECT_EQ(doc.Canvas().Page(), nullptr);
  EXPECT_EQ(doc.AddPage()->ObjectNumber(), 4);
}

// A document derived the way the drawing layer derives its own: its page class is used, and
// the virtual save operations can be replaced.
class TestPage : public TPdfPage {
 public:
  using TPdfPage::TPdfPage;
};

// Counts the calls to PrepareFontsForSaving and makes AddPage create a TestPage, so the test can
// see that both overrides are used.
class TestDocument : public TPdfDocument {
 public:
  int fontPreparations = 0;

 protected:
  std::unique_ptr<TPdfPage> CreatePage() override { return std::make_unique<TestPage>(*this); }
  void PrepareFontsForSaving() override { ++fontPreparations; }
};

TEST(PdfDocument, DerivedClassesPlugIn) {
  TestDocument doc;
  auto* page = dynamic_cast<TestPage*>(doc.AddPage());
  ASSERT_NE(page, nullptr);
  SaveToString(doc);
  // One save prepares the fonts exactly once.
  EXPECT_EQ(doc.fontPreparations, 1);
}

}  // namespace
}  // namespace certfill::pdf
