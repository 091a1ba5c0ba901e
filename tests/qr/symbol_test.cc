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
  int updates = 0;
  symbol.SetAfterUpdate([&](TQRCodeSymbol&) { ++updates; });
  symbol.BeginUpdate();
  symbol.SetData(u"Я");
  symbol.SetEncoding(0);
  symbol.SetErrorCorrectionOrdinal(ecoH);
  symbol.SetQuietZone(0);
  EXPECT_EQ(updates, 0);
  EXPECT_EQ(symbol.Rows(), 0);
  symbol.EndUpdate(true);
  EXPECT_EQ(updates, 1);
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
  TQRCodeSymbol symbol;
  int updates = 0;
  symbol.SetAfterUpdate([&](TQRCodeSymbol&) { ++updates; });

  symbol.BeginUpdate();
  symbol.BeginUpdate();
  symbol.SetData(u"A");
  symbol.EndUpdate(true);
  EXPECT_EQ(updates, 0);  // still one batch open
  symbol.EndUpdate(true);
  EXPECT_EQ(updates, 1);

  symbol.EndUpdate(true);  // no batch open: rebuilds
  EXPECT_EQ(updates, 2);

  symbol.BeginUpdate();
  symbol.EndUpdate(false);  // closing the last batch without asking: nothing
  EXPECT_EQ(updates, 2);

  symbol.SetData(u"A");  // the same text: nothing
  EXPECT_EQ(updates, 2);
  symbol.BeginUpdate();
  symbol.SetData(u"A");
  symbol.EndUpdate(true);  // rebuilds anyway
  EXPECT_EQ(updates, 3);

  symbol.SetEncoding(0);
  symbol.SetErrorCorrectionOrdinal(ecoL);
  EXPECT_EQ(updates, 3);
  symbol.SetErrorCorrectionOrdinal(ecoQ);
  EXPECT_EQ(updates, 4);
  EXPECT_THROW(symbol.SetErrorCorrectionOrdinal(static_cast<TErrorCorrectionOrdinal>(4)),
               std::invalid_argument);
  EXPECT_EQ(symbol.ErrorCorrectionOrdinal(), ecoQ);
}

TEST(Symbol, QuietZone) {
  TQRCodeSymbol symbol;
  symbol.SetData(u"1");
  int updates = 0;
  symbol.SetAfterUpdate([&](TQRCodeSymbol&) { ++updates; });
  for (int ignored : {101, -1}) {
    symbol.SetQuietZone(ignored);
    EXPECT_EQ(symbol.QuietZone(), 4);
    EXPECT_EQ(updates, 0);
  }
  symbol.SetQuietZone(100);
  EXPECT_EQ(updates, 1);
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
  int after_updates = 0;
  symbol.SetAfterUpdate([&](TQRCodeSymbol&) { ++after_updates; });

  symbol.BeginUpdate();
  symbol.SetData(std::u16string(1300, u'x'));
  try {
    symbol.EndUpdate(true);
    FAIL() << "no exception";
  } catch (const EQRMatrixTooLarge& e) {
    EXPECT_STREQ(e.what(), "Trying to store too many bytes");
  }
  EXPECT_EQ(after_updates, 0);
  EXPECT_EQ(symbol.FilteredData(), u"");
  EXPECT_EQ(symbol.Rows(), 29);
  std::vector<bool> after;
  for (int r = 0; r < 29; ++r) {
    for (int c = 0; c < 29; ++c) after.push_back(symbol.IsBlack(r, c));
  }
  EXPECT_EQ(after, before);

  // The batch is closed: the next change rebuilds at once.
  symbol.SetData(u"Я");
  EXPECT_EQ(after_updates, 1);
  EXPECT_EQ(symbol.FilteredData(), u"Я");

  // A failed rebuild caused by a quiet zone change keeps the symbol of «Я» and frames it with
  // the new zone: 21 modules and no zone are 21 rows, and the corner is the finder pattern.
  symbol.SetAfterUpdate(nullptr);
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

TEST(Symbol, CallbacksRunInsideABatch) {
  TQRCodeSymbol symbol;
  std::vector<std::string> log;
  symbol.SetBeforeUpdate([&](TQRCodeSymbol& s) {
    log.push_back("before");
    s.SetQuietZone(2);  // stored, no nested rebuild
  });
  symbol.SetAfterUpdate([&](TQRCodeSymbol& s) {
    log.push_back("after " + std::to_string(s.Rows()));
    s.SetEncoding(3);  // stored, no nested rebuild
  });
  symbol.SetData(u"x");
  EXPECT_EQ(log, (std::vector<std::string>{"before", "after 25"}));
  EXPECT_EQ(symbol.Encoding(), 3);
  EXPECT_EQ(symbol.QuietZone(), 2);

  // A callback that throws leaves no batch open behind.
  symbol.SetBeforeUpdate([](TQRCodeSymbol&) { throw std::runtime_error("stop"); });
  EXPECT_THROW(symbol.SetData(u"y"), std::runtime_error);
  symbol.SetBeforeUpdate(nullptr);
  log.clear();
  symbol.SetData(u"z");
  EXPECT_EQ(log.size(), 1u);

  // A callback may replace itself while it runs.
  int calls = 0;
  symbol.SetAfterUpdate([&](TQRCodeSymbol& s) {
    ++calls;
    s.SetAfterUpdate(nullptr);
  });
  symbol.SetData(u"w");
  symbol.SetData(u"v");
  EXPECT_EQ(calls, 1);
}

// An encoder that puts every text in upper case and encodes it alphanumerically.
class UpperEncoder : public TEncoder {
 public:
  TMode ChooseMode(const std::u16string&, int&) override { return qmAlphanumeric; }
  std::u16string FilterContent(const std::u16string& Content, TMode Mode,
                               int EncodeOptions) override {
    std::u16string upper = Content;
    for (auto& c : upper) {
      if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - u'a' + u'A');
    }
    return TEncoder::FilterContent(upper, Mode, EncodeOptions);
  }
};

TEST(Symbol, EncoderRegistry) {
  TQRCodeSymbol symbol;
  int made = 0;
  symbol.RegisterEncoder(7, [&] {
    ++made;
    return std::make_unique<UpperEncoder>();
  });
  symbol.SetData(u"abc-1");
  EXPECT_EQ(symbol.FilteredData(), u"abc-1");  // option 0: the plain encoder
  EXPECT_EQ(made, 0);
  symbol.SetEncoding(7);
  EXPECT_EQ(made, 1);
  EXPECT_EQ(symbol.FilteredData(), u"ABC-1");
  symbol.SetEncoding(5);  // an empty registry entry: the plain encoder
  EXPECT_EQ(symbol.FilteredData(), u"abc-1");
  symbol.SetEncoding(8);  // past the registry, unknown option: byte mode, nothing kept
  EXPECT_EQ(symbol.FilteredData(), u"");
  symbol.RegisterEncoder(5, nullptr);
  symbol.RegisterEncoder(3, [] { return std::make_unique<UpperEncoder>(); });
  symbol.SetEncoding(3);
  EXPECT_EQ(symbol.FilteredData(), u"ABC-1");
  EXPECT_THROW(symbol.RegisterEncoder(-1, nullptr), std::invalid_argument);
}

TEST(Symbol, NegativeEncodingIsAnUnknownOption) {
  TQRCodeSymbol symbol;
  symbol.RegisterEncoder(0, [] { return std::make_unique<UpperEncoder>(); });
  symbol.SetData(u"abc");
  EXPECT_EQ(symbol.FilteredData(), u"ABC");
  symbol.SetEncoding(-1);
  EXPECT_EQ(symbol.FilteredData(), u"");
  EXPECT_EQ(symbol.Rows(), 29);  // an empty byte segment still makes a version 1 symbol
  symbol.SetEncoding(-2147483647 - 1);
  EXPECT_EQ(symbol.FilteredData(), u"");
}

}  // namespace
}  // namespace certfill::qr
