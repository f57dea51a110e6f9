// Sound speed: the mixer's cost as a fraction of real time (thirty-two voices, and none),
// music streams decoding while they crossfade, and loading a long Ogg sound the first time
// (decode and cache write) and from the cache afterwards. The counter "audio_s" is seconds of
// sound per real second; its inverse is the fraction of real time the work takes. The plain
// decode of the same Ogg bytes with the decoding library alone is the baseline of the first
// load.
#include <benchmark/benchmark.h>
#include <vorbis/vorbisfile.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <vector>

#include "lark/sound/DSoundManager.h"
#include "lark/sound/MusicInterface.h"
#include "platform/AudioDevice.h"
#include "platform/Folders.h"
#include "platform/Mixer.h"
#include "support/platform/SoundFiles.h"

namespace {

using testing_support::OggFile;
using testing_support::PcmBytes;
using testing_support::SineSamples;

const int kWindow = 0;
constexpr size_t kFramesPerPass = 1024;

std::shared_ptr<platform::AudioDevice> NullDevice() {
  platform::set_audio_device_kind(platform::AudioDeviceKind::null);
  return platform::AudioDevice::open();
}

void MixThirtyTwoInstances(benchmark::State& state) {
  auto device = NullDevice();
  platform::Mixer& mixer = device->mixer();
  const uint32_t rates[] = {11025, 22050, 44100, 8000};
  std::vector<std::unique_ptr<platform::Voice>> voices;
  for (int i = 0; i < 32; ++i) {
    const uint32_t rate = rates[i % 4];
    const int channels = 1 + i % 2;
    const uint16_t bits = i % 3 == 0 ? 8 : 16;
    auto samples = platform::SampleData::create({uint16_t(channels), rate, bits}, rate * 2);
    // Two seconds of the sine: an 8-bit voice takes one byte of it per sample, so its two
    // seconds of bytes need that many samples.
    const std::string pcm = PcmBytes(SineSamples(2 * rate, 220.0 + 20 * i, rate, channels, 3000));
    for (size_t b = 0; b < samples->size(); ++b)
      samples->data()[b] = bits == 8 ? uint8_t(pcm[2 * b + 1] + 128) : uint8_t(pcm[b]);
    auto voice = mixer.create_voice(samples);
    voice->set_frequency(uint32_t(rate * (0.8 + 0.025 * i)));
    voice->set_pan(-3000 + 200 * i);
    voice->set_volume(-100 * (i % 10));
    voice->play(true);
    voices.push_back(std::move(voice));
  }
  std::vector<int16_t> out(2 * kFramesPerPass);
  for (auto _ : state) {
    mixer.mix(out.data(), kFramesPerPass);
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["audio_s"] =
      benchmark::Counter(double(state.iterations()) * kFramesPerPass / platform::kMixRate,
                         benchmark::Counter::kIsRate);
}
BENCHMARK(MixThirtyTwoInstances)->UseRealTime();

// No voice at all: what every pass costs before the voices, the clearing, the limiter and the
// conversion to 16 bits.
void MixNoVoice(benchmark::State& state) {
  auto device = NullDevice();
  std::vector<int16_t> out(2 * kFramesPerPass);
  for (auto _ : state) {
    device->mixer().mix(out.data(), kFramesPerPass);
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["audio_s"] =
      benchmark::Counter(double(state.iterations()) * kFramesPerPass / platform::kMixRate,
                         benchmark::Counter::kIsRate);
}
BENCHMARK(MixNoVoice)->UseRealTime();

// Two ten-second songs crossfading back and forth, decoded as they play; 10 ms per pass.
void CrossfadeTwoStreams(benchmark::State& state) {
  auto device = NullDevice();
  const std::string folder = platform::temp_folder() + "/petalis-bench-sound";
  std::filesystem::create_directories(folder);
  for (int i = 0; i < 2; ++i)
    std::ofstream(folder + "/song" + std::to_string(i) + ".ogg", std::ios::binary)
        << OggFile(SineSamples(441000, 330.0 + 110 * i, 44100, 2, 8000), 2, 44100);
  Lark::BassMusicInterface music(&kWindow);
  music.LoadSong(0, folder + "/song0.ogg");
  music.LoadSong(1, folder + "/song1.ogg");
  music.PlaySong(0, 0, false);
  music.FadeIn(1, 0, 0.01, false);
  std::vector<int16_t> out(2 * 441);
  int pass = 0;
  for (auto _ : state) {
    if (++pass % 100 == 0) {
      music.FadeOut(pass % 200 ? 0 : 1, false, 0.01);
      music.FadeIn(pass % 200 ? 1 : 0, -1, 0.01, false);
    }
    music.Update();
    device->mixer().feed_streams();
    device->mixer().mix(out.data(), 441);
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["audio_s"] =
      benchmark::Counter(double(state.iterations()) * 0.01, benchmark::Counter::kIsRate);
  music.UnloadAllSongs();
  std::filesystem::remove_all(folder);
}
BENCHMARK(CrossfadeTwoStreams)->UseRealTime();

// A three-minute stereo Ogg at 44.1 kHz, encoded once.
class LongOgg : public benchmark::Fixture {
 public:
  void SetUp(const benchmark::State&) override {
    device_ = NullDevice();
    folder_ = platform::temp_folder() + "/petalis-bench-ogg";
    static const std::string bytes =
        OggFile(SineSamples(44100 * 180, 440, 44100, 2, 8000), 2, 44100, 0.1f);
    bytes_ = &bytes;
    std::filesystem::create_directories(folder_);
    std::ofstream(folder_ + "/long.ogg", std::ios::binary) << bytes;
    previous_ = std::filesystem::current_path();
    std::filesystem::current_path(folder_);
  }
  void TearDown(const benchmark::State&) override {
    std::filesystem::current_path(previous_);
    std::filesystem::remove_all(folder_);
  }

 protected:
  std::shared_ptr<platform::AudioDevice> device_;
  std::string folder_;
  std::filesystem::path previous_;
  const std::string* bytes_ = nullptr;
};

BENCHMARK_DEFINE_F(LongOgg, FirstLoadDecodesAndCaches)(benchmark::State& state) {
  for (auto _ : state) {
    std::filesystem::remove_all(folder_ + "/cached");
    Lark::DSoundManager manager(&kWindow, false, folder_ + "/");
    if (manager.LoadSound("long") < 0) state.SkipWithError("the sound did not load");
  }
  state.counters["audio_s"] =
      benchmark::Counter(double(state.iterations()) * 180, benchmark::Counter::kIsRate);
}
BENCHMARK_REGISTER_F(LongOgg, FirstLoadDecodesAndCaches)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

BENCHMARK_DEFINE_F(LongOgg, LaterLoadsReadTheCache)(benchmark::State& state) {
  {
    Lark::DSoundManager first(&kWindow, false, folder_ + "/");
    first.LoadSound("long");
  }
  for (auto _ : state) {
    Lark::DSoundManager manager(&kWindow, false, folder_ + "/");
    if (manager.LoadSound("long") < 0) state.SkipWithError("the sound did not load");
  }
  state.counters["audio_s"] =
      benchmark::Counter(double(state.iterations()) * 180, benchmark::Counter::kIsRate);
}
BENCHMARK_REGISTER_F(LongOgg, LaterLoadsReadTheCache)->UseRealTime()->Unit(benchmark::kMillisecond);

struct Memory {
  const std::string* bytes;
  size_t at = 0;
};
size_t MemoryRead(void* out, size_t size, size_t count, void* source) {
  auto* m = static_cast<Memory*>(source);
  const size_t n = std::min(count, (m->bytes->size() - m->at) / size);
  std::memcpy(out, m->bytes->data() + m->at, n * size);
  m->at += n * size;
  return n;
}
int MemorySeek(void* source, ogg_int64_t offset, int origin) {
  auto* m = static_cast<Memory*>(source);
  const int64_t base = origin == 0 ? 0 : origin == 1 ? int64_t(m->at) : int64_t(m->bytes->size());
  if (base + offset < 0 || base + offset > int64_t(m->bytes->size())) return -1;
  m->at = size_t(base + offset);
  return 0;
}
long MemoryTell(void* source) { return long(static_cast<Memory*>(source)->at); }

// The decoding library alone on the same bytes in memory, into one buffer.
BENCHMARK_DEFINE_F(LongOgg, DecodeWithTheLibraryAlone)(benchmark::State& state) {
  std::vector<char> pcm(size_t(44100) * 180 * 4 + 65536);
  for (auto _ : state) {
    OggVorbis_File file;
    Memory memory{bytes_};
    if (ov_open_callbacks(&memory, &file, nullptr, 0,
                          {MemoryRead, MemorySeek, nullptr, MemoryTell}) != 0) {
      state.SkipWithError("not an Ogg stream");
      break;
    }
    size_t done = 0;
    int section = 0;
    for (long n; done + 65536 <= pcm.size() &&
                 (n = ov_read(&file, pcm.data() + done, 65536, 0, 2, 1, &section)) > 0;)
      done += size_t(n);
    ov_clear(&file);
    benchmark::DoNotOptimize(pcm.data());
  }
  state.counters["audio_s"] =
      benchmark::Counter(double(state.iterations()) * 180, benchmark::Counter::kIsRate);
}
BENCHMARK_REGISTER_F(LongOgg, DecodeWithTheLibraryAlone)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
