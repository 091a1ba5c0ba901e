/*
 * Checks the table of twelve printing houses: names and numbers in selector order, the layout
 * profile SelectProfile writes for each row, the lines ProfileLines gives, and FindManufacturer's
 * lookup. The expected profile is rebuilt from UsedValues, kIds, kLine5, kLine28 and three
 * repeated block headers, with every other index expected to be 0. A changed value therefore shows
 * up as the index that differs.
 */
#include "app/pages/manufacturers.h"

#include <gtest/gtest.h>

#include <map>

#include "app/workbook/cell_int.h"

namespace certfill {
namespace {

// Layout values as the printing houses give them: index -> value for table rows 0..11.
const std::map<int, std::array<int, kManufacturers>>& UsedValues() {
  // Keys are profile indices; each array holds one value per printing house in row order 0..11.
  static const std::map<int, std::array<int, kManufacturers>> values = {
      {3, {117, 116, 115, 116, 115, 114, 123, 115, 116, 116, 109, 114}},
      {4, {114, 112, 112, 115, 113, 111, 113, 115, 115, 115, 117, 114}},
      {6, {48, 46, 47, 47, 47, 47, 46, 47, 47, 47, 42, 47}},
      {7, {22, 22, 21, 21, 21, 21, 24, 21, 17, 17, 18, 21}},
      {8, {110, 110, 109, 109, 110, 112, 112, 109, 115, 115, 117, 108}},
      {10, {114, 114, 114, 115, 117, 115, 119, 113, 111, 111, 113, 113}},
      {15, {148, 143, 145, 145, 146, 147, 143, 145, 145, 145, 147, 145}},
      {16, {55, 55, 55, 55, 55, 55, 55, 55, 55, 55, 55, 55}},
      {17, {165, 161, 165, 165, 165, 165, 165, 165, 165, 165, 165, 165}},
      {18, {139, 136, 139, 139, 141, 139, 139, 140, 139, 139, 133, 140}},
      {19, {6, 9, 7, 15, 9, 5, 4, 7, 5, 5, 5, 7}},
      {27, {12, 15, 15, 15, 15, 12, 19, 16, 16, 16, 10, 16}},
      {44, {175, 180, 178, 179, 169, 177, 168, 175, 173, 173, 159, 165}},
      {45, {24, 12, 16, 13, 15, 14, 22, 17, 20, 20, 21, 21}},
      {46, {149, 153, 157, 157, 151, 157, 149, 158, 150, 150, 130, 145}},
      {47, {78, 88, 71, 72, 71, 72, 80, 71, 68, 68, 91, 108}},
      {48, {138, 147, 141, 142, 141, 142, 131, 142, 133, 133, 139, 145}},
      {49, {164, 166, 171, 171, 163, 170, 162, 169, 161, 161, 149, 159}},
      {56, {73, 73, 73, 73, 71, 73, 73, 73, 73, 73, 70, 73}},
      {57, {218, 218, 218, 218, 218, 219, 218, 217, 218, 218, 218, 218}},
      {58, {17, 14, 16, 15, 14, 16, 10, 17, 16, 16, 14, 10}},
      {85, {13, 17, 21, 21, 21, 20, 15, 20, 16, 16, 27, 20}},
      {86, {196, 204, 196, 195, 196, 195, 201, 196, 200, 200, 187, 191}},
      {97, {14, 13, 11, 11, 11, 11, 11, 13, 18, 18, 18, 17}},
      {98, {102, 99, 97, 98, 98, 97, 95, 98, 94, 94, 115, 95}},
      {99, {150, 148, 150, 150, 150, 149, 150, 150, 151, 151, 150, 149}},
      {100, {238, 235, 237, 236, 237, 235, 234, 236, 228, 228, 247, 227}},
      {109, {37, 42, 42, 43, 42, 43, 46, 42, 44, 44, 25, 46}},
      {110, {37, 43, 42, 43, 42, 43, 46, 41, 44, 44, 25, 46}},
  };
  return values;
}

// kIds fills indices 0, 41 and 82 of a row's profile, kLine5 index 5 and kLine28 index 28.
constexpr std::array<int, kManufacturers> kIds = {63, 69, 60, 67, 65, 70, 68, 62, 61, 71, 66, 64};
constexpr std::array<int, kManufacturers> kLine5 = {95, 93, 93,  94,  93, 95,
                                                    94, 92, 103, 103, 88, 92};
constexpr std::array<int, kManufacturers> kLine28 = {0, 1, 0, 1, 0, 1, 1, 1, 1, 1, 1, 1};

TEST(Manufacturers, NamesInSelectorOrder) {
  EXPECT_EQ(Manufacturers()[0].name, "ЗАО \"Лит\"");
  EXPECT_EQ(Manufacturers()[2].name, "ОАО \"Киржачская типография\"");
  EXPECT_EQ(Manufacturers()[11].name, "ФГУП \"Типография №12\"");
  for (int i = 0; i < kManufacturers; ++i)
    EXPECT_EQ(Manufacturers()[i].number, std::to_string(i + 1));
}

TEST(Manufacturers, EveryProfileValue) {
  for (int row = 0; row < kManufacturers; ++row) {
    SCOPED_TRACE("row " + std::to_string(row));
    std::map<int, int> expected;
    for (const auto& [index, values] : UsedValues()) expected[index] = values[row];
    // Every 41 indices the profile repeats a header: the id, then 6 + block / 41, so 6 at 1, 7 at
    // 42 and 8 at 83.
    for (int block : {0, 41, 82}) {
      expected[block] = kIds[row];
      expected[block + 1] = 6 + block / 41;
    }
    expected[5] = kLine5[row];
    expected[28] = kLine28[row];

    // Zero-initialised, so an index SelectProfile does not write reads 0 and passes only where 0
    // is expected.
    LayoutProfile profile{};
    SelectProfile(profile, row);
    for (int n = 0; n < kProfileLines; ++n) {
      auto it = expected.find(n);
      EXPECT_EQ(profile[n], it == expected.end() ? 0 : it->second) << "index " << n;
    }
    const std::vector<std::string> lines = ProfileLines(row);
    // Indices 2, 43 and 84, two after each block start, hold a label that is not a decimal number;
    // the last two of the 125 lines are empty.
    ASSERT_EQ(lines.size(), 125u);
    for (int label : {2, 43, 84}) {
      EXPECT_FALSE(lines[label].empty());
      EXPECT_FALSE(ParseDecimalInt(lines[label]).has_value());
    }
    EXPECT_EQ(lines[123], "");
    EXPECT_EQ(lines[124], "");
  }
}

// Row 10 then row 0 must equal row 0 alone: nothing of the earlier choice may survive.
TEST(Manufacturers, NewChoiceReplacesTheOldOne) {
  LayoutProfile first{}, second{}, fresh{};
  SelectProfile(first, 10);
  SelectProfile(first, 0);
  SelectProfile(fresh, 0);
  EXPECT_EQ(first, fresh);
  EXPECT_EQ(fresh[17], 165);
  EXPECT_EQ(fresh[57], 218);
  EXPECT_EQ(fresh[100], 238);

  // Rows 8 and 9 share every value in UsedValues though their ids (61 and 71) differ.
  SelectProfile(second, 8);
  SelectProfile(fresh, 9);
  for (const auto& [index, values] : UsedValues()) EXPECT_EQ(second[index], fresh[index]) << index;
}

TEST(Manufacturers, OnlyTwelveRows) {
  LayoutProfile profile{};
  SelectProfile(profile, 3);
  const LayoutProfile before = profile;
  // Rows outside 0..11 throw std::out_of_range and leave the profile unchanged.
  EXPECT_THROW(SelectProfile(profile, 12), std::out_of_range);
  EXPECT_THROW(SelectProfile(profile, -1), std::out_of_range);
  EXPECT_EQ(profile, before);
}

TEST(Manufacturers, FindByNumberOrName) {
  // Queries match by number as text or by a piece of the name in any letter case. A miss throws
  // EUnknownManufacturer, whose message lists the twelfth choice with its number.
  const std::pair<const char*, int> found[] = {
      {"1", 0},    {"12", 11},         {"гознак", 10}, {"Знак", 5},
      {"ЗНАК", 5}, {"Сибпро", 1},      {"киржач", 2},  {"№12", 11},
      {"ббс", 4},  {"ЗАО \"Лит\"", 0}, {"москва", 8},  {"Полиграфзащита+", 7}};
  for (auto [query, row] : found) EXPECT_EQ(FindManufacturer(query), row) << query;
  for (const char* query : {"0", "13", "", "ООО", "Печатный двор", "спец"}) {
    try {
      FindManufacturer(query);
      ADD_FAILURE() << query;
    } catch (const EUnknownManufacturer& e) {
      EXPECT_NE(std::string(e.what()).find("12 ФГУП \"Типография №12\""), std::string::npos)
          << e.what();
    }
  }
}

}  // namespace
}  // namespace certfill
