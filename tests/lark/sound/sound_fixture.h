#pragma once
// A sound manager on the null audio device, working in a temporary folder that is the current
// folder (so sound names are relative and cached), with the clock under the test's control.
#include <fcntl.h>
#include <sys/stat.h>

#include <filesystem>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "../data/pak_fixture.h"
#include "lark/sound/DSoundManager.h"
#include "platform/AudioDevice.h"
#include "platform/Clock.h"
#include "support/platform/SoundFiles.h"
#include "support/platform/TempDir.h"

namespace sound_fixture {

// Stands for the application's main window.
inline const int kWindow = 0;

// Sets a file's modification time, in seconds since 1970.
inline void SetWriteTime(const std::string& path, int64_t seconds) {
  struct timespec times[2] = {{seconds, 0}, {seconds, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0) << path;
}

class SoundTest : public ::testing::Test {
 protected:
  SoundTest() : folder_(dir_.path()), clock_(5'000'000'000), scoped_clock_(clock_) {}

  void SetUp() override { manager_ = MakeManager(); }

  std::unique_ptr<Lark::DSoundManager> MakeManager() {
    auto manager = std::make_unique<Lark::DSoundManager>(&kWindow, false);
    manager->SetCacheFolder(dir_.file("cache"));
    return manager;
  }
  // Writes a file under the temporary folder; the name is also its relative path.
  void Write(const std::string& name, const std::string& bytes) { dir_.write(name, bytes); }
  bool Exists(const std::string& name) const { return std::filesystem::exists(dir_.file(name)); }
  std::string Read(const std::string& name) const {
    return testing_support::TempDir::read(dir_.file(name));
  }
  // The bytes of an id's buffer.
  std::string Buffer(int id) const {
    auto b = manager_->GetBuffer(id);
    return b ? std::string(reinterpret_cast<const char*>(b->data()), b->size()) : std::string();
  }

  testing_support::TempDir dir_;
  pak_fixture::ScopedCurrentFolder folder_;
  platform::ScopedAudioDeviceKind device_kind_{platform::AudioDeviceKind::null};
  platform::FakeClock clock_;
  platform::ScopedClock scoped_clock_;
  std::unique_ptr<Lark::DSoundManager> manager_;
};

// A short 16-bit mono WAV at 22050 Hz of a sine.
inline std::string ShortWav(size_t frames = 2205) {
  return testing_support::WavFile(
      testing_support::PcmBytes(testing_support::SineSamples(frames, 441, 22050, 1, 8000)), 1,
      22050, 16);
}

}  // namespace sound_fixture
