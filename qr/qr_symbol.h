// TQRCodeSymbol: a text and its encoding options, and the QR symbol made of them.
// Every change of Data, Encoding, ErrorCorrectionOrdinal or QuietZone rebuilds the symbol from
// scratch, or, inside a batch (BeginUpdate ... EndUpdate), once at its end. IsBlack answers
// for the symbol of the last completed Update, with a light quiet zone around it.
// A failed Update (EQRMatrixTooLarge, "Trying to store too many bytes") leaves the previous
// symbol in place, framed by the current quiet zone, and empties FilteredData. Single-threaded; no
// locking.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "qr/encoder.h"
#include "qr/error_correction_level.h"

namespace certfill::qr {

inline constexpr int QUIET_ZONE_SIZE = 4;  // modules of light margin by default
inline constexpr int MAX_QUIET_ZONE = 100;

class TQRCodeSymbol {
 public:
  // Empty text, Encoding 0, level L, quiet zone 4, no symbol (Rows = Columns = 0). Nothing is
  // encoded yet.
  TQRCodeSymbol() = default;
  TQRCodeSymbol(const TQRCodeSymbol&) = delete;
  TQRCodeSymbol& operator=(const TQRCodeSymbol&) = delete;

  // The text to encode, UTF-16; any length (too long a text fails at Update).
  const std::u16string& Data() const { return FData; }
  void SetData(const std::u16string& Value);
  // An encoding option of mode.h; unknown values, negative ones included, encode an empty
  // byte segment.
  int Encoding() const { return FEncoding; }
  void SetEncoding(int Value);
  TErrorCorrectionOrdinal ErrorCorrectionOrdinal() const { return FErrorCorrectionOrdinal; }
  // std::invalid_argument for a value outside ecoL..ecoH (nothing changes).
  void SetErrorCorrectionOrdinal(TErrorCorrectionOrdinal Value);
  // Modules of light margin on each side, in the range [0, 100].
  int QuietZone() const { return FQuietZone; }
  // Values outside 0..100 are ignored: the property keeps its value, nothing is rebuilt.
  void SetQuietZone(int Value);

  // The text as the encoder's filter left it for the last symbol; empty after a failed Update.
  const std::u16string& FilteredData() const { return FFilteredData; }
  // The symbol side (21-177) plus twice the quiet zone: 0 before the first symbol, else in the
  // range [21, 377]. Rows and Columns are always equal.
  int Rows() const { return FRows; }
  int Columns() const { return FColumns; }
  // Row 0, column 0 is the top-left corner of the quiet zone; false in the quiet zone, before the
  // first symbol and for any coordinate outside [0, Rows()), negative ones included.
  bool IsBlack(int Row, int Column) const;
  // Row Row as IsBlack answers for it: Columns() bytes, 1 dark and 0 light, into Out (all 0
  // outside [0, Rows())). std::invalid_argument when Out holds fewer than Columns() bytes.
  void GetRow(int Row, std::span<std::uint8_t> Out) const;

  void BeginUpdate() { ++FUpdateLockCount; }
  // Closes a batch (if one is open); then, when DoUpdate and no batch is open, rebuilds.
  void EndUpdate(bool DoUpdate);
  // Rebuilds the symbol unless a batch is open. Exceptions of the encoder propagate.
  void Update();

 private:
  std::u16string FData;
  std::u16string FFilteredData;
  int FRows = 0;
  int FColumns = 0;
  int FEncoding = ENCODING_AUTO;
  int FQuietZone = QUIET_ZONE_SIZE;
  // The modules, row after row: element [row][column] at row * FSide + column, 1 dark.
  std::vector<std::uint8_t> FElements;
  int FSide = 0;
  TErrorCorrectionOrdinal FErrorCorrectionOrdinal = ecoL;
  int FUpdateLockCount = 0;
};

}  // namespace certfill::qr
