// The data side of the encoder (mode, filtering, data bits, version choice, terminator and
// padding) and the pipeline from text to finished symbol.
#include "qr/encoder.h"

#include <memory>
#include <stdexcept>

#include "qr/qr_error.h"
#include "qr/version.h"

namespace certfill::qr {

namespace {

bool IsDigit(char16_t c) {
  return c >= u'0' && c <= u'9';
}

bool IsHighSurrogate(char16_t c) {
  return c >= 0xD800 && c <= 0xDBFF;
}
bool IsLowSurrogate(char16_t c) {
  return c >= 0xDC00 && c <= 0xDFFF;
}

// Converts UTF-16 to UTF-8 one code point at a time. Each sequence goes out in a single AppendBits
// call of 8, 16, 24 or 32 bits, and because AppendBits writes the most significant bit first, the
// lead byte comes first. For example, U+00E9 becomes (0xC3 << 8) | 0xA9 in 16 bits.
void AppendUtf8(const std::u16string& Content, TBitArray& Bits) {
  const std::size_t n = Content.size();
  for (std::size_t i = 0; i < n; ++i) {
    std::uint32_t cp = Content[i];
    if (IsHighSurrogate(Content[i]) && i + 1 < n && IsLowSurrogate(Content[i + 1])) {
      // Example: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. The second unit is
      // consumed here, so the loop skips it.
      cp = 0x10000 + ((cp - 0xD800) << 10) + (Content[i + 1] - 0xDC00);
      ++i;
    } else if (IsHighSurrogate(Content[i]) || IsLowSurrogate(Content[i])) {
      cp = 0xFFFD;  // an unpaired surrogate has no UTF-8 form
    }
    if (cp < 0x80) {
      Bits.AppendBits(cp, 8);
    } else if (cp < 0x800) {
      Bits.AppendBits(((0xC0 | (cp >> 6)) << 8) | (0x80 | (cp & 0x3F)), 16);
    } else if (cp < 0x10000) {
      Bits.AppendBits(
          ((0xE0 | (cp >> 12)) << 16) | ((0x80 | ((cp >> 6) & 0x3F)) << 8) | (0x80 | (cp & 0x3F)),
          24);
    } else {
      // Four bytes fill all 32 bits, the most AppendBits takes. Code points from surrogate pairs
      // never exceed 0x10FFFF, so the lead byte fits.
      Bits.AppendBits(((0xF0 | (cp >> 18)) << 24) | ((0x80 | ((cp >> 12) & 0x3F)) << 16) |
                          ((0x80 | ((cp >> 6) & 0x3F)) << 8) | (0x80 | (cp & 0x3F)),
                      32);
    }
  }
}

}  // namespace

// An explicit option returns at once without looking at the text. Content that does not fit that
// mode is dealt with later by FilterContent.
TMode TEncoder::ChooseMode(const std::u16string& Content, int& EncodeOptions) {
  if (EncodeOptions == ENCODING_NUMERIC) return qmNumeric;
  if (EncodeOptions == ENCODING_ALPHANUMERIC) return qmAlphanumeric;
  if (EncodeOptions != ENCODING_AUTO) return qmByte;

  // The flags start false for empty text, so empty text always ends in byte mode with option 4.
  bool numeric = !Content.empty();
  bool alphanumeric = !Content.empty();
  bool latin1 = !Content.empty();
  for (char16_t c : Content) {
    if (!IsDigit(c)) numeric = false;
    if (GetAlphanumericCode(c) < 0) alphanumeric = false;
    if (c > 0xFF) {
      latin1 = false;
      break;  // nothing else can hold
    }
  }
  if (numeric) return qmNumeric;
  if (alphanumeric) return qmAlphanumeric;
  // The option is written back so that filtering and byte encoding use the concrete choice rather
  // than 0.
  EncodeOptions = latin1 ? ENCODING_8BIT : ENCODING_UTF8_NOBOM;
  return qmByte;
}

std::u16string TEncoder::FilterContent(const std::u16string& Content, TMode Mode,
                                       int EncodeOptions) {
  const bool keep_all = Mode == qmByte && (EncodeOptions == ENCODING_UTF8_NOBOM ||
                                           EncodeOptions == ENCODING_UTF8_BOM);
  // The UTF-8 options keep every code unit, because AppendUtf8 can encode any of them, unpaired
  // surrogates included.
  if (keep_all) return Content;
  std::u16string result;
  result.reserve(Content.size());
  for (char16_t c : Content) {
    bool keep = false;
    if (Mode == qmNumeric) {
      keep = IsDigit(c);
    } else if (Mode == qmAlphanumeric) {
      keep = GetAlphanumericCode(c) >= 0;
    } else if (Mode == qmByte && EncodeOptions == ENCODING_8BIT) {
      // Any other byte option leaves keep false, so the result is empty.
      keep = c <= 0xFF;
    }
    if (keep) result.push_back(c);
  }
  return result;
}

void TEncoder::AppendBytes(const std::u16string& Content, TMode Mode, TBitArray& Bits,
                           int EncodeOptions) {
  switch (Mode) {
    case qmNumeric:
      AppendNumericBytes(Content, Bits);
      break;
    case qmAlphanumeric:
      AppendAlphanumericBytes(Content, Bits);
      break;
    case qmByte:
      Append8BitBytes(Content, Bits, EncodeOptions);
      break;
    default:
      break;
  }
}

// Digits go out in groups of three in 10 bits, then a remaining pair in 7 bits or a single digit
// in 4 bits. For example, "12345" gives 123 in 10 bits and 45 in 7 bits, 17 bits in all. A
// non-digit throws, so unfiltered text must not reach this.
void TEncoder::AppendNumericBytes(const std::u16string& Content, TBitArray& Bits) {
  const std::size_t n = Content.size();
  auto digit = [&](std::size_t i) -> std::uint32_t {
    if (!IsDigit(Content[i])) throw std::invalid_argument("QR numeric mode: not a digit");
    return Content[i] - u'0';
  };
  std::size_t i = 0;
  for (; i + 3 <= n; i += 3) Bits.AppendBits(digit(i) * 100 + digit(i + 1) * 10 + digit(i + 2), 10);
  if (n - i == 2) {
    Bits.AppendBits(digit(i) * 10 + digit(i + 1), 7);
  } else if (n - i == 1) {
    Bits.AppendBits(digit(i), 4);
  }
}

// Pairs take 11 bits: the largest value, 44 * 45 + 44 = 2024, stays below 2048. An odd last
// character takes 6 bits.
void TEncoder::AppendAlphanumericBytes(const std::u16string& Content, TBitArray& Bits) {
  const std::size_t n = Content.size();
  auto code = [&](std::size_t i) -> std::uint32_t {
    int v = GetAlphanumericCode(Content[i]);
    if (v < 0) throw std::invalid_argument("QR alphanumeric mode: character outside the set");
    return static_cast<std::uint32_t>(v);
  };
  std::size_t i = 0;
  for (; i + 2 <= n; i += 2) Bits.AppendBits(code(i) * 45 + code(i + 1), 11);
  if (i < n) Bits.AppendBits(code(i), 6);
}

void TEncoder::Append8BitBytes(const std::u16string& Content, TBitArray& Bits, int EncodeOptions) {
  switch (EncodeOptions) {
    case ENCODING_8BIT:
      // Only a capacity hint. For the UTF-8 cases, 24 bits per code unit is enough, because a
      // surrogate pair yields 32 bits from two units.
      Bits.Reserve(Bits.GetSize() + 8 * static_cast<int>(Content.size()));
      for (char16_t c : Content) Bits.AppendBits(c & 0xFFu, 8);
      break;
    case ENCODING_UTF8_NOBOM:
      Bits.Reserve(Bits.GetSize() + 24 + 24 * static_cast<int>(Content.size()));
      Bits.AppendBits(0xEFBBBF, 24);
      AppendUtf8(Content, Bits);
      break;
    case ENCODING_UTF8_BOM:
      Bits.Reserve(Bits.GetSize() + 24 * static_cast<int>(Content.size()));
      AppendUtf8(Content, Bits);
      break;
    default:
      break;  // unknown option: an empty byte segment
  }
}

void TEncoder::AppendModeInfo(TMode Mode, TBitArray& Bits) {
  Bits.AppendBits(static_cast<std::uint32_t>(GetModeBits(Mode)), 4);
}

// The field width grows with the version. A count must fit it, so with 8 bits, counts 0..255 are
// accepted.
void TEncoder::AppendLengthInfo(int NumLetters, int VersionNumber, TMode Mode, TBitArray& Bits) {
  const int width = GetModeCharacterCountBits(Mode, VersionNumber);
  // Only an exchanged encoder can get here with a count its field cannot hold; a truncated
  // count would make a symbol that reads back wrong.
  if (width > 0 && (NumLetters < 0 || NumLetters >= (1 << width))) throw EQRMatrixTooLarge();
  Bits.AppendBits(static_cast<std::uint32_t>(NumLetters), width);
}

// Appends up to four zero bits of terminator, fewer when the capacity is reached first. It then
// pads with zeros to a byte boundary and fills the rest with alternating 0xEC and 0x11 bytes.
// Example: 19 data bytes and 100 bits give 104 bits (13 bytes) and then EC 11 EC 11 EC 11.
void TEncoder::TerminateBits(int NumDataBytes, TBitArray& Bits) {
  const int capacity = NumDataBytes * 8;
  // A stream that is already too long stays unchanged; Encode then sees the size mismatch and
  // throws.
  if (Bits.GetSize() > capacity) return;
  for (int i = 0; i < 4 && Bits.GetSize() < capacity; ++i) Bits.AppendBit(false);
  if (int in_last_byte = Bits.GetSize() & 7; in_last_byte > 0) {
    Bits.AppendBits(0, 8 - in_last_byte);
  }
  const int padding = NumDataBytes - Bits.GetSizeInBytes();
  for (int i = 0; i < padding; ++i) Bits.AppendBits((i & 1) == 0 ? 0xEC : 0x11, 8);
}

std::u16string TEncoder::Encode(const std::u16string& Content, int EncodeOptions,
                                const TErrorCorrectionLevel& ECLevel, TQRCode& QRCode) {
  TBitArray data_bits;
  TBitArray header_bits;

  // ChooseMode may rewrite the option, so it works on a copy.
  int options = EncodeOptions;
  const TMode mode = ChooseMode(Content, options);
  std::u16string filtered = FilterContent(Content, mode, options);
  AppendBytes(filtered, mode, data_bits, options);
  AppendModeInfo(mode, header_bits);

  // Two passes: the count width depends on the version, the version on the size.
  const int provisional_bits =
      header_bits.GetSize() + GetModeCharacterCountBits(mode, 1) + data_bits.GetSize();
  // The first estimate uses the count width of version 1. The second pass repeats the choice with
  // the width of the version found, because a larger version can need a wider count field.
  const auto provisional = TVersion::ChooseVersion(provisional_bits, ECLevel);
  if (!provisional) throw EQRMatrixTooLarge();
  const int final_bits = header_bits.GetSize() +
                         GetModeCharacterCountBits(mode, provisional->GetVersionNumber()) +
                         data_bits.GetSize();
  const auto version = TVersion::ChooseVersion(final_bits, ECLevel);
  if (!version) throw EQRMatrixTooLarge();

  const TECBlocks& ec_blocks = version->GetECBlocksForLevel(ECLevel);
  const int total_bytes = version->GetTotalCodewords();
  const int num_data_bytes = total_bytes - ec_blocks.GetTotalECCodewords();

  TBitArray stream;
  stream.Reserve(num_data_bytes * 8);
  stream.AppendBitArray(header_bits);
  // Byte mode counts bytes, including the three prefix bytes of option 4, not code units. The
  // other modes count characters.
  const int num_letters =
      mode == qmByte ? data_bits.GetSizeInBytes() : static_cast<int>(filtered.size());
  AppendLengthInfo(num_letters, version->GetVersionNumber(), mode, stream);
  stream.AppendBitArray(data_bits);
  TerminateBits(num_data_bytes, stream);
  // Version choice keeps the stream within the capacity; should an exchanged encoder's
  // odd mode break that, refuse rather than build a symbol without data.
  if (stream.GetSize() != num_data_bytes * 8) throw EQRMatrixTooLarge();

  TBitArray final_bits_array;
  InterleaveWithECBytes(stream, total_bytes, num_data_bytes, ec_blocks.GetNumBlocks(),
                        final_bits_array);

  // QRCode is filled only once every check has passed, so a throw leaves it untouched.
  QRCode.SetECLevel(ECLevel);
  QRCode.SetMode(mode);
  QRCode.SetVersion(version->GetVersionNumber());
  const int dimension = version->GetDimensionForVersion();
  // The matrix starts as all zeros; ChooseMaskPattern writes the finished symbol into it.
  auto matrix = std::make_unique<TByteMatrix>(dimension, dimension);
  QRCode.SetMaskPattern(
      ChooseMaskPattern(final_bits_array, ECLevel, version->GetVersionNumber(), *matrix));
  QRCode.SetMatrix(std::move(matrix));
  // The caller gets the text that was actually encoded, which shows any characters that were
  // dropped.
  return filtered;
}

}  // namespace certfill::qr
