/*
 * Checks an ordinal and stores it with its format code from ErrorCorrectionDescriptors; an invalid
 * ordinal throws first.
 */
#include "qr/error_correction_level.h"

#include <stdexcept>

namespace certfill::qr {

TErrorCorrectionLevel::TErrorCorrectionLevel(TErrorCorrectionOrdinal Ordinal) {
  if (!IsValidOrdinal(Ordinal)) throw std::invalid_argument("unknown QR error correction level");
  FOrdinal = Ordinal;
  FBits = ErrorCorrectionDescriptors[Ordinal];
}

}  // namespace certfill::qr
