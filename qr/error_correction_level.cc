#include "qr/error_correction_level.h"

#include <stdexcept>

namespace certfill::qr {

void TErrorCorrectionLevel::SetOrdinal(TErrorCorrectionOrdinal Value) {
  if (!IsValidOrdinal(Value)) throw std::invalid_argument("unknown QR error correction level");
  FOrdinal = Value;
  FBits = ErrorCorrectionDescriptors[Value];
}

}  // namespace certfill::qr
