// TByteMatrix: the module matrix of a symbol. A cell holds 0 (light), 1 (dark) or 255 (empty,
// not yet assigned). Rows are stored one after another; X is the column, Y the row.
#pragma once

#include <cstdint>
#include <vector>

namespace certfill::qr {

inline constexpr int MAX_MATRIX_SIZE = 177;  // the side of version 40

class TByteMatrix {
 public:
  // All cells 0. EQRMatrixTooLarge when a side exceeds MAX_MATRIX_SIZE,
  // std::invalid_argument when one is negative.
  TByteMatrix(int Width, int Height);

  int GetWidth() const { return FWidth; }
  int GetHeight() const { return FHeight; }

  // The cell, -1 when it is empty. No range check: 0 <= X < width, 0 <= Y < height.
  int Get(int X, int Y) const {
    std::uint8_t v = FBytes[static_cast<std::size_t>(Y) * FWidth + X];
    return v == 255 ? -1 : v;
  }
  void SetBoolean(int X, int Y, bool Value) { Cell(X, Y) = Value ? 1 : 0; }
  void SetInteger(int X, int Y, int Value) { Cell(X, Y) = static_cast<std::uint8_t>(Value); }
  void Clear(std::uint8_t Value);

  // Row Y itself (width bytes), not a copy.
  const std::uint8_t* Row(int Y) const {
    return FBytes.data() + static_cast<std::size_t>(Y) * FWidth;
  }
  std::uint8_t* Row(int Y) { return FBytes.data() + static_cast<std::size_t>(Y) * FWidth; }
  const std::vector<std::uint8_t>& GetArray() const { return FBytes; }

  bool operator==(const TByteMatrix&) const = default;

 private:
  std::uint8_t& Cell(int X, int Y) { return FBytes[static_cast<std::size_t>(Y) * FWidth + X]; }

  std::vector<std::uint8_t> FBytes;
  int FWidth;
  int FHeight;
};

}  // namespace certfill::qr
