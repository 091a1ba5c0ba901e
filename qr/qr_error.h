// EQRMatrixTooLarge: the QR layer's only error, raised when a text does not fit the largest
// symbol (version 40) at the chosen level, or a matrix larger than version 40 is asked for.
#pragma once

#include <stdexcept>

namespace certfill::qr {

class EQRMatrixTooLarge : public std::runtime_error {
 public:
  EQRMatrixTooLarge() : std::runtime_error("Trying to store too many bytes") {}
};

}  // namespace certfill::qr
