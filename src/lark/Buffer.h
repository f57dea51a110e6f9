#pragma once
// A growable byte array read and written as a bit stream: the demo recorder's records and the
// captured settings reads go through it.
//
// Bit k of the stream is bit (k mod 8) of byte (k div 8), bit 0 the least significant. Every
// value goes least significant bit first, so multi-byte values are little-endian. Writes append
// at the end; reads past the end give zero bits and bytes and never fail, but they are noted
// (mReadPastEnd), so a reader that knows what it should find can refuse a cut block.
#include <cstdint>
#include <string>
#include <vector>

namespace Lark {

class Buffer {
 public:
  // The most bytes whose bits an int counts.
  static constexpr int kMaxBytes = 0x7FFFFFFF / 8;

  Buffer() = default;
  virtual ~Buffer() = default;

  // Appends the low count (0 to 32) bits of value.
  void WriteBits(int value, int count);
  void WriteByte(uint8_t value);
  // A byte of 1 or 0.
  void WriteBoolean(bool value);
  // Four bytes, least significant first.
  void WriteLong(int value);
  // The length as two bytes (low byte first), then the characters. The reader takes the length
  // as signed, so a text is cut to its first kMaxStringBytes bytes: what is written reads back.
  static constexpr int kMaxStringBytes = 32767;
  void WriteString(const std::string& text);
  void WriteBytes(const uint8_t* data, int count);

  // 0, with the read position kept, when no whole byte is left.
  uint8_t ReadByte();
  // Up to count (0 to 32) bits, fewer when the bytes end; with signExtend, a last bit of 1
  // fills the bits above count.
  int ReadBits(int count, bool signExtend);
  bool ReadBoolean();
  int ReadLong();
  // A signed 16-bit length, then that many bytes; empty for a length of 0 or less.
  std::string ReadString();
  void ReadBytes(uint8_t* data, int count);

  // Empties the buffer: no bytes, positions 0, no read past the end.
  void Clear();
  // Replaces the bytes by a copy; the bit size becomes 8 * count, the positions stay, a read
  // past the end of the old bytes is forgotten. At most kMaxBytes are kept.
  void SetData(const uint8_t* data, int count);
  // The first byte, or null when the buffer is empty.
  const uint8_t* GetDataPtr() const { return mData.empty() ? nullptr : mData.data(); }
  // The length in whole bytes.
  int GetDataLen() const { return int((int64_t(mDataBitSize) + 7) / 8); }
  bool AtEnd() const { return mReadBitPos >= mDataBitSize; }

  std::vector<uint8_t> mData;
  int mDataBitSize = 0;
  int mReadBitPos = 0;
  int mWriteBitPos = 0;
  // A read since Clear or SetData wanted bits beyond the end.
  bool mReadPastEnd = false;
};

}  // namespace Lark
