#include "qr/qr_symbol.h"

#include <algorithm>
#include <stdexcept>

#include "qr/qr_code.h"

namespace certfill::qr {

namespace {

// Holds a batch open while a callback runs, so that its changes start no rebuild; closes it
// also when the callback throws.
class CallbackBatch {
 public:
  explicit CallbackBatch(TQRCodeSymbol& symbol) : symbol_(symbol) { symbol_.BeginUpdate(); }
  ~CallbackBatch() { symbol_.EndUpdate(false); }
  CallbackBatch(const CallbackBatch&) = delete;
  CallbackBatch& operator=(const CallbackBatch&) = delete;

 private:
  TQRCodeSymbol& symbol_;
};

void Notify(TQRCodeSymbol& symbol, const TQRSymbolEvent& event) {
  if (!event) return;
  TQRSymbolEvent callback = event;  // the callback may replace itself
  CallbackBatch batch(symbol);
  callback(symbol);
}

}  // namespace

void TQRCodeSymbol::SetData(const std::u16string& Value) {
  if (Value == FData) return;
  FData = Value;
  Update();
}

void TQRCodeSymbol::SetEncoding(int Value) {
  if (Value == FEncoding) return;
  FEncoding = Value;
  Update();
}

void TQRCodeSymbol::SetErrorCorrectionOrdinal(TErrorCorrectionOrdinal Value) {
  if (!IsValidOrdinal(Value)) throw std::invalid_argument("unknown QR error correction level");
  if (Value == FErrorCorrectionOrdinal) return;
  FErrorCorrectionOrdinal = Value;
  Update();
}

void TQRCodeSymbol::SetQuietZone(int Value) {
  if (Value < 0 || Value > MAX_QUIET_ZONE || Value == FQuietZone) return;
  FQuietZone = Value;
  Update();
}

bool TQRCodeSymbol::IsBlack(int Row, int Column) const {
  const int r = Row - FQuietZone;
  const int c = Column - FQuietZone;
  if (r < 0 || c < 0 || r >= FRows - 2 * FQuietZone || c >= FColumns - 2 * FQuietZone) {
    return false;
  }
  if (r >= FSide || c >= FSide) return false;
  return FElements[static_cast<std::size_t>(r) * FSide + c] != 0;
}

void TQRCodeSymbol::GetRow(int Row, std::span<std::uint8_t> Out) const {
  if (Out.size() < static_cast<std::size_t>(FColumns)) {
    throw std::invalid_argument("TQRCodeSymbol::GetRow: the row does not fit");
  }
  std::fill_n(Out.begin(), FColumns, std::uint8_t{0});
  const int r = Row - FQuietZone;
  // The same limits as IsBlack's.
  const int side = std::min(FRows - 2 * FQuietZone, FSide);
  if (Row < 0 || Row >= FRows || r < 0 || r >= side) return;
  const int columns = std::min(FColumns - 2 * FQuietZone, FSide);
  if (columns <= 0) return;
  std::copy_n(FElements.begin() + static_cast<std::ptrdiff_t>(r) * FSide, columns,
              Out.begin() + FQuietZone);
}

void TQRCodeSymbol::EndUpdate(bool DoUpdate) {
  if (FUpdateLockCount > 0) --FUpdateLockCount;
  if (DoUpdate && FUpdateLockCount == 0) Update();
}

void TQRCodeSymbol::Update() {
  if (FUpdateLockCount > 0) return;
  Notify(*this, FBeforeUpdate);

  const TErrorCorrectionLevel level(FErrorCorrectionOrdinal);
  std::unique_ptr<TEncoder> encoder = GetEncoderClass()();
  if (!encoder) encoder = std::make_unique<TEncoder>();
  TQRCode holder;
  FFilteredData.clear();
  try {
    FFilteredData = encoder->Encode(FData, FEncoding, level, holder);
  } catch (...) {
    // The previous symbol stays, framed by the quiet zone asked for now (which may be what
    // changed), so that Rows, Columns and IsBlack agree.
    if (FSide > 0) FRows = FColumns = FSide + 2 * FQuietZone;
    throw;
  }

  if (const TByteMatrix* matrix = holder.GetMatrix()) {
    const int n = matrix->GetWidth();
    FElements.resize(static_cast<std::size_t>(n) * n);
    for (int y = 0; y < n; ++y) {
      const std::uint8_t* row = matrix->Row(y);
      std::uint8_t* out = FElements.data() + static_cast<std::size_t>(y) * n;
      for (int x = 0; x < n; ++x) out[x] = row[x] == 1;
    }
    FSide = n;
  }
  FRows = FSide + 2 * FQuietZone;
  FColumns = FRows;

  Notify(*this, FAfterUpdate);
}

void TQRCodeSymbol::RegisterEncoder(int NewEncoding, TEncoderClass NewEncoder) {
  if (NewEncoding < 0) throw std::invalid_argument("QR encoder registry: negative encoding");
  const auto index = static_cast<std::size_t>(NewEncoding);
  if (index < FEncoders.size()) {
    FEncoders[index] = std::move(NewEncoder);
  } else {
    FEncoders.resize(index);
    FEncoders.push_back(std::move(NewEncoder));
  }
}

TEncoderClass TQRCodeSymbol::GetEncoderClass() const {
  // A negative option is unknown (byte mode, nothing kept) and never indexes the registry.
  if (FEncoding >= 0 && static_cast<std::size_t>(FEncoding) < FEncoders.size() &&
      FEncoders[FEncoding]) {
    return FEncoders[FEncoding];
  }
  return [] { return std::make_unique<TEncoder>(); };
}

}  // namespace certfill::qr
