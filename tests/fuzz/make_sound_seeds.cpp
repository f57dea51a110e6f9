// Writes the seed files of the sound fuzz targets from sounds made here:
//   make_sound_seeds <tests/fuzz/corpus folder>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "support/platform/SoundFiles.h"

namespace {

using namespace testing_support;

// Same writer as the image seed tool: parent folders are created first, then the bytes are written
// in binary mode.
void Put(const std::filesystem::path& file, const std::string& bytes) {
  std::filesystem::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary) << bytes;
}

// A cache file of the given PCM: its "dep " chunk names a file that does not exist (stamp 0).
std::string CacheFile(const std::string& pcm) {
  // The first 36 bytes of the WAV are kept as written and the dep and xor chunks go right after
  // them; past the next 8 bytes, the chunk header that follows, every byte is XORed with 0x5A, the
  // byte the xor chunk carries.
  const std::string wav = WavFile(pcm, 1, 8000, 16);
  std::string dep("dep \x14\0\0\0\x0A\0missing.au", 20);
  dep += std::string(8, '\0');
  std::string xr("xor \x01\0\0\0\x5A", 9);
  std::string data = wav.substr(36);
  for (size_t i = 8; i < data.size(); ++i) data[i] = char(data[i] ^ 0x5A);
  return wav.substr(0, 36) + dep + xr + data;
}

}  // namespace

int main(int argc, char** argv) {
  // Exits with status 2 unless exactly one argument is given.
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <corpus folder>\n", argv[0]);
    return 2;
  }
  const std::filesystem::path corpus = argv[1];
  const std::string mono = PcmBytes(SineSamples(200, 440, 8000, 1, 9000));
  const std::string stereo = PcmBytes(SineSamples(100, 440, 8000, 2, 9000));
  Put(corpus / "sound_wav" / "mono16", WavFile(mono, 1, 8000, 16));
  // Only the first 200 bytes of the stereo PCM go into this file.
  Put(corpus / "sound_wav" / "stereo8", WavFile(stereo.substr(0, 200), 2, 11025, 8));
  Put(corpus / "sound_wav" / "data_first", WavFile(mono, 2, 44100, 8, {.data_first = true}));
  Put(corpus / "sound_wav" / "cache", CacheFile(mono));
  Put(corpus / "sound_au" / "mulaw", AuFile(mono.substr(0, 150), 1, 8000, 1));
  Put(corpus / "sound_au" / "linear", AuFile(stereo.substr(0, 150), 2, 22050, 2));
  const std::string ogg_mono = OggFile(SineSamples(1000, 440, 8000, 1, 9000), 1, 8000);
  const std::string ogg_stereo = OggFile(SineSamples(1000, 440, 22050, 2, 9000), 2, 22050);
  Put(corpus / "sound_ogg" / "mono", ogg_mono);
  Put(corpus / "sound_ogg" / "stereo", ogg_stereo);
  // The song seeds reuse the stereo Ogg bytes and add a 16-bit stereo WAV of the full stereo PCM.
  Put(corpus / "song" / "ogg", ogg_stereo);
  Put(corpus / "song" / "wav", WavFile(stereo, 2, 8000, 16));
  return 0;
}
