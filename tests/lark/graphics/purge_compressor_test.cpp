#include "lark/graphics/PurgeCompressor.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <vector>

namespace {

std::vector<uint8_t> Compress(const std::vector<uint8_t>& data) {
  std::vector<uint8_t> block(data.size() + QLZ_BUFFER_PADDING);
  auto state = std::make_unique<qlz_state_compress>();
  size_t n =
      qlz_compress(data.data(), reinterpret_cast<char*>(block.data()), data.size(), state.get());
  block.resize(n);
  return block;
}

std::vector<uint8_t> Decompress(const std::vector<uint8_t>& block) {
  const char* src = reinterpret_cast<const char*>(block.data());
  EXPECT_EQ(qlz_size_compressed(src), block.size());
  std::vector<uint8_t> out(qlz_size_decompressed(src));
  auto state = std::make_unique<qlz_state_decompress>();
  EXPECT_EQ(qlz_decompress(src, block.size(), out.data(), out.size(), state.get()), out.size());
  return out;
}

// Data of several characters: runs, short repeats at every distance, text-like bytes, noise.
std::vector<uint8_t> MakeData(size_t size, int kind, std::mt19937& rng) {
  std::vector<uint8_t> d(size);
  for (size_t i = 0; i < size; ++i) {
    switch (kind) {
      case 0: d[i] = 0; break;
      case 1: d[i] = uint8_t(rng()); break;
      case 2: d[i] = uint8_t("flower petal hexagon "[i % 21]); break;
      case 3: d[i] = uint8_t(i % 3 == 0 ? 0xFF : i / 97); break;
      default:  // pixel-like: long runs of a few colours with noisy stretches
        d[i] = (i / 64) % 3 == 0 ? uint8_t(rng() % 4) : uint8_t((i / 4) % 7 * 30 + (i & 3));
        break;
    }
  }
  return d;
}

TEST(PurgeCompressor, RoundTripsEverySizeAndKindOfData) {
  std::mt19937 rng(1234);
  for (int kind = 0; kind < 5; ++kind) {
    for (size_t size = 1; size < 700; size += (size < 64 ? 1 : 7)) {
      auto data = MakeData(size, kind, rng);
      auto block = Compress(data);
      ASSERT_LE(block.size(), data.size() + QLZ_BUFFER_PADDING);
      ASSERT_EQ(Decompress(block), data) << "kind " << kind << " size " << size;
    }
    auto big = MakeData(300000, kind, rng);
    ASSERT_EQ(Decompress(Compress(big)), big) << "kind " << kind;
  }
}

// Damaged blocks fail without reading or writing outside (the sanitizer sees the buffers'
// edges: each block and each destination is a vector of exactly its size).
TEST(PurgeCompressor, RefusesDamagedBlocks) {
  std::vector<uint8_t> zeros(300, 0);
  const std::vector<uint8_t> good = Compress(zeros);  // 9-byte header, then a control word
  ASSERT_EQ(good[0] & 3, 3);
  struct Case {
    const char* what;
    std::vector<uint8_t> block;
    size_t destination;
  };
  auto with = [&](size_t at, std::vector<uint8_t> bytes) {
    std::vector<uint8_t> b = good;
    std::copy(bytes.begin(), bytes.end(), b.begin() + long(at));
    return b;
  };
  auto cut = [&](size_t n) { return std::vector<uint8_t>(good.begin(), good.begin() + long(n)); };
  const size_t n = good.size();
  const Case cases[] = {
      {"an empty block", {}, 300},
      {"a long header cut short", cut(5), 300},
      {"a block size beyond the bytes held", cut(n - 1), 300},
      {"a block size below the header", with(1, {2, 0, 0, 0}), 300},
      {"a size beyond the destination", good, 299},
      {"a stored block of the wrong size", with(0, {uint8_t(good[0] & ~1)}), 300},
      // Short blocks by hand: flags 0x45, block size, size 4, a control word (bit 31 ends the
      // group, bit 0 first: 0 a literal, 1 a match), then the items.
      {"a control word cut short", {0x45, 5, 4, 0x00, 0x00}, 4},
      {"a literal beyond the block", {0x45, 7, 4, 0x00, 0x00, 0x00, 0x80}, 4},
      {"a match token cut short", {0x45, 9, 4, 0x02, 0x00, 0x00, 0x80, 'a', 0x00}, 4},
      {"a match longer than what is left",
       {0x45, 10, 4, 0x02, 0x00, 0x00, 0x80, 'a', 0x0F, 0x00},
       4},
      {"a match of length 0", {0x45, 11, 4, 0x02, 0x00, 0x00, 0x80, 'a', 0x00, 0x00, 0x00}, 4},
      {"a match from a position not yet written",
       {0x45, 10, 4, 0x01, 0x00, 0x00, 0x80, 0x01, 0x00},
       4},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> out(c.destination);
    auto state = std::make_unique<qlz_state_decompress>();
    EXPECT_EQ(qlz_decompress(reinterpret_cast<const char*>(c.block.data()), c.block.size(),
                             out.data(), out.size(), state.get()),
              0u)
        << c.what;
  }
}

TEST(PurgeCompressor, HeaderIsShortBelow216Bytes) {
  std::vector<uint8_t> pixels53(212, 0), pixels54(216, 0);
  auto shortBlock = Compress(pixels53);
  auto longBlock = Compress(pixels54);
  EXPECT_EQ(shortBlock[0], 0x45);
  EXPECT_EQ(shortBlock[1], shortBlock.size());
  EXPECT_EQ(shortBlock[2], 212);
  EXPECT_EQ(longBlock[0], 0x47);
  EXPECT_EQ(qlz_size_compressed(reinterpret_cast<const char*>(longBlock.data())), longBlock.size());
  EXPECT_EQ(qlz_size_decompressed(reinterpret_cast<const char*>(longBlock.data())), 216u);
}

TEST(PurgeCompressor, AllZeroImageOf100By100PixelsTakes512Bytes) {
  // 9-byte header, 6 control words, 8 literals and 157 three-byte match tokens.
  std::vector<uint8_t> zeros(100 * 100 * 4, 0);
  auto block = Compress(zeros);
  EXPECT_EQ(block.size(), 512u);
  EXPECT_EQ(block[0], 0x47);
  EXPECT_EQ(Decompress(block), zeros);
}

TEST(PurgeCompressor, TinyAndIncompressibleInputsComeOutLarger) {
  // One pixel: a 3-byte header and the minimum 9-byte body.
  std::vector<uint8_t> onePixel{1, 2, 3, 4};
  auto block = Compress(onePixel);
  EXPECT_EQ(block.size(), 12u);
  EXPECT_EQ(block[0], 0x45);
  EXPECT_EQ(Decompress(block), onePixel);

  // Noise gives up midway and is stored after the header.
  std::mt19937 rng(99);
  auto noise = MakeData(4096, 1, rng);
  auto stored = Compress(noise);
  EXPECT_EQ(stored[0], 0x46);
  EXPECT_EQ(stored.size(), noise.size() + 9);
  EXPECT_EQ(Decompress(stored), noise);

  std::vector<uint8_t> none;
  auto state = std::make_unique<qlz_state_compress>();
  char out[QLZ_BUFFER_PADDING];
  EXPECT_EQ(qlz_compress(none.data(), out, 0, state.get()), 0u);
}

TEST(PurgeCompressor, ShortRepeatsUseTwoByteTokens) {
  // "abcdefgh" repeated: after the first copy every 8 bytes come back as matches.
  std::vector<uint8_t> data;
  for (int i = 0; i < 40; ++i)
    for (char ch : std::string("abcdefgh")) data.push_back(uint8_t(ch));
  auto block = Compress(data);
  EXPECT_EQ(block[0] & 1, 1);
  EXPECT_LT(block.size(), data.size() / 4);
  EXPECT_EQ(Decompress(block), data);
}

}  // namespace
