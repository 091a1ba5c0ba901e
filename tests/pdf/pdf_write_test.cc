// TPdfWrite: number formats, escapes, hex writers and buffering, byte for byte.
#include "pdf/pdf_write.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <locale>
#include <random>
#include <vector>

#include "pdf/byte_stream.h"
#include "tests/pdf/pdf_test_util.h"
#include "tests/support/test_support.h"

namespace certfill::pdf {
namespace {

using testing::Written;

TEST(PdfWriteIntegers, PlainPaddedAndSpaced) {
  struct Case {
    int64_t value;
    const char* plain;
  };
  for (const Case& c : std::vector<Case>{{0, "0"},
                                         {9, "9"},
                                         {10, "10"},
                                         {99, "99"},
                                         {100, "100"},
                                         {999, "999"},
                                         {1000, "1000"},
                                         {-1, "-1"},
                                         {-5, "-5"},
                                         {2147483647, "2147483647"},
                                         {-2147483648LL, "-2147483648"}}) {
    EXPECT_EQ(Written([&](TPdfWrite& w) { w.Add(c.value); }), c.plain);
    EXPECT_EQ(Written([&](TPdfWrite& w) { w.AddWithSpace(c.value); }), std::string(c.plain) + " ");
  }
  // A width pads the number with zeros on the left and always adds a space.
  EXPECT_EQ(Written([](TPdfWrite& w) { w.Add(17, 10); }), "0000000017 ");
  EXPECT_EQ(Written([](TPdfWrite& w) { w.Add(65535, 5); }), "65535 ");
  // A negative value with a width is written as zeros.
  EXPECT_EQ(Written([](TPdfWrite& w) { w.Add(-1, 10); }), "0000000000 ");
  EXPECT_EQ(Written([](TPdfWrite& w) { w.Add(0, 5); }), "00000 ");
  // More digits than asked for are kept whole rather than cut.
  EXPECT_EQ(Written([](TPdfWrite& w) { w.Add(123456, 5); }), "123456 ");
}

TEST(PdfWriteReals, TwoDecimalsTrimmed) {
  struct Case {
    double value;
    const char* plain;
    const char* spaced;
  };
  // Two decimals at most, with trailing zeros and a bare point trimmed. The plain form keeps "-0"
  // for small negatives, while the spaced form writes "0 " for any magnitude below 0.01.
  for (const Case& c :
       std::vector<Case>{{0.004, "0", "0 "},
                         {-0.004, "-0", "0 "},
                         {0.01, "0.01", "0.01 "},
                         {-0.01, "-0.01", "-0.01 "},
                         {0.0100001, "0.01", "0.01 "},
                         {100.0, "100", "100 "},
                         // Below 0.01 the spaced form is "0 " even where rounding would give
                         // 0.01: the page mapping writes 0.0079 as "0 ".
                         {0.006, "0.01", "0 "},
                         {-0.006, "-0.01", "0 "},
                         {0.0079, "0.01", "0 "},
                         {0.0099999, "0.01", "0 "},
                         {99.999, "100", "100 "},
                         {12.5, "12.5", "12.5 "},
                         {0.1, "0.1", "0.1 "},
                         {1.005, "1", "1 "},
                         {3.14159, "3.14", "3.14 "},
                         {2, "2", "2 "},
                         {1.5, "1.5", "1.5 "},
                         {0.25, "0.25", "0.25 "},
                         {0.125, "0.13", "0.13 "},
                         {-0.125, "-0.13", "-0.13 "},
                         {2.675, "2.67", "2.67 "},
                         {-3.25, "-3.25", "-3.25 "},
                         {842, "842", "842 "},
                         {0.0, "0", "0 "},
                         {-0.0, "0", "0 "},
                         {10.0, "10", "10 "},
                         {10.5, "10.5", "10.5 "},
                         {-99.995, "-100", "-100 "},
                         {841.8897637795276, "841.89", "841.89 "},
                         {1e20, "100000000000000000000", "100000000000000000000 "}}) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(Written([&](TPdfWrite& w) { w.Add(c.value); }), c.plain);
    EXPECT_EQ(Written([&](TPdfWrite& w) { w.AddWithSpace(c.value); }), c.spaced);
  }
  // A float argument goes through the same path.
  EXPECT_EQ(Written([](TPdfWrite& w) { w.AddWithSpace(11.055f); }), "11.06 ");
  // PDF has no NaN or infinity; they must not produce garbage.
  EXPECT_EQ(Written([](TPdfWrite& w) { w.Add(std::nan("")); }), "0");
  EXPECT_EQ(Written([](TPdfWrite& w) { w.Add(HUGE_VAL); }), "0");
}

TEST(PdfWriteReals, FixedDecimals) {
  EXPECT_EQ(Written([](TPdfWrite& w) { w.AddWithSpace(1.0, 6); }), "1.000000 ");
  EXPECT_EQ(Written([](TPdfWrite& w) { w.AddWithSpace(0.28346458, 6); }), "0.283465 ");
  // With fixed decimals the minus sign of a tiny negative is kept, unlike the two-decimal spaced
  // form.
  EXPECT_EQ(Written([](TPdfWrite& w) { w.AddWithSpace(-0.0000001, 6); }), "-0.000000 ");
  // Zero decimals round half away from zero: 2.5 becomes 3.
  EXPECT_EQ(Written([](TPdfWrite& w) { w.AddWithSpace(2.5, 0); }), "3 ");
  EXPECT_EQ(Written([](TPdfWrite& w) { w.AddWithSpace(1.5, 2); }), "1.50 ");
  EXPECT_EQ(FormatPdfFixed(2.675, 3), "2.675");
  EXPECT_EQ(FormatPdfFixed(0.0005, 3), "0.001");
  EXPECT_EQ(FormatPdfFixed(999.9999, 2), "1000.00");
}

// The short way in integers against the long way from the digits, on the values a page is
// written with (drawing units mapped to points, sizes, colours), on the halves and their
// neighbours where rounding turns, and on values spread over every magnitude.
TEST(PdfWriteReals, ShortWayMatchesTheDigits) {
  std::vector<double> values = {0,
                                -0.0,
                                0x1p-11,
                                std::nextafter(0x1p-11, 0.0),
                                0x1p29,
                                -0x1p29,
                                std::nextafter(0x1p29, 0.0),
                                999.995,
                                0.125,
                                2.675,
                                1e-300,
                                1e300,
                                595.2756,
                                -0.004999};
  for (int unit = -3000; unit <= 3000; ++unit) {
    // Each drawing unit is mapped to points in float, along with its distance from 595 and the
    // fraction unit / 255 used for colours.
    const float x = static_cast<float>(unit) * 72.0f / 254.0f;
    values.push_back(x);
    values.push_back(595.0f - x);
    values.push_back(static_cast<float>(unit) / 255.0f);
  }
  // Every seventh half-thousandth is tested together with its two neighbouring doubles, plus a
  // value on each hundredth-plus-half.
  for (int k = -200000; k <= 200000; k += 7) {
    const double half = (k + 0.5) / 1000.0;
    values.push_back(half);
    values.push_back(std::nextafter(half, 1e10));
    values.push_back(std::nextafter(half, -1e10));
    values.push_back(k / 100.0 + 0.005);
  }
  // A fixed seed keeps the random values the same on every run.
  std::mt19937_64 random(20260613);
  std::uniform_real_distribution<double> exponent(-5.0, 10.0);
  for (int i = 0; i < 200000; ++i) {
    // Magnitudes from 1e-5 to 1e10, spread evenly on a log scale and alternating in sign.
    const double v = std::pow(10.0, exponent(random));
    values.push_back(i % 2 ? v : -v);
  }
  int checked = 0;
  for (double v : values) {
    for (int decimals : {0, 1, 2, 3}) {
      ASSERT_EQ(FormatPdfFixed(v, decimals), FormatPdfFixedFromDigits(v, decimals))
          << std::hexfloat << v << " with " << decimals << " decimals";
      ++checked;
    }
  }
  // Each value is checked at four decimal counts, so the loop must run more than a million
  // comparisons.
  EXPECT_GT(checked, 1000000);
}

TEST(PdfWriteColors, RgbAndSystemColours) {
  EXPECT_EQ(Written([](TPdfWrite& w) { w.AddColorStr(0x0000FF); }), "1 0 0 ");
  EXPECT_EQ(Written([](TPdfWrite& w) { w.AddColorStr(0x00FF00); }), "0 1 0 ");
  EXPECT_EQ(Written([](TPdfWrite& w) { w.AddColorStr(0); }), "0 0 0 ");
  EXPECT_EQ(Written([](TPdfWrite& w) { w.AddColorStr(0xFFFFFF); }), "1 1 1 ");
  // 0x80 / 255 is about 0.502, which two decimals write as 0.5.
  EXPECT_EQ(Written([](TPdfWrite& w) { w.AddColorStr(0x808080); }), "0.5 0.5 0.5 ");
  // clWindow (COLOR_WINDOW = 5) and clWindowText (8) of the platform.
  EXPECT_EQ(Written([](TPdfWrite& w) { w.AddColorStr(static_cast<int32_t>(0x80000005u)); }),
            "1 1 1 ");
  EXPECT_EQ(Written([](TPdfWrite& w) { w.AddColorStr(static_cast<int32_t>(0x80000008u)); }),
            "0 0 0 ");
}

TEST(PdfWriteEscapes, LiteralString) {
  EXPECT_EQ(Written([](TPdfWrite& w) { w.AddEscapeContent("a(b)c\\d"); }), "a\\(b\\)c\\\\d");
  EXPECT_EQ(Written([](TPdfWrite& w) { w.AddEscapeContent(std::string_view("x\0y", 3)); }),
            "x\\000y");
  EXPECT_EQ(Written([](TPdfWrite& w) { w.AddEscapeContent("\b\t\n\f\r"); }), "\\b\\t\\n\\f\\r");
  // Everything else passes unchanged, control bytes and high bytes included.
  const std::string plain("\x01\x07\x0B\x1F\x80\xC0\xFF", 7);
  EXPECT_EQ(Written([&](TPdfWrite& w) { w.AddEscapeContent(plain); }), plain);
  // Only the first two bytes, "(a", are taken.
  EXPECT_EQ(Written([](TPdfWrite& w) { w.AddEscape("(abc", 2); }), "\\(a");
}

TEST(PdfWriteEscapes, Name) {
  struct Case {
    std::string in, out;
  };
  for (const Case& c :
       std::vector<Case>{{"A#B", "A#23B"},
                         {"\xC4", "#C4"},
                         {"\x7F", "#7F"},
                         {"TimesNewRoman,Bold", "TimesNewRoman,Bold"},
                         {"a/b%c(d)e<f>g[h]i{j}k", "a#2Fb#25c#28d#29e#3Cf#3Eg#5Bh#5Di#7Bj#7Dk"},
                         {"\x01\x1F", "#01#1F"},
                         {std::string("AB\0C", 4), "AB"}}) {
    EXPECT_EQ(Written([&](TPdfWrite& w) { w.AddEscapeName(c.in); }), c.out) << c.in;
  }
}

TEST(PdfWriteEscapes, TextOperatorMarksUsedBytes) {
  TPdfWinAnsiUsed used;
  EXPECT_EQ(Written([&](TPdfWrite& w) { w.AddEscapeText("a(\xA0)\\\n", &used); }),
            "a\\( \\)\\\\\n");
  EXPECT_TRUE(used.test(0xA0));
  EXPECT_TRUE(used.test('a'));
  EXPECT_TRUE(used.test('\n'));
  EXPECT_FALSE(used.test('b'));
  EXPECT_EQ(used.count(), 6u);
  // Stops at a zero byte; works without a font.
  EXPECT_EQ(Written([](TPdfWrite& w) { w.AddEscapeText(std::string_view("ab\0c", 4), nullptr); }),
            "ab");
}

TEST(PdfWriteHex, BytesWordsAndUnicode) {
  EXPECT_EQ(Written([](TPdfWrite& w) { w.AddHex(std::string_view("\x00\xAB\xFF\x10", 4)); }),
            "00ABFF10");
  EXPECT_EQ(Written([](TPdfWrite& w) { w.AddHex4(160); }), "00A0");
  EXPECT_EQ(Written([](TPdfWrite& w) { w.AddHex4(0xFEFF); }), "FEFF");
  EXPECT_EQ(Written([](TPdfWrite& w) { w.AddUnicodeHex(u"\u0410A\U0001F600"); }),
            "04100041D83DDE00");
  // No document: Windows-1252.
  EXPECT_EQ(Written([](TPdfWrite& w) { w.AddToUnicodeHex("\xC0\x80z"); }), "00C020AC007A");
  // A long input crosses the buffer boundary many times.
  std::string bin(1000, '\xA5'), hex;
  for (int i = 0; i < 1000; ++i) hex += "A5";
  EXPECT_EQ(Written([&](TPdfWrite& w) { w.AddHex(bin); }), hex);
}

TEST(PdfWriteHex, RgbPixels) {
  const uint8_t pixels[] = {1, 2, 3, 0, 4, 5, 6, 0};  // blue, green, red, padding
  // Each four-byte pixel is written as red, green, blue, and its padding byte is dropped.
  EXPECT_EQ(Written([&](TPdfWrite& w) { w.AddRGB(pixels, 4, 2); }),
            std::string("\x03\x02\x01\x06\x05\x04", 6));
}

// Records each write the destination receives.
class RecordingStream : public TMemoryByteStream {
 public:
  using TMemoryByteStream::TMemoryByteStream;
  // Records the length of each write so the tests can see when the writer flushes.
  void Write(const void* data, size_t len) override {
    writes.push_back(len);
    TMemoryByteStream::Write(data, len);
  }
  std::vector<size_t> writes;
};

TEST(PdfWriteBuffering, PositionCountsBufferedBytes) {
  RecordingStream dest(std::string(100, 'x'));
  TPdfWrite w(nullptr, dest);
  // The position starts at the 100 bytes already in the stream and then counts buffered bytes that
  // have not yet reached it.
  EXPECT_EQ(w.Position(), 100);
  w.Add("abcde");
  EXPECT_EQ(w.Position(), 105);
  EXPECT_TRUE(dest.writes.empty());
  EXPECT_EQ(w.ToPDFString(), "abcde");  // nothing flushed: the buffer, which stays
  EXPECT_EQ(w.Position(), 105);
  w.Save();
  EXPECT_EQ(dest.Data(), std::string(100, 'x') + "abcde");
  // After Save, ToPDFString returns the whole stream, not just the buffer.
  EXPECT_EQ(w.ToPDFString(), std::string(100, 'x') + "abcde");
}

TEST(PdfWriteBuffering, LargeBlockBypassesTheBuffer) {
  RecordingStream dest;
  TPdfWrite w(nullptr, dest);
  w.Add(std::string(20, 'a'));
  const std::string block(10000, 'b');
  w.Add(block.data(), block.size());
  // The buffered 20 bytes are flushed first, so the order is kept. The large block then goes
  // through in one write.
  EXPECT_EQ(dest.writes, (std::vector<size_t>{20, 10000}));
  EXPECT_EQ(w.Position(), 10020);
  EXPECT_EQ(dest.Data(), std::string(20, 'a') + block);
}

// The bytes reaching the destination do not depend on where the buffer boundaries fall.
TEST(PdfWriteBuffering, OutputIndependentOfBufferState) {
  auto sequence = [](TPdfWrite& w) {
    for (int i = 0; i < 60; ++i) {
      w.AddWithSpace(i * 0.37).Add(i * 1234567).Add(' ').Add(i, 10);
      w.AddEscapeContent("(x)\n").AddEscapeName("a b#").AddHex4(static_cast<uint16_t>(i));
      w.AddColorStr(i * 0x010203).AddWithSpace(-i / 7.0, 4);
    }
  };
  const std::string reference = Written(sequence);
  // Padding by every offset up to the buffer size makes each write in the sequence fall across a
  // buffer boundary at some point.
  for (size_t pad = 0; pad < TPdfWrite::kBufferSize; ++pad) {
    std::string out = Written([&](TPdfWrite& w) {
      w.Add(std::string(pad, '.'));
      sequence(w);
    });
    ASSERT_EQ(out.substr(pad), reference) << "pad " << pad;
  }
}

// Tries to switch the C and C++ locales to one with a decimal comma for the lifetime of the
// object: ru_RU.UTF-8 when installed, else built with localedef into a scratch folder.
class CommaLocale {
 public:
  CommaLocale() {
    // The installed locale is tried first. Otherwise one is built if localedef is available, and
    // if that fails other locales that commonly use a comma are tried.
    if (Use("ru_RU.UTF-8")) return;
    if (testing_has_localedef()) {
      locales_ = std::make_unique<certfill::testing::TempDir>();
      auto r = certfill::testing::RunCommand(
          "localedef -i ru_RU -f UTF-8 " +
          certfill::testing::ShellQuote((locales_->path() / "ru_RU.UTF-8").string()));
      if (r.status == 0 || r.status == 1) {  // 1: built with warnings
        // LOCPATH lets the C library find the locale that was just built in the scratch folder.
        env_ = std::make_unique<testing::ScopedEnv>("LOCPATH", locales_->path().string());
        if (Use("ru_RU.UTF-8")) return;
      }
    }
    for (const char* name : {"de_DE.UTF-8", "fr_FR.UTF-8", "uk_UA.UTF-8"})
      if (Use(name)) return;
  }
  ~CommaLocale() {
    // Both the C and the C++ global locale are put back to the classic one, so later tests format
    // numbers with a point.
    std::setlocale(LC_ALL, "C");
    std::locale::global(std::locale::classic());
  }
  bool active() const { return active_; }

 private:
  static bool testing_has_localedef() {
    return certfill::testing::RunCommand("command -v localedef").status == 0;
  }
  // The C locale is set first. If the C++ locale cannot be built the C locale is reset, so the two
  // never disagree. The locale only counts when its decimal point is a comma.
  bool Use(const char* name) {
    if (!std::setlocale(LC_ALL, name)) return false;
    try {
      std::locale::global(std::locale(name));
    } catch (const std::runtime_error&) {
      std::setlocale(LC_ALL, "C");
      return false;
    }
    active_ = std::string(std::localeconv()->decimal_point) == ",";
    return active_;
  }
  std::unique_ptr<certfill::testing::TempDir> locales_;
  std::unique_ptr<testing::ScopedEnv> env_;
  bool active_ = false;
};

TEST(PdfWriteLocale, OutputIgnoresADecimalCommaLocale) {
  auto sample = [] {
    return Written([](TPdfWrite& w) {
      w.Add(1.5).Add(' ').AddWithSpace(841.89).AddWithSpace(0.28346458, 6).Add(-12345);
      w.AddWithSpace(1234567).AddColorStr(0x808080).Add(1e7);
    });
  };
  // -12345 and 1234567 run together because Add of an integer writes no space after it.
  const std::string expected = "1.5 841.89 0.283465 -123451234567 0.5 0.5 0.5 10000000";
  // The output is checked once under the classic locale first, so a later mismatch can only come
  // from the locale change.
  ASSERT_EQ(sample(), expected);
  CommaLocale locale;
  if (!locale.active()) GTEST_SKIP() << "no locale with a decimal comma could be made";
  char probe[16];
  std::snprintf(probe, sizeof probe, "%.1f", 1.5);
  ASSERT_STREQ(probe, "1,5");  // the locale is really in force
  EXPECT_EQ(sample(), expected);
}

}  // namespace
}  // namespace certfill::pdf
