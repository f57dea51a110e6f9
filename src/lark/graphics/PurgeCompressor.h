#pragma once
// The compressor of purged image pixels: a fast dictionary coder working on 3-byte hashes. Every
// call is independent of the others; the caller brings a zeroed state. The compressed data never
// leaves the process.
//
// Block layout (little-endian): one flags byte (bit 0 compressed, bit 1 long header, bits 2-3 the
// level 1, bit 6 always set), then the block size and the uncompressed size, each 1 byte in the
// short header (data below 216 bytes) or 4 bytes in the long one, then the data: stored unchanged,
// or groups of a 32-bit control word (bit 31 the end bit, bits 0-30 one per item: 0 a literal
// byte, 1 a match token) followed by their items.
#include <cstddef>
#include <cstdint>

constexpr size_t QLZ_HASH_VALUES = 4096;
// The destination of qlz_compress must hold the source size plus this many bytes.
constexpr size_t QLZ_BUFFER_PADDING = 400;

struct qlz_state_compress {
  struct Entry {
    uint32_t word;     // the 32-bit word last read at a position of this hash
    int64_t position;  // that position in the source, -1 for none
  };
  Entry table[QLZ_HASH_VALUES];
  uint8_t counters[QLZ_HASH_VALUES];
  size_t stream_counter;
};

struct qlz_state_decompress {
  int64_t table[QLZ_HASH_VALUES];  // output position of each hash
  uint8_t counters[QLZ_HASH_VALUES];
  size_t stream_counter;
};

// Compresses size bytes into destination (size + QLZ_BUFFER_PADDING bytes); returns the block
// size, which exceeds size when the data does not compress (it is then stored). Returns 0 for an
// empty source or one too large for the block header.
size_t qlz_compress(const void* source, char* destination, size_t size, qlz_state_compress* state);

// Decodes the block at source (sourceSize bytes readable there) into destination
// (destinationSize bytes); returns the uncompressed size (qlz_size_decompressed). Returns 0 for a
// block that is not whole and sound: a header or block size beyond sourceSize, an uncompressed
// size beyond destinationSize, an item beyond the block's end, a match shorter than 3 bytes,
// beyond the uncompressed size or from a position not yet written. Nothing outside the two
// ranges is read or written.
size_t qlz_decompress(const char* source, size_t sourceSize, void* destination,
                      size_t destinationSize, qlz_state_decompress* state);

// The sizes in a block's header; the header is 3 bytes when bit 1 of the first byte is clear,
// 9 bytes when it is set.
size_t qlz_size_decompressed(const char* source);
size_t qlz_size_compressed(const char* source);
