// The installed font families from fontconfig.
#include "pdf/font_families.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "pdf/document.h"

namespace certfill::pdf {
namespace {

TEST(FontFamilies, SortedWithoutDuplicates) {
  const std::vector<std::string> families = InstalledFontFamilies();
  ASSERT_FALSE(families.empty());
  // Order is checked with FamilyNameLess, not plain byte order; in a sorted list exact repeats
  // would sit side by side, which adjacent_find catches.
  EXPECT_TRUE(std::is_sorted(families.begin(), families.end(),
                             [](const auto& a, const auto& b) { return FamilyNameLess(a, b); }));
  EXPECT_EQ(std::adjacent_find(families.begin(), families.end()), families.end());
  for (const std::string& f : families) {
    EXPECT_FALSE(f.empty());
    EXPECT_NE(f[0], '@') << f;
  }
}

// fonts-liberation2 is a dependency (scripts/install-deps): its faces serve the Windows names
// that every page asks for.
TEST(FontFamilies, WindowsNamesServedByMetricCompatibleFaces) {
  // The result depends on the fonts installed on the machine running the test.
  const std::vector<std::string> families = InstalledFontFamilies();
  for (const char* name : {"Liberation Serif", "Liberation Sans", "Liberation Mono",
                           "Times New Roman", "Arial", "Courier New"})
    EXPECT_NE(std::find(families.begin(), families.end(), name), families.end()) << name;
  // A name that nothing serves is not invented.
  EXPECT_EQ(std::find(families.begin(), families.end(), "Wingdings"), families.end());
}

TEST(FontFamilies, OrderIgnoresAsciiCase) {
  struct Case {
    const char* a;
    const char* b;
    bool less;
  };
  // Names compare without ASCII case first and ties fall back to the bytes, so "Abc" precedes
  // "abc". Bytes above 0x7F compare as unsigned, which puts "Z" before the UTF-8 А.
  for (const Case& c : std::vector<Case>{{"arial", "Courier New", true},
                                         {"Courier New", "arial", false},
                                         {"abc", "ABD", true},
                                         {"ab", "abc", true},
                                         {"Abc", "abc", true},  // tie broken by the bytes
                                         {"abc", "Abc", false},
                                         {"abc", "abc", false},
                                         {"Z", "\xD0\x90", true}}) {
    EXPECT_EQ(FamilyNameLess(c.a, c.b), c.less) << c.a << " < " << c.b;
  }
}

TEST(FontFamilies, FallbackFace) {
  // The result is a position in the given list, found regardless of case, and -1 when nothing in
  // it qualifies, including a bare "unicode" and an empty list.
  EXPECT_EQ(FontFallBackIndex({"Arial", "Arial Unicode MS", "Lucida Sans Unicode"}), 1);
  EXPECT_EQ(FontFallBackIndex({"arial unicode ms"}), 0);
  EXPECT_EQ(FontFallBackIndex({"Arial", "Lucida Sans Unicode", "X Unicode"}), 1);
  EXPECT_EQ(FontFallBackIndex({"Arial", "unicode"}), -1);
  EXPECT_EQ(FontFallBackIndex({}), -1);
}

TEST(FontFamilies, DocumentKeepsTheList) {
  TPdfDocument doc;
  // The document takes its family list and fallback index from these same functions.
  EXPECT_EQ(doc.TrueTypeFonts(), InstalledFontFamilies());
  EXPECT_EQ(doc.FontFallBackIndex(), FontFallBackIndex(doc.TrueTypeFonts()));
}

}  // namespace
}  // namespace certfill::pdf
