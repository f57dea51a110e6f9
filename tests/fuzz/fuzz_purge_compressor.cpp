// The purge compressor must give back every input byte for byte.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "lark/graphics/PurgeCompressor.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  // Extra room beyond the input size, so input that does not shrink still fits the compressed
  // block.
  std::vector<char> block(size + QLZ_BUFFER_PADDING);
  auto compressState = std::make_unique<qlz_state_compress>();
  const size_t blockSize = qlz_compress(data, block.data(), size, compressState.get());
  // The block's header must report the same compressed size the compressor returned.
  if (blockSize == 0 || blockSize > block.size() || qlz_size_compressed(block.data()) != blockSize)
    std::abort();
  std::vector<uint8_t> out(qlz_size_decompressed(block.data()));
  auto decompressState = std::make_unique<qlz_state_decompress>();
  if (qlz_decompress(block.data(), blockSize, out.data(), out.size(), decompressState.get()) !=
      size)
    std::abort();
  // The size from the header, the count returned and every byte must all equal the input.
  if (out.size() != size || std::memcmp(out.data(), data, size) != 0) std::abort();
  return 0;
}
