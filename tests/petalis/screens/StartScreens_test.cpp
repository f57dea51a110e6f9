// The way in: logo pictures and their fallbacks (a movie only where one plays), the logo
// screen handing over to the loading screen, the loading screen's progress at a fixed number
// of items per step up to the main menu, the retired screens let go only after the stack has
// hidden them, and a resource of "Common" that fails.
#include "petalis/screens/StartScreens.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "lark/graphics/Graphics.h"
#include "lark/graphics/MemoryImage.h"
#include "petalis/screens/MainMenuScreen.h"
#include "petalis/screens/menus_fixture.h"
#include "support/lark/ImageFiles.h"
#include "support/lark/widgets/WhiteMovieControl.h"
#include "vorna/tindra/ResourceManager.h"
#include "vorna/tindra/gui/LogoFaderScreen.h"

namespace {

using namespace vorna::petalis;

// The loading screen's background, its progress strip of four frames and its text's place.
const char* const kStartScreensSkin =
    "<loading><progress position=\"376; 470\"/><text position=\"400; 530\"/></loading>";

class StartScreensTest : public ::testing::Test, public screens_test::MenusFixture {
 protected:
  StartScreensTest() : MenusFixture(kStartScreensSkin) {
    background_.Create(8, 6);
    strip_.Create(32, 8);
    skin.resources.images["root/loading/background"] = &background_;
    skin.resources.images["root/loading/progress"] = &strip_;
    set_loading_items_per_step(2);
  }
  ~StartScreensTest() override {
    screens().pop_all_screens();
    calculate();
    release_logo_screen();
    release_loading_screen();
    release_main_menu();
    set_loading_items_per_step(0);
  }

  std::string picture() const {
    const std::vector<uint32_t> pixels(4 * 4, 0xFF336699u);
    return testing_support::PngFileArgb(4, 4, pixels.data());
  }
  // A manifest whose group "Common" holds the pictures named, each written unless told.
  void write_manifest(int pictures, const std::string& missing = std::string()) {
    std::string text =
        "<ResourceManifest><Resources id=\"Common\">"
        "<SetDefaults path=\"data\" idprefix=\"\"/>";
    for (int i = 0; i < pictures; ++i) {
      const std::string name = "p" + std::to_string(i) + ".png";
      text += "<Image id=\"P" + std::to_string(i) + "\" path=\"" + name + "\"/>";
      if (name != missing) dir.write("data/" + name, picture());
    }
    dir.write("xml/resource.xml", text + "</Resources></ResourceManifest>");
    ASSERT_TRUE(app.resource_manager()->ReadManifest("xml/resource.xml"));
  }
  void draw_screen(vorna::tindra::BasicScreen* screen) {
    Lark::MemoryImage target;
    target.Create(8, 8);
    Lark::Graphics g(&target);
    screen->draw(&g);
  }

  Lark::MemoryImage background_;
  Lark::MemoryImage strip_;
};

TEST_F(StartScreensTest, ALogoIsThePictureOrItsPngOrJpgOrAMovieThatPlays) {
  const std::vector<uint8_t> grey(4 * 4, 128);
  dir.write("logos/exact.bmp.png", picture());
  dir.write("logos/both.png", picture());
  dir.write("logos/both.jpg", testing_support::JpegFile(4, 4, 1, grey, 90));
  dir.write("logos/photo.jpg", testing_support::JpegFile(4, 4, 1, grey, 90));
  dir.write("logos/movie.swf", "FWS");
  struct Case {
    const char* path;
    bool logo;
  };
  const Case cases[] = {
      {"logos/exact.bmp.png", true}, {"logos/both", true},     {"logos/photo", true},
      {"logos/movie", false},        {"logos/missing", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(make_logo_object(app, c.path) != nullptr, c.logo);
  }
  // The movie is a logo where a movie control plays it (this system has none).
  testing_support::ScopedWhiteMovies movies;
  const auto logo = make_logo_object(app, "logos/movie");
  const auto* movie = dynamic_cast<const vorna::tindra::FlashLogoFaderObject*>(logo.get());
  ASSERT_NE(movie, nullptr);
  EXPECT_EQ(movie->movie_path(), "logos/movie.swf");
  EXPECT_EQ(make_logo_object(app, "logos/missing"), nullptr);
}

// Without logos the loading screen follows at once; it loads two items a step, fades in while
// drawn, shows the progress as the strip's time, and hands over to the main menu. Each
// finished screen is let go at the calculation after the one that hid it.
TEST_F(StartScreensTest, LogosThenLoadingThenTheMainMenu) {
  write_manifest(9);
  show_logo_screen(*session);
  calculate();
  vorna::tindra::BasicScreen* logos = logo_screen_holder().get();
  ASSERT_NE(logos, nullptr);
  LS* loading = nullptr;
  for (int i = 0; i < 3 && loading == nullptr; ++i) {
    calculate();
    loading = dynamic_cast<LS*>(loading_screen_holder().get());
  }
  ASSERT_NE(loading, nullptr) << "no logo: the loading screen follows at once";
  calculate();
  EXPECT_FALSE(screens().contains(logos));
  EXPECT_EQ(screens().top_screen(), loading);
  EXPECT_EQ(logo_screen_holder(), nullptr) << "let go after the stack hid it";

  std::vector<float> progress{loading->progress()};
  int frames = 0;
  while (main_menu_holder() == nullptr && frames < 20) {
    draw_screen(loading);
    calculate();
    ++frames;
    progress.push_back(loading->progress());
  }
  ASSERT_NE(main_menu_holder(), nullptr);
  // Two of the nine pictures a step, the last step the one left.
  ASSERT_GE(progress.size(), 5u);
  for (size_t i = 1; i < progress.size(); ++i) {
    SCOPED_TRACE(i);
    const float step = progress[i] - progress[i - 1];
    if (progress[i] < 1.0f)
      EXPECT_NEAR(step, 2.0f / 9.0f, 1e-5f);
    else
      EXPECT_LE(step, 2.0f / 9.0f + 1e-5f);
  }
  EXPECT_FLOAT_EQ(progress.back(), 1.0f);
  EXPECT_FLOAT_EQ(loading->fade(), static_cast<float>(frames) * 0.01f * LS::kFadeRate);
  draw_screen(loading);
  EXPECT_FLOAT_EQ(loading->progress_fraction(), 1.0f);
  EXPECT_FLOAT_EQ(loading->animation().time(), 1.0f) << "the strip's last frame";
  EXPECT_NE(loading_screen_holder(), nullptr) << "still held while the stack hides it";
  calculate();
  EXPECT_TRUE(screens().contains(main_menu_holder().get()));
  EXPECT_FALSE(screens().contains(loading));
  EXPECT_EQ(loading_screen_holder(), nullptr);
}

// The fade-in takes 0.2 s of update steps once the screen is drawn, however seldom the window
// draws while the loading takes the processor; without any draw it does not start.
TEST_F(StartScreensTest, LoadingFadesInOverUpdateStepsWhileDrawn) {
  set_loading_items_per_step(1);
  write_manifest(60);
  show_loading_screen(*session);
  calculate();
  LS* loading = dynamic_cast<LS*>(loading_screen_holder().get());
  ASSERT_NE(loading, nullptr);
  ASSERT_EQ(screens().top_screen(), loading);
  for (int i = 0; i < 20; ++i) calculate();
  EXPECT_FLOAT_EQ(loading->fade(), 0.0f) << "not drawn yet";
  // A window that draws once every four steps.
  for (int i = 0; i < 20; ++i) {
    if (i % 4 == 0) draw_screen(loading);
    calculate();
  }
  EXPECT_NEAR(loading->fade(), 1.0f, 1e-4f) << "0.2 s of steps";
  EXPECT_EQ(main_menu_holder(), nullptr) << "still loading";
}

TEST_F(StartScreensTest, AResourceOfCommonThatFailsStopsTheLoading) {
  write_manifest(3, "p1.png");
  show_loading_screen(*session);
  try {
    for (int i = 0; i < 5; ++i) calculate();
    ADD_FAILURE() << "the loading went on";
  } catch (const std::exception& e) {
    EXPECT_NE(std::string(e.what()).find("Can't load resources"), std::string::npos) << e.what();
  }
  EXPECT_EQ(main_menu_holder(), nullptr);
}

}  // namespace
