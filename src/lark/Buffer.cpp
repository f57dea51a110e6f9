#include "lark/Buffer.h"

#include <algorithm>

namespace Lark {

void Buffer::WriteBits(int value, int count) {
  const auto bits = static_cast<uint32_t>(value);
  for (int i = 0; i < count && i < 32; ++i) {
    if (mWriteBitPos % 8 == 0 || mData.empty()) mData.push_back(0);
    if ((bits >> i) & 1u) mData.back() |= uint8_t(1u << (mWriteBitPos % 8));
    ++mWriteBitPos;
  }
  mDataBitSize = std::max(mDataBitSize, mWriteBitPos);
}

void Buffer::WriteByte(uint8_t value) {
  const int shift = mWriteBitPos % 8;
  if (shift == 0 || mData.empty()) {
    mData.push_back(value);
  } else {
    mData.back() |= uint8_t(value << shift);
    mData.push_back(uint8_t(value >> (8 - shift)));
  }
  mWriteBitPos += 8;
  mDataBitSize = std::max(mDataBitSize, mWriteBitPos);
}

void Buffer::WriteBoolean(bool value) { WriteByte(value ? 1 : 0); }

void Buffer::WriteLong(int value) {
  const auto bits = static_cast<uint32_t>(value);
  for (int i = 0; i < 4; ++i) WriteByte(uint8_t(bits >> (8 * i)));
}

void Buffer::WriteString(const std::string& text) {
  const auto length = static_cast<uint16_t>(text.size());
  WriteByte(uint8_t(length));
  WriteByte(uint8_t(length >> 8));
  WriteBytes(reinterpret_cast<const uint8_t*>(text.data()), int(text.size()));
}

void Buffer::WriteBytes(const uint8_t* data, int count) {
  if (mWriteBitPos % 8 == 0 && count > 0) {
    mData.insert(mData.end(), data, data + count);
    mWriteBitPos += 8 * count;
    mDataBitSize = std::max(mDataBitSize, mWriteBitPos);
    return;
  }
  for (int i = 0; i < count; ++i) WriteByte(data[i]);
}

uint8_t Buffer::ReadByte() {
  if (mReadBitPos < 0) return 0;
  const size_t index = size_t(mReadBitPos) / 8;
  const int shift = mReadBitPos % 8;
  if ((size_t(mReadBitPos) + 7) / 8 >= mData.size()) return 0;
  uint32_t value = mData[index] >> shift;
  if (shift > 0) value |= uint32_t(mData[index + 1]) << (8 - shift);
  mReadBitPos += 8;
  return uint8_t(value);
}

int Buffer::ReadBits(int count, bool signExtend) {
  uint32_t value = 0;
  int last = 0;
  for (int i = 0; i < count && i < 32; ++i) {
    if (mReadBitPos < 0 || size_t(mReadBitPos) / 8 >= mData.size()) break;
    last = (mData[size_t(mReadBitPos) / 8] >> (mReadBitPos % 8)) & 1;
    if (last) value |= 1u << i;
    ++mReadBitPos;
  }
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
  for (int i = 0; i < count; ++i) data[i] = ReadByte();
}

void Buffer::Clear() {
  mData.clear();
  mDataBitSize = 0;
  mReadBitPos = 0;
  mWriteBitPos = 0;
}

void Buffer::SetData(const uint8_t* data, int count) {
  // The bit size is an int: a longer block is cut to what it can count.
  const int kept = std::clamp(count, 0, kMaxBytes);
  mData.assign(data, data + kept);
  mDataBitSize = 8 * kept;
}

}  // namespace Lark
