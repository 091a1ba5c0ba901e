/*
 * Looks up mode indicators and character-count widths, checking the mode's ordinal against
 * kModeCount before either table is indexed.
 */
#include "qr/mode.h"

#include <stdexcept>

namespace certfill::qr {

namespace {
int CheckedOrdinal(TMode Mode) {
  int ordinal = static_cast<int>(Mode);
  if (ordinal < 0 || ordinal >= kModeCount) throw std::invalid_argument("unknown QR mode");
  return ordinal;
}
}  // namespace

int GetModeBits(TMode Mode) {
  return ModeBits[CheckedOrdinal(Mode)];
}

int GetModeCharacterCountBits(TMode Mode, int Version) {
  // For example, byte mode at version 10 reads column 1, which gives 16 bits.
  int column = Version <= 9 ? 0 : Version <= 26 ? 1 : 2;
  return ModeCharacterCountBits[CheckedOrdinal(Mode)][column];
}

}  // namespace certfill::qr
