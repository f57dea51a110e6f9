#pragma once
// Sound files made by the tests themselves: sine samples, WAV and AU files around them, and
// Ogg Vorbis encoded with a fixed stream serial number, so the same samples always give the
// same bytes.
#include <cstdint>
#include <string>
#include <vector>

namespace testing_support {

// Interleaved 16-bit samples of a sine; every channel holds the same wave.
std::vector<int16_t> SineSamples(size_t frames, double hz, uint32_t rate, int channels,
                                 double amplitude);
// The samples' bytes, little-endian.
std::string PcmBytes(const std::vector<int16_t>& samples);

struct WavLayout {
  uint16_t format_tag = 1;
  bool data_first = false;  // the "data" chunk before the "fmt " chunk
};
// A RIFF WAVE file of the data bytes.
std::string WavFile(const std::string& data, uint16_t channels, uint32_t rate, uint16_t bits,
                    WavLayout layout = {});

// An AU file: ".snd", the five big-endian fields (data offset 24) and the data.
std::string AuFile(const std::string& data, uint32_t encoding, uint32_t rate, uint32_t channels);

// An Ogg Vorbis file of interleaved 16-bit samples (variable bit rate at the quality given).
std::string OggFile(const std::vector<int16_t>& samples, int channels, uint32_t rate,
                    float quality = 0.3f);

}  // namespace testing_support
