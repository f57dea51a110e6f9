// Arbitrary bytes as a purged-pixel block: the restore either fails or fills exactly the size
// its header gives, and never reads or writes outside the block or the destination (both are
// allocations of exactly their size, so the sanitizer sees any step outside).
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "lark/graphics/PurgeCompressor.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  // The first byte picks the destination: as large as the header asks (up to a bound), or a
  // little smaller.
  const uint8_t shrink = data[0] & 7;
  const std::vector<char> block(data + 1, data + size);
  if (block.empty()) return 0;
  const bool longHeader = (block[0] & 2) != 0;
  const size_t asked =
      block.size() >= (longHeader ? 9u : 3u) ? qlz_size_decompressed(block.data()) : 0;
  const size_t bounded = asked > (1u << 20) ? (1u << 20) : asked;
  std::vector<uint8_t> out(bounded > shrink ? bounded - shrink : 0);
  auto state = std::make_unique<qlz_state_decompress>();
  const size_t restored =
      qlz_decompress(block.data(), block.size(), out.data(), out.size(), state.get());
  if (restored != 0 && (restored != asked || restored > out.size())) std::abort();
  return 0;
}
