// TEncoder: the QR encoding pipeline, text to symbol matrix (ISO/IEC 18004, model 2).
// Encode runs, in a fixed order: mode choice, filtering, data bits, version choice, stream
// assembly with terminator and padding (encoder.cc), Reed-Solomon blocks and interleaving
// (interleave.cc), mask choice and the matrix (mask_penalty.cc, mask_choice.cc).
// Texts are UTF-16.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "qr/bit_array.h"
#include "qr/byte_matrix.h"
#include "qr/error_correction_level.h"
#include "qr/mode.h"
#include "qr/qr_code.h"

namespace certfill::qr {

class TEncoder {
 public:
  // Numeric for option 1, alphanumeric for 2, byte for any other non-zero option (left as it
  // is). Option 0 picks numeric, alphanumeric, or byte mode with the option set to 3 (all code
  // units up to U+00FF) or 4 (anything else, the empty text included).
  static TMode ChooseMode(const std::u16string& Content, int& EncodeOptions);
  // The code units the mode and option can carry; the rest is dropped silently.
  static std::u16string FilterContent(const std::u16string& Content, TMode Mode, int EncodeOptions);
  // The data bits of filtered content; nothing for modes other than the three in use.
  static void AppendBytes(const std::u16string& Content, TMode Mode, TBitArray& Bits,
                          int EncodeOptions);

  // The whole pipeline: fills QRCode and returns the filtered text.
  // EQRMatrixTooLarge when no version holds the text at the level.
  static std::u16string Encode(const std::u16string& Content, int EncodeOptions,
                               const TErrorCorrectionLevel& ECLevel, TQRCode& QRCode);

  // Data bits, header, terminator and padding.
  static void AppendNumericBytes(const std::u16string& Content, TBitArray& Bits);
  static void AppendAlphanumericBytes(const std::u16string& Content, TBitArray& Bits);
  // Option 3: the low byte of each code unit; 4: EF BB BF and UTF-8; 5: UTF-8; else nothing.
  // An unpaired surrogate becomes U+FFFD (EF BF BD) in UTF-8.
  static void Append8BitBytes(const std::u16string& Content, TBitArray& Bits, int EncodeOptions);
  static void AppendModeInfo(TMode Mode, TBitArray& Bits);
  static void AppendLengthInfo(int NumLetters, int VersionNumber, TMode Mode, TBitArray& Bits);
  static void TerminateBits(int NumDataBytes, TBitArray& Bits);

  // Reed-Solomon blocks.
  static std::vector<std::uint8_t> GenerateECBytes(std::span<const std::uint8_t> DataBytes,
                                                   int NumECBytesInBlock);
  // (data codewords, EC codewords) of block BlockID.
  static std::pair<int, int> GetNumDataBytesAndNumECBytesForBlockID(int NumTotalBytes,
                                                                    int NumDataBytes,
                                                                    int NumRSBlocks, int BlockID);
  // Splits the NumDataBytes data codewords in Bits into blocks and appends to Result (empty
  // on entry) the interleaved data codewords and then the interleaved EC codewords. Result
  // stays empty when Bits does not hold exactly NumDataBytes bytes.
  static void InterleaveWithECBytes(const TBitArray& Bits, int NumTotalBytes, int NumDataBytes,
                                    int NumRSBlocks, TBitArray& Result);

  // Mask choice. Builds the symbol with each of the eight masks and keeps the one
  // with the lowest penalty (the lower mask on ties). Matrix (side 17 + 4 * Version) receives
  // the symbol with the chosen mask, identical to TMatrixUtil::BuildMatrix with that mask.
  static int ChooseMaskPattern(const TBitArray& Bits, const TErrorCorrectionLevel& ECLevel,
                               int Version, TByteMatrix& Matrix);
  // Penalty of a finished matrix (cells 0 or 1), the four rules summed.
  static int CalculateMaskPenalty(const TByteMatrix& Matrix);
  static int ApplyMaskPenaltyRule1(const TByteMatrix& Matrix);
  static int ApplyMaskPenaltyRule1Internal(const TByteMatrix& Matrix, bool IsHorizontal);
  static int ApplyMaskPenaltyRule2(const TByteMatrix& Matrix);
  static int ApplyMaskPenaltyRule3(const TByteMatrix& Matrix);
  // 0 while the dark share lies within 25 %..75 % (both included), else 1.
  static int ApplyMaskPenaltyRule4(const TByteMatrix& Matrix);
};

}  // namespace certfill::qr
