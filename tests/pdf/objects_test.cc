// The object model: written forms, containers, placeholders, streams, the table.
#include <gtest/gtest.h>
#include <zlib.h>

#include "pdf/array.h"
#include "pdf/dict.h"
#include "pdf/errors.h"
#include "pdf/object.h"
#include "pdf/stream.h"
#include "pdf/text.h"
#include "pdf/xref.h"
#include "tests/pdf/pdf_test_util.h"

namespace certfill::pdf {
namespace {

using testing::Serialized;
using testing::Written;

// Each case gives the exact bytes written and whether the object can follow another without a
// separating space. Objects that begin with a delimiter do not need one.
TEST(PdfObjects, WrittenForms) {
  struct Case {
    std::unique_ptr<TPdfObject> obj;
    std::string written;
    bool spaceNotNeeded;
  };
  std::vector<Case> cases;
  auto add = [&](std::unique_ptr<TPdfObject> o, std::string w, bool s) {
    cases.push_back({std::move(o), std::move(w), s});
  };
  add(std::make_unique<TPdfNull>(), "null", false);
  add(std::make_unique<TPdfBoolean>(false), "false", false);
  add(std::make_unique<TPdfBoolean>(true), "true", false);
  add(std::make_unique<TPdfNumber>(-5), "-5", false);
  add(std::make_unique<TPdfReal>(2.0), "2", false);
  add(std::make_unique<TPdfReal>(1.5), "1.5", false);
  // Reals are written with two decimals, so 0.004 becomes 0.
  add(std::make_unique<TPdfReal>(0.004), "0", false);
  add(std::make_unique<TPdfText>("a(b)c\\d"), "(a\\(b\\)c\\\\d)", true);
  add(std::make_unique<TPdfText>("line\nfeed"), "(line\\nfeed)", true);
  add(std::make_unique<TPdfText>("\xC0\xE1"), "(\xC0\xE1)", true);  // 8-bit text stays literal
  // The explicit length keeps the zero byte, which is written as the octal escape \000.
  add(std::make_unique<TPdfClearText>("x)\0", 3), "(x\\)\\000)", true);
  add(std::make_unique<TPdfRawText>("0 0 1"), "0 0 1", false);
  // A '#' inside a name must itself be escaped, as #23.
  add(std::make_unique<TPdfName>("A#B"), "/A#23B", true);
  add(std::make_unique<TPdfName>("\xC4"), "/#C4", true);
  add(std::make_unique<TPdfTextString>(u"vevuzidivoz"), "(vevuzidivoz)", true);
  // Text that cannot be written in one byte per character goes out as UTF-16BE hex after the FEFF
  // mark. Here the four characters are 0410, 0431, 0020 and 0063.
  add(std::make_unique<TPdfTextString>(u"\u0410\u0431 c"), "<FEFF0410043100200063>", true);
  add(std::make_unique<TPdfTextString>(u""), "()", true);
  // The é (C3 A9 in UTF-8) fits in one byte, so the string stays literal with E9 and the
  // parentheses escaped.
  add(std::make_unique<TPdfTextUTF8>("caf\xC3\xA9 (1)"), "(caf\xE9 \\(1\\))", true);
  add(std::make_unique<TPdfTextUTF8>("\xE2\x82\xAC"), "<FEFF20AC>", true);  // U+20AC > U+00FF
  add(std::make_unique<TPdfTextUTF8>("\xC2\x80"), "<FEFF0080>", true);  // 0x80 is the euro in 1252
  add(std::make_unique<TPdfVirtualObject>(12), "12 0 R", false);
  add(std::make_unique<TPdfArray>(), "[]", true);
  add(std::make_unique<TPdfDictionary>(), "<<>>", true);
  for (Case& c : cases) {
    EXPECT_EQ(Serialized(*c.obj), c.written);
    EXPECT_EQ(c.obj->SpaceNotNeeded(), c.spaceNotNeeded) << c.written;
  }
}

TEST(PdfObjects, TextStringKeepsUtf16) {
  // U+1F600 lies above the 16-bit range. It is kept as the surrogate pair D83D DE00, and in UTF-8
  // it takes four bytes.
  TPdfTextString s(u"\u0410\U0001F600");
  EXPECT_EQ(s.Value(), u"\u0410\U0001F600");
  EXPECT_EQ(s.ValueUTF8(), "\xD0\x90\xF0\x9F\x98\x80");
  EXPECT_EQ(Serialized(s), "<FEFF0410D83DDE00>");
}

TEST(PdfObjects, ContainersSpaceOnlyWhereNeeded) {
  TPdfArray mixed;
  mixed.AddItem(std::make_unique<TPdfNumber>(1));
  mixed.AddItem(std::make_unique<TPdfName>("A"));
  mixed.AddItem(std::make_unique<TPdfNumber>(2));
  mixed.AddItem(std::make_unique<TPdfText>("x"));
  mixed.AddItem(std::make_unique<TPdfNumber>(3));
  mixed.AddItem(std::make_unique<TPdfArray>());
  mixed.AddItem(std::make_unique<TPdfBoolean>(true));
  // A space is added only where the next item would otherwise run into a number or keyword. Names,
  // strings and arrays follow directly.
  EXPECT_EQ(Serialized(mixed), "[1/A 2(x) 3[] true]");  // the space depends on the item itself
  EXPECT_EQ(Serialized(*TPdfArray::CreateNames(nullptr, {"PDF", "Text", "ImageC"})),
            "[/PDF/Text/ImageC]");
  TPdfArray box(nullptr, {0, 0, 842, 595});
  EXPECT_EQ(Serialized(box), "[0 0 842 595]");
  const uint16_t words[] = {1, 65535};
  TPdfArray wordArray(nullptr, std::span<const uint16_t>(words));
  EXPECT_EQ(Serialized(wordArray), "[1 65535]");
  const double reals[] = {0.5, 2, 1.005};
  // The double nearest 1.005 lies just below it, so two decimals give 1.
  EXPECT_EQ(Serialized(*TPdfArray::CreateReals(nullptr, reals)), "[0.5 2 1]");
}

TEST(PdfObjects, DictionaryWithEveryKindOfValue) {
  TPdfXref xref;
  // The table numbers objects from 1 in the order they are added, so the third dictionary gets
  // number 3.
  xref.AddObject(std::make_unique<TPdfNull>());
  xref.AddObject(std::make_unique<TPdfNull>());
  TPdfObject* third = xref.AddObject(std::make_unique<TPdfDictionary>());
  ASSERT_EQ(third->ObjectNumber(), 3);

  TPdfDictionary d(&xref);
  d.AddItem("A", 1);
  d.AddItem("B", "C");
  d.AddItem("D", std::make_unique<TPdfArray>(nullptr, std::initializer_list<int32_t>{1, 2}));
  // Adding a numbered object stores a reference, written as 3 0 R. The lookups below resolve it
  // back to the object.
  d.AddItem("E", third);
  d.AddItem("F", std::make_unique<TPdfBoolean>(true));
  EXPECT_EQ(Serialized(d), "<</A 1/B/C/D[1 2]/E 3 0 R/F true>>");
  // The reference resolves to the object itself.
  EXPECT_EQ(d.ValueByName("E"), third);
  EXPECT_EQ(d.PdfDictionaryByName("E"), third);
  // The stored item itself is the reference placeholder.
  EXPECT_EQ(d.Items(3)->Value()->ObjectType(), otVirtualObject);

  TPdfDictionary raw;
  raw.AddItem("C", std::make_unique<TPdfRawText>("0 0 1"));
  EXPECT_EQ(Serialized(raw), "<</C 0 0 1>>");
}

TEST(PdfObjects, DictionaryReplaceMovesKeyToEnd) {
  TPdfDictionary d;
  d.AddItem("Type", "Pages");
  d.AddItem("Count", 1);
  d.AddItem("Kids", std::make_unique<TPdfArray>());
  // Adding an existing key replaces its value and moves the key to the end, so the count stays at
  // 3.
  d.AddItem("Count", 2);
  EXPECT_EQ(Serialized(d), "<</Type/Pages/Kids[]/Count 2>>");
  EXPECT_EQ(d.ItemCount(), 3);
  EXPECT_EQ(d.TypeOf(), "Pages");
  d.RemoveItem("Type");
  // Removing a key that is absent does nothing.
  d.RemoveItem("Absent");
  EXPECT_EQ(d.TypeOf(), "");
  EXPECT_EQ(Serialized(d), "<</Kids[]/Count 2>>");
}

TEST(PdfObjects, DictionaryLookups) {
  TPdfDictionary d;
  d.AddItem("N", 7);
  d.AddItem("R", std::make_unique<TPdfReal>(0.5));
  d.AddItemText("T", "text");
  d.AddItemTextUTF8("U", "\xD0\x90");
  d.AddItemTextString("S", u"\u0410");
  // The third argument marks the item as internal: it can be looked up but is left out when the
  // dictionary is written, as the serialized form below shows.
  d.AddItem("Widths", std::make_unique<TPdfArray>(), true);
  EXPECT_EQ(d.PdfNumberByName("N")->Value(), 7);
  EXPECT_EQ(d.PdfRealByName("R")->Value(), 0.5);
  EXPECT_EQ(d.PdfTextValueByName("T"), "text");
  EXPECT_EQ(d.PdfTextUTF8ValueByName("U"), "\xD0\x90");
  EXPECT_EQ(d.PdfTextStringValueByName("S"), u"\u0410");
  EXPECT_EQ(d.PdfNumberByName("T"), nullptr);  // wrong class
  EXPECT_EQ(d.ValueByName("n"), nullptr);      // keys are case-sensitive
  EXPECT_EQ(d.PdfTextValueByName("missing"), "");
  EXPECT_NE(d.PdfArrayByName("Widths"), nullptr);  // internal: found, never written
  EXPECT_EQ(Serialized(d), "<</N 7/R 0.5/T(text)/U<FEFF0410>/S<FEFF0410>>>");
  // Items returns null for an index past the end.
  EXPECT_EQ(d.Items(99), nullptr);
}

TEST(PdfObjects, DictionaryRefusals) {
  TPdfDictionary d;
  d.AddItem("Keep", 1);
  try {
    d.AddItem("Keep", static_cast<TPdfObject*>(nullptr));
    FAIL() << "no exception";
  } catch (const EPdfInvalidValue& e) {
    EXPECT_STREQ(e.what(), "TPdfDictionaryElement");
  }
  EXPECT_THROW(d.AddItem("Keep", std::unique_ptr<TPdfObject>()), EPdfInvalidValue);
  TPdfNumber direct(3);
  // A direct object not owned by the dictionary is refused with a different error type from the
  // null pointer.
  EXPECT_THROW(d.AddItem("Keep", &direct), EPdfInvalidOperation);
  EXPECT_EQ(Serialized(d), "<</Keep 1>>");  // a refused value leaves the old element
}

TEST(PdfObjects, ArrayPlaceholdersAndDirectObjects) {
  TPdfXref xref;
  TPdfObject* indirect = xref.AddObject(std::make_unique<TPdfDictionary>());
  TPdfArray a(&xref);
  // Each add of an indirect object creates a new placeholder, so the same object can appear twice.
  EXPECT_EQ(a.AddItem(indirect), 0);
  EXPECT_EQ(a.AddItem(indirect), 1);  // a new placeholder each time
  EXPECT_EQ(a.ItemCount(), 2);
  EXPECT_NE(a.RawItem(0), a.RawItem(1));
  EXPECT_EQ(a.Items(0), indirect);
  EXPECT_EQ(a.Items(1), indirect);

  int index = a.AddItem(std::make_unique<TPdfNumber>(5));
  TPdfObject* direct = a.Items(index);
  // A direct object already in the array is not added again; its existing index is returned.
  EXPECT_EQ(a.AddItem(direct), index);  // already there: nothing added
  // Inserting that same direct object also leaves the array unchanged: the count stays 3 and the 5
  // stays last.
  a.InsertItem(0, direct);
  EXPECT_EQ(a.ItemCount(), 3);
  EXPECT_EQ(Serialized(a), "[1 0 R 1 0 R 5]");

  a.InsertItem(0, std::make_unique<TPdfName>("First"));
  EXPECT_EQ(Serialized(a), "[/First 1 0 R 1 0 R 5]");
  EXPECT_NE(a.FindName("First"), nullptr);
  EXPECT_TRUE(a.RemoveName("First"));
  EXPECT_FALSE(a.RemoveName("First"));
  // The array has four items here, so index 7 gives null.
  EXPECT_EQ(a.Items(7), nullptr);

  TPdfNumber stranger(1);
  // A direct object that the array does not own is refused.
  EXPECT_THROW(a.AddItem(&stranger), EPdfInvalidOperation);
  // Without an object manager a placeholder resolves to nothing.
  TPdfArray orphan;
  orphan.AddItem(indirect);
  EXPECT_EQ(orphan.Items(0), nullptr);
  EXPECT_EQ(Serialized(orphan), "[1 0 R]");
}

TEST(PdfObjects, IndirectObjectsAndTheTable) {
  TPdfXref xref;
  // The table starts with entry 0 only, and that entry holds no object.
  EXPECT_EQ(xref.ItemCount(), 1);
  EXPECT_EQ(xref.GetObject(0), nullptr);
  auto* dict = xref.AddObject(std::make_unique<TPdfDictionary>());
  EXPECT_EQ(dict->ObjectNumber(), 1);
  EXPECT_EQ(dict->ObjectType(), otIndirectObject);
  EXPECT_EQ(xref.GetObject(1), dict);
  EXPECT_EQ(xref.GetObject(2), nullptr);
  EXPECT_EQ(xref.GetObject(-1), nullptr);
  EXPECT_EQ(Serialized(*dict), "1 0 R");
  // WriteValueTo writes the full numbered object body, while WriteTo writes only the reference.
  EXPECT_EQ(Written([&](TPdfWrite& w) { dict->WriteValueTo(w); }), "1 0 obj\n<<>>\nendobj\n");

  try {
    xref.AddObject(std::unique_ptr<TPdfObject>());
    FAIL() << "no exception";
  } catch (const EPdfInvalidOperation& e) {
    EXPECT_STREQ(e.what(), "AddObject");
  }
  auto numbered = std::make_unique<TPdfNumber>(1);
  numbered->SetObjectNumber(9);
  // An object that already has a number cannot be added again.
  EXPECT_THROW(xref.AddObject(std::move(numbered)), EPdfInvalidOperation);

  TPdfNumber direct(4);
  try {
    // An unnumbered object has no body to write, so WriteValueTo throws.
    Written([&](TPdfWrite& w) { direct.WriteValueTo(w); });
    FAIL() << "no exception";
  } catch (const EPdfInvalidOperation& e) {
    EXPECT_STREQ(e.what(), "WriteValueTo");
  }
  direct.SetObjectNumber(0);
  EXPECT_EQ(direct.ObjectType(), otDirectObject);
}

TEST(PdfObjects, CrossReferenceLines) {
  TPdfXref xref;
  xref.AddObject(std::make_unique<TPdfNull>());
  xref.AddObject(std::make_unique<TPdfNull>());
  xref.Items(1).SetByteOffset(9);
  xref.Items(2).SetByteOffset(1234567890);
  // Every line is 20 bytes: a 10-digit offset, a space, a 5-digit generation, a space, the entry
  // type, a space and a newline. Entry 0 is free with generation 65535.
  const std::string table = Written([&](TPdfWrite& w) { xref.WriteTo(w); });
  EXPECT_EQ(table,
            "xref\n0 3\n"
            "0000000000 65535 f \n"
            "0000000009 00000 n \n"
            "1234567890 00000 n \n");
  EXPECT_EQ(Written([&](TPdfWrite& w) { xref.Items(0).SaveToPdfWrite(w); }).size(), 20u);
  EXPECT_EQ(xref.Items(0).EntryType(), PDF_FREE_ENTRY);
  EXPECT_EQ(xref.Items(0).GenerationNumber(), PDF_MAX_GENERATION_NUM);
}

// size is the most the output may hold. If the data inflates to more than that, uncompress fails
// the expectation. Otherwise the string is cut to the length it reports.
std::string Inflate(const std::string& data, size_t size) {
  std::string out(size, '\0');
  uLongf len = size;
  EXPECT_EQ(uncompress(reinterpret_cast<Bytef*>(out.data()), &len,
                       reinterpret_cast<const Bytef*>(data.data()), data.size()),
            Z_OK);
  out.resize(len);
  return out;
}

// A stream starts with the FlateDecode filter. Content under 100 bytes is written raw, and the
// filter is dropped from then on.
TEST(PdfStreams, ShortContentStaysUncompressed) {
  TPdfStream s(nullptr);
  EXPECT_EQ(s.Filter(), "FlateDecode");
  const std::string content(99, 'q');
  s.Writer().Add(content);
  EXPECT_EQ(Serialized(s), "<</Length 99>>\nstream\n" + content + "\nendstream");
  EXPECT_EQ(s.Filter(), "");  // lost for good
  EXPECT_EQ(s.Attributes().ValueByName("Filter"), nullptr);
}

TEST(PdfStreams, ContentOfHundredBytesIsDeflated) {
  TPdfStream s(nullptr);
  std::string content;
  // Drawing-like lines "0 0 m", "1 0 m" and so on, cut to exactly 100 bytes, the smallest size
  // that gets deflated.
  for (int i = 0; content.size() < 100; ++i) content += std::to_string(i) + " 0 m\n";
  content.resize(100);
  s.Writer().Add(content);
  const std::string written = Serialized(s);

  const std::string expected = CompressFlate(content);
  const std::string head =
      "<</Length " + std::to_string(expected.size()) + "/Filter/FlateDecode>>\nstream\n";
  EXPECT_EQ(written, head + expected + "\nendstream");
  // A zlib header: deflate with a 32 KiB window, check bits right.
  EXPECT_EQ(expected[0], '\x78');
  // The zlib header rule: the first two bytes read as a big-endian number must be a multiple of
  // 31.
  EXPECT_EQ((0x78 * 256 + static_cast<unsigned char>(expected[1])) % 31, 0);
  EXPECT_EQ(Inflate(expected, 200), content);

  // Writing consumed the content.
  EXPECT_EQ(Serialized(s), "<</Length 0/Filter/FlateDecode>>\nstream\n\nendstream");
}

TEST(PdfStreams, RestartWritesTheNewContentOnly) {
  // Deflated first, then restarted with content too short to deflate: no stale filter.
  TPdfStream s(nullptr);
  s.Writer().Add(std::string(100, 'q'));
  EXPECT_NE(Serialized(s).find("/Filter/FlateDecode"), std::string::npos);
  s.Writer().Add("left over");
  // Restart discards the "left over" text and restores the filter. The new 5-byte content is then
  // too short to deflate, so no filter appears.
  s.Restart();
  EXPECT_EQ(s.Filter(), "FlateDecode");
  s.Writer().Add("0 0 m");
  EXPECT_EQ(Serialized(s), "<</Length 5>>\nstream\n0 0 m\nendstream");
}

TEST(PdfStreams, LargeContentRoundTrips) {
  std::string content;
  for (int i = 0; i < 20000; ++i) content += std::to_string(i * 7919 % 10007) + " ";
  EXPECT_EQ(Inflate(CompressFlate(content), content.size()), content);
  EXPECT_EQ(Inflate(CompressFlate(""), 1), "");
}

}  // namespace
}  // namespace certfill::pdf
