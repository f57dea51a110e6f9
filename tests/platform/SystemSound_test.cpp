#include "platform/SystemSound.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "platform/AudioDevice.h"
#include "support/platform/SoundFiles.h"
#include "support/platform/TempDir.h"

namespace platform {
namespace {

using testing_support::PcmBytes;
using testing_support::SineSamples;
using testing_support::WavFile;

class SystemSoundTest : public ::testing::Test {
 protected:
  ScopedAudioDeviceKind kind{AudioDeviceKind::null};
  testing_support::TempDir dir;
};

// A file plays in the background on the process's device until its last sample, then lets go.
TEST_F(SystemSoundTest, AFilePlaysOnceOnTheSharedDevice) {
  const std::string wav = dir.write(
      "click.wav", WavFile(PcmBytes(SineSamples(2205, 1000, 22050, 1, 16000)), 1, 22050, 16));
  ASSERT_TRUE(play_sound_file(wav));
  EXPECT_EQ(playing_sound_files(), 1u);
  const std::shared_ptr<AudioDevice> device = AudioDevice::open();
  ASSERT_NE(device, nullptr);
  const std::vector<int16_t> out = device->mixer().render(2205);  // 0.05 s of the 0.1 s sound
  EXPECT_GT(*std::max_element(out.begin(), out.end()), 10000);
  EXPECT_EQ(playing_sound_files(), 1u);
  device->mixer().render(4410);
  EXPECT_EQ(playing_sound_files(), 0u);
}

// A file's bytes read elsewhere (from the data archive) play the same way; the bytes may go at
// once.
TEST_F(SystemSoundTest, BytesPlayLikeTheFile) {
  auto bytes = std::make_unique<std::string>(
      WavFile(PcmBytes(SineSamples(2205, 1000, 22050, 1, 16000)), 1, 22050, 16));
  ASSERT_TRUE(play_sound_data(bytes->data(), bytes->size()));
  bytes.reset();
  const std::shared_ptr<AudioDevice> device = AudioDevice::open();
  ASSERT_NE(device, nullptr);
  const std::vector<int16_t> out = device->mixer().render(2205);
  EXPECT_GT(*std::max_element(out.begin(), out.end()), 10000);
  device->mixer().render(4410);
  EXPECT_EQ(playing_sound_files(), 0u);
}

// What the mixer cannot play, or what is no sound at all, plays nothing.
TEST_F(SystemSoundTest, UnplayableFilesAreRefused) {
  const std::string data = PcmBytes(SineSamples(100, 1000, 22050, 1, 16000));
  const struct {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"text.wav", "not a sound"},
      {"cut.wav", WavFile(data, 1, 22050, 16).substr(0, 30)},
      {"empty.wav", WavFile("", 1, 22050, 16)},
      {"float.wav", WavFile(data, 1, 22050, 32, {3, false})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_FALSE(play_sound_file(dir.write(c.name, c.bytes)));
    EXPECT_FALSE(play_sound_data(c.bytes.data(), c.bytes.size()));
  }
  EXPECT_FALSE(play_sound_file(dir.file("missing.wav")));
  EXPECT_FALSE(play_sound_data(nullptr, 0));
  EXPECT_EQ(playing_sound_files(), 0u);
}

}  // namespace
}  // namespace platform
