// The draw-paced clock: without a demo, time moves only while the window draws; while a demo
// records or plays, it moves in every calculation, drawn or not.
#include "vorna/tindra/gui/DrawPacedSteps.h"

#include <gtest/gtest.h>

#include "lark/app_fixture.h"

namespace {

using vorna::tindra::DrawPacedSteps;

class DrawPacedStepsTest : public lark_test::AppFixture {};

// The calculations in which time moved, out of `steps`, with a draw before every `draw_every`th
// (0: never).
int moved(DrawPacedSteps& clock, int steps, int draw_every) {
  int count = 0;
  for (int i = 1; i <= steps; ++i) {
    if (draw_every > 0 && i % draw_every == 0) clock.on_draw();
    if (clock.step()) ++count;
  }
  return count;
}

TEST_F(DrawPacedStepsTest, TimeFollowsTheDrawsUnlessADemoRuns) {
  struct Case {
    const char* name;
    bool recording;
    bool playing;
    bool drawn_at_start;
    int draw_every;
    int moved;
  };
  const Case cases[] = {
      // No demo: nothing before the first draw; after one, ten calculations at most.
      {"never drawn", false, false, false, 0, 0},
      {"drawn at the start only", false, false, true, 0, DrawPacedSteps::kStepsWithoutDraw},
      {"drawn every third step", false, false, false, 3, 98},
      // A demo: every calculation, whatever was drawn.
      {"recording, never drawn", true, false, false, 0, 100},
      {"playing, never drawn", false, true, false, 0, 100},
      {"recording, drawn every third step", true, false, false, 3, 100},
  };
  for (const Case& c : cases) {
    lark_test::TestApp app;
    app.mRecording = c.recording;
    app.mPlayingBack = c.playing;
    EXPECT_EQ(DrawPacedSteps::follows_draws(), !c.recording && !c.playing) << c.name;
    DrawPacedSteps clock(c.drawn_at_start);
    EXPECT_EQ(moved(clock, 100, c.draw_every), c.moved) << c.name;
  }
}

// A playback that stopped (the stream ended or was refused) lets the draws lead again.
TEST_F(DrawPacedStepsTest, AStoppedPlaybackFollowsTheDrawsAgain) {
  lark_test::TestApp app;
  app.mPlayingBack = true;
  DrawPacedSteps clock;
  EXPECT_EQ(moved(clock, 5, 0), 5);
  app.mPlaybackStopped = true;
  EXPECT_EQ(moved(clock, 20, 0), DrawPacedSteps::kStepsWithoutDraw - 1);
}

}  // namespace
