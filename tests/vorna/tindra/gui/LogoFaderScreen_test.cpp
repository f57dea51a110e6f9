// The logo fader: phases timed in update steps while the window draws, the alpha of each fade,
// the hold of animation logos, skipping by input, and the completion.
#include "vorna/tindra/gui/LogoFaderScreen.h"

#include <boost/make_shared.hpp>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "lark/graphics/Graphics.h"
#include "lark/graphics/MemoryImage.h"
#include "screens_fixture.h"
#include "support/lark/widgets/WhiteMovieControl.h"
#include "support/vorna/LogCapture.h"
#include "support/vorna/tindra/ScreenTestSupport.h"
#include "vorna/tindra/a3d/AnimationRender.h"

namespace vorna::tindra {
namespace {

// A logo that records the alpha of every draw.
class RecordingLogo : public LogoFaderObject {
 public:
  explicit RecordingLogo(float hold = -1.0f) : hold_(hold) {}
  void update(float seconds) override { updated += seconds; }
  void draw(Lark::Graphics*, float alpha) override { alphas.push_back(alpha); }
  float hold_time(const LogoFaderScreen&) const override { return hold_; }

  std::vector<float> alphas;
  float updated = 0;

 private:
  float hold_;
};

class LogoFaderTest : public tindra_test::ScreensFixture {
 protected:
  LogoFaderTest() {
    screen_ = std::make_unique<LogoFaderScreen>(system_);
    screen_->set_completion([this] { ++completions_; });
    system_.push_screen(screen_.get());
    system_.calculate();
  }
  // One frame as the application runs it: a draw, then a calculation.
  void frame() {
    screen_->draw(&g_);
    system_.calculate();
  }
  // Frames until the phase changes; stops after `limit`.
  int frames_until_not(LogoFaderScreen::Phase phase, int limit = 1000) {
    int frames = 0;
    while (screen_->phase() == phase && screen_->logos_left() > 0 && frames < limit) {
      frame();
      ++frames;
    }
    return frames;
  }

  Lark::MemoryImage target_;
  Lark::Graphics g_{&target_};
  std::unique_ptr<LogoFaderScreen> screen_;
  int completions_ = 0;
};

TEST_F(LogoFaderTest, WithoutLogosTheFirstCalculationCompletes) {
  // The calculation that showed the screen found no logo.
  EXPECT_EQ(completions_, 1);
}

TEST_F(LogoFaderTest, PhasesTakeTheirTimeInDrawnFrames) {
  auto logo = boost::make_shared<RecordingLogo>();
  screen_->add_logo(logo);
  screen_->set_time_step(0.01f);
  frame();  // the first draw shows nothing yet; its calculation starts the fade
  ASSERT_EQ(screen_->phase(), LogoFaderScreen::fading_in);
  EXPECT_EQ(frames_until_not(LogoFaderScreen::fading_in), 200) << "2 s at 0.01";
  EXPECT_EQ(frames_until_not(LogoFaderScreen::holding), 200) << "the default hold of 2 s";
  EXPECT_EQ(frames_until_not(LogoFaderScreen::fading_out), 200);
  EXPECT_EQ(screen_->logos_left(), 0u);
  // Once when the last logo left, once in that frame's calculation (the first came when the
  // screen was shown without logos).
  EXPECT_EQ(completions_, 3);
  EXPECT_NEAR(logo->updated, 6.0f, 0.02f) << "the logo's own time runs with the fader's";
  // Alpha rises in the fade-in, stays 1 while holding, falls in the fade-out.
  ASSERT_GE(logo->alphas.size(), 590u);
  EXPECT_NEAR(logo->alphas[0], 0.005f, 0.006f);
  EXPECT_FLOAT_EQ(logo->alphas[300], 1.0f);
  EXPECT_LT(logo->alphas.back(), 0.02f);
}

TEST_F(LogoFaderTest, TimeRunsOnCalculationsWhileTheWindowDraws) {
  auto logo = boost::make_shared<RecordingLogo>();
  screen_->add_logo(logo);
  screen_->set_time_step(0.25f);
  system_.calculate();  // starts the fade: 0.25 s in
  screen_->draw(&g_);
  // A slow window: three calculations between two draws move the fader by three steps.
  system_.calculate();
  system_.calculate();
  system_.calculate();
  screen_->draw(&g_);
  ASSERT_EQ(logo->alphas.size(), 2u);
  EXPECT_FLOAT_EQ(logo->alphas[0], 0.125f);
  EXPECT_FLOAT_EQ(logo->alphas[1], 0.5f);
  EXPECT_FLOAT_EQ(logo->updated, 1.0f);
  // A window that stops drawing stops the fader after a short run of calculations.
  for (int i = 0; i < 50; ++i) system_.calculate();
  EXPECT_FLOAT_EQ(logo->updated, 1.0f + 10 * 0.25f);
  EXPECT_EQ(screen_->logos_left(), 1u);
}

TEST_F(LogoFaderTest, SlowDrawingKeepsTheSequenceLength) {
  // Two logos of 6 s each at 0.01 s a step take 1200 calculations whether the window draws
  // after every calculation or after every seventh.
  for (const int calculations_per_draw : {1, 7}) {
    SCOPED_TRACE(calculations_per_draw);
    auto first = boost::make_shared<RecordingLogo>();
    screen_->add_logo(first);
    screen_->add_logo(boost::make_shared<RecordingLogo>());
    screen_->set_time_step(0.01f);
    const int before = completions_;
    int calculations = 0;
    while (completions_ == before && calculations < 5000) {
      if (calculations % calculations_per_draw == 0) screen_->draw(&g_);
      system_.calculate();
      ++calculations;
    }
    EXPECT_NEAR(calculations, 1200, calculations_per_draw + 2);
    EXPECT_NEAR(first->updated, 6.0f, 0.1f);
  }
}

TEST_F(LogoFaderTest, LogoWithAlphaZeroIsNotDrawn) {
  auto logo = boost::make_shared<RecordingLogo>();
  LogoFaderScreen other(system_);
  other.add_logo(logo);
  other.set_time_step(0.0f);
  other.draw(&g_);
  other.on_calculate();
  other.draw(&g_);  // fading in with nothing elapsed: alpha 0
  EXPECT_TRUE(logo->alphas.empty());
}

TEST_F(LogoFaderTest, HoldComesFromTheLogoOrTheDefault) {
  struct Case {
    float logo_hold;
    int hold_frames;
  };
  const Case cases[] = {{-1.0f, 200}, {1.0f, 100}, {0.0f, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.logo_hold);
    screen_->add_logo(boost::make_shared<RecordingLogo>(c.logo_hold));
    screen_->set_time_step(0.01f);
    frames_until_not(LogoFaderScreen::not_started);
    frames_until_not(LogoFaderScreen::fading_in);
    EXPECT_EQ(frames_until_not(LogoFaderScreen::holding), c.hold_frames);
    frames_until_not(LogoFaderScreen::fading_out);
  }
}

TEST_F(LogoFaderTest, AnimationLogoHoldsForItsLengthLessBothFades) {
  const std::string path = testing_support::test_data("a3d/sample.a3d");
  A3DLogoFaderObject logo(path);
  const float length = logo.render().play_time();
  ASSERT_GT(length, 0.0f);
  struct Case {
    float fade;
    float hold;
  };
  const Case cases[] = {{(length - 1.0f) / 2.0f, 1.0f}, {length, 0.0f}};
  for (const Case& c : cases) {
    screen_->set_fade_time(c.fade);
    EXPECT_NEAR(logo.hold_time(*screen_), c.hold, 1e-4f) << c.fade;
  }
}

TEST_F(LogoFaderTest, ClickOrKeySkipsTheRemainingLogos) {
  struct Case {
    uint32_t message;
    uint32_t wparam;
  };
  const Case cases[] = {{testing_support::kLeftDown, 1}, {testing_support::kKeyDown, 'A'}};
  for (const Case& c : cases) {
    auto first = boost::make_shared<RecordingLogo>();
    screen_->add_logo(first);
    screen_->add_logo(boost::make_shared<RecordingLogo>());
    frame();
    frame();
    const int before = completions_;
    system_.process_message(c.message, c.wparam, testing_support::at(400, 300));
    EXPECT_EQ(completions_, before + 1) << "in the same delivery";
    EXPECT_EQ(screen_->logos_left(), 0u);
    EXPECT_EQ(first.use_count(), 1) << "released";
  }
}

TEST_F(LogoFaderTest, ImageLogoStretchesOverTheWindowWithTheAlpha) {
  Lark::MemoryImage target;
  target.Create(800, 600);
  for (int i = 0; i < 800 * 600; ++i) target.GetBits()[i] = 0xFF000000u;
  Lark::Graphics g(&target);
  auto image = boost::make_shared<Lark::MemoryImage>();
  image->Create(4, 3);
  uint32_t* bits = image->GetBits();
  for (int i = 0; i < 12; ++i) bits[i] = 0xFFFFFFFFu;
  image->MarkBitsChanged();
  ImageLogoFaderObject logo(image);
  logo.draw(&g, 0.5f);
  const uint32_t* out = target.GetBits();
  for (const int at : {0, 799, 600 * 800 - 1, 300 * 800 + 400}) {
    const uint32_t pixel = out[at];
    EXPECT_NEAR(double(pixel >> 16 & 0xFF), 128.0, 2.0) << at << " half white over black";
  }
}

// A movie logo fades in from black over the playing movie; where no movie control exists it
// says so in the log and stays black.
TEST_F(LogoFaderTest, MovieLogoFadesFromBlackOrSaysItCannotPlay) {
  Lark::MemoryImage target;
  target.Create(800, 600);
  Lark::Graphics g(&target);
  const auto middle_red = [&target] { return int(target.GetBits()[300 * 800 + 400] >> 16 & 0xFF); };
  struct Case {
    bool control;
    float alpha;
    int red;  // at the middle of the window
  };
  const Case cases[] = {
      {true, 0.0f, 0}, {true, 0.5f, 128}, {true, 1.0f, 255}, {false, 0.0f, 0}, {false, 1.0f, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.control ? "a movie control" : "none") + " at " +
                 std::to_string(c.alpha));
    std::optional<testing_support::ScopedWhiteMovies> control;
    if (c.control) control.emplace();
    testing_support::LogCapture log;
    FlashLogoFaderObject logo("logos/intro.swf");
    EXPECT_EQ(logo.is_playing(), c.control);
    if (control) {
      EXPECT_EQ(control->movies, std::vector<std::string>{"logos/intro.swf"});
    }
    EXPECT_EQ(log.text().find("logos/intro.swf cannot play") != std::string::npos, !c.control)
        << log.text();
    for (int i = 0; i < 800 * 600; ++i) target.GetBits()[i] = 0xFF808080u;
    target.MarkBitsChanged();
    logo.draw(&g, c.alpha);
    EXPECT_NEAR(middle_red(), c.red, 2);
  }
}

}  // namespace
}  // namespace vorna::tindra
