// The root control of a basic screen: where its background comes from, its size, and which
// screen's hooks it calls.
#include "vorna/tindra/gui/ScreenControl.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include <boost/make_shared.hpp>

#include "lark/graphics/Graphics.h"
#include "lark/graphics/Image.h"
#include "lark/graphics/MemoryImage.h"
#include "support/platform/TempDir.h"
#include "support/vorna/tindra/ScreenTestSupport.h"
#include "support/vorna/tindra/SkinSupport.h"
#include "vorna/tindra/BasicScreen.h"
#include "vorna/tindra/a3d/AnimationRender.h"
#include "vorna/tindra/gui/ControlPropertyHolder.h"
#include "vorna/tindra/gui/InactiveScreenDrawer.h"

namespace vorna::tindra {
namespace {

using testing_support::StandardManagers;

struct BackgroundTest : ::testing::Test {
  // Copies the sample animation under three names into the skins' temporary directory and writes
  // an image file there that the fake loader does not read.
  BackgroundTest() {
    const std::string a3d = testing_support::test_data("a3d/sample.a3d");
    std::filesystem::copy_file(a3d, file("bg.a3d"));
    // Same content with an upper-case extension, for the exact-match case.
    std::filesystem::copy_file(a3d, file("caps.A3D"));
    // Only anim.a3d exists, so the path "anim" resolves only with the extension added.
    std::filesystem::copy_file(a3d, file("anim.a3d"));
    skins.managers.dir.write("images/panel.png", "not read by the fake loader");
  }
  std::string file(const std::string& name) const { return skins.managers.dir.file(name); }

  testing_support::ScreenFixture f;
  testing_support::SkinFixture skins;
};

// Each case uses its own screen path, since entries put and images added stay for the rest of the
// loop. An animation path, full or under the data root, wins over both images even when they
// exist. A path ending in .A3D gives no animation but a 64-wide image. Without an animation path
// the main skin's image comes before the 30-wide resource image; with none of them the image is
// null.
TEST_F(BackgroundTest, ChoosesAnimationOrImageFromTheSkinsInOrder) {
  struct Case {
    const char* screen;
    std::string animation_path;  // the properties skin's "path" at the animation key
    bool skin_key;               // the main skin names an image file
    bool resource;               // a resource image "<screen>/background" exists
    bool expect_animation;
    int expect_image_width;  // 0: no image
  };
  const Case cases[] = {
      {"root/a", file("bg.a3d"), true, true, true, 0},
      {"root/g", "bg.a3d", true, true, true, 0},  // the properties skin's own, under the data root
      {"root/b", file("caps.A3D"), false, false, false, 64},  // the extension must match exactly
      {"root/c", file("anim"), false, false, true, 0},        // "anim" is missing, "anim.a3d" not
      {"root/d", "", true, true, false, 64},                  // the skin key comes next
      {"root/e", "", false, true, false, 30},                 // then the resource
      {"root/f", "", false, false, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.screen);
    const std::string path = c.screen;
    if (!c.animation_path.empty()) {
      StandardManagers::put(true, path + "/backgroundA3D-image", {{"path", c.animation_path}});
    }
    if (c.skin_key) {
      StandardManagers::put(false, path + "/background-image", {{"path", "images/panel.png"}});
    }
    if (c.resource) skins.resources.add_image(path + "/background", 30, 20);
    BasicScreen screen(f.system, path);
    // The root control must be a ScreenControl for the getters below.
    auto* root = dynamic_cast<ScreenControl*>(screen.control());
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->background_animation()->has_animation(), c.expect_animation);
    Lark::Image* image = root->background_image();
    EXPECT_EQ(image != nullptr ? image->GetWidth() : 0, c.expect_image_width);
    EXPECT_EQ(root->path(), path);
    EXPECT_EQ(root->screen(), &screen);
  }
}

// A stored 0; 0 takes the background's 30 by 20; with no dimensions entry the control is 50 by 50
// despite the image.
TEST_F(BackgroundTest, AZeroSizeTakesTheImageSizeAndAMissingSizeIsFiftyByFifty) {
  skins.resources.add_image("root/sized/background", 30, 20);
  skins.resources.add_image("root/unsized/background", 30, 20);
  StandardManagers::put(false, "root/sized", {{"dimensions", "0; 0"}});
  BasicScreen sized(f.system, "root/sized");
  BasicScreen unsized(f.system, "root/unsized");
  EXPECT_EQ(sized.control()->dimensions(), math::Dimensions2<int>(30, 20));
  EXPECT_EQ(unsized.control()->dimensions(), math::Dimensions2<int>(50, 50));
}

// A screen that logs the hooks its root control calls.
class HookScreen : public BasicScreen {
 public:
  HookScreen(ScreenSystem& system, testing_support::Log* log, std::string tag)
      : BasicScreen(system, ""), log_(log), tag_(std::move(tag)) {
    // 800 by 600 so the press at (10, 10) lands on the control.
    control()->set_dimensions({800, 600});
  }
  void on_enter() override { log_->push_back(tag_ + ":enter"); }
  void on_select_press() override { log_->push_back(tag_ + ":select_press"); }

 private:
  testing_support::Log* log_;
  std::string tag_;
};

// With both screens pushed, the key event and the press reach only top's hooks; below logs
// nothing.
TEST(ScreenControlHooks, OnlyTheTopScreenHearsUnhandledInput) {
  testing_support::ScreenFixture f;
  testing_support::Log log;
  HookScreen below(f.system, &log, "below");
  HookScreen top(f.system, &log, "top");
  f.system.push_screen(&below);
  f.system.push_screen(&top);
  f.system.calculate();
  f.send(testing_support::kKeyDown, 13, 0);
  f.press(10, 10);
  EXPECT_EQ(log, (testing_support::Log{"top:enter", "top:select_press"}));
}

}  // namespace
}  // namespace vorna::tindra

namespace vorna::tindra {
namespace {

TEST_F(BackgroundTest, AnImageOfAnotherSizeIsStretchedOverTheControl) {
  skins.resources.add_image("root/s/background", 30, 20, 0xFFFF0000u);
  BasicScreen screen(f.system, "root/s");  // no "dimensions": 50 by 50
  f.system.push_screen(&screen);
  f.system.calculate();
  Lark::MemoryImage target;
  target.Create(60, 60);
  Lark::Graphics g(&target);
  f.manager.DrawInto(&g);
  // Pixel (45, 45) is red only if the 30 by 20 image was stretched over the 50 by 50 control; the
  // check allows filtering. (55, 55) lies outside the control and stays 0.
  const uint32_t inside = target.GetBits()[45 * 60 + 45];  // red, give or take the filtering
  EXPECT_GE((inside >> 16) & 0xFF, 0xF0u);
  EXPECT_LE(inside & 0xFFFF, 0x0Fu);
  EXPECT_EQ(target.GetBits()[55 * 60 + 55], 0u);
}

// A screen whose root control logs its draws through the screen's draw hook.
class DrawScreen : public BasicScreen {
 public:
  // Screens in one test can share a counter, so draws sums their calls.
  DrawScreen(ScreenSystem& system, int* draws) : BasicScreen(system, ""), draws_(draws) {
    control()->set_dimensions({100, 100});
  }
  void draw(Lark::Graphics*) override { ++*draws_; }

 private:
  int* draws_;
};

// A drawer whose picture covers its screen when the test says so.
class CoveringDrawer : public InactiveScreenDrawer {
 public:
  CoveringDrawer(BasicScreen* screen, const bool* covers)
      : InactiveScreenDrawer(screen), covers_(covers) {}
  // Reads the flag at each call, so the test can switch covering between draws.
  bool covers_screen() const override { return *covers_; }

 private:
  const bool* covers_;
};

// The maker is global; it is called once, at the first update, while the screen is shown, and a
// shown screen draws even when its drawer covers. After the modal dialog is pushed, the shared
// counter reads 2 when both screens draw and 1 when only the dialog does.
TEST(ScreenControlDrawer, AHiddenScreenLeavesItsDrawingToItsDrawerWhileTheDrawerCoversIt) {
  testing_support::ScreenFixture f;
  int made = 0;
  bool covers = false;
  set_inactive_drawer_maker([&made, &covers](BasicScreen* screen) {
    ++made;
    return boost::make_shared<CoveringDrawer>(screen, &covers);
  });
  int draws = 0;
  DrawScreen screen(f.system, &draws);
  DrawScreen dialog(f.system, &draws);
  f.system.push_screen(&screen);
  f.system.calculate();
  f.manager.UpdateOnce();
  f.manager.UpdateOnce();
  EXPECT_EQ(made, 1) << "made once, on the first update";
  auto* root = dynamic_cast<ScreenControl*>(screen.control());
  ASSERT_NE(root, nullptr);
  Lark::MemoryImage target;
  target.Create(100, 100);
  Lark::Graphics g(&target);
  covers = true;
  f.manager.DrawInto(&g);
  EXPECT_EQ(draws, 1) << "a shown screen draws, whatever its drawer";

  f.system.push_modal_screen(&dialog);
  f.system.calculate();
  f.manager.UpdateOnce();
  struct Case {
    bool covers;
    bool wanted;
    int draws;
    const char* why;
  } cases[] = {
      {false, true, 2, "the drawer holds no picture yet: the covered screen still draws"},
      {true, true, 1, "only the dialog draws; the covered screen leaves it to its drawer"},
      {true, false, 2, "a hidden drawer covers nothing"},
  };
  for (const Case& c : cases) {
    covers = c.covers;
    if (c.wanted)
      root->show_inactive_drawer();
    else
      root->hide_inactive_drawer();
    draws = 0;
    f.manager.DrawInto(&g);
    EXPECT_EQ(draws, c.draws) << c.why;
  }
  // Cleared so later tests use the default maker.
  set_inactive_drawer_maker({});
}

// Editability follows the top screen: below's holder stops being editable once top is pushed
// modally, and hiding top's control makes its holder not editable either.
TEST(ScreenControlEditing, OnlyControlsOfTheTopScreenAreEditable) {
  testing_support::ScreenFixture f;
  testing_support::StandardManagers managers;
  BasicScreen below(f.system, "");
  BasicScreen top(f.system, "");
  Control on_below(below.control(), "", kLangPropertyManagerId);
  Control on_top(top.control(), "", kLangPropertyManagerId);
  PropertyControlHolder below_holder(&on_below, "root/below/c", false);
  PropertyControlHolder top_holder(&on_top, "root/top/c", false);
  f.system.push_screen(&below);
  f.system.calculate();
  EXPECT_TRUE(on_below.is_on_top_screen());
  EXPECT_TRUE(below_holder.is_editable());
  f.system.push_modal_screen(&top);
  f.system.calculate();
  EXPECT_FALSE(below_holder.is_editable());
  EXPECT_TRUE(top_holder.is_editable());
  on_top.hide();
  EXPECT_FALSE(top_holder.is_editable()) << "hidden";
}

}  // namespace
}  // namespace vorna::tindra
