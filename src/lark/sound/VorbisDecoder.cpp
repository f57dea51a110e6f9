/*
 * Wraps a vorbisfile stream in four steps: Open binds it to a callback source, Describe checks it
 * against the mixer's format and a size cap, Decode fills a buffer in pieces, and SeekFrame moves
 * the position. Describe, Decode and SeekFrame do nothing and report failure or 0 until Open has
 * succeeded.
 */
#include "lark/sound/VorbisDecoder.h"

#include <algorithm>
#include <climits>

namespace Lark {

VorbisDecoder::~VorbisDecoder() {
  if (mOpen) ov_clear(&mFile);
}

bool VorbisDecoder::Open(void* source, const ov_callbacks& callbacks) {
  if (mOpen) return false;
  mOpen = ov_open_callbacks(source, &mFile, nullptr, 0, callbacks) == 0;
  return mOpen;
}

bool VorbisDecoder::Describe(platform::PcmFormat& format, uint64_t& bytes, uint64_t max_bytes) {
  if (!mOpen) return false;
  const vorbis_info* info = ov_info(&mFile, -1);
  if (!info || info->channels < 1 || info->channels > 2 || info->rate < 0) return false;
  format = {uint16_t(info->channels), uint32_t(std::min<long>(info->rate, LONG_MAX)), 16};
  // The round trip catches a rate too large for 32 bits, which the cast would have wrapped to a
  // small rate.
  if (!format.valid() || uint64_t(info->rate) != format.rate) return false;
  const ogg_int64_t total = ov_pcm_total(&mFile, -1);
  // Comparing frames with max_bytes / block_align avoids overflowing the product; at stereo 16-bit
  // (4 bytes a frame) the 128 MiB cap allows 33554432 frames.
  if (total < 0 || uint64_t(total) > max_bytes / format.block_align()) return false;
  bytes = uint64_t(total) * format.block_align();
  return true;
}

size_t VorbisDecoder::Decode(uint8_t* out, size_t bytes) {
  size_t done = 0;
  int section = 0;
  while (mOpen && done < bytes) {
    const int piece = int(std::min<size_t>(bytes - done, 1 << 16));
    // The arguments ask for little-endian (0), 16-bit (2), signed (1) samples.
    const long got = ov_read(&mFile, reinterpret_cast<char*>(out + done), piece, 0, 2, 1, &section);
    // 0 is the end of the stream and a negative value an error; either ends the decode short.
    if (got <= 0) break;
    done += size_t(got);
  }
  return done;
}

bool VorbisDecoder::SeekFrame(uint64_t frame) {
  return mOpen && ov_pcm_seek(&mFile, ogg_int64_t(frame)) == 0;
}

}  // namespace Lark
