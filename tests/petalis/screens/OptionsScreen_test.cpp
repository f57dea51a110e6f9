// The options pop-up: OK only after a change, Cancel putting the volumes back, OK writing the
// five values and applying them, one test sound at a time, and the test tune given back with
// the screen.
#include "petalis/screens/OptionsScreen.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "lark/graphics/MemoryImage.h"
#include "petalis/App.h"
#include "petalis/screens/screens_fixture.h"
#include "petalis/session/GameSession.h"
#include "support/vorna/tindra/FakeAudio.h"
#include "vorna/tindra/gui/ImageCheckButton.h"
#include "vorna/tindra/gui/SlideBar.h"
#include "vorna/tindra/gui/StringButton.h"

namespace {

using namespace vorna::petalis;
using vorna::screens::ScreenCommand;

// Skin text the fixture reads; its only entry gives the sounds section a slider path.
const char* const kOptionsScreenSkin = "<sounds><slider path=\"sounds/slider\"/></sounds>";

// The fake music interface, whose songs play from PlaySong until stopped.
struct PlayingMusic : testing_support::FakeMusic {
  // Records each call as "play <id> <offset> once|loop", e.g. PlaySong(3, 0, false) gives "play 3
  // 0 loop", and keeps the song marked playing until the fake stops it; count("play") below relies
  // on this prefix.
  void PlaySong(int id, int offset, bool no_loop) override {
    calls.push_back("play " + std::to_string(id) + " " + std::to_string(offset) +
                    (no_loop ? " once" : " loop"));
    playing.insert(id);
  }
};

// Registers itself as the global sound host for its whole life; copying is deleted because a
// copy's destructor would clear the host the original still stands for.
struct Audio : vorna::tindra::SoundHost {
  Audio() { vorna::tindra::set_sound_host(this); }
  ~Audio() override { vorna::tindra::set_sound_host(nullptr); }
  Audio(const Audio&) = delete;
  Audio& operator=(const Audio&) = delete;
  Lark::SoundManager* sound_manager() override { return &sounds; }
  Lark::MusicInterface* music_interface() override { return &music; }
  void SetMusicVolume(double volume) override { music_volume = volume; }
  void SetSfxVolume(double volume) override { sfx_volume = volume; }
  // Counts the recorded music calls that start with prefix (rfind at position 0 is a starts-with
  // test), e.g. calls {"load a", "play 2 0 loop"} give count("load") == 1.
  int count(const std::string& prefix) const {
    int n = 0;
    for (const std::string& call : music.calls) n += call.rfind(prefix, 0) == 0 ? 1 : 0;
    return n;
  }

  testing_support::FakeSoundManager sounds;
  PlayingMusic music;
  // -1 marks a volume the screen never set; real volumes lie between 0 and 1.
  double music_volume = -1;
  double sfx_volume = -1;
};

class OptionsScreenTest : public ::testing::Test, public screens_test::GameScreensFixture {
 protected:
  // Members are built after the fixture base and in declaration order, so audio becomes the sound
  // host before session is made.
  OptionsScreenTest() : GameScreensFixture(kOptionsScreenSkin), session(app) {
    thumb.Create(10, 10);
    for (const char* bar : {"music_volume", "sound_volume"})
      skin.resources.images[std::string("root/options/") + bar + "/thumb"] = &thumb;
    skin.resources.fonts["root/fonts/headers"] = &font;
    skin.resources.fonts["root/options/labels/font"] = &font;
    // The test sound's path is made known twice: to the sound manager as a sound and, with ".ogg",
    // to the music fake as a song, so both the test sound and the test tune can load.
    test_sound = vorna::tindra::skin()->get_path(OptionsScreen::kTestSoundKey);
    audio.sounds.present.insert(test_sound);
    audio.music.songs.insert(test_sound + ".ogg");
    // Acceleration off: the unstarted application draws in software, so applying the options
    // changes no display mode.
    set_config_music_volume(50);
    set_config_sound_volume(100);
    set_config_acceleration(false);
    set_config_custom_cursor(false);
    // An empty screen under the pop-up, so the options screen opens modal over something as it
    // does in the game.
    under = std::make_unique<vorna::tindra::BasicScreen>(screens(), std::string());
    screens().push_screen(under.get());
    calculate();
  }
  // Pops everything and runs a calculation before restoring the configuration, so no screen
  // outlives the fixture and later tests see the default settings.
  ~OptionsScreenTest() override {
    screens().pop_all_screens();
    calculate();
    set_config_music_volume(50);
    set_config_sound_volume(100);
    set_config_full_screen(true);
    set_config_acceleration(true);
    set_config_custom_cursor(true);
  }
  // The screen on top of the stack.
  std::unique_ptr<OptionsScreen> open() {
    // The stack is given only options.get(); the caller keeps ownership and must keep the screen
    // alive until it has been popped.
    auto options = std::make_unique<OptionsScreen>(session);
    screens().push_modal_screen(options.get());
    calculate();
    return options;
  }
  // What the player's drag does: the bar's value and its change function.
  static void drag(vorna::tindra::Slidebar& bar, int percent) {
    bar.set_percent(percent);
    bar.on_value(percent / 100.0);
  }
  static void toggle(vorna::tindra::ImageCheckButton& box) { box.set_checked(!box.is_checked()); }
  // A closing screen shows up as one queued command, which the tests count.
  size_t queued() { return app.screen_system().commands().size(); }

  Audio audio;
  GameSession session;
  Lark::MemoryImage thumb;
  std::string test_sound;
  std::unique_ptr<vorna::tindra::BasicScreen> under;
};

TEST_F(OptionsScreenTest, OkIsEnabledOnlyWhileAValueDiffersFromTheOpening) {
  using Change = std::function<void(OptionsScreen&, bool back)>;
  const struct {
    const char* name;
    Change change;
  } cases[] = {
      {"music", [](OptionsScreen& o, bool back) { drag(o.music_slider(), back ? 50 : 70); }},
      {"sound", [](OptionsScreen& o, bool back) { drag(o.sound_slider(), back ? 100 : 30); }},
      {"full screen", [](OptionsScreen& o, bool) { toggle(o.full_screen_box()); }},
      {"acceleration", [](OptionsScreen& o, bool) { toggle(o.acceleration_box()); }},
      {"cursor", [](OptionsScreen& o, bool) { toggle(o.custom_cursor_box()); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::unique_ptr<OptionsScreen> options = open();
    EXPECT_FALSE(options->ok_button().is_enabled());
    options->on_enter();
    EXPECT_EQ(queued(), 0u) << "Enter does nothing while nothing changed";
    // Each change moves one value away from the opening state (music 50 to 70, sound 100 to 30, or
    // a box flipped); the second call moves it back, and a second toggle restores a box.
    c.change(*options, false);
    calculate();
    EXPECT_TRUE(options->ok_button().is_enabled());
    c.change(*options, true);
    calculate();
    EXPECT_FALSE(options->ok_button().is_enabled()) << "back at the old value";
    // Cancel and a calculation carry the close out, so the next case opens with no command queued.
    options->on_cancel();
    calculate();
  }
}

// Once arrived, a still options screen draws nothing new; a moved bar, a flipped box, the pointer
// over a box or off it, and the OK button that a change enables are drawn by the update that
// made them, each time with everything below the screen drawn again under it.
TEST_F(OptionsScreenTest, AStillScreenDrawsOnlyWhatChangesWithWhatLiesBelow) {
  // The screen below covers the window, as the main menu does.
  under->control()->set_dimensions({800, 600});
  // With redrawing each update off, drawn_updates counts only updates that something changed.
  under->set_redrawn_each_update(false);
  std::unique_ptr<OptionsScreen> options = open();
  // Lets the pop-up finish arriving before stillness is measured.
  drawn_updates(*under, 300);
  EXPECT_EQ(drawn_updates(*under, 100), 0) << "a still screen draws nothing";
  using Change = std::function<void(OptionsScreen&)>;
  const struct {
    const char* name;
    Change change;
  } changes[] = {
      {"a bar moves", [](OptionsScreen& o) { drag(o.music_slider(), 70); }},
      {"the pointer comes over a box",
       [](OptionsScreen& o) { o.acceleration_box().on_activated(); }},
      {"the pointer leaves it", [](OptionsScreen& o) { o.acceleration_box().on_deactivated(); }},
      {"a box is pressed", [](OptionsScreen& o) { o.custom_cursor_box().on_selected(); }},
      {"a box flips", [](OptionsScreen& o) { toggle(o.full_screen_box()); }},
      {"the bar moves back and the box flips back, which disables OK",
       [](OptionsScreen& o) {
         drag(o.music_slider(), 50);
         toggle(o.full_screen_box());
       }},
  };
  for (const auto& c : changes) {
    SCOPED_TRACE(c.name);
    c.change(*options);
    EXPECT_TRUE(update_draws(*under));
    EXPECT_EQ(drawn_updates(*under, 50), 0) << "still again";
  }
  EXPECT_FALSE(options->ok_button().is_enabled());
}

TEST_F(OptionsScreenTest, CancelPutsTheVolumesBackAndKeepsTheStoredOptions) {
  std::unique_ptr<OptionsScreen> options = open();
  const bool full_screen = config_full_screen();
  drag(options->music_slider(), 20);
  drag(options->sound_slider(), 40);
  toggle(options->full_screen_box());
  // The slider's 20 percent reaches the sound host as 0.2 before anything is stored.
  EXPECT_DOUBLE_EQ(audio.music_volume, 0.2) << "heard at once";
  EXPECT_DOUBLE_EQ(audio.sfx_volume, 0.4);
  // Escape gives back the opening volumes, 50/100 and 100/100, and stores nothing.
  options->on_escape();
  EXPECT_DOUBLE_EQ(audio.music_volume, 0.5);
  EXPECT_DOUBLE_EQ(audio.sfx_volume, 1.0);
  EXPECT_EQ(config_music_volume(), 50);
  EXPECT_EQ(config_sound_volume(), 100);
  EXPECT_EQ(config_full_screen(), full_screen);
  // Escape followed by Cancel still queues only one close.
  options->on_cancel();
  EXPECT_EQ(queued(), 1u) << "closed once";
}

TEST_F(OptionsScreenTest, OkWritesTheFiveValuesAndAppliesThem) {
  std::unique_ptr<OptionsScreen> options = open();
  EXPECT_FALSE(config_full_screen()) << "a windowed game stores windowed at every opening";
  drag(options->music_slider(), 30);
  drag(options->sound_slider(), 60);
  toggle(options->custom_cursor_box());
  calculate();
  // Selecting OK is what writes the configuration and applies it.
  options->ok_button().set_selected(true);
  EXPECT_EQ(config_music_volume(), 30);
  EXPECT_EQ(config_sound_volume(), 60);
  EXPECT_TRUE(config_custom_cursor());
  // Boxes left untouched are stored as they opened; acceleration is false from the fixture.
  EXPECT_FALSE(config_full_screen());
  EXPECT_FALSE(config_acceleration());
  EXPECT_DOUBLE_EQ(app.GetMusicVolume(), 0.3) << "applied by apply_user_config";
  EXPECT_DOUBLE_EQ(app.GetSfxVolume(), 0.6);
  EXPECT_TRUE(app.mIsWindowed);
  // Enter after OK does not queue a second close.
  options->on_enter();
  EXPECT_EQ(queued(), 1u) << "closed once";
}

// Stored volumes whose division by 100 falls a hair short show as themselves: the screen opens
// with OK disabled, Enter does nothing, and OK after a change of a box stores them unchanged.
TEST_F(OptionsScreenTest, StoredVolumesShowAndStayAsTheyWere) {
  // With doubles, 0.57 * 100 gives 56.99999999999999, so a percent taken by truncation would read
  // 56; 0 and 100 are the ends of the range.
  const struct { int music, sound; } cases[] = {{29, 57}, {57, 29}, {1, 99}, {0, 100}, {14, 58}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.music << " and " << c.sound);
    set_config_music_volume(c.music);
    set_config_sound_volume(c.sound);
    std::unique_ptr<OptionsScreen> options = open();
    EXPECT_EQ(options->music_slider().percent(), c.music);
    EXPECT_EQ(options->sound_slider().percent(), c.sound);
    EXPECT_FALSE(options->ok_button().is_enabled());
    options->on_enter();
    EXPECT_EQ(queued(), 0u) << "Enter does nothing while nothing changed";
    toggle(options->custom_cursor_box());
    calculate();
    ASSERT_TRUE(options->ok_button().is_enabled());
    options->on_enter();
    EXPECT_EQ(config_music_volume(), c.music);
    EXPECT_EQ(config_sound_volume(), c.sound);
    EXPECT_EQ(queued(), 1u) << "closed";
    // Carries out the close, so the next case's queued() starts from zero.
    calculate();
    // Puts the stored cursor back to the fixture's false before the next case.
    set_config_custom_cursor(false);
  }
}

TEST_F(OptionsScreenTest, TheTestSoundNeverOverlapsItself) {
  std::unique_ptr<OptionsScreen> options = open();
  // All three moves come while the fake's first instance still plays, so no second instance is
  // made.
  for (int percent : {90, 80, 70}) drag(options->sound_slider(), percent);
  ASSERT_EQ(audio.sounds.instances.size(), 1u) << "one test sound while it plays";
  EXPECT_GT(options->test_sound_handle(), 0);
  // Marking the fake instance stopped is what allows the next move to play the sound again.
  audio.sounds.instances.back()->playing = false;
  drag(options->sound_slider(), 60);
  EXPECT_EQ(audio.sounds.instances.size(), 2u) << "the next move plays it again";
}

TEST_F(OptionsScreenTest, TheTestTuneIsLoadedOnceAndGivenBackWithTheScreen) {
  // Three openings show that each new screen loads the tune afresh after the previous one gave it
  // back.
  for (int opening = 0; opening < 3; ++opening) {
    SCOPED_TRACE(opening);
    std::unique_ptr<OptionsScreen> options = open();
    for (int percent : {40, 30, 20}) drag(options->music_slider(), percent);
    EXPECT_EQ(audio.count("load"), 1) << "loaded at the first move";
    EXPECT_EQ(audio.count("play"), 1) << "played once, not restarted while it plays";
    const int id = options->test_music_id();
    ASSERT_GE(id, 0);
    options->on_cancel();
    calculate();
    // Destroying the screen is what gives the tune back, so the unload is checked only after
    // reset.
    options.reset();
    EXPECT_EQ(audio.count("unload " + std::to_string(id)), 1);
    EXPECT_TRUE(audio.music.playing.empty());
    // Clears the recorded calls so the next opening's counts start at zero.
    audio.music.calls.clear();
  }
}

}  // namespace
