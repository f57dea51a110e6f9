/*
 * Tests the music back end against a table of library exports that each test can install, copy or
 * edit. Make builds a BassMusicInterface while a ScopedMusicLibrary puts the chosen table in
 * place, and routes the exit status to exits_ instead of ending the process. Tests then drive
 * songs through load, play, pause and fade calls. They check the results in three ways: the
 * channel state the library reports, the RMS level the fixture's mixer renders, and the argument
 * lists Spy records when it stands in for chosen exports. Spy's static state and the headless
 * message box are cleared around each test, so a test sees only its own calls and boxes.
 */
#include "lark/sound/MusicInterface.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "platform/AudioDevice.h"
#include "platform/MessageBox.h"
#include "platform/Mixer.h"
#include "sound_fixture.h"
#include "support/vorna/LogCapture.h"

namespace {

using Lark::BassMusicInterface;
using Lark::MusicLibraryExports;
using Lark::MusicLibraryTable;
using testing_support::PcmBytes;
using testing_support::SineSamples;

// Records the calls of a few exports and passes them on to the library's own.
struct Spy {
  // One entry per recorded call, holding that call's arguments cast to int; static so the plain
  // function pointers placed in the table can reach it.
  static inline std::vector<std::vector<int>> calls;
  static inline Lark::music_api::SetConfig set_config = nullptr;
  static inline Lark::music_api::SetGlobalVolumes set_global_volumes = nullptr;
  static inline Lark::music_api::MusicLoad2 music_load = nullptr;

  static uint32_t SetConfig(uint32_t option, uint32_t value) {
    // Calls with kConfigBuffer are forwarded but not recorded, so the expected lists in the tests
    // leave them out.
    if (option != Lark::kConfigBuffer) calls.push_back({int(option), int(value)});
    return set_config(option, value);
  }
  static bool SetGlobalVolumes(int a, int b, int c) {
    calls.push_back({a, b, c});
    return set_global_volumes(a, b, c);
  }
  static uint32_t MusicLoad(bool memory, const void* file, uint32_t offset, uint32_t length,
                            uint32_t flags, uint32_t frequency) {
    // Only the flags are kept, since the tests compare just the flags the module loader receives.
    calls.push_back({int(flags)});
    return music_load(memory, file, offset, length, flags, frequency);
  }
  template <class F>
  static void Wrap(MusicLibraryExports& table, const char* name, F& original, F spy) {
    // The current entry is saved before it is overwritten, so the spy can forward to it; table.at
    // throws std::out_of_range when the name is absent, so only exports present in the table can
    // be wrapped.
    original = reinterpret_cast<F>(table.at(name));
    table[name] = reinterpret_cast<Lark::MusicEntryPoint>(spy);
  }
};

class MusicTest : public sound_fixture::SoundTest {
 protected:
  void SetUp() override {
    Spy::calls.clear();
    platform::headless_message_box().clear();
  }
  void TearDown() override { platform::headless_message_box().clear(); }

  std::unique_ptr<BassMusicInterface> Make(const MusicLibraryExports* table) {
    // The table is installed only while `library` lives, which covers the constructor, so the
    // table passed in (nullptr included) is the one construction sees.
    Lark::ScopedMusicLibrary library(table);
    return std::make_unique<BassMusicInterface>(&sound_fixture::kWindow,
                                                [this](int status) { exits_.push_back(status); });
  }
  // The level of the output's left side over `frames` frames, of what was mixed in them: the
  // output trails the mix by the mixer's latency, whose frames came before.
  double Level(size_t frames) {
    // The rendered buffer is interleaved stereo: stepping by 2 from index 2 * first reads only
    // left samples after the latency frames. For a 10000-amplitude sine at full volume, the result
    // is about 10000 / sqrt(2) ≈ 7071.
    const std::vector<int16_t> out = device_->mixer().render(frames);
    const size_t first = platform::Mixer::kLatencyFrames;
    double sum = 0;
    for (size_t i = 2 * first; i < out.size(); i += 2) sum += double(out[i]) * out[i];
    return std::sqrt(sum / double(frames - first));
  }
  uint32_t Active(const BassMusicInterface& music, int id) {
    const BassMusicInterface::Song* song = music.FindSong(id);
    // 99 marks an id with no song, a value that none of the tests' expected states equals.
    return song ? reinterpret_cast<Lark::music_api::ChannelIsActive>(
                      Lark::InstalledMusicLibrary()->at("BASS_ChannelIsActive"))(song->Channel())
                : 99;
  }
  double Volume(const BassMusicInterface& music, int id) { return music.FindSong(id)->volume; }

  std::shared_ptr<platform::AudioDevice> device_ = platform::AudioDevice::open();
  std::vector<int> exits_;
};

// One second of a 441 Hz tone at 22050 Hz, mono.
std::string SongWav() {
  // The arguments read as 22050 frames, 441 Hz, a 22050 Hz rate, one channel and amplitude 10000,
  // so the second holds exactly 441 whole cycles.
  return testing_support::WavFile(PcmBytes(SineSamples(22050, 441, 22050, 1, 10000)), 1, 22050, 16);
}

TEST_F(MusicTest, TheBaseInterfaceIsSilent) {
  // The base class does nothing: loading fails, and playing and updating leave nothing playing.
  Lark::MusicInterface silent;
  Write("s.wav", SongWav());
  EXPECT_FALSE(silent.LoadSong(1, "s.wav"));
  silent.PlaySong(1, 0, false);
  silent.Update();
  EXPECT_FALSE(silent.IsPlaying(1));
}

TEST_F(MusicTest, SongsPlayPauseResumeAndStopThroughTheMixer) {
  auto music = Make(Lark::InstalledMusicLibrary());
  ASSERT_NE(music->Library(), nullptr);
  EXPECT_TRUE(music->Library()->version2);
  Write("music/a.wav", SongWav());
  ASSERT_TRUE(music->LoadSong(1, "music/a.wav"));
  EXPECT_EQ(Active(*music, 1), Lark::kChannelStopped);
  // A loaded song that has not been played adds nothing to the mix.
  EXPECT_EQ(Level(2205), 0);

  music->PlaySong(1, 0, false);
  EXPECT_TRUE(music->IsPlaying(1));
  // The RMS of the 10000-amplitude sine is about 7071, so the song reaches the output at full
  // volume within a tolerance of 100.
  EXPECT_NEAR(Level(4410), 10000 / std::sqrt(2.0), 100);
  music->PauseSong(1);
  EXPECT_EQ(Active(*music, 1), Lark::kChannelPaused);
  EXPECT_EQ(Level(2205), 0);
  music->ResumeAllSongs();
  EXPECT_EQ(Active(*music, 1), Lark::kChannelPlaying);
  music->PauseAllSongs();
  EXPECT_EQ(Active(*music, 1), Lark::kChannelPaused);
  music->ResumeSong(1);
  EXPECT_GT(Level(2205), 1000);
  music->StopSong(1);
  EXPECT_EQ(Active(*music, 1), Lark::kChannelStopped);
  // Stopping also sets the song's volume to zero.
  EXPECT_EQ(Volume(*music, 1), 0);
  music->UnloadSong(1);
  EXPECT_EQ(music->FindSong(1), nullptr);
  // Unloading releases the channel in the library, not only the entry in the interface.
  EXPECT_EQ(Lark::music_library::ChannelCount(), 0u);
}

TEST_F(MusicTest, LoopingAndOneShotStreams) {
  auto music = Make(Lark::InstalledMusicLibrary());
  Write("o.ogg", testing_support::OggFile(SineSamples(4410, 441, 22050, 2, 8000), 2, 22050));
  Write("w.wav", SongWav());
  ASSERT_TRUE(music->LoadSong(1, "o.ogg"));
  ASSERT_TRUE(music->LoadSong(2, "w.wav"));
  music->PlaySong(1, 0, false);  // 0.2 s, looping
  music->PlaySong(2, 0, true);   // 1 s, once
  // At the 44100 Hz output this renders 1.5 s: the 1 s one-shot has ended, while the 0.2 s stream
  // has looped.
  Level(44100 * 3 / 2);
  EXPECT_TRUE(music->IsPlaying(1));
  EXPECT_FALSE(music->IsPlaying(2));
  EXPECT_GT(Level(4410), 1000);

  // A positive offset starts a stream at that byte.
  music->StopSong(1);
  // The offset counts bytes: 22050 bytes of 16-bit mono are 11025 frames, half a second into the
  // song.
  music->PlaySong(2, 22050, true);
  Level(441);
  EXPECT_EQ(Lark::music_library::ChannelVoice(music->FindSong(2)->stream)->get_position(),
            22050u + 2 * 220);  // 441 frames out are 220.5 frames of the song
  music->UnloadAllSongs();
  EXPECT_EQ(Lark::music_library::ChannelCount(), 0u);
}

TEST_F(MusicTest, ExtensionsChooseStreamOrModule) {
  // A copy of the generation-2 exports, so wrapping an entry touches only this test's table.
  MusicLibraryExports table = MusicLibraryTable(2);
  Spy::Wrap(table, "BASS_MusicLoad", Spy::music_load, &Spy::MusicLoad);
  auto music = Make(&table);
  Write("LOUD.OGG", testing_support::OggFile(SineSamples(2205, 441, 22050, 1, 8000), 1, 22050));
  // The .xm file's contents are not a module and the .mod file holds WAV bytes, so the loader is
  // chosen by extension alone.
  Write("tune.xm", "Extended Module: not really");
  Write("tune.mod", SongWav());
  // An upper-case extension still picks the stream path: a stream handle is set and the module
  // loader is never called.
  EXPECT_TRUE(music->LoadSong(1, "LOUD.OGG"));
  EXPECT_NE(music->FindSong(1)->stream, 0u);
  EXPECT_TRUE(Spy::calls.empty());
  // Modules go to the module loader (with the generation-2 flags), which refuses them.
  EXPECT_FALSE(music->LoadSong(2, "tune.xm"));
  EXPECT_FALSE(music->LoadSong(3, "tune.mod"));
  // Both module loads pass the same flags to the loader.
  EXPECT_EQ(Spy::calls, (std::vector<std::vector<int>>{{516}, {516}}));
  EXPECT_FALSE(music->LoadSong(4, "missing.ogg"));
  Write("bad.wav", "RIFF");
  EXPECT_FALSE(music->LoadSong(5, "bad.wav"));
  // A missing file and a truncated RIFF both fail without leaving a channel behind; only the .ogg
  // stream remains.
  EXPECT_EQ(Lark::music_library::ChannelCount(), 1u);
}

TEST_F(MusicTest, ASecondSongUnderAnIdInUseIsFreed) {
  auto music = Make(Lark::InstalledMusicLibrary());
  Write("a.wav", SongWav());
  Write("b.ogg", testing_support::OggFile(SineSamples(2205, 441, 22050, 1, 8000), 1, 22050));
  ASSERT_TRUE(music->LoadSong(1, "a.wav"));
  const uint32_t first = music->FindSong(1)->stream;
  EXPECT_TRUE(music->LoadSong(1, "b.ogg"));
  // The channel count of one shows that the first stream was freed before the second was created.
  EXPECT_EQ(music->FindSong(1)->stream, first);
  EXPECT_EQ(Lark::music_library::ChannelCount(), 1u);
}

TEST_F(MusicTest, FadesStepOncePerUpdate) {
  auto music = Make(Lark::InstalledMusicLibrary());
  Write("a.wav", SongWav());
  ASSERT_TRUE(music->LoadSong(1, "a.wav"));

  music->PlaySong(1, 0, false);
  // Each Update lowers the volume by 0.25, 1 → 0.75 → 0.5 → 0.25 → 0. The channel stays active
  // through the update that reaches zero and is stopped on the next one.
  music->FadeOut(1, true, 0.25);
  std::vector<double> volumes;
  std::vector<uint32_t> active;
  for (int i = 0; i < 5; ++i) {
    music->Update();
    volumes.push_back(Volume(*music, 1));
    active.push_back(Active(*music, 1));
  }
  EXPECT_EQ(volumes, (std::vector<double>{0.75, 0.5, 0.25, 0, 0}));
  EXPECT_EQ(active, (std::vector<uint32_t>{1, 1, 1, 1, 0}));

  // A lowered limit lowers the volume at once and caps a later fade-in.
  music->SetSongVolume(1, 1.0);
  music->SetSongVolumeLimit(1, 0.5);
  EXPECT_EQ(Volume(*music, 1), 0.5);
  music->StopSong(1);
  // Steps of 0.2 go 0.2, 0.4, then 0.6 capped to the 0.5 limit, and stay at 0.5.
  music->FadeIn(1, 0, 0.2, true);
  volumes.clear();
  for (int i = 0; i < 4; ++i) {
    music->Update();
    volumes.push_back(Volume(*music, 1));
  }
  EXPECT_EQ(volumes[0], 0.2);
  EXPECT_EQ(volumes[3], 0.5);
  EXPECT_TRUE(music->IsPlaying(1));

  // At the game's 10 ms updates, a fade-in of 0.01 reaches full volume in a second.
  music->SetSongVolumeLimit(1, 1.0);
  music->StopSong(1);
  // 100 steps of 0.01 reach 1.0; the tolerance of one update absorbs the rounding of the summed
  // doubles.
  music->FadeIn(1, -1, 0.01, false);
  int updates = 0;
  // The 1000-update cap ends the loop even if a fade never reaches full volume.
  while (Volume(*music, 1) < 1.0 && updates < 1000) {
    music->Update();
    ++updates;
  }
  EXPECT_NEAR(updates, 100, 1);
}

TEST_F(MusicTest, CrossfadeMovesTheLevelFromOneSongToTheOther) {
  auto music = Make(Lark::InstalledMusicLibrary());
  Write("a.wav", SongWav());
  Write("b.wav", SongWav());
  ASSERT_TRUE(music->LoadSong(1, "a.wav"));
  ASSERT_TRUE(music->LoadSong(2, "b.wav"));
  music->PlaySong(1, 0, false);
  // Song 2 starts at volume 0, so after one update each song sits at 0.5.
  music->FadeIn(2, 0, 0.5, false);
  music->FadeOut(1, true, 0.5);
  music->Update();
  EXPECT_EQ(Volume(*music, 1), 0.5);
  EXPECT_EQ(Volume(*music, 2), 0.5);
  music->Update();
  music->Update();
  // By the third update song 1 has fallen to zero and stopped, while song 2 has risen to 1.0 and
  // stays there.
  EXPECT_FALSE(music->IsPlaying(1));
  EXPECT_TRUE(music->IsPlaying(2));
  EXPECT_EQ(Volume(*music, 2), 1.0);
}

TEST_F(MusicTest, GlobalVolumeByGeneration) {
  {
    MusicLibraryExports table = MusicLibraryTable(2);
    Spy::Wrap(table, "BASS_SetConfig", Spy::set_config, &Spy::SetConfig);
    auto music = Make(&table);
    // On generation 2, the 0–1 volume arrives as the percentage 85 in two config calls, and the
    // stream volume reads back as 85.
    music->SetVolume(0.85);
    EXPECT_EQ(Spy::calls, (std::vector<std::vector<int>>{{6, 85}, {5, 85}}));
    EXPECT_EQ(Lark::music_library::StreamVolume(), 85);
  }
  Spy::calls.clear();
  {
    MusicLibraryExports table = MusicLibraryTable(1);
    Spy::Wrap(table, "BASS_SetGlobalVolumes", Spy::set_global_volumes, &Spy::SetGlobalVolumes);
    auto music = Make(&table);
    EXPECT_FALSE(music->Library()->version2);
    music->SetVolume(0.5);
    // On generation 1, 0.5 becomes 20, passed for all three global volumes.
    EXPECT_EQ(Spy::calls, (std::vector<std::vector<int>>{{20, 20, 20}}));
    EXPECT_EQ(Lark::music_library::StreamVolume(), 20);
    // The global stream volume scales what a song plays.
    Write("a.wav", SongWav());
    ASSERT_TRUE(music->LoadSong(1, "a.wav"));
    music->PlaySong(1, 0, false);
    // The level is 0.2 of the full 7071, about 1414, so the stream volume of 20 scales output as a
    // percentage.
    EXPECT_NEAR(Level(4410), 0.2 * 10000 / std::sqrt(2.0), 50);
  }
}

TEST_F(MusicTest, AGenerationOneLibraryWithoutGlobalVolumesLogsOnce) {
  testing_support::LogCapture log;
  MusicLibraryExports table = MusicLibraryTable(1);
  // With the global-volume export gone, the library still loads, but SetVolume leaves the stream
  // volume at 100.
  table.erase("BASS_SetGlobalVolumes");
  auto music = Make(&table);
  ASSERT_NE(music->Library(), nullptr);
  EXPECT_TRUE(exits_.empty());
  music->SetVolume(0.5);
  music->SetVolume(0.7);
  EXPECT_EQ(Lark::music_library::StreamVolume(), 100);
  const std::string text = log.text();
  const size_t first = text.find("no global volumes");
  EXPECT_NE(first, std::string::npos) << text;
  // Searching again from just past the first match must fail, so the message is logged exactly
  // once across both SetVolume calls.
  EXPECT_EQ(text.find("no global volumes", first + 1), std::string::npos) << text;
}

TEST_F(MusicTest, MissingLibraryOrFunctionsShowTheirBoxAndExit) {
  const auto without = [](std::initializer_list<const char*> names, int generation = 2) {
    MusicLibraryExports table = MusicLibraryTable(generation);
    for (const char* name : names) table.erase(name);
    return table;
  };
  struct Case {
    std::optional<MusicLibraryExports> table;
    std::string text;
  };
  // Each case must give exactly one box, captioned "Error", with a stop icon, owned by the
  // fixture's window, followed by exit status 1; the nullopt case passes no table at all.
  const Case cases[] = {
      {std::nullopt, "Can't find bass.dll"},
      {without({"BASS_ChannelPlay"}), "BASS_ChannelPlay function not found in bass.dll"},
      {without({"BASS_Init"}, 1), "BASS_Init function not found in bass.dll"},
      {without({"BASS_SampleStop"}), "BASS_SampleStop function not found in bass.dll"},
      {without({"BASS_SetGlobalVolumes", "BASS_SetVolume"}),
       "Neither BASS_SetGlobalVolumes or BASS_SetVolume found in bass.dll"},
  };
  Write("a.wav", SongWav());
  for (const Case& c : cases) {
    exits_.clear();
    platform::headless_message_box().clear();
    auto music = Make(c.table ? &*c.table : nullptr);
    const auto boxes = platform::headless_message_box().requests();
    ASSERT_EQ(boxes.size(), 1u) << c.text;
    EXPECT_EQ(boxes[0].text, c.text);
    EXPECT_EQ(boxes[0].caption, "Error");
    EXPECT_EQ(boxes[0].icon, platform::MessageIcon::stop);
    EXPECT_EQ(boxes[0].owner, &sound_fixture::kWindow);
    EXPECT_EQ(exits_, std::vector<int>{1}) << c.text;
    // When the exit hook returns, the back end stays silent.
    EXPECT_EQ(music->Library(), nullptr);
    // Because the hook returns instead of exiting, the object must stay usable without a library:
    // loading fails and the other calls do nothing.
    EXPECT_FALSE(music->LoadSong(1, "a.wav"));
    music->SetVolume(1);
    music->Update();
  }
  // Names that are only looked up for generation 2 may be missing.
  exits_.clear();
  MusicLibraryExports optional = without({"BASS_PluginLoad", "BASS_ChannelPreBuf"});
  auto music = Make(&optional);
  EXPECT_NE(music->Library(), nullptr);
  EXPECT_TRUE(exits_.empty());
}

TEST_F(MusicTest, BackEndsShareTheLoadedLibrary) {
  auto first = Make(Lark::InstalledMusicLibrary());
  auto second = Make(Lark::InstalledMusicLibrary());
  // Both interfaces point at the same library object, and it outlives the release of the second
  // one.
  EXPECT_EQ(first->Library(), second->Library());
  second.reset();
  EXPECT_EQ(first->Library()->module, Lark::InstalledMusicLibrary());
  first.reset();
  // The last one released the table: a missing library is noticed by the next one.
  auto none = Make(nullptr);
  EXPECT_EQ(none->Library(), nullptr);
  EXPECT_EQ(exits_, std::vector<int>{1});
}

}  // namespace

namespace {

// What the application does at start, on SDL's audio (the dummy driver in headless runs).
TEST(SoundOnSdl, EffectsAndMusicPlayTogether) {
  ::setenv("SDL_AUDIODRIVER", "dummy", 0);  // headless unless the run chose a driver
  // Audio devices opened while `kind` lives use SDL.
  platform::ScopedAudioDeviceKind kind(platform::AudioDeviceKind::sdl);
  testing_support::TempDir dir;
  const std::string wav = dir.write("a.wav", sound_fixture::ShortWav());
  Lark::DSoundManager sounds(&sound_fixture::kWindow, false, dir.path().string() + "/");
  // If no SDL driver can be opened, the test is skipped rather than failed.
  if (!sounds.IsReady()) GTEST_SKIP() << "no SDL audio driver";
  Lark::BassMusicInterface music(&sound_fixture::kWindow);
  // LoadSound takes the name without its extension, so the four characters of ".wav" are cut off;
  // the music loader gets the full path.
  const int id = sounds.LoadSound(wav.substr(0, wav.size() - 4));
  ASSERT_GE(id, 0);
  Lark::SoundInstance* effect = sounds.CreateInstance(id);
  ASSERT_NE(effect, nullptr);
  EXPECT_TRUE(effect->Play(true, false));
  ASSERT_TRUE(music.LoadSong(1, wav));
  music.FadeIn(1, 0, 0.1, false);
  // Music and effects are updated in turn, five times, before both are checked.
  for (int i = 0; i < 5; ++i) {
    music.Update();
    sounds.Update();
  }
  EXPECT_TRUE(music.IsPlaying(1));
  EXPECT_TRUE(effect->IsPlaying());
  music.StopAllSongs();
  sounds.StopAllSounds();
}

}  // namespace
