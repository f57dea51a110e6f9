/*
 * Packs values into a byte vector bit by bit, filling each byte from its lowest bit up, and reads
 * them back in the same order. The write and read positions are separate bit counters, and
 * mDataBitSize records the furthest bit ever written. Byte, long and string writes go through
 * WriteByte and WriteBytes, so they can start at any bit position. Reads past the data return
 * zeros and set mReadPastEnd instead of failing.
 */
#include "lark/Buffer.h"

#include <algorithm>

namespace Lark {

void Buffer::WriteBits(int value, int count) {
  // Whole runs of bits at a time: the rest of the current byte, then fresh bytes.
  uint32_t bits = static_cast<uint32_t>(value);
  // At most 32 bits are written, because the value holds no more.
  int left = std::min(count, 32);
  while (left > 0) {
    const int shift = mWriteBitPos % 8;
    // A new zero byte is needed whenever the position sits on a byte boundary; otherwise the bits
    // go into the partly filled last byte.
    if (shift == 0 || mData.empty()) mData.push_back(0);
    const int take = std::min(8 - shift, left);
    // For example, at bit position 5, writing 6 bits puts the low 3 bits into bits 5 to 7 of the
    // last byte, and the next pass puts the other 3 into a new byte.
    mData.back() |= uint8_t((bits & ((1u << take) - 1)) << shift);
    bits = take == 32 ? 0 : bits >> take;
    mWriteBitPos += take;
    left -= take;
  }
  mDataBitSize = std::max(mDataBitSize, mWriteBitPos);
}

void Buffer::WriteByte(uint8_t value) {
  const int shift = mWriteBitPos % 8;
  if (shift == 0 || mData.empty()) {
    mData.push_back(value);
  } else {
    // Off a boundary, the byte is split: its low 8 - shift bits fill the top of the current byte,
    // and its high shift bits start a new one.
    mData.back() |= uint8_t(value << shift);
    mData.push_back(uint8_t(value >> (8 - shift)));
  }
  mWriteBitPos += 8;
  mDataBitSize = std::max(mDataBitSize, mWriteBitPos);
}

void Buffer::WriteBoolean(bool value) { WriteByte(value ? 1 : 0); }

// The value is written low byte first, as four bytes.
void Buffer::WriteLong(int value) {
  const auto bits = static_cast<uint32_t>(value);
  for (int i = 0; i < 4; ++i) WriteByte(uint8_t(bits >> (8 * i)));
}

void Buffer::WriteString(const std::string& text) {
  // Text longer than kMaxStringBytes is cut, and the two length bytes go low byte first.
  const auto length = static_cast<uint16_t>(std::min<size_t>(text.size(), kMaxStringBytes));
  WriteByte(uint8_t(length));
  WriteByte(uint8_t(length >> 8));
  WriteBytes(reinterpret_cast<const uint8_t*>(text.data()), int(length));
}

void Buffer::WriteBytes(const uint8_t* data, int count) {
  if (mWriteBitPos % 8 == 0 && count > 0) {
    mData.insert(mData.end(), data, data + count);
    mWriteBitPos += 8 * count;
    mDataBitSize = std::max(mDataBitSize, mWriteBitPos);
    return;
  }
  if (count <= 0) return;
  if (mData.empty()) mData.push_back(0);
  const int shift = mWriteBitPos % 8;
  mData.reserve(mData.size() + size_t(count));
  for (int i = 0; i < count; ++i) {
    mData.back() |= uint8_t(data[i] << shift);
    mData.push_back(uint8_t(data[i] >> (8 - shift)));
  }
  mWriteBitPos += 8 * count;
  mDataBitSize = std::max(mDataBitSize, mWriteBitPos);
}

uint8_t Buffer::ReadByte() {
  if (mReadBitPos < 0) return 0;
  const size_t index = size_t(mReadBitPos) / 8;
  const int shift = mReadBitPos % 8;
  // An unaligned byte also needs the byte after index. For example, with 2 bytes of data and
  // position 9, (9 + 7) / 8 = 2 is not below 2, so the read is past the end.
  if ((size_t(mReadBitPos) + 7) / 8 >= mData.size()) {
    mReadPastEnd = true;
    return 0;
  }
  uint32_t value = mData[index] >> shift;
  if (shift > 0) value |= uint32_t(mData[index + 1]) << (8 - shift);
  mReadBitPos += 8;
  return uint8_t(value);
}

int Buffer::ReadBits(int count, bool signExtend) {
  uint32_t value = 0;
  int done = 0;
  const int wanted = std::min(count, 32);
  // The loop stops at the end of the data, leaving only the bits it got in value and setting
  // mReadPastEnd.
  while (done < wanted && mReadBitPos >= 0 && size_t(mReadBitPos) / 8 < mData.size()) {
    const int shift = mReadBitPos % 8;
    const int take = std::min(8 - shift, wanted - done);
    const uint32_t run = (uint32_t(mData[size_t(mReadBitPos) / 8]) >> shift) & ((1u << take) - 1);
    value |= run << done;
    done += take;
    mReadBitPos += take;
  }
  if (done < wanted) mReadPastEnd = true;
  // The last bit read decides the extension.
  const bool last = done > 0 && ((value >> (done - 1)) & 1u);
  // For example, a 4-bit read of 1010 has a last bit of 1, so ~0u << 4 fills the upper bits and
  // the result is -6.
  if (signExtend && last && count > 0 && count < 32) value |= ~0u << count;
  return static_cast<int>(value);
}

bool Buffer::ReadBoolean() { return ReadByte() != 0; }

int Buffer::ReadLong() {
  uint32_t value = 0;
  for (int i = 0; i < 4; ++i) value |= uint32_t(ReadByte()) << (8 * i);
  return static_cast<int>(value);
}

std::string Buffer::ReadString() {
  const uint32_t low = ReadByte();
  const uint32_t high = ReadByte();
  // Read as int16_t, a length above 32767 turns negative and yields an empty string.
  const auto length = static_cast<int16_t>(low | (high << 8));
  std::string text;
  if (length <= 0) return text;
  text.reserve(size_t(length));
  for (int i = 0; i < length; ++i) text += char(ReadByte());
  return text;
}

void Buffer::ReadBytes(uint8_t* data, int count) {
  if (mReadBitPos >= 0 && mReadBitPos % 8 == 0 && count > 0 &&
      size_t(mReadBitPos) / 8 + size_t(count) <= mData.size()) {
    std::copy_n(mData.data() + mReadBitPos / 8, count, data);
    mReadBitPos += 8 * count;
    return;
  }
  // Off a byte boundary, every byte has a next one while a whole count is left.
  if (mReadBitPos >= 0 && count > 0 && size_t(mReadBitPos) / 8 + size_t(count) < mData.size()) {
    const uint8_t* from = mData.data() + mReadBitPos / 8;
    const int shift = mReadBitPos % 8;
    for (int i = 0; i < count; ++i)
      data[i] = uint8_t((from[i] >> shift) | (from[i + 1] << (8 - shift)));
    mReadBitPos += 8 * count;
    return;
  }
  // Reading byte by byte near the end zero-fills the rest and sets mReadPastEnd.
  for (int i = 0; i < count; ++i) data[i] = ReadByte();
}

void Buffer::Clear() {
  mData.clear();
  mDataBitSize = 0;
  mReadBitPos = 0;
  mWriteBitPos = 0;
  mReadPastEnd = false;
}

void Buffer::SetData(const uint8_t* data, int count) {
  // The bit size is an int: a longer block is cut to what it can count.
  const int kept = std::clamp(count, 0, kMaxBytes);
  mData.assign(data, data + kept);
  mDataBitSize = 8 * kept;
  mReadPastEnd = false;
}

}  // namespace Lark
