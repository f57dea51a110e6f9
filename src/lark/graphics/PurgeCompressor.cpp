/*
 * Encodes a byte buffer as one self-describing block and decodes it back. CompressBody writes
 * literals and match tokens grouped under 32-bit control words, and qlz_compress either keeps that
 * body or stores the data unchanged, then writes the header. A match token holds no offset, only
 * the 12-bit hash of its first three bytes; the decoder rebuilds the same hash-to-position table
 * from the bytes it writes and looks the hash up there.
 */
#include "lark/graphics/PurgeCompressor.h"

#include <algorithm>
#include <cstring>

namespace {

// Below 216 bytes both sizes fit the one-byte fields of the 3-byte header; a stored block is then
// at most 3 + 215 = 218 bytes.
constexpr size_t kShortHeaderLimit = 216;  // data from this size on gets the 9-byte header
// The main loop stops this far before the end, which also keeps its 4-byte reads and its match
// extension inside the source.
constexpr size_t kTailLiterals = 10;       // the last bytes are always literals
constexpr size_t kMinimumBody = 9;

uint32_t Read32(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

void Write32(uint8_t* p, uint32_t v) {
  p[0] = uint8_t(v);
  p[1] = uint8_t(v >> 8);
  p[2] = uint8_t(v >> 16);
  p[3] = uint8_t(v >> 24);
}

// Only the low three bytes count: 0x123456 gives (0x123456 ^ 0x123) & 0xFFF = 0x575.
uint32_t Hash(uint32_t threeBytes) {
  threeBytes &= 0xFFFFFF;
  return (threeBytes ^ (threeBytes >> 12)) & (QLZ_HASH_VALUES - 1);
}

// Writes the items of the current group into its reserved control word.
void FlushControl(uint8_t* word, uint32_t control) { Write32(word, (control >> 1) | 0x80000000u); }

// The body of a compressed block; 0 when compressing does not pay.
size_t CompressBody(const uint8_t* src, uint8_t* dst, size_t size, qlz_state_compress* state) {
  const size_t last = size - 1;
  uint8_t* out = dst;
  uint8_t* controlWord = out;
  out += 4;
  // Bit 31 is a sentinel: each item shifts it right once, so after 31 items it reaches bit 0 and
  // the group is full; the flush shifts once more, putting the first item at bit 0 and setting bit
  // 31 as the end bit.
  uint32_t control = 0x80000000u;
  size_t literals = 0;
  size_t i = 0;

  while (last >= kTailLiterals && i <= last - kTailLiterals) {
    if (control & 1) {
      // Past the middle, gives up when the output exceeds about 97% of the input read: at i =
      // 1000, more than 969 bytes returns 0 and the caller stores the data.
      if (i > size / 2 && size_t(out - dst) > i - (i >> 5)) return 0;
      FlushControl(controlWord, control);
      controlWord = out;
      out += 4;
      control = 0x80000000u;
    }
    const uint32_t word = Read32(src + i);
    const uint32_t hash = Hash(word);
    qlz_state_compress::Entry& entry = state->table[hash];
    const uint32_t oldWord = entry.word;
    const int64_t oldPosition = entry.position;
    entry.word = word;
    // Every position read here is entered, literal or match start, while positions inside a match
    // are not; the decoder enters positions in the same way.
    entry.position = int64_t(i);

    bool match = false;
    if (oldPosition >= 0 && ((oldWord ^ word) & 0xFFFFFF) == 0) {
      const size_t distance = i - size_t(oldPosition);
      // Distance 2 is never matched, and distance 1 only inside a run of one byte value around i,
      // so the overlapping copy repeats that value.
      if (distance > 2) {
        match = true;
      } else if (distance == 1 && literals >= 3 && i > 3) {
        match = std::all_of(src + i - 3, src + i + 3, [&](uint8_t b) { return b == src[i - 3]; });
      }
    }

    if (match) {
      const size_t o = size_t(oldPosition);
      control = (control >> 1) | 0x80000000u;
      // Only the three hashed bytes match: nibble 1 decodes to length 3.
      if (oldWord != word) {
        const uint32_t token = hash << 4 | 1;
        out[0] = uint8_t(token);
        out[1] = uint8_t(token >> 8);
        out += 2;
        i += 3;
      } else {
        size_t n;
        if (src[o + 4] != src[i + 4]) {
          n = 4;
        } else if (src[o + 5] != src[i + 5]) {
          n = 5;
        } else {
          n = 6;
          // Keeps the length within one byte and the compared bytes inside the source.
          const size_t limit = std::min<size_t>(255, last - i - 3);
          while (src[o + n] == src[i + n] && n < limit) ++n;
        }
        // Lengths 4 to 17 go in the nibble as n - 2; longer ones leave the nibble 0 and put n in a
        // third byte.
        if (n < 18) {
          const uint32_t token = hash << 4 | uint32_t(n - 2);
          out[0] = uint8_t(token);
          out[1] = uint8_t(token >> 8);
          out += 2;
        } else {
          const uint32_t token = uint32_t(n) << 16 | hash << 4;
          out[0] = uint8_t(token);
          out[1] = uint8_t(token >> 8);
          out[2] = uint8_t(token >> 16);
          out += 3;
        }
        i += n;
      }
      literals = 0;
    } else {
      control >>= 1;
      *out++ = src[i++];
      ++literals;
    }
  }

  while (i <= last) {
    if (control & 1) {
      FlushControl(controlWord, control);
      controlWord = out;
      out += 4;
      control = 0x80000000u;
    }
    // The last three positions cannot be read as a 4-byte word and are not entered; last >= 3
    // keeps the unsigned subtraction from wrapping.
    if (last >= 3 && i <= last - 3) {
      const uint32_t word = Read32(src + i);
      state->table[Hash(word)] = {word, int64_t(i)};
    }
    control >>= 1;
    *out++ = src[i++];
  }

  while ((control & 1) == 0) control >>= 1;
  FlushControl(controlWord, control);
  size_t bodySize = size_t(out - dst);
  if (bodySize < kMinimumBody) {
    std::memset(out, 0, kMinimumBody - bodySize);
    bodySize = kMinimumBody;
  }
  return bodySize;
}

size_t HeaderSize(const uint8_t* block) { return (block[0] & 2) ? 9 : 3; }

}  // namespace

size_t qlz_compress(const void* source, char* destination, size_t size, qlz_state_compress* state) {
  if (size == 0 || size > 0xFFFFFFFFu - QLZ_BUFFER_PADDING) return 0;
  const uint8_t* src = static_cast<const uint8_t*>(source);
  uint8_t* dst = reinterpret_cast<uint8_t*>(destination);
  // Positions from an earlier call must not match; only the position is cleared, and a -1 entry's
  // word is never compared.
  for (auto& entry : state->table) entry.position = -1;

  const size_t header = size < kShortHeaderLimit ? 3 : 9;
  size_t blockSize;
  uint8_t flags = 0x44;  // level 1, no streaming buffer, bit 6
  const size_t body = CompressBody(src, dst + header, size, state);
  // The data is stored after the header and flag bit 0 stays clear.
  if (body == 0) {
    std::memcpy(dst + header, src, size);
    blockSize = header + size;
  } else {
    blockSize = header + body;
    flags |= 1;
  }
  state->stream_counter = 0;

  if (header == 3) {
    dst[0] = flags;
    dst[1] = uint8_t(blockSize);
    dst[2] = uint8_t(size);
  } else {
    dst[0] = flags | 2;
    Write32(dst + 1, uint32_t(blockSize));
    Write32(dst + 5, uint32_t(size));
  }
  return blockSize;
}

size_t qlz_size_decompressed(const char* source) {
  const uint8_t* block = reinterpret_cast<const uint8_t*>(source);
  return (block[0] & 2) ? Read32(block + 5) : block[2];
}

size_t qlz_size_compressed(const char* source) {
  const uint8_t* block = reinterpret_cast<const uint8_t*>(source);
  return (block[0] & 2) ? Read32(block + 1) : block[1];
}

size_t qlz_decompress(const char* source, size_t sourceSize, void* destination,
                      size_t destinationSize, qlz_state_decompress* state) {
  const uint8_t* block = reinterpret_cast<const uint8_t*>(source);
  uint8_t* dst = static_cast<uint8_t*>(destination);
  state->stream_counter = 0;
  if (sourceSize == 0 || sourceSize < HeaderSize(block)) return 0;
  const size_t blockSize = qlz_size_compressed(source);
  const size_t size = qlz_size_decompressed(source);
  if (blockSize < HeaderSize(block) || blockSize > sourceSize || size > destinationSize) return 0;
  const uint8_t* in = block + HeaderSize(block);
  const uint8_t* const end = block + blockSize;
  if ((block[0] & 1) == 0) {
    // A stored block must hold exactly the uncompressed size.
    if (size_t(end - in) != size) return 0;
    if (size > 0) std::memcpy(dst, in, size);
    return size;
  }
  if (size == 0) return 0;

  // Positions are entered in the table in the same order as the compressor entered them: every
  // position that is not inside a match, a match start as soon as its bytes are written.
  int64_t lastHashed = -1;
  // Callers pass only positions whose three output bytes are already written.
  auto hashUpTo = [&](int64_t upTo) {
    for (int64_t p = lastHashed + 1; p <= upTo; ++p) {
      const uint32_t bytes =
          uint32_t(dst[p]) | uint32_t(dst[p + 1]) << 8 | uint32_t(dst[p + 2]) << 16;
      state->table[Hash(bytes)] = p;
    }
    if (upTo > lastHashed) lastHashed = upTo;
  };

  // Every item is checked against what the block holds and every match against what has been
  // written: a damaged block fails instead of reading or writing outside.
  size_t out = 0;
  // The end bit alone, so the first item reads a control word.
  uint32_t control = 1;
  while (out < size) {
    if (control == 1) {
      if (end - in < 4) return 0;
      control = Read32(in);
      in += 4;
      if (control == 1) return 0;  // a group without items
    }
    if (control & 1) {
      control >>= 1;
      if (end - in < 2) return 0;
      const uint32_t token = uint32_t(in[0]) | uint32_t(in[1]) << 8;
      const uint32_t hash = (token >> 4) & 0xFFF;
      size_t length;
      if (token & 0xF) {
        length = (token & 0xF) + 2;
        in += 2;
      } else {
        if (end - in < 3) return 0;
        length = in[2];
        in += 3;
      }
      // A position never entered (negative) or not yet written fails as one.
      const size_t from = size_t(state->table[hash]);
      // A position of -1 turns into the largest size_t here and fails from >= out.
      if (from >= out || length < 3 || length > size - out) return 0;
      if (out - from >= length) {
        std::memcpy(dst + out, dst + from, length);
      } else {
        // Byte by byte: the match overlaps the bytes it writes.
        for (size_t k = 0; k < length; ++k) dst[out + k] = dst[from + k];
      }
      hashUpTo(int64_t(out));
      // The positions inside the match are skipped, as the compressor skipped them.
      lastHashed = int64_t(out + length - 1);
      out += length;
    } else {
      control >>= 1;
      if (in == end) return 0;
      dst[out++] = *in++;
      // The last position whose three bytes are written: after byte 5 (out = 6), position 3 is
      // entered.
      hashUpTo(int64_t(out) - 3);
    }
  }
  return size;
}
