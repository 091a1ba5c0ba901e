// Mask choice on bit rows. A version's function patterns become rows and columns of bits once
// per process (shared by all threads); the data bits of a symbol are laid into them once,
// without a mask; each of the eight masks is then applied to the data modules of whole rows
// and columns at once (64 modules per word) and scored by the penalty rules of
// TEncoder::CalculateMaskPenalty, computed with shifts and population counts. Scores, choice
// and the finished matrix are identical to building every trial with TMatrixUtil::BuildMatrix
// and scoring it cell by cell. Safe to call from several threads at once.
#pragma once

#include <array>

#include "qr/bit_array.h"
#include "qr/byte_matrix.h"
#include "qr/error_correction_level.h"

namespace certfill::qr {

// Returns the mask with the lowest penalty (the lower number on ties) and writes the symbol
// with that mask into Matrix (side 17 + 4 * Version). Penalties, when given, receives the
// score of every mask. std::invalid_argument for a version outside 1-40 or a wrong side.
int ChooseMaskAndBuild(const TBitArray& Bits, const TErrorCorrectionLevel& ECLevel, int Version,
                       TByteMatrix& Matrix, std::array<int, 8>* Penalties);

}  // namespace certfill::qr
