// A new player led through the first tutorial by its own clicks while the game records a demo,
// then the demo played back from the same files with no input of the test's: the frames the
// screens draw are the same at the same updates, and the playback ends where the recording did.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "petalis/screens/TutorialFirstScreen.h"
#include "platform/MessageBox.h"
#include "support/petalis/wholegame/WholeGame.h"

namespace {

using namespace vorna::petalis;
using testing_support::Script;
using testing_support::top_as;
using testing_support::top_name;

// Every kFrameEvery updates, the top screen's type, the update and the frame's hash; the
// updates the first tutorial was on top.
class FrameLog {
 public:
  static constexpr int kFrameEvery = 25;

  void operator()(App& app) {
    ++updates;
    if (top_as<TutorialFirstScreen>(app)) ++tutorial_updates;
    if (updates % kFrameEvery == 0)
      frames += " " + top_name(app) + std::to_string(updates) + ":" +
                std::to_string(testing_support::frame_hash(app));
  }

  std::string frames;
  int updates = 0;
  int tutorial_updates = 0;
};

class WholeGameReplay : public testing_support::WholeGameFixture {
 protected:
  void SetUp() override {
    WholeGameFixture::SetUp();
    if (IsSkipped()) return;
    software_window();
    clock_speed = 10;
    demo_ = mData.file("tutorial.dmo");
  }

  // The first start's files again: the player the recording made is gone.
  void forget_the_recorded_run() {
    std::filesystem::remove_all(mData.file("Kestrova17"));
    std::filesystem::remove(mData.file("user/config_user.cfg.xml"));
    software_window();
  }

  std::string demo_;
};

// The run the tutorial's first move starts goes on through the flowers that arrive and may reach
// the level's goal while the tutorial is still open (this recording's arrivals do): the level
// then ends once the tutorial has closed, in the recording and in the playback alike.
TEST_F(WholeGameReplay, ADemoThroughTheFirstTutorialPlaysBackToTheSameFrames) {
  Script script;
  testing_support::through_the_first_tutorial(script);
  std::string ending;
  testing_support::play_the_level(script, "the tutorial's level played", ending);
  FrameLog recorded;
  int left_at = 0;  // the update the script's end let every screen leave
  const int recorded_status = run_start(
      [this, &script, &recorded, &left_at] {
        auto app = std::make_unique<testing_support::WholeGameApp>(config_paths());
        app->each_update = [&script, &recorded, &left_at](App& a) {
          recorded(a);
          // After its last step the script lets every screen leave, in the update after.
          const bool finished = script.finished();
          script(a);
          if (finished && left_at == 0) left_at = recorded.updates;
        };
        return app;
      },
      [](App&) {}, "petalis -record -demofile=" + demo_);
  ASSERT_EQ(recorded_status, 0);
  ASSERT_EQ(script.failure, "");
  ASSERT_TRUE(script.finished()) << script.progress();
  EXPECT_EQ(ending.substr(0, 4), "won ") << ending;
  EXPECT_GT(recorded.tutorial_updates, 0);
  ASSERT_TRUE(std::filesystem::exists(demo_));

  // The playback: the screens leave at the update the script left them in the recording.
  forget_the_recorded_run();
  FrameLog replayed;
  ASSERT_GT(left_at, 0);
  const int replayed_status = run_start(
      [this, &replayed, left_at] {
        auto app = std::make_unique<testing_support::WholeGameApp>(config_paths());
        app->each_update = [&replayed, left_at](App& a) {
          replayed(a);
          if (replayed.updates == left_at) a.screen_system().pop_all_screens();
        };
        return app;
      },
      [](App&) {}, "petalis -play -demofile=" + demo_);
  EXPECT_EQ(replayed_status, 0);
  EXPECT_EQ(replayed.tutorial_updates, recorded.tutorial_updates);
  EXPECT_EQ(replayed.frames, recorded.frames);
  EXPECT_EQ(replayed.updates, recorded.updates);
  EXPECT_TRUE(platform::headless_message_box().requests().empty());
}

}  // namespace
