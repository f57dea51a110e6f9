/*
 * Exercises DSoundManager through the SoundTest fixture, which supplies manager_, a Write helper
 * for sound files and an adjustable clock_. The tests cover id allocation, where LoadSound fills a
 * 512-id table from 511 downward while FreeSoundId gives the lowest free id. They also check that
 * ids outside the table are refused, that failed loads are cleaned up, and how the manager behaves
 * with no audio device. Others check pitch limits, the 32-channel limit, reuse of released
 * channels, how id, instance and manager volumes and pans combine on the voice, fades stepped per
 * Update, the once-per-second sweep of finished instances and playback through the mixer.
 */
#include "lark/sound/DSoundManager.h"

#include <gtest/gtest.h>

#include <vector>

#include "sound_fixture.h"
#include "support/vorna/LogCapture.h"

namespace {

using Lark::DSoundInstance;
using Lark::DSoundManager;
using Lark::SoundInstance;
using sound_fixture::ShortWav;
using sound_fixture::SoundTest;

using SoundManagerTest = SoundTest;

// dynamic_cast gives null for any other instance type, and the callers dereference the result
// directly.
DSoundInstance* Instance(SoundInstance* instance) {
  return dynamic_cast<DSoundInstance*>(instance);
}

// LoadSound hands out ids downward from 511, and loading a name it already knows returns that
// name's id again.
TEST_F(SoundManagerTest, LoadSoundFillsIdsFromTheTopAndReusesNames) {
  Write("a.wav", ShortWav());
  Write("b.wav", ShortWav());
  EXPECT_EQ(manager_->LoadSound("a"), 511);
  EXPECT_EQ(manager_->LoadSound("b"), 510);
  EXPECT_EQ(manager_->LoadSound("a"), 511);
  EXPECT_EQ(manager_->SoundFileName(510), "b");
  // Resource sounds take the lowest free id.
  EXPECT_EQ(manager_->FreeSoundId(), 0);
  EXPECT_TRUE(manager_->LoadSoundInto(manager_->FreeSoundId(), "a"));
  EXPECT_EQ(manager_->FreeSoundId(), 1);
  // Three buffers are held: 511, 510 and 0.
  EXPECT_EQ(manager_->SoundCount(), 3);
  EXPECT_FLOAT_EQ(manager_->SoundLength(0), 0.1f);
  manager_->UnloadSound(0);
  // Unloading clears the name and lowers the count.
  EXPECT_EQ(manager_->SoundFileName(0), "");
  EXPECT_EQ(manager_->SoundCount(), 2);
}

TEST_F(SoundManagerTest, IdsOutsideTheTableAreRefused) {
  Write("a.wav", ShortWav());
  // -1 and 512 lie just outside 0 to 511. Every call must refuse them, and UnloadSound must accept
  // them without effect on the table.
  for (int id : {-1, 512}) {
    EXPECT_FALSE(manager_->LoadSoundInto(id, "a")) << id;
    EXPECT_FALSE(manager_->SetInstanceVolume(id, 0.5)) << id;
    EXPECT_FALSE(manager_->SetInstancePan(id, 10)) << id;
    EXPECT_FALSE(manager_->StoreIdSetting(id, true, 1.0)) << id;
    EXPECT_EQ(manager_->CreateInstance(id), nullptr) << id;
    EXPECT_EQ(manager_->SoundFileName(id), "") << id;
    EXPECT_EQ(manager_->SoundLength(id), 0.0f) << id;
    manager_->UnloadSound(id);
  }
  // 511 is the last valid id.
  EXPECT_TRUE(manager_->StoreIdSetting(511, true, 1.0));
}

TEST_F(SoundManagerTest, AFailedLoadLeavesNoNameAndNoBuffer) {
  Write("a.wav", ShortWav());
  ASSERT_TRUE(manager_->LoadSoundInto(5, "a"));
  // A failed reload into id 5 drops both the old name and the old buffer.
  EXPECT_FALSE(manager_->LoadSoundInto(5, "missing"));
  EXPECT_EQ(manager_->SoundFileName(5), "");
  EXPECT_EQ(manager_->GetBuffer(5), nullptr);
  // A later load of the name tries again instead of answering an empty id.
  EXPECT_EQ(manager_->LoadSound("missing"), -1);
  EXPECT_EQ(manager_->SoundFileName(511), "");
  EXPECT_EQ(manager_->LoadSound("missing"), -1);
  Write("missing.wav", ShortWav());
  // Once the file exists, the name gets 511, the top id, which the failed attempts left free.
  EXPECT_EQ(manager_->LoadSound("missing"), 511);
  EXPECT_NE(manager_->CreateInstance(511), nullptr);
}

TEST_F(SoundManagerTest, UnloadAllKeepsNamesAndLoadSoundLoadsThemAgain) {
  Write("a.wav", ShortWav());
  ASSERT_EQ(manager_->LoadSound("a"), 511);
  // Buffers are dropped but names stay, so the count is 0 while LoadSound still finds "a" at 511
  // and reloads it.
  manager_->UnloadAllSounds();
  EXPECT_EQ(manager_->SoundFileName(511), "a");
  EXPECT_EQ(manager_->SoundCount(), 0);
  EXPECT_EQ(manager_->LoadSound("a"), 511);
  EXPECT_NE(manager_->GetBuffer(511), nullptr);
}

TEST_F(SoundManagerTest, WithoutADeviceEveryLoadAnswers511AndInstancesAreSilent) {
  manager_.reset();  // closes the fixture's device
  for (bool no_window : {true, false}) {
    // The scoped kind forces an unavailable device, so both the windowless and the windowed
    // constructor end up not ready.
    platform::ScopedAudioDeviceKind kind(platform::AudioDeviceKind::unavailable);
    DSoundManager silent(no_window ? nullptr : &sound_fixture::kWindow, false);
    EXPECT_FALSE(silent.IsReady());
    Write("a.wav", ShortWav());
    // Without a device, every name maps to 511 and no name is recorded.
    EXPECT_EQ(silent.LoadSound("a"), 511);
    EXPECT_EQ(silent.LoadSound("b"), 511);
    EXPECT_EQ(silent.SoundFileName(511), "");
    // An instance is still handed out, so callers need no null check, but it plays nothing and
    // reports zero length.
    SoundInstance* instance = silent.CreateInstance(511);
    ASSERT_NE(instance, nullptr);
    EXPECT_FALSE(instance->Play(false, true));
    EXPECT_FALSE(instance->IsPlaying());
    EXPECT_EQ(instance->GetLength(), 0.0f);
    instance->ShiftPitch(3);
    instance->SetPosition(1);
  }
}

TEST_F(SoundManagerTest, ShiftPitchMovesBySemitonesWithinTheLimits) {
  // 882 zero bytes of 16-bit mono audio give 441 samples at 44100 Hz.
  Write("hi.wav", testing_support::WavFile(std::string(882, '\0'), 1, 44100, 16));
  const int id = manager_->LoadSound("hi");
  struct Case {
    double semitones;
    uint32_t frequency;
  };
  // The frequency is 44100 × 2^(semitones / 12). +12 doubles it to 88200, +24 would give 176400
  // and is held at 100000, and -200 falls far below and is held at 100.
  for (const Case& c : {Case{0, 44100}, Case{12, 88200}, Case{24, 100000}, Case{-200, 100}}) {
    DSoundInstance* instance = Instance(manager_->CreateInstance(id));
    instance->ShiftPitch(c.semitones);
    EXPECT_EQ(instance->Voice()->get_frequency(), c.frequency) << c.semitones;
    // Each instance is released so the loop does not use up channels.
    instance->Release();
  }
}

TEST_F(SoundManagerTest, ThirtyTwoChannelsAndReleasedOnesAreReused) {
  Write("a.wav", ShortWav());
  const int id = manager_->LoadSound("a");
  std::vector<SoundInstance*> instances;
  for (int i = 0; i < 32; ++i) {
    instances.push_back(manager_->CreateInstance(id));
    ASSERT_NE(instances.back(), nullptr);
    instances.back()->Play(true, false);
  }
  // The 33rd request finds no free channel and gets null.
  EXPECT_EQ(manager_->CreateInstance(id), nullptr);
  int total, free, playing;
  manager_->GetChannelCounts(total, free, playing);
  EXPECT_EQ(total, 32);
  EXPECT_EQ(free, 0);
  EXPECT_EQ(playing, 32);
  // Releasing one instance frees its channel for the next request, so the counts return to 32
  // playing and none free.
  instances[7]->Release();
  SoundInstance* next = manager_->CreateInstance(id);
  ASSERT_NE(next, nullptr);
  next->Play(false, false);
  manager_->GetChannelCounts(total, free, playing);
  EXPECT_EQ(free, 0);
  EXPECT_EQ(playing, 32);
}

TEST_F(SoundManagerTest, VolumeRule) {
  struct Case {
    double v;
    int32_t hundredths;
  };
  // DeviceVolume maps 1 to 0. Each of 0.01, 0 and -0.5 gives the floor, -10000.
  for (const Case& c : {Case{1, 0}, Case{0.85, -146}, Case{0.1, -1682}, Case{0.01, -10000},
                        Case{0, -10000}, Case{-0.5, -10000}})
    EXPECT_EQ(DSoundInstance::DeviceVolume(c.v), c.hundredths) << c.v;

  // The product of instance, base and manager volumes reaches the voice.
  Write("a.wav", ShortWav());
  const int id = manager_->LoadSound("a");
  manager_->SetInstanceVolume(id, 0.5);
  manager_->SetInstancePan(id, -300);
  DSoundInstance* instance = Instance(manager_->CreateInstance(id));
  // The voice gets 0.5 from the id setting times 0.2 from the instance, i.e. DeviceVolume(0.1).
  instance->SetVolume(0.2);
  EXPECT_EQ(instance->Voice()->get_volume(), DSoundInstance::DeviceVolume(0.1));
  // A manager volume of 8.5 raises the product to 0.85, so the voice gets -146, as in the table
  // above.
  manager_->SetVolume(0.85 / 0.1);
  EXPECT_EQ(instance->Voice()->get_volume(), -146);
  instance->SetPan(100);
  // Pans add: -300 from the id setting and 100 from the instance give -200.
  EXPECT_EQ(instance->Voice()->get_pan(), -200);
}

TEST_F(SoundManagerTest, FadesStepOncePerUpdate) {
  Write("a.wav", ShortWav());
  const int id = manager_->LoadSound("a");
  SoundInstance* in = manager_->CreateInstance(id);
  in->SetInstanceVolume(0.75);
  // FadeIn raises the volume by 0.25 per Update and stops at the instance volume of 0.75.
  in->FadeIn(0.25);
  in->Play(true, false);
  std::vector<double> volumes;
  for (int i = 0; i < 4; ++i) {
    manager_->Update();
    volumes.push_back(in->GetVolume());
  }
  EXPECT_EQ(volumes, (std::vector<double>{0.25, 0.5, 0.75, 0.75}));

  in->SetVolume(1.0);
  // FadeOut lowers the volume by 0.5 per Update, starting from 1.0.
  in->FadeOut(true, 0.5, false);
  volumes.clear();
  std::vector<bool> playing;
  for (int i = 0; i < 3; ++i) {
    manager_->Update();
    volumes.push_back(in->GetVolume());
    playing.push_back(in->IsPlaying());
  }
  // It stops only when it would fall below 0.
  EXPECT_EQ(volumes, (std::vector<double>{0.5, 0.0, 0.0}));
  EXPECT_EQ(playing, (std::vector<bool>{true, true, false}));
}

TEST_F(SoundManagerTest, SweepCollectsFinishedInstancesOncePerSecond) {
  Write("a.wav", ShortWav(441));  // 20 ms
  const int id = manager_->LoadSound("a");
  SoundInstance* a = manager_->CreateInstance(id);  // sweeps (nothing to collect)
  SoundInstance* b = manager_->CreateInstance(id);
  SoundInstance* c = manager_->CreateInstance(id);
  a->Play(false, true);
  b->Play(true, true);
  c->Play(true, false);
  // a and b were started with auto-release, c without it.
  manager_->StopAllSounds();  // keeps auto-release
  int total, free, playing;
  clock_.advance_ms(1000);
  manager_->GetChannelCounts(total, free, playing);
  EXPECT_EQ(free, 29);  // not yet: 1000 ms is not more than 1000 ms
  // The stopped instances still hold their channels without playing.
  EXPECT_EQ(total, 32);
  EXPECT_EQ(playing, 0);
  // One more millisecond passes the one-second mark, so the next GetChannelCounts sweeps and
  // collects a and b.
  clock_.advance_ms(1);
  manager_->GetChannelCounts(total, free, playing);
  EXPECT_EQ(free, 31);  // the one without auto-release stays
  c->Release();
  // Once released, c is collected by the next sweep a second later.
  clock_.advance_ms(1001);
  manager_->GetChannelCounts(total, free, playing);
  EXPECT_EQ(free, 32);
}

TEST_F(SoundManagerTest, AFailedDuplicationGivesNoInstanceAndLogs) {
  testing_support::LogCapture log;
  Write("a.wav", ShortWav());
  const int id = manager_->LoadSound("a");
  std::vector<std::unique_ptr<platform::Voice>> hog;
  // Voices are taken straight from the mixer until it refuses, so none remains for CreateInstance
  // to duplicate.
  while (auto voice = manager_->Mixer()->create_voice(manager_->GetBuffer(id)))
    hog.push_back(std::move(voice));
  EXPECT_EQ(manager_->CreateInstance(id), nullptr);
  EXPECT_NE(log.text().find("could not be duplicated"), std::string::npos) << log.text();
  // Freeing one voice lets duplication succeed again.
  hog.pop_back();
  EXPECT_NE(manager_->CreateInstance(id), nullptr);
}

TEST_F(SoundManagerTest, InstancesPlayTheirSoundThroughTheMixer) {
  Write("a.wav", ShortWav(22050));
  const int id = manager_->LoadSound("a");
  SoundInstance* in = manager_->CreateInstance(id);
  // GetLength reports seconds, and ShortWav(22050) lasts 1.0.
  EXPECT_FLOAT_EQ(in->GetLength(), 1.0f);
  EXPECT_TRUE(in->Play(false, false));
  const std::vector<int16_t> out = manager_->Mixer()->render(4410);
  int16_t peak = 0;
  for (int16_t s : out) peak = std::max(peak, s);
  EXPECT_NEAR(peak, 8000, 25);  // the samples miss the crest slightly
  manager_->UnloadSound(id);    // a playing instance keeps its samples
  EXPECT_TRUE(in->IsPlaying());
  // Rendering this much more output passes the end of the sound, after which the instance no
  // longer plays.
  manager_->Mixer()->render(44100);
  EXPECT_FALSE(in->IsPlaying());
}

TEST_F(SoundManagerTest, MasterVolumeIsTheProcessOutputVolume) {
  // The master volume belongs to the whole process, so it is saved first and restored at the end.
  const uint32_t saved = platform::master_volume();
  manager_->SetMasterVolume(0.5);
  // The level is held as a 16-bit value, so 0.5 reads back as 32767 out of 65535, and 2 is clamped
  // to 1.0.
  EXPECT_DOUBLE_EQ(manager_->GetMasterVolume(), 32767 / 65535.0);
  manager_->SetMasterVolume(2);
  EXPECT_DOUBLE_EQ(manager_->GetMasterVolume(), 1.0);
  platform::set_master_volume(saved);
}

}  // namespace
