// The whole toolkit without a window system: a game-like application goes from its logo
// through the loading screen to a screen with a button, driven only by window message records
// fed through the message pump; the last frame is compared with a golden picture, and closing
// the window with screens still stacked ends cleanly.
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <boost/make_shared.hpp>

#include "lark/graphics/DDImage.h"
#include "lark/graphics/DDInterface.h"
#include "lark/graphics/Graphics.h"
#include "lark/graphics/MemoryImage.h"
#include "platform/MemoryDisplay.h"
#include "support/lark/ImageFiles.h"
#include "support/lark/PngImage.h"
#include "toolkit_app_fixture.h"
#include "vorna/tindra/BasicScreen.h"
#include "vorna/tindra/ResourceManager.h"
#include "vorna/tindra/gui/BasicStatic.h"
#include "vorna/tindra/gui/ImagePushButton.h"
#include "vorna/tindra/gui/LoadingScreen.h"
#include "vorna/tindra/gui/LogoFaderScreen.h"
#include "vorna/tindra/gui/Skin.h"

namespace {

using namespace vorna::tindra;
using namespace platform;

constexpr int kWidth = 320;
constexpr int kHeight = 240;

// The screen the game arrives at: a grey field with one button in the middle.
class ButtonScreen : public BasicScreen {
 public:
  ButtonScreen(ScreenSystem& system, std::vector<std::string>* journey)
      : BasicScreen(system, std::string()) {
    control()->set_dimensions({kWidth, kHeight});
    field_ = std::make_unique<StaticFillRect>(control());
    field_->set_color(Lark::Color(90, 90, 90, 255));
    field_->set_rect(Lark::Rect(0, 0, kWidth, kHeight));
    button_ = std::make_unique<ImagePushButton>(control(), "root/run/ok");
    button_->set_position({128, 104});
    button_->set_dimensions({64, 32});
    button_->set_normal_image(skin()->find_image("RUN_BUTTON"));
    button_->set_on_click([journey] { journey->push_back("clicked"); });
  }

 private:
  std::unique_ptr<StaticFillRect> field_;
  std::unique_ptr<ImagePushButton> button_;
};

// The game: its screen system and the three screens, the next one made by the completion of
// the one before, as the game's start-up does it.
class HeadlessGame : public App {
 public:
  HeadlessGame() {
    mProdName = "ToolkitHeadless" + std::to_string(getpid());
    mCompanyName = "ToolkitTests";
    mWidth = kWidth;
    mHeight = kHeight;
    screens_ = std::make_unique<ScreenSystem>(mWidgetManager, resource_manager());
  }
  ~HeadlessGame() override {
    // Screens still stacked go with the game, before its screen system.
    button_screen_.reset();
    loading_.reset();
    logo_.reset();
    screens_.reset();
  }
  Lark::DDInterface* NewDisplay() override { return new lark_test::FakeDisplay(this); }
  // The game's data lies in the working folder the test chose.
  bool OnChangeDirectory(const std::string&) override { return true; }
  ScreenSystem* get_screen_system() override { return screens_.get(); }
  bool no_screens_left() override { return screens_->stack_empty() && screens_->commands_empty(); }

  void start_screens() {
    logo_ = std::make_unique<LogoFaderScreen>(*screens_);
    logo_->set_time_step(static_cast<float>(step_time_ms()) / 1000.0f);
    logo_->set_fade_time(0.05f);
    logo_->set_default_hold_time(0.05f);
    auto picture = boost::make_shared<Lark::MemoryImage>();
    picture->Create(kWidth, kHeight);
    uint32_t* bits = picture->GetBits();
    for (int i = 0; i < kWidth * kHeight; ++i) bits[i] = 0xFF206040u;
    picture->MarkBitsChanged();
    logo_->add_image_logo(picture);
    logo_->set_completion([this] {
      if (loading_) return;
      journey.push_back("loading");
      loading_ = std::make_unique<LoadingScreen>(
          *screens_, "Run", LoadingScreen::ProgressFunction(),
          [this] {
            if (button_screen_) return;
            journey.push_back("button screen");
            button_screen_ = std::make_unique<ButtonScreen>(*screens_, &journey);
            screens_->pop_screen();
            screens_->push_screen(button_screen_.get());
          },
          0);
      screens_->pop_screen();
      screens_->push_screen(loading_.get());
    });
    journey.push_back("logo");
    screens_->push_screen(logo_.get());
  }

  std::vector<std::string> journey;
  std::unique_ptr<ScreenSystem> screens_;
  std::unique_ptr<LogoFaderScreen> logo_;
  std::unique_ptr<LoadingScreen> loading_;
  std::unique_ptr<ButtonScreen> button_screen_;
};

class HeadlessRun : public tindra_test::ToolkitAppFixture {
 protected:
  HeadlessRun() : previous_(std::filesystem::current_path()) {
    std::filesystem::copy(testing_support::test_data("skins"), mData.file("data"),
                          std::filesystem::copy_options::recursive);
    std::filesystem::current_path(mData.path());
    const std::vector<uint32_t> button(64 * 32, 0xFFE0B030u);
    mData.write("data/run/button.png", testing_support::PngFileArgb(64, 32, button.data()));
    mData.write("data/run/panel.png", testing_support::PngFileArgb(64, 32, button.data()));
    mData.write("data/xml/run.xml",
                "<ResourceManifest>\n<Resources id=\"Run\">\n"
                "<SetDefaults path=\"data/run\" idprefix=\"RUN_\"/>\n"
                "<Image path=\"button.png\" id=\"BUTTON\"/>\n"
                "<Image path=\"panel.png\" id=\"PANEL\"/>\n"
                "</Resources>\n</ResourceManifest>\n");
    set_default_dt(0.01f);
  }
  ~HeadlessRun() override {
    destroy_skin();
    destroy_properties_skin();
    set_default_dt(0.032f);
    std::filesystem::current_path(previous_);
  }

  // What the game's start-up does before its loop.
  void start_game(HeadlessGame& game) {
    game.set_config_paths(config_paths());
    set_screen_dimensions(kWidth, kHeight);
    set_language("xx");
    set_skin_path("data/xml/xx/skin_xx.xml");
    set_language_text_path("data/xml/xx/xx.xml");
    set_resources_path("data/xml/resource.xml");
    set_data_root("data/");
    set_properties_path("data/xml/properties.xml");
    game.Init();
    game.mAllowSleep = true;
    // The frames the display presents are kept in place of showing them.
    for (const auto& device : {game.mDDInterface->mDirectDraw, game.mDDInterface->mDirectDraw7})
      if (device) device->set_presenter(sink_);
    create_skin(game.skin_resources());
    create_properties_skin(game.skin_resources());
    ASSERT_TRUE(game.resource_manager()->ReadManifest("data/xml/run.xml"))
        << game.resource_manager()->ErrorText();
    game.start_screens();
  }
  // Runs the loop's updates until the condition holds (or a limit is reached).
  template <class Condition>
  static int run_until(HeadlessGame& game, Condition done, int limit = 500) {
    int updates = 0;
    while (!done() && updates < limit && !game.mShutdown) {
      game.UpdateApp();
      ++updates;
    }
    return updates;
  }
  // Window messages as the pump would deliver them.
  static void inject(HeadlessGame& game, const std::vector<WindowMessage>& records) {
    for (const WindowMessage& record : records)
      post_message(game.mMainWindow.get(), record.message, record.wparam, record.lparam);
  }

  std::filesystem::path previous_;
  std::shared_ptr<dd::RecordingPresenter> sink_ = std::make_shared<dd::RecordingPresenter>();
};

TEST_F(HeadlessRun, LogoThenLoadingThenAButtonAndACleanCloseWithScreensStacked) {
  HeadlessGame game;
  ASSERT_NO_FATAL_FAILURE(start_game(game));
  using Journey = std::vector<std::string>;

  run_until(game, [&] { return game.journey.size() >= 3; });
  EXPECT_EQ(game.journey, (Journey{"logo", "loading", "button screen"}));
  run_until(game, [&] { return game.screens_->top_screen() == game.button_screen_.get(); });
  ASSERT_EQ(game.screens_->top_screen(), game.button_screen_.get());
  EXPECT_EQ(game.resource_manager()->loaded_count(), 2);

  // A click on the button: the pointer moves there, presses and lets go.
  const int32_t at = static_cast<int32_t>(make_lparam(160, 120));
  inject(game, {{WM_MOUSEMOVE, 0, at}, {WM_LBUTTONDOWN, 1, at}, {WM_LBUTTONUP, 0, at}});
  run_until(
      game, [&] { return game.journey.size() >= 4; }, 50);
  EXPECT_EQ(game.journey.back(), "clicked");

  // The button screen after a few more frames.
  inject(game, {{WM_MOUSEMOVE, 0, static_cast<int32_t>(make_lparam(10, 10))}});
  int frames = 0;
  run_until(game, [&] { return ++frames > 5; });
  EXPECT_FALSE(sink_->frames.empty()) << "the display presented frames";
  // The widget tree as the software drawing path makes it.
  Lark::MemoryImage picture;
  picture.Create(kWidth, kHeight);
  picture.Clear();
  Lark::Graphics g(&picture);
  game.mWidgetManager->DrawInto(&g);
  const uint32_t* pixels = picture.GetBits();
  EXPECT_TRUE(
      testing_support::MatchesGoldenPng("tindra/headless_run.png", kWidth, kHeight, pixels));

  // Closing the window with the button screen on the stack ends the loop; the game object then
  // goes with every screen still stacked.
  inject(game, {{WM_CLOSE, 0, 0}});
  run_until(
      game, [] { return false; }, 20);
  EXPECT_TRUE(game.mShutdown);
  EXPECT_FALSE(game.screens_->stack_empty());
}

}  // namespace
