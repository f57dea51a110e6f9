// Reads of the bit buffer over any bytes, steered by the bytes themselves: every read stays
// inside the data, a string never exceeds its 15-bit length (past the end it is padded with
// zeros), and past the end everything reads as 0.
#include <cstddef>
#include <cstdint>
#include <string>

#include "lark/Buffer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Lark::Buffer buffer;
  buffer.SetData(data, int(size));
  uint8_t bytes[64];
  for (size_t step = 0; step < size && !buffer.AtEnd(); ++step) {
    const int before = buffer.mReadBitPos;
    switch (data[step] % 7) {
      case 0: buffer.ReadByte(); break;
      case 1: buffer.ReadBits(data[step] % 33, data[step] & 0x80); break;
      case 2: buffer.ReadBoolean(); break;
      case 3: buffer.ReadLong(); break;
      case 4: {
        const std::string text = buffer.ReadString();
        if (text.size() > 32767) __builtin_trap();
        break;
      }
      case 5: buffer.ReadBytes(bytes, data[step] % 64); break;
      default: buffer.mReadBitPos += data[step] % 5; break;
    }
    if (buffer.mReadBitPos < before || buffer.mReadBitPos > buffer.mDataBitSize + 8)
      __builtin_trap();
  }
  buffer.mReadBitPos = buffer.mDataBitSize;
  if (buffer.ReadByte() != 0 || buffer.ReadBits(32, true) != 0 || !buffer.ReadString().empty())
    __builtin_trap();
  return 0;
}
