/*
 * Builds the row-major cell buffer of TByteMatrix after checking both sides, and refills every
 * cell with one value on demand.
 */
#include "qr/byte_matrix.h"

#include <algorithm>
#include <stdexcept>

#include "qr/qr_error.h"

namespace certfill::qr {

TByteMatrix::TByteMatrix(int Width, int Height) : FWidth(Width), FHeight(Height) {
  if (Width < 0 || Height < 0) throw std::invalid_argument("TByteMatrix: negative size");
  if (Width > MAX_MATRIX_SIZE || Height > MAX_MATRIX_SIZE) throw EQRMatrixTooLarge();
  FBytes.assign(static_cast<std::size_t>(Width) * Height, 0);
}

// Value 255 marks every cell empty, so Get then returns -1.
void TByteMatrix::Clear(std::uint8_t Value) {
  std::fill(FBytes.begin(), FBytes.end(), Value);
}

}  // namespace certfill::qr
