// The level-complete fireworks: the timeline of veil, done, sliding texts and salutes, and the
// veil as drawn.
#include "petalis/effects/LevelCompleteEffectControl.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lark/graphics/Graphics.h"
#include "lark/graphics/MemoryImage.h"
#include "petalis/board/GameSound.h"
#include "vorna/Random.h"
#include "vorna/tindra/gui/Control.h"

namespace {

using vorna::petalis::LevelCompleteEffectControl;

class LevelCompleteTest : public ::testing::Test {
 protected:
  LevelCompleteTest() {
    previous_ = vorna::petalis::set_game_sound_player(
        [this](const std::string& name) { sounds.push_back(name); });
    vorna::srand(3);
  }
  ~LevelCompleteTest() override { vorna::petalis::set_game_sound_player(previous_); }
  // Runs the effect in 10 ms steps up to the time (seconds after the start).
  void run_to(LevelCompleteEffectControl& effect, float time) {
    while (elapsed_ + 0.005f < time) {
      effect.update(0.01f);
      elapsed_ += 0.01f;
    }
  }

  std::vector<std::string> sounds;
  float elapsed_ = 0;

 private:
  vorna::petalis::GameSoundPlayer previous_;
};

TEST_F(LevelCompleteTest, TheTimelineFromTheStart) {
  LevelCompleteEffectControl effect;
  EXPECT_FALSE(effect.is_visible());
  effect.update(1.0f);
  EXPECT_FALSE(effect.is_active()) << "nothing happens before the start";
  EXPECT_EQ(effect.veil(), 0);
  effect.start();
  EXPECT_TRUE(effect.is_visible());
  const struct {
    float time;
    float veil;
    bool done;
    bool moving;
    int launched;  // pairs at 0, 2, 4 s; singles at 1, 3 s
  } timeline[] = {
      {0.00f, 0.0f, false, false, 2},
      {0.50f, 0.5f, false, false, 2},
      {0.98f, 0.98f, false, false, 2},
      {1.03f, 1.0f, false, false, 3},
      {1.98f, 1.0f, false, false, 3},
      {2.03f, 1.0f, true, false, 5},
      {2.48f, 1.0f, true, false, 5},
      {2.53f, 1.0f, true, true, 5},
      // Without a skin the texts are empty: they have met 17 updates later.
      {3.03f, 1.0f, true, false, 6},
      {3.50f, 1.0f, true, false, 6},
      {4.03f, 1.0f, true, false, 8},
  };
  for (const auto& at : timeline) {
    run_to(effect, at.time);
    EXPECT_NEAR(effect.veil(), at.veil, 0.011f) << at.time;
    EXPECT_EQ(effect.is_done(), at.done) << at.time;
    EXPECT_EQ(effect.is_moving(), at.moving) << at.time;
    EXPECT_EQ(effect.launched(), at.launched) << at.time;
  }
  const auto count = [this](const std::string& sound) {
    return std::count(sounds.begin(), sounds.end(), "data/sounds/level_complete/" + sound);
  };
  EXPECT_EQ(count("salute_shoot"), 5) << "one sound per pair or single";
  EXPECT_EQ(count("move_text_start"), 1);
}

TEST_F(LevelCompleteTest, TheTextsSlideInUntilTheyMeet) {
  LevelCompleteEffectControl effect;
  effect.start();
  while (!effect.is_moving() && elapsed_ < 3) {
    effect.update(0.01f);
    elapsed_ += 0.01f;
  }
  ASSERT_TRUE(effect.is_moving());
  EXPECT_NEAR(elapsed_, 2.5f, 0.015f);
  // Without a skin the texts are empty; text 2 comes from x 800 with steps of 5, 10, 15, ...
  // pixels an update (5 x 18 x 19 / 2 >= 800) and reaches the meeting point at x 0 in 18.
  int updates = 0;
  while (effect.is_moving() && updates < 100) {
    effect.update(0.01f);
    ++updates;
  }
  EXPECT_EQ(updates, 18);
  EXPECT_EQ(effect.text_2().position(), effect.meeting_point());
  EXPECT_EQ(effect.text_1().position().x + effect.text_1().dimensions().width,
            effect.meeting_point().x);
  EXPECT_EQ(std::count(sounds.begin(), sounds.end(), "data/sounds/level_complete/move_text_fin"),
            1);
}

TEST_F(LevelCompleteTest, TheVeilDarkensToAlpha150InOneSecond) {
  const struct {
    float time;
    int grey;  // white under black at alpha veil x 150
  } frames[] = {{0.0f, 255}, {0.5f, 255 - 75 * 255 / 255}, {1.0f, 255 - 150}, {2.0f, 255 - 150}};
  for (const auto& frame : frames) {
    LevelCompleteEffectControl effect;
    elapsed_ = 0;
    effect.start();
    run_to(effect, frame.time);
    Lark::MemoryImage canvas;
    canvas.Create(800, 600);
    Lark::Graphics g(&canvas);
    g.SetColor(Lark::Color(255, 255, 255));
    g.FillRect(0, 0, 800, 600);
    effect.on_draw(&g);
    const uint32_t pixel = canvas.GetBits()[300 * 800 + 400];
    EXPECT_NEAR(int((pixel >> 8) & 0xff), frame.grey, 2) << frame.time;
    EXPECT_EQ(canvas.GetBits()[0], pixel) << "the veil covers the whole control";
  }
}

// The level makes the effect before its board and panels: started, it darkens them all.
TEST_F(LevelCompleteTest, StartedItCoversTheControlsMadeAfterIt) {
  class WhitePanel : public vorna::tindra::Control {
   public:
    explicit WhitePanel(Control* parent) : Control(parent, "", "") { set_dimensions({800, 600}); }
    void on_draw(Lark::Graphics* g) override {
      g->SetColor(Lark::Color(255, 255, 255));
      g->FillRect(0, 0, 800, 600);
    }
  };
  vorna::tindra::Control screen;
  screen.set_dimensions({800, 600});
  LevelCompleteEffectControl effect(&screen);
  WhitePanel panel(&screen);
  effect.start();
  run_to(effect, 1.0f);
  Lark::MemoryImage canvas;
  canvas.Create(800, 600);
  Lark::Graphics g(&canvas);
  screen.draw_at(&g, 0, 0);
  EXPECT_NEAR(int((canvas.GetBits()[300 * 800 + 400] >> 8) & 0xff), 255 - 150, 2)
      << "the veil lies over the panel";
  EXPECT_EQ(effect.parent(), &screen);
}

}  // namespace
