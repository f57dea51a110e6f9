#include "platform/Mixer.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/AudioDevice.h"
#include "support/platform/SoundFiles.h"

namespace {

using platform::Mixer;
using platform::PcmFormat;
using platform::SampleData;

// The output trails the voices by this many frames.
constexpr size_t kLatency = Mixer::kLatencyFrames;

// The output of the next `frames` frames the mixer mixes, without the frames before them that
// its latency holds back.
std::vector<int16_t> Mixed(Mixer& mixer, size_t frames) {
  std::vector<int16_t> out = mixer.render(kLatency + frames);
  out.erase(out.begin(), out.begin() + ptrdiff_t(2 * kLatency));
  return out;
}

std::shared_ptr<SampleData> Samples(const PcmFormat& format, const std::string& bytes) {
  std::shared_ptr<SampleData> s = SampleData::create(format, bytes.size());
  std::memcpy(s->data(), bytes.data(), bytes.size());
  return s;
}

// 64 frames of mono held at `value`: looped, a steady level.
std::shared_ptr<SampleData> Steady(int16_t value) {
  return Samples({1, 44100, 16}, testing_support::PcmBytes(std::vector<int16_t>(64, value)));
}

std::shared_ptr<SampleData> Sine(double hz, size_t frames, int channels = 1) {
  return Samples(
      {uint16_t(channels), 44100, 16},
      testing_support::PcmBytes(testing_support::SineSamples(frames, hz, 44100, channels, 16000)));
}

double Rms(const std::vector<int16_t>& out, int side) {
  double sum = 0;
  for (size_t i = size_t(side); i < out.size(); i += 2) sum += double(out[i]) * out[i];
  return std::sqrt(sum / double(out.size() / 2));
}

int ZeroCrossings(const std::vector<int16_t>& out) {
  int n = 0;
  for (size_t i = 2; i < out.size(); i += 2) n += (out[i - 2] < 0) != (out[i] < 0);
  return n;
}

TEST(PcmFormat, AcceptsWhatTheMixerPlays) {
  struct Case {
    PcmFormat format;
    bool valid;
  };
  for (const Case& c :
       {Case{{1, 100, 8}, true}, Case{{2, 100000, 16}, true}, Case{{0, 22050, 16}, false},
        Case{{3, 22050, 16}, false}, Case{{1, 99, 16}, false}, Case{{1, 100001, 16}, false},
        Case{{1, 22050, 24}, false}, Case{{1, 22050, 0}, false}})
    EXPECT_EQ(c.format.valid(), c.valid)
        << c.format.channels << " " << c.format.rate << " " << c.format.bits;
  EXPECT_EQ(SampleData::create({1, 22050, 12}, 10), nullptr);
  EXPECT_EQ(SampleData::create({1, 22050, 16}, SampleData::kMaxBytes + 1), nullptr);
}

TEST(Mixer, VolumeAndPanSetTheLevelOfEachSide) {
  std::shared_ptr<Mixer> mixer = Mixer::create();
  auto voice = mixer->create_voice(Sine(441, 44100));
  const double full = 16000 / std::sqrt(2.0);
  struct Case {
    int32_t volume, pan;
    double left, right;  // expected gains
  };
  for (const Case& c :
       {Case{0, 0, 1, 1}, Case{-600, 0, 0.501, 0.501}, Case{0, 600, 0.501, 1},
        Case{-2000, -2000, 0.1, 0.01}, Case{-10000, 0, 0, 0}, Case{0, 10000, 0, 1}}) {
    voice->set_volume(c.volume);
    voice->set_pan(c.pan);
    voice->set_position(0);
    voice->play(true);
    const std::vector<int16_t> out = Mixed(*mixer, 4410);
    EXPECT_NEAR(Rms(out, 0) / full, c.left, 0.005) << c.volume << " " << c.pan;
    EXPECT_NEAR(Rms(out, 1) / full, c.right, 0.005) << c.volume << " " << c.pan;
  }
}

TEST(Mixer, FrequencyResamplesAndKeepsItsLimits) {
  std::shared_ptr<Mixer> mixer = Mixer::create();
  auto voice = mixer->create_voice(Sine(441, 44100));
  voice->play(true);
  const int base = ZeroCrossings(Mixed(*mixer, 4410));
  voice->set_position(0);
  voice->set_frequency(88200);
  const int doubled = ZeroCrossings(Mixed(*mixer, 4410));
  EXPECT_NEAR(base, 88, 1);
  EXPECT_NEAR(doubled, 2 * base, 2);
  voice->set_frequency(1);
  EXPECT_EQ(voice->get_frequency(), platform::kMinFrequency);
  voice->set_frequency(1000000);
  EXPECT_EQ(voice->get_frequency(), platform::kMaxFrequency);
}

TEST(Mixer, OneShotEndsAndLoopKeepsGoing) {
  std::shared_ptr<Mixer> mixer = Mixer::create();
  auto voice = mixer->create_voice(Sine(441, 1000));
  voice->play(false);
  mixer->render(500);
  EXPECT_TRUE(voice->is_playing());
  EXPECT_EQ(voice->get_position(), 1000u);  // bytes of 16-bit mono
  const std::vector<int16_t> out = mixer->render(600);
  EXPECT_FALSE(voice->is_playing());
  EXPECT_EQ(voice->get_position(), 0u);
  EXPECT_NE(out[2 * (kLatency + 490)], 0);  // the last frames
  EXPECT_EQ(out[2 * (kLatency + 510)], 0);  // silence after the end

  voice->play(true);
  mixer->render(1500);
  EXPECT_TRUE(voice->is_playing());
  EXPECT_TRUE(voice->is_looping());
  EXPECT_EQ(voice->get_position(), 1000u);
  voice->stop();
  mixer->render(100);
  EXPECT_EQ(voice->get_position(), 1000u);  // a stop keeps the position
  voice->set_position(1u << 30);
  EXPECT_EQ(voice->get_position(), 2000u);  // past the end is the end
}

TEST(Mixer, EightBitAndMonoInputsMixTogether) {
  std::shared_ptr<Mixer> mixer = Mixer::create();
  // 8-bit stereo: left +64 steps above the midpoint, right at the midpoint.
  std::string stereo8;
  for (int i = 0; i < 100; ++i) stereo8 += "\xC0\x80";
  auto eight = mixer->create_voice(Samples({2, 22050, 8}, stereo8));
  // 16-bit mono of a constant 1000.
  std::string mono16;
  for (int i = 0; i < 100; ++i) mono16 += std::string("\xE8\x03", 2);
  auto mono = mixer->create_voice(Samples({1, 11025, 16}, mono16));
  eight->play(true);
  mono->play(true);
  const std::vector<int16_t> out = mixer->render(kLatency + 100);
  for (size_t i = 0; i < 2 * kLatency; ++i) ASSERT_EQ(out[i], 0) << "before the voices, " << i;
  for (size_t i = 2 * kLatency; i < out.size(); i += 2) {
    ASSERT_EQ(out[i], 64 * 256 + 1000) << i;
    ASSERT_EQ(out[i + 1], 1000) << i;
  }
}

TEST(Mixer, MasterVolumeScalesBeforeTheLimiter) {
  std::shared_ptr<Mixer> mixer = Mixer::create();
  auto a = mixer->create_voice(Steady(24576));
  auto b = mixer->create_voice(Steady(24576));
  a->play(true);
  b->play(true);
  // Their sum is held at the ceiling; a quarter of it passes as it is (once the limiter has let
  // go of the loud part).
  EXPECT_NEAR(mixer->render(4 * kLatency).back(), platform::kLimiterCeiling, 1);
  const uint32_t saved = platform::master_volume();
  platform::set_master_volume(65535 / 4);
  EXPECT_NEAR(mixer->render(22050).back(), 2 * 24576 / 4, 2);
  platform::set_master_volume(saved);
}

// Runs of three or more equal samples of one side at or above `level`: a wave cut flat.
int FlatTops(const std::vector<int16_t>& out, int level) {
  int runs = 0;
  for (int side = 0; side < 2; ++side) {
    int run = 1;
    for (size_t i = size_t(side) + 2; i < out.size(); i += 2) {
      run = out[i] == out[i - 2] && std::abs(out[i]) >= level ? run + 1 : 1;
      if (run == 3) ++runs;
    }
  }
  return runs;
}

int Peak(const std::vector<int16_t>& out) {
  int peak = 0;
  for (int16_t s : out) peak = std::max(peak, std::abs(int(s)));
  return peak;
}

// Many loud voices at once, as a chain reaction starts them: their sum is far beyond full
// scale, and the output is turned down instead of cut.
TEST(MixerLimiter, ManyLoudVoicesStayWithinRangeWithoutFlatTops) {
  std::shared_ptr<Mixer> mixer = Mixer::create();
  std::vector<std::unique_ptr<platform::Voice>> voices;
  for (int i = 0; i < 32; ++i) {
    voices.push_back(mixer->create_voice(Sine(300 + 29 * i, 44100, 1 + i % 2)));
    voices.back()->set_pan(-2000 + 125 * i);
    voices.back()->play(true);
  }
  const std::vector<int16_t> out = mixer->render(44100);
  EXPECT_LE(Peak(out), int(platform::kLimiterCeiling) + 1);
  EXPECT_GT(Peak(out), int(platform::kLimiterCeiling) - 100) << "the room is used";
  EXPECT_EQ(FlatTops(out, int(platform::kLimiterCeiling) / 2), 0);
  EXPECT_GT(Rms(out, 0), 5000);
  EXPECT_GT(Rms(out, 1), 5000);
}

// A steady overload comes out as the same wave, only quieter: a sine stays a sine.
TEST(MixerLimiter, AnOverloadedSumKeepsTheShapeOfItsWave) {
  std::shared_ptr<Mixer> mixer = Mixer::create();
  std::shared_ptr<SampleData> sine = Sine(441, 44100);
  std::vector<std::unique_ptr<platform::Voice>> voices;
  for (int i = 0; i < 3; ++i) {
    voices.push_back(mixer->create_voice(sine));
    voices.back()->play(true);
  }
  mixer->render(4410);
  const std::vector<int16_t> out = mixer->render(4410);  // 0.1 s, 44 whole periods
  EXPECT_LE(Peak(out), int(platform::kLimiterCeiling) + 1);
  EXPECT_GE(Peak(out), int(platform::kLimiterCeiling) - 2);
  // A sine's RMS is its peak over the square root of two; a cut one's is higher.
  EXPECT_NEAR(Rms(out, 0) / Peak(out), 1 / std::sqrt(2.0), 0.002);
}

// Below the ceiling the samples pass as they are, and after a loud stretch the gain comes all
// the way back.
TEST(MixerLimiter, QuietMixesPassUnchangedAgainAfterALoudOne) {
  std::shared_ptr<Mixer> mixer = Mixer::create();
  auto quiet = mixer->create_voice(Steady(20000));
  auto loud = mixer->create_voice(Steady(20000));
  quiet->play(true);
  const std::vector<int16_t> before = mixer->render(kLatency + 100);
  for (size_t i = 2 * kLatency; i < before.size(); ++i) ASSERT_EQ(before[i], 20000) << i;
  loud->play(true);
  const std::vector<int16_t> held = mixer->render(4410);
  EXPECT_NEAR(held.back(), platform::kLimiterCeiling, 1);
  EXPECT_LE(Peak(held), int(platform::kLimiterCeiling) + 1);
  loud->stop();
  const std::vector<int16_t> back = mixer->render(22050);
  EXPECT_LT(back[2 * kLatency + 2], 20000) << "coming back, not jumping";
  EXPECT_EQ(back.back(), 20000);
  const std::vector<int16_t> after = mixer->render(1000);
  for (size_t i = 0; i < after.size(); ++i) ASSERT_EQ(after[i], 20000) << i;
}

// Silence ends the limiting at once: a sound after a pause is not turned down for what came
// before it.
TEST(MixerLimiter, AfterSilenceTheNextSoundPassesAtOnce) {
  std::shared_ptr<Mixer> mixer = Mixer::create();
  auto quiet = mixer->create_voice(Steady(20000));
  auto loud = mixer->create_voice(Steady(20000));
  quiet->play(true);
  loud->play(true);
  EXPECT_NEAR(mixer->render(4410).back(), platform::kLimiterCeiling, 1);
  quiet->stop();
  loud->stop();
  mixer->render(2 * kLatency + 100);
  quiet->play(true);
  const std::vector<int16_t> out = Mixed(*mixer, 100);
  for (size_t i = 0; i < out.size(); ++i) ASSERT_EQ(out[i], 20000) << i;
}

TEST(Mixer, DuplicatesShareSamplesAndVoicesAreLimited) {
  std::shared_ptr<Mixer> mixer = Mixer::create();
  std::shared_ptr<SampleData> samples = Sine(441, 100);
  std::vector<std::unique_ptr<platform::Voice>> voices;
  for (size_t i = 0; i < Mixer::kMaxVoices; ++i) voices.push_back(mixer->create_voice(samples));
  EXPECT_EQ(voices.back()->length(), 200u);
  EXPECT_EQ(samples.use_count(), long(Mixer::kMaxVoices) + 1);
  EXPECT_EQ(mixer->create_voice(samples), nullptr);
  voices.pop_back();
  EXPECT_NE(mixer->create_voice(samples), nullptr);
  EXPECT_EQ(mixer->create_voice(nullptr), nullptr);
}

// A stream of the frame numbers 0, 1, 2, ... (mono), `frames` long.
class CountingSource : public platform::StreamSource {
 public:
  explicit CountingSource(uint64_t frames) : frames_(frames) {}
  PcmFormat format() const override { return {1, 44100, 16}; }
  size_t read(uint8_t* out, size_t bytes) override {
    size_t n = 0;
    for (; n < bytes / 2 && position_ < frames_; ++n, ++position_) {
      const int16_t v = int16_t(position_ % 30000);
      std::memcpy(out + 2 * n, &v, 2);
    }
    return 2 * n;
  }
  bool seek(uint64_t byte) override {
    if (byte / 2 > frames_) return false;
    position_ = byte / 2;
    return true;
  }
  uint64_t length() const override { return frames_ * 2; }

 private:
  uint64_t frames_;
  uint64_t position_ = 0;
};

TEST(MixerStream, PlaysSeeksLoopsAndEnds) {
  std::shared_ptr<Mixer> mixer = Mixer::create();
  auto stream = mixer->create_stream(std::make_unique<CountingSource>(100000));
  ASSERT_NE(stream, nullptr);
  EXPECT_EQ(stream->length(), 200000u);
  stream->play(false);
  std::vector<int16_t> out = mixer->render(kLatency + 50000);  // longer than one ring
  for (size_t i = 0; i < 50000; i += 997)
    ASSERT_EQ(out[2 * (kLatency + i)], int16_t(i % 30000)) << i;
  EXPECT_EQ(stream->get_position(), 100000u + 2 * kLatency);

  ASSERT_TRUE(stream->set_position(2 * 99990));
  out = mixer->render(kLatency + 20);
  EXPECT_EQ(out[2 * kLatency], int16_t(99990 % 30000));
  EXPECT_EQ(out[2 * (kLatency + 15)], 0);  // ended
  EXPECT_FALSE(stream->is_playing());

  ASSERT_TRUE(stream->set_position(2 * 99990));
  stream->play(true);
  out = mixer->render(kLatency + 20);
  EXPECT_EQ(out[2 * (kLatency + 15)], 5);  // frame 5 of the next round
  EXPECT_TRUE(stream->is_playing());
  EXPECT_EQ(stream->get_position(), 2 * (10u + kLatency));
}

TEST(MixerStream, RefusesFormatsItCannotRing) {
  class EightBit : public CountingSource {
   public:
    EightBit() : CountingSource(10) {}
    PcmFormat format() const override { return {1, 44100, 8}; }
  };
  std::shared_ptr<Mixer> mixer = Mixer::create();
  EXPECT_EQ(mixer->create_stream(std::make_unique<EightBit>()), nullptr);
  EXPECT_EQ(mixer->create_stream(nullptr), nullptr);
}

TEST(AudioDevice, KindsAndSharing) {
  {
    platform::ScopedAudioDeviceKind kind(platform::AudioDeviceKind::unavailable);
    EXPECT_EQ(platform::AudioDevice::open(), nullptr);
  }
  platform::ScopedAudioDeviceKind kind(platform::AudioDeviceKind::null);
  std::shared_ptr<platform::AudioDevice> a = platform::AudioDevice::open();
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->kind(), platform::AudioDeviceKind::null);
  EXPECT_EQ(platform::AudioDevice::open(), a);
}

// SDL's dummy driver in headless runs: the output thread mixes while voices change.
TEST(AudioDevice, SdlOutputRunsWhileVoicesChange) {
  ::setenv("SDL_AUDIODRIVER", "dummy", 0);  // headless unless the run chose a driver
  platform::ScopedAudioDeviceKind kind(platform::AudioDeviceKind::sdl);
  std::shared_ptr<platform::AudioDevice> device = platform::AudioDevice::open();
  if (!device) GTEST_SKIP() << "no SDL audio driver";
  std::shared_ptr<SampleData> samples = Sine(441, 441);
  for (int i = 0; i < 200; ++i) {
    auto voice = device->mixer().create_voice(samples);
    voice->set_frequency(uint32_t(22050 + 100 * i));
    voice->play(i % 2 == 0);
  }
  auto stream = device->mixer().create_stream(std::make_unique<CountingSource>(1000));
  stream->play(true);
  EXPECT_EQ(device->mixer().voice_count(), 1u);
}

}  // namespace
