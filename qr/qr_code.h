// TQRCode: what one run of the encoding pipeline leaves behind: mode, level, version, mask
// and the finished module matrix (owned). The setters store what they get unchecked; the
// encoder sets only values in the ranges below. A fresh object holds the "not built" values.
#pragma once

#include <memory>

#include "qr/byte_matrix.h"
#include "qr/error_correction_level.h"
#include "qr/mode.h"

namespace certfill::qr {

class TQRCode {
 public:
  // The mode of the data segment; qmTerminator before the pipeline ran.
  TMode GetMode() const { return FMode; }
  void SetMode(TMode Mode) { FMode = Mode; }
  const TErrorCorrectionLevel& GetECLevel() const { return FECLevel; }
  void SetECLevel(const TErrorCorrectionLevel& Level) { FECLevel = Level; }
  // In the range [1, 40]; -1 before the pipeline ran.
  int GetVersion() const { return FVersion; }
  void SetVersion(int Version) { FVersion = Version; }
  // In the range [0, 7]; -1 before the pipeline ran.
  int GetMaskPattern() const { return FMaskPattern; }
  void SetMaskPattern(int MaskPattern) { FMaskPattern = MaskPattern; }
  // Square, 21-177 modules a side, 0 light and 1 dark, no quiet zone; none before the
  // pipeline has built a symbol.
  const TByteMatrix* GetMatrix() const { return FMatrix.get(); }
  void SetMatrix(std::unique_ptr<TByteMatrix> Matrix) { FMatrix = std::move(Matrix); }

 private:
  TMode FMode = qmTerminator;
  TErrorCorrectionLevel FECLevel;
  int FVersion = -1;
  int FMaskPattern = -1;
  std::unique_ptr<TByteMatrix> FMatrix;
};

}  // namespace certfill::qr
