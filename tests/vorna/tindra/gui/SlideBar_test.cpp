/*
 * Tests the slider widget built from a skin fixture whose "root/volume" node gives its rectangle,
 * with the track and thumb images registered under keys below that node. Slider positions reported
 * through the widget's listener become whole percents passed to a callback. Percents and values
 * set on the bar are clamped and read back exactly. A missing thumb image throws, while the track
 * is optional. A destroyed bar drops later listener calls and leaves its manager. The last test
 * draws the bar onto a screen image and compares it with a golden picture.
 */
#include "vorna/tindra/gui/SlideBar.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "support/lark/widgets/WidgetTestSupport.h"
#include "vorna/tindra/gui/skin_fixture.h"
#include "vorna/tindra/gui/spot_fixture.h"

namespace vorna::tindra {
namespace {

class SlidebarTest : public ::testing::Test, public Lark::testing::ManagerFixture {
 protected:
  SlidebarTest() {
    // The Slidebar constructor looks these images up, so they are registered before any bar is
    // built.
    skin.resources.images["root/volume/track"] = track.get();
    skin.resources.images["root/volume/thumb"] = thumb.get();
  }

  testing::SkinFixture skin{"<volume position=\"3; 4\" dimensions=\"60; 10\"/>"};
  std::unique_ptr<Lark::MemoryImage> track = testing::make_image(
      30, 10, [](int x, int y) { return y > 3 && y < 7 ? 0xFF6070A0u + uint32_t(x % 10) : 0u; });
  std::unique_ptr<Lark::MemoryImage> thumb =
      testing::make_image(8, 10, [](int, int) { return 0xFFF0C040u; });
};

TEST_F(SlidebarTest, PercentInAndOut) {
  Slidebar bar(&manager, "root/volume");
  EXPECT_EQ(bar.GetRect(), Lark::Rect(3, 4, 60, 10));
  struct Case {
    double value;
    int percent;
  } cases[] = {{0.456, 46}, {0.454, 45}, {0.29, 29}, {1.0, 100}, {0.0, 0}, {0.999, 100}};
  std::vector<int> reported;
  bar.set_value_callback([&reported](int p) { reported.push_back(p); });
  for (const Case& c : cases) {
    bar.mListener->OnSliderValue(bar.mId, c.value);
    EXPECT_EQ(reported.back(), c.percent) << c.value;
  }
  bar.set_percent(30);
  EXPECT_EQ(bar.percent(), 30);
  // Out-of-range input is clamped: 1.5 reads as 100 and -5 as 0.
  bar.set_value(1.5f);
  EXPECT_EQ(bar.percent(), 100);
  bar.set_percent(-5);
  EXPECT_EQ(bar.percent(), 0);
}

// Every whole percentage set reads back as itself, whichever way its division by 100 rounded.
TEST_F(SlidebarTest, EveryPercentReadsBackAsSet) {
  Slidebar bar(&manager, "root/volume");
  for (int percent = 0; percent <= 100; ++percent) {
    bar.set_percent(percent);
    EXPECT_EQ(bar.percent(), percent);
  }
}

TEST_F(SlidebarTest, MissingThumbRaisesAndTrackIsOptional) {
  skin.resources.images.erase("root/volume/track");
  Slidebar without_track(&manager, "root/volume");
  EXPECT_EQ(without_track.mTrackImage, nullptr);
  skin.resources.images.erase("root/volume/thumb");
  EXPECT_THROW(Slidebar(&manager, "root/volume"), std::runtime_error);
}

TEST_F(SlidebarTest, RemovedBarsHearNothing) {
  int calls = 0;
  auto gone = std::make_unique<Slidebar>(&manager, "root/volume");
  gone->set_value_callback([&calls](int) { ++calls; });
  // The listener and id are kept so that a call can be sent after the bar is destroyed.
  Lark::SliderListener* router = gone->mListener;
  const int id = gone->mId;
  gone.reset();
  router->OnSliderValue(id, 0.5);
  EXPECT_EQ(calls, 0);
  // Destroying the bar also removes it from the manager's children.
  EXPECT_TRUE(manager.GetChildren().empty());
}

TEST_F(SlidebarTest, Picture) {
  Slidebar bar(&manager, "root/volume");
  bar.set_percent(40);
  Lark::MemoryImage screen;
  // The screen starts filled with the canvas colour so that untouched pixels match the golden
  // picture.
  std::vector<uint32_t> grey(66 * 18, testing::kCanvas);
  screen.SetBits(grey.data(), 66, 18);
  manager.mScreenImage = &screen;
  manager.mWidth = 66;
  manager.mHeight = 18;
  manager.InvalidateAll();
  manager.DrawScreen();
  EXPECT_TRUE(testing_support::MatchesGoldenPng("spots/slide_bar.png", 66, 18, screen.GetBits()));
  // The screen is local to this test, so the manager must stop pointing at it.
  manager.mScreenImage = nullptr;
}

}  // namespace
}  // namespace vorna::tindra
