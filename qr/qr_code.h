// TQRCode: what one run of the encoding pipeline leaves behind: mode, level, version, mask
// and the finished module matrix (owned).
#pragma once

#include <memory>

#include "qr/byte_matrix.h"
#include "qr/error_correction_level.h"
#include "qr/mode.h"

namespace certfill::qr {

class TQRCode {
 public:
  TMode GetMode() const { return FMode; }
  void SetMode(TMode Mode) { FMode = Mode; }
  const TErrorCorrectionLevel& GetECLevel() const { return FECLevel; }
  void SetECLevel(const TErrorCorrectionLevel& Level) { FECLevel.Assign(Level); }
  int GetVersion() const { return FVersion; }
  void SetVersion(int Version) { FVersion = Version; }
  int GetMaskPattern() const { return FMaskPattern; }
  void SetMaskPattern(int MaskPattern) { FMaskPattern = MaskPattern; }
  // None before the pipeline has built a symbol.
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
