// The symbol object.
#include <gtest/gtest.h>

#include <vector>

#include "qr/qr_error.h"
#include "qr/qr_symbol.h"

namespace certfill::qr {
namespace {

TEST(Symbol, NewObjectHasNoSymbol) {
  TQRCodeSymbol symbol;
  EXPECT_EQ(symbol.Rows(), 0);
  EXPECT_EQ(symbol.Columns(), 0);
  EXPECT_EQ(symbol.QuietZone(), 4);
  EXPECT_EQ(symbol.Encoding(), 0);
  EXPECT_EQ(symbol.ErrorCorrectionOrdinal(), ecoL);
  for (int r = -1; r < 30; ++r) {
    for (int c = -1; c < 30; ++c) EXPECT_FALSE(symbol.IsBlack(r, c));
  }
}

TEST(Symbol, SettingDataEncodesAtOnceWithTheDefaults) {
  TQRCodeSymbol symbol;
  symbol.SetData(u"Я");
  EXPECT_EQ(symbol.Rows(), 29);
  EXPECT_EQ(symbol.Columns(), 29);
  EXPECT_FALSE(symbol.IsBlack(3, 3));  // quiet zone
  EXPECT_TRUE(symbol.IsBlack(4, 4));   // the finder's corner
  EXPECT_FALSE(symbol.IsBlack(25, 25));
  EXPECT_EQ(symbol.FilteredData(), u"Я");
}

TEST(Symbol, TitlePageSequence) {
  TQRCodeSymbol symbol;
  symbol.BeginUpdate();
  symbol.SetData(u"Я");
  symbol.SetEncoding(0);
  symbol.SetErrorCorrectionOrdinal(ecoH);
  symbol.SetQuietZone(0);
  EXPECT_EQ(symbol.Rows(), 0);
  symbol.EndUpdate(true);
  EXPECT_EQ(symbol.Rows(), 21);
  EXPECT_EQ(symbol.Columns(), 21);
  EXPECT_TRUE(symbol.IsBlack(0, 0));
  EXPECT_FALSE(symbol.IsBlack(7, 7));   // separator
  EXPECT_FALSE(symbol.IsBlack(21, 0));  // outside
  EXPECT_EQ(symbol.FilteredData(), u"Я");
  // Row 13 of the symbol holds the dark module at column 8.
  EXPECT_TRUE(symbol.IsBlack(13, 8));
}

TEST(Symbol, Batches) {
  // A rebuild shows in Rows: the symbol of "A" is 21 modules, framed by the quiet zone.
  TQRCodeSymbol symbol;
  symbol.BeginUpdate();
  symbol.BeginUpdate();
  symbol.SetData(u"A");
  symbol.EndUpdate(true);
  EXPECT_EQ(symbol.Rows(), 0);  // still one batch open
  symbol.EndUpdate(true);
  EXPECT_EQ(symbol.Rows(), 29);

  symbol.BeginUpdate();
  symbol.SetQuietZone(0);
  symbol.EndUpdate(false);  // closing the last batch without asking: nothing
  EXPECT_EQ(symbol.Rows(), 29);
  symbol.EndUpdate(true);  // no batch open: rebuilds
  EXPECT_EQ(symbol.Rows(), 21);

  symbol.SetErrorCorrectionOrdinal(ecoQ);
  EXPECT_THROW(symbol.SetErrorCorrectionOrdinal(static_cast<TErrorCorrectionOrdinal>(4)),
               std::invalid_argument);
  EXPECT_EQ(symbol.ErrorCorrectionOrdinal(), ecoQ);
}

TEST(Symbol, QuietZone) {
  TQRCodeSymbol symbol;
  symbol.SetData(u"1");
  for (int ignored : {101, -1}) {
    symbol.SetQuietZone(ignored);
    EXPECT_EQ(symbol.QuietZone(), 4);
    EXPECT_EQ(symbol.Rows(), 29);
  }
  symbol.SetQuietZone(100);
  EXPECT_EQ(symbol.Rows(), 221);
  EXPECT_TRUE(symbol.IsBlack(100, 100));
  EXPECT_FALSE(symbol.IsBlack(99, 100));
  EXPECT_FALSE(symbol.IsBlack(121, 121));
  symbol.SetQuietZone(0);
  EXPECT_EQ(symbol.Rows(), 21);
}

TEST(Symbol, TooLongTextKeepsThePreviousSymbol) {
  TQRCodeSymbol symbol;
  symbol.SetErrorCorrectionOrdinal(ecoH);
  symbol.SetData(u"Я");
  ASSERT_EQ(symbol.Rows(), 29);
  std::vector<bool> before;
  for (int r = 0; r < 29; ++r) {
    for (int c = 0; c < 29; ++c) before.push_back(symbol.IsBlack(r, c));
  }
  symbol.BeginUpdate();
  symbol.SetData(std::u16string(1300, u'x'));
  try {
    symbol.EndUpdate(true);
    FAIL() << "no exception";
  } catch (const EQRMatrixTooLarge& e) {
    EXPECT_STREQ(e.what(), "Trying to store too many bytes");
  }
  EXPECT_EQ(symbol.FilteredData(), u"");
  EXPECT_EQ(symbol.Rows(), 29);
  std::vector<bool> after;
  for (int r = 0; r < 29; ++r) {
    for (int c = 0; c < 29; ++c) after.push_back(symbol.IsBlack(r, c));
  }
  EXPECT_EQ(after, before);

  // The batch is closed: the next change rebuilds at once.
  symbol.SetData(u"Я");
  EXPECT_EQ(symbol.FilteredData(), u"Я");

  // A failed rebuild caused by a quiet zone change keeps the symbol of «Я» and frames it with
  // the new zone: 21 modules and no zone are 21 rows, and the corner is the finder pattern.
  std::vector<bool> ya;
  for (int r = 0; r < 29; ++r) {
    for (int c = 0; c < 29; ++c) ya.push_back(symbol.IsBlack(r, c));
  }
  EXPECT_THROW(symbol.SetData(std::u16string(1300, u'x')), EQRMatrixTooLarge);
  EXPECT_THROW(symbol.SetQuietZone(0), EQRMatrixTooLarge);
  EXPECT_EQ(symbol.QuietZone(), 0);
  EXPECT_EQ(symbol.Rows(), 21);
  EXPECT_EQ(symbol.Columns(), 21);
  for (int r = 0; r < 21; ++r) {
    for (int c = 0; c < 21; ++c) EXPECT_EQ(symbol.IsBlack(r, c), ya[(r + 4) * 29 + c + 4]);
  }
  EXPECT_TRUE(symbol.IsBlack(0, 0));
  EXPECT_THROW(symbol.SetQuietZone(10), EQRMatrixTooLarge);
  EXPECT_EQ(symbol.Rows(), 41);
  EXPECT_FALSE(symbol.IsBlack(9, 9));
  EXPECT_TRUE(symbol.IsBlack(10, 10));
}

TEST(Symbol, TooLongTextBeforeAnySymbol) {
  TQRCodeSymbol symbol;
  EXPECT_THROW(symbol.SetData(std::u16string(3000, u'x')), EQRMatrixTooLarge);
  EXPECT_EQ(symbol.Rows(), 0);
  EXPECT_FALSE(symbol.IsBlack(0, 0));
}

TEST(Symbol, NegativeEncodingIsAnUnknownOption) {
  TQRCodeSymbol symbol;
  symbol.SetData(u"abc");
  EXPECT_EQ(symbol.FilteredData(), u"abc");
  symbol.SetEncoding(-1);
  EXPECT_EQ(symbol.FilteredData(), u"");
  EXPECT_EQ(symbol.Rows(), 29);  // an empty byte segment still makes a version 1 symbol
  symbol.SetEncoding(-2147483647 - 1);
  EXPECT_EQ(symbol.FilteredData(), u"");
}

}  // namespace
}  // namespace certfill::qr
