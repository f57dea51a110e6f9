/*
 * Drives MusicPlayer against FakeAudio, whose music part holds the names it can load, the ids it
 * reports as still sounding and a log of every call made to it. The play-list cases write text
 * files into a temporary folder and compare the parsed list. The playback cases call play once and
 * then update as a frame loop would. A song is ended by removing its id from the playing set, so
 * the next update sees it as finished. The fixture holds the player in a unique_ptr so a case can
 * destroy it and read the calls its destructor makes.
 */
#include "vorna/tindra/MusicPlayer.h"

#include <gtest/gtest.h>

#include "support/platform/TempDir.h"
#include "support/vorna/tindra/FakeAudio.h"

namespace vorna::tindra {
namespace {

using testing_support::FakeAudio;
using testing_support::TempDir;
using Calls = std::vector<std::string>;

TEST(MusicPlayerPlayList, LineEndsEmptyLinesAndLongLines) {
  const std::string long_name(2000, 'x');
  struct Case {
    const char* what;
    std::string text;
    std::vector<std::string> list;
  };
  // Any line holding a NUL byte is dropped whole, both "a.ogg" with its tail and the lone NUL
  // line. The explicit length of 19 keeps the embedded NULs in the string.
  const Case cases[] = {
      {"LF", "a.ogg\nb.ogg\n", {"a.ogg", "b.ogg"}},
      {"CR-LF", "a.ogg\r\nb.ogg\r\n", {"a.ogg", "b.ogg"}},
      {"no final line end", "a.ogg\nb.ogg", {"a.ogg", "b.ogg"}},
      {"empty lines", "\na.ogg\n\r\n\nb.ogg\n\n", {"a.ogg", "b.ogg"}},
      {"a 2,000-character line", long_name + "\r\nc.ogg", {long_name, "c.ogg"}},
      {"empty file", "", {}},
      {"a NUL byte", std::string("a.ogg\0evil\nb.ogg\n\0\n", 19), {"b.ogg"}},
  };
  TempDir dir;
  for (const Case& c : cases) {
    MusicPlayer player;
    // Each case gets a fresh player, so no list carries over from an earlier case, even though the
    // same file name is rewritten each time.
    ASSERT_TRUE(player.load_play_list(dir.write("list.txt", c.text)));
    EXPECT_EQ(player.play_list(), c.list) << c.what;
  }
}

TEST(MusicPlayerPlayList, MissingFileLeavesTheListAlone) {
  TempDir dir;
  MusicPlayer player;
  ASSERT_TRUE(player.load_play_list(testing_support::test_data("skins/music/play_list.txt")));
  EXPECT_EQ(player.play_list(),
            (std::vector<std::string>{"music/first.ogg", "music/second.ogg", "music/third.ogg"}));
  // A failed load returns false and keeps the three songs that were already loaded.
  EXPECT_FALSE(player.load_play_list(dir.file("missing.txt")));
  EXPECT_EQ(player.play_list().size(), 3u);
}

class MusicPlayerTest : public ::testing::Test {
 protected:
  // Loads a play list of the given songs, all of which the fake music interface can load.
  void load(const std::string& text) {
    // Only a, b and c can be loaded; any other name in a list fails.
    for (const char* song : {"a", "b", "c"}) audio_.music.songs.insert(song);
    ASSERT_TRUE(player_->load_play_list(dir_.write("list.txt", text)));
  }
  // The song now playing ends.
  void end_current() { audio_.music.playing.erase(player_->current_song()); }
  // current_song is the fake's id for the loaded song, and names maps that id back to the file.
  std::string current_name() { return audio_.music.names[player_->current_song()]; }

  TempDir dir_;
  FakeAudio audio_;
  std::unique_ptr<MusicPlayer> player_ = std::make_unique<MusicPlayer>();
};

TEST_F(MusicPlayerTest, RotatesThroughTheListFadingEachSongIn) {
  load("a\nb\nc\n");
  // play starts at index 0. After a song ends, the next update moves on, and the index wraps from
  // the last entry back to 0.
  player_->play();
  std::vector<int> indexes{player_->current_index()};
  for (int i = 0; i < 4; ++i) {
    player_->update();
    EXPECT_EQ(player_->current_index(), indexes.back()) << "nothing changes while a song plays";
    end_current();
    player_->update();
    indexes.push_back(player_->current_index());
  }
  EXPECT_EQ(indexes, (std::vector<int>{0, 1, 2, 0, 1}));
  EXPECT_EQ(current_name(), "b");
  EXPECT_EQ(audio_.music.calls[0], "load 0 a");
  EXPECT_EQ(audio_.music.calls[1], "fade_in 0 0 0.002000 once");
}

TEST_F(MusicPlayerTest, OneSongRestartsWhenItEnds) {
  load("a\n");
  player_->play();
  end_current();
  player_->update();
  EXPECT_EQ(player_->current_index(), 0);
  EXPECT_EQ(current_name(), "a");
  // The restart loads the song again under a new id, 1, rather than replaying id 0.
  EXPECT_EQ(player_->current_song(), 1);
}

TEST_F(MusicPlayerTest, FadedSongIsUnloadedOnlyOnceSilent) {
  load("a\nb\n");
  player_->play();
  player_->next();  // song 0 fades out while song 1 fades in
  EXPECT_EQ(audio_.music.calls[2], "fade_out 0 stop 0.002000");
  player_->update();
  EXPECT_TRUE(audio_.music.calls.back().starts_with("fade_in 1"))
      << "song 0 still sounds, so it stays loaded";
  audio_.music.playing.erase(0);
  // The unload comes only on the first update after the fake stops reporting id 0 as sounding.
  player_->update();
  EXPECT_EQ(audio_.music.calls.back(), "unload 0");
}

TEST_F(MusicPlayerTest, FailingSongIsSkippedAndAFailedRoundStops) {
  load("a\nmissing\nb\n");
  player_->play();
  end_current();
  // "missing" fails to load, so the player skips from index 0 straight to b at index 2.
  player_->update();
  EXPECT_EQ(current_name(), "b");
  EXPECT_EQ(player_->current_index(), 2);

  audio_.music.songs.clear();  // now nothing loads
  end_current();
  // With nothing loadable, one update tries each of the three entries once, wrapping from b to a,
  // then missing, then b. It then gives up, leaving no current song.
  player_->update();
  EXPECT_EQ(player_->current_song(), -1);
  const Calls tail(audio_.music.calls.end() - 3, audio_.music.calls.end());
  EXPECT_EQ(tail, (Calls{"load 2 a", "load 2 missing", "load 2 b"}));
  player_->update();
  EXPECT_EQ(audio_.music.calls.back(), "load 2 b") << "silent until play is called again";
}

TEST_F(MusicPlayerTest, NoSoundDeviceStartsNothing) {
  load("a\n");
  audio_.sounds.ready = false;
  // Without a ready sound device, play still marks the player as playing but loads nothing and
  // makes no music call.
  player_->play();
  EXPECT_TRUE(player_->is_playing());
  EXPECT_EQ(player_->current_song(), -1);
  EXPECT_TRUE(audio_.music.calls.empty());
}

TEST_F(MusicPlayerTest, PauseStopAndDestruction) {
  load("a\nb\n");
  player_->play();
  player_->pause();
  end_current();
  // While paused, the index stays put even though the song has ended.
  player_->update();
  EXPECT_EQ(player_->current_index(), 0) << "a paused player does not move on";
  player_->resume();
  EXPECT_EQ(audio_.music.calls[2], "pause");
  EXPECT_EQ(audio_.music.calls[3], "resume");

  // stop clears the index to -1. A later play starts again from the first entry.
  player_->stop();
  EXPECT_FALSE(player_->is_playing());
  EXPECT_EQ(player_->current_index(), -1);
  player_->play();
  EXPECT_EQ(player_->current_index(), 0);
  const int song = player_->current_song();
  // Destroying the player stops the song that was current and then unloads it, with one other call
  // between the two.
  player_.reset();
  EXPECT_EQ(audio_.music.calls[audio_.music.calls.size() - 3], "stop " + std::to_string(song));
  EXPECT_EQ(audio_.music.calls.back(), "unload " + std::to_string(song));
}

}  // namespace
}  // namespace vorna::tindra
