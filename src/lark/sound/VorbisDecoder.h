#pragma once
// Ogg Vorbis decoding shared by the sound decoders and the music back end: a decoder over any
// byte source given as callbacks, decoding to 16-bit signed little-endian PCM.
#include <vorbis/vorbisfile.h>

#include <cstddef>
#include <cstdint>

#include "platform/Mixer.h"

namespace Lark {

// The most decoded bytes a whole-file decode accepts; a file that claims more is refused
// before anything is allocated.
inline constexpr uint64_t kMaxDecodedOggBytes = uint64_t(128) << 20;

class VorbisDecoder {
 public:
  VorbisDecoder() = default;
  ~VorbisDecoder();
  VorbisDecoder(const VorbisDecoder&) = delete;
  VorbisDecoder& operator=(const VorbisDecoder&) = delete;

  // Opens the stream. On success the decoder owns the source and closes it through the close
  // callback; on failure the source is left to the caller.
  bool Open(void* source, const ov_callbacks& callbacks);
  bool IsOpen() const { return mOpen; }
  // The stream's format (16 bits) and its decoded length in bytes; false when the stream's
  // channels or rate are outside what the mixer plays, or its length is unknown or above
  // max_bytes.
  bool Describe(platform::PcmFormat& format, uint64_t& bytes, uint64_t max_bytes);
  // Decodes up to `bytes` from the current position; stops early at the end of the stream or
  // on a decoding error. The number of bytes written.
  size_t Decode(uint8_t* out, size_t bytes);
  // Moves to a sample (frame) of the decoded stream.
  bool SeekFrame(uint64_t frame);

 private:
  OggVorbis_File mFile{};
  bool mOpen = false;
};

}  // namespace Lark
