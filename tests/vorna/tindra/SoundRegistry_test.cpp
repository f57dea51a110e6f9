/*
 * Tests the sound registry's free functions against FakeAudio, whose load list, instances and
 * volumes record what the registry asked of the device. Each fixture test runs inside a fresh
 * temporary folder, so relative sound names and any placeholder wave written to disk stay inside
 * it. Covered are placeholder writing, remembered missing names, use counts, play handles, music
 * ids and volumes, and the animation service sharing the same registry. The last test runs without
 * the fixture and expects every call to return its silent value.
 */
#include "vorna/tindra/SoundRegistry.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "support/platform/TempDir.h"
#include "support/vorna/LogCapture.h"
#include "support/vorna/tindra/FakeAudio.h"
#include "vorna/tindra/a3d/Sounds.h"

namespace vorna::tindra {
namespace {

using testing_support::FakeAudio;
using testing_support::TempDir;

// Runs the test inside a fresh folder: sound names are paths relative to the working folder.
class SoundRegistryTest : public ::testing::Test {
 protected:
  // Members are built in declaration order, so dir_ exists before previous_ records the old
  // working folder, and only then does the body move into dir_.
  SoundRegistryTest() : previous_(std::filesystem::current_path()) {
    std::filesystem::current_path(dir_.path());
  }
  // The folder is restored in the destructor body, before dir_ is destroyed, so the process never
  // sits in a removed folder.
  ~SoundRegistryTest() override { std::filesystem::current_path(previous_); }

  TempDir dir_;
  std::filesystem::path previous_;
  FakeAudio audio_;
};

TEST_F(SoundRegistryTest, PlaceholderIsTheFiftyByteSilentWave) {
  // The written file must match the stored placeholder byte for byte.
  ASSERT_TRUE(write_placeholder_sound("sounds/click.wav"));
  EXPECT_EQ(TempDir::read(dir_.file("sounds/click.wav")),
            TempDir::read(testing_support::test_data("skins/placeholder.wav")));
}

TEST_F(SoundRegistryTest, PlaceholderNeverRewritesOrLeavesTheFolder) {
  dir_.write("sounds/kept.wav", "real sound");
  // An existing file is refused with false and keeps its contents.
  EXPECT_FALSE(write_placeholder_sound("sounds/kept.wav"));
  EXPECT_EQ(TempDir::read(dir_.file("sounds/kept.wav")), "real sound");
  // Parent steps with either separator, absolute names and the empty name are all refused.
  for (const char* unsafe : {"../outside.wav", "a/../../outside.wav", "a\\..\\b.wav",
                             "/tmp/absolute.wav", "\\root.wav", ""})
    EXPECT_FALSE(write_placeholder_sound(unsafe)) << unsafe;
  EXPECT_FALSE(std::filesystem::exists(dir_.path().parent_path() / "outside.wav"));
}

TEST_F(SoundRegistryTest, ForcedMissingSoundWritesPlaceholderOnce) {
  // The first load of the missing name fails, the forced path writes sounds/click.wav, and a
  // second load succeeds, which gives two entries in loads and handle 1.
  const int first = play_sound("sounds/click", false, true);
  EXPECT_EQ(first, 1);
  EXPECT_EQ(std::filesystem::file_size(dir_.file("sounds/click.wav")), 50u);
  EXPECT_EQ(audio_.sounds.loads, (std::vector<std::string>{"sounds/click", "sounds/click"}));
  // The file's time is reset to the epoch, so a rewrite on the next call would show as a changed
  // time.
  std::filesystem::last_write_time(dir_.file("sounds/click.wav"),
                                   std::filesystem::file_time_type{});
  EXPECT_EQ(play_sound("sounds/click", false, true), 2);
  EXPECT_EQ(std::filesystem::last_write_time(dir_.file("sounds/click.wav")),
            std::filesystem::file_time_type{});
  EXPECT_EQ(audio_.sounds.instances[0]->id, audio_.sounds.instances[1]->id);
  EXPECT_FALSE(audio_.sounds.instances[0]->auto_released);
}

TEST_F(SoundRegistryTest, MissingNamesWithAndWithoutForce) {
  EXPECT_EQ(load_sound("a/b.ogg", false), -1);
  EXPECT_TRUE(is_sound_missing("a\\b.ogg"));
  EXPECT_EQ(load_sound("a/b.ogg", false), -1);
  EXPECT_EQ(audio_.sounds.loads.size(), 1u) << "a known missing name is not asked again";
  EXPECT_EQ(audio_.sounds.loads[0], "a/b") << "the extension is left to the sound manager";

  // A device that loads nothing: even the placeholder fails, and the failure is logged.
  audio_.sounds.ready = false;
  testing_support::LogCapture log;
  // With force, the known missing name is asked again and then the placeholder, taking loads from
  // 1 to 3. The log shows the name in its backslash form.
  EXPECT_EQ(load_sound("a/b.ogg", true), -1);
  EXPECT_EQ(audio_.sounds.loads.size(), 3u);
  EXPECT_NE(log.text().find("can't load sound: a\\b.ogg num loaded sources: 0"), std::string::npos);
  EXPECT_EQ(play_sound("a/b.ogg", false, true), 0);
}

TEST_F(SoundRegistryTest, UseCountsUnloadAtTheLastRelease) {
  audio_.sounds.present.insert("ui/ok");
  const int id = load_sound("ui/ok", false);
  ASSERT_GE(id, 0);
  // Separators and the extension are normalised away, so both spellings map to one id with use
  // count 2.
  EXPECT_EQ(load_sound("ui\\ok.wav", false), id);
  EXPECT_EQ(sound_use_count(id), 2);
  release_sound(id);
  EXPECT_TRUE(audio_.sounds.unloads.empty());
  release_sound(id);
  EXPECT_EQ(audio_.sounds.unloads, std::vector<int>{id});
  EXPECT_EQ(sound_use_count(id), 0);
}

TEST_F(SoundRegistryTest, ReleaseOfAnIdNeverHandedOutIsIgnored) {
  release_sound(7);
  release_sound(-1);
  EXPECT_TRUE(audio_.sounds.unloads.empty());
}

TEST_F(SoundRegistryTest, HandlesCountUpAndFinishedInstancesAreReleased) {
  audio_.sounds.present.insert("s");
  const int id = load_sound("s", false);
  // Handles start at 1 and count up per play, independent of the sound id.
  EXPECT_EQ(play_sound_id(id, false), 1);
  EXPECT_EQ(play_sound_id(id, true), 2);
  EXPECT_TRUE(audio_.sounds.instances[1]->looping);
  stop_sound(1);
  EXPECT_TRUE(audio_.sounds.instances[0]->released);
  EXPECT_FALSE(is_sound_playing(1));
  EXPECT_EQ(play_sound_id(id, false), 3) << "a stopped handle is not reused";

  // play_sound_id with an invalid id plays nothing, yet it still sweeps finished instances: handle
  // 3's instance is released and handle 2 survives.
  audio_.sounds.instances[2]->playing = false;  // handle 3 ran to its end
  EXPECT_EQ(play_sound_id(-1, false), 0);
  EXPECT_TRUE(audio_.sounds.instances[2]->released);
  EXPECT_TRUE(is_sound_playing(2));
  stop_sound(3);  // already forgotten
  stop_sound(99);

  fade_in_sound(2, 0.008);
  fade_out_sound(2, true, 0.5);
  set_sound_position(2, 1.25f);
  EXPECT_DOUBLE_EQ(audio_.sounds.instances[1]->fade_in, 0.008);
  EXPECT_TRUE(audio_.sounds.instances[1]->fade_out.stop);
  EXPECT_FALSE(audio_.sounds.instances[1]->fade_out.auto_release);
  EXPECT_FLOAT_EQ(audio_.sounds.instances[1]->position, 1.25f);
  fade_in_sound(42, 1.0);  // unknown handles do nothing
}

TEST_F(SoundRegistryTest, NoFreeChannelPlaysNothing) {
  audio_.sounds.present.insert("s");
  audio_.sounds.channels = 0;
  EXPECT_EQ(play_sound("s", false, false), 0);
}

TEST_F(SoundRegistryTest, SongsVolumesAndTheAnimationService) {
  audio_.music.songs.insert("music/a.ogg");
  EXPECT_EQ(load_music("music/missing.ogg"), -1);
  EXPECT_EQ(load_music("music/a.ogg"), 0) << "a failed load does not use up an id";
  EXPECT_EQ(load_music("music/a.ogg"), 1);
  // Volumes are percentages scaled to 0..1, so 40 gives 0.4.
  set_music_volume(40);
  set_sound_volume(75);
  EXPECT_DOUBLE_EQ(audio_.music_volume, 0.4);
  EXPECT_DOUBLE_EQ(audio_.sfx_volume, 0.75);
  EXPECT_DOUBLE_EQ(sound_length(3), 2.5);

  // The service loads into the same registry, so its ids show in sound_use_count and its plays
  // take registry handles.
  a3d::SoundService* service = a3d::sound_service();
  ASSERT_NE(service, nullptr);
  audio_.sounds.present.insert("fx/boom");
  const int id = service->load_sound("fx/boom", false);
  EXPECT_EQ(sound_use_count(id), 1);
  EXPECT_EQ(service->play_sound_id(id, false), 1);
}

TEST(SoundRegistryWithoutHost, EverythingIsSilent) {
  // No fixture here, so no FakeAudio exists.
  EXPECT_EQ(load_sound("x", false), -1);
  EXPECT_EQ(play_sound("y", false, false), 0);
  EXPECT_EQ(load_music("song.ogg"), -1);
  EXPECT_FALSE(music_is_playing(0));
  EXPECT_EQ(a3d::sound_service(), nullptr);
}

}  // namespace
}  // namespace vorna::tindra
