/*
 * Implements the setters, the module queries and the rebuild of TQRCodeSymbol. Each setter stores
 * a changed value and calls Update. Update encodes the text through TEncoder into a TQRCode,
 * copies its matrix into FElements as 0/1 bytes, and sets Rows and Columns to the side plus twice
 * the quiet zone. IsBlack and GetRow read FElements, shifting their coordinates by the quiet zone.
 */
#include "qr/qr_symbol.h"

#include <algorithm>
#include <stdexcept>

#include "qr/qr_code.h"

namespace certfill::qr {

void TQRCodeSymbol::SetData(const std::u16string& Value) {
  // An equal value returns early, so assigning the same text again costs no encoding.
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
  // The range check comes before the equality test, so an invalid ordinal always throws and the
  // stored level stays as it was.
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
  // Coordinates are moved into symbol space. With quiet zone 4 and a 21-module symbol, Rows is 29
  // and rows 4..24 map to r 0..20; everything else is margin.
  if (r < 0 || c < 0 || r >= FRows - 2 * FQuietZone || c >= FColumns - 2 * FQuietZone) {
    return false;
  }
  // This second bound keeps the index inside FElements even if Rows were framed for a different
  // side than the stored matrix.
  if (r >= FSide || c >= FSide) return false;
  return FElements[static_cast<std::size_t>(r) * FSide + c] != 0;
}

void TQRCodeSymbol::GetRow(int Row, std::span<std::uint8_t> Out) const {
  if (Out.size() < static_cast<std::size_t>(FColumns)) {
    throw std::invalid_argument("TQRCodeSymbol::GetRow: the row does not fit");
  }
  // The whole row is cleared first, so the margins and any out-of-range row come back light.
  std::fill_n(Out.begin(), FColumns, std::uint8_t{0});
  const int r = Row - FQuietZone;
  // The same limits as IsBlack's.
  const int side = std::min(FRows - 2 * FQuietZone, FSide);
  if (Row < 0 || Row >= FRows || r < 0 || r >= side) return;
  const int columns = std::min(FColumns - 2 * FQuietZone, FSide);
  if (columns <= 0) return;
  // Copies symbol row r after the left quiet zone; the stored 0/1 bytes are already the output
  // values.
  std::copy_n(FElements.begin() + static_cast<std::ptrdiff_t>(r) * FSide, columns,
              Out.begin() + FQuietZone);
}

void TQRCodeSymbol::EndUpdate(bool DoUpdate) {
  // The count never drops below zero, so an unmatched EndUpdate can still rebuild when DoUpdate is
  // set.
  if (FUpdateLockCount > 0) --FUpdateLockCount;
  if (DoUpdate && FUpdateLockCount == 0) Update();
}

void TQRCodeSymbol::Update() {
  if (FUpdateLockCount > 0) return;

  const TErrorCorrectionLevel level(FErrorCorrectionOrdinal);
  TQRCode holder;
  // Cleared before encoding, so a throwing Encode leaves FilteredData empty.
  FFilteredData.clear();
  try {
    FFilteredData = TEncoder::Encode(FData, FEncoding, level, holder);
  } catch (...) {
    // The previous symbol stays, framed by the quiet zone asked for now (which may be what
    // changed), so that Rows, Columns and IsBlack agree.
    if (FSide > 0) FRows = FColumns = FSide + 2 * FQuietZone;
    // The exception reaches the caller only after Rows and Columns are refit to the old symbol.
    throw;
  }

  // Without a matrix, FElements and FSide keep the previous symbol, and the lines below reframe
  // it.
  if (const TByteMatrix* matrix = holder.GetMatrix()) {
    const int n = matrix->GetWidth();
    FElements.resize(static_cast<std::size_t>(n) * n);
    for (int y = 0; y < n; ++y) {
      const std::uint8_t* row = matrix->Row(y);
      std::uint8_t* out = FElements.data() + static_cast<std::size_t>(y) * n;
      // Any matrix value other than 1 is stored as light.
      for (int x = 0; x < n; ++x) out[x] = row[x] == 1;
    }
    FSide = n;
  }
  FRows = FSide + 2 * FQuietZone;
  FColumns = FRows;
}

}  // namespace certfill::qr
