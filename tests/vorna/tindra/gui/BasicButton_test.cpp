// Buttons under the screen system's delivery: the state table with its sounds and clicks, the
// own hand cursor, the input mask, and the three drawing buttons' images.
#include "vorna/tindra/gui/BasicButton.h"

#include <gtest/gtest.h>

#include <boost/make_shared.hpp>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "support/lark/FixedWidthFont.h"
#include "support/vorna/properties/StandardManagers.h"
#include "support/vorna/tindra/ScreenTestSupport.h"
#include "vorna/tindra/gui/ImageCheckButton.h"
#include "vorna/tindra/gui/ImagePushButton.h"
#include "vorna/tindra/gui/StringPushButton.h"
#include "vorna/tindra/gui/Tooltip.h"
#include "vorna/tindra/gui/skin_fixture.h"
#include "vorna/tindra/gui/spot_fixture.h"

namespace vorna::tindra {
namespace {

using Lark::testing::Take;
using testing_support::Log;
using testing_support::PhaseControl;
using testing_support::ScreenFixture;

// A root control in the widget manager with a 100 by 50 button at (100, 100); the button's
// sounds and clicks go to the log.
struct ButtonScene {
  // The root spans the 800 by 600 screen and is added to the widget manager, so the fixture's
  // moves and presses reach the button inside it.
  ButtonScene() {
    root.set_dimensions({800, 600});
    f.manager.AddWidget(root.widget());
    button = std::make_unique<BasicButton>(&root, "");
    button->set_position({100, 100});
    button->set_dimensions({100, 50});
    // %state% is replaced by the state name, giving for example sounds/button_activated.ogg; the
    // sound function here only logs the path.
    button->set_sound_path("sounds/button_%state%.ogg");
    button->set_sound_function([this](const std::string& path) { log.push_back(path); });
    button->set_on_click([this] { log.push_back("click"); });
  }

  // Runs steps: "over" / "off" (moves), "press" / "release" at the cursor, "disable", "enable".
  void run(const std::string& steps) {
    // Unknown words are skipped; press and release act at the last cursor position, which starts
    // off the button.
    std::istringstream words(steps);
    std::string step;
    while (words >> step) {
      // (150, 120) lies inside the button's 100 to 200 by 100 to 150 area, (400, 400) outside it.
      if (step == "over") cursor = {150, 120};
      if (step == "off") cursor = {400, 400};
      if (step == "over" || step == "off") f.move(cursor.x, cursor.y);
      if (step == "press") f.press(cursor.x, cursor.y);
      if (step == "release") f.release(cursor.x, cursor.y);
      if (step == "disable") button->disable();
      if (step == "enable") button->set_enabled(true);
    }
  }

  ScreenFixture f;
  Control root;
  Log log;
  std::unique_ptr<BasicButton> button;
  math::Point2<int> cursor{400, 400};
};

struct ButtonTest : ::testing::Test, ButtonScene {};

TEST_F(ButtonTest, StateTable) {
  const std::string s = "sounds/button_";
  struct Case {
    const char* steps;
    Log expected;
    bool selected_after;
  };
  // Sounds name the state entered: activated on hover, selected on press, deselected on release
  // and deactivated on leaving or disabling; a click comes only from a release over a selected
  // button.
  const std::vector<Case> cases = {
      {"over press release",
       {s + "activated.ogg", s + "selected.ogg", s + "deselected.ogg", "click"},
       false},
      // Moving off keeps the button selected; the release elsewhere deselects it without a click.
      {"over press off release",
       {s + "activated.ogg", s + "selected.ogg", s + "deactivated.ogg", s + "deselected.ogg"},
       false},
      // A lost release: the second press deselects.
      {"over press press", {s + "activated.ogg", s + "selected.ogg", s + "deselected.ogg"}, false},
      {"over press off", {s + "activated.ogg", s + "selected.ogg", s + "deactivated.ogg"}, true},
      // Disabled while hovered: inactive at once, and active again only after the next move.
      {"over disable enable", {s + "activated.ogg", s + "deactivated.ogg"}, false},
      {"over disable enable over",
       {s + "activated.ogg", s + "deactivated.ogg", s + "activated.ogg"},
       false},
      // A press elsewhere and a release over the button do nothing.
      {"press over release", {s + "activated.ogg"}, false},
  };
  // Each case runs in a fresh scene, because hover and selection would carry over from one step
  // list to the next.
  for (const Case& c : cases) {
    ButtonScene fresh;
    fresh.run(c.steps);
    EXPECT_EQ(fresh.log, c.expected) << c.steps;
    // Only "over press off" ends selected, since its release never comes.
    EXPECT_EQ(fresh.button->is_selected(), c.selected_after) << c.steps;
  }
}

TEST_F(ButtonTest, APressAnotherControlHandledDoesNotSelectButAReleaseAlwaysDeselects) {
  // The child covers the whole button, so every press and release over the button reaches it
  // first.
  PhaseControl child(&log, "child", button.get(), {0, 0}, {100, 50});
  child.accepts = true;
  child.handles = true;
  // A press the child accepts and handles never selects the button.
  run("over press");
  EXPECT_FALSE(button->is_selected());
  child.accepts = false;
  run("press");
  ASSERT_TRUE(button->is_selected());
  child.accepts = true;
  Take(log);
  // The release still goes through the child's filter and process steps, yet the button then
  // deselects and clicks because the cursor is over it.
  run("release");
  EXPECT_FALSE(button->is_selected());
  EXPECT_EQ(Take(log), (Log{"child:filter release", "child:process release",
                            "sounds/button_deselected.ogg", "click"}));
}

TEST_F(ButtonTest, WithoutASoundPathTheFunctionGetsTheStateName) {
  // With an empty sound path the function receives the bare state name.
  button->set_sound_path("");
  run("over press release");
  EXPECT_EQ(log, (Log{"activated", "selected", "deselected", "click"}));
  // Ending hovered after the click leaves state index 1; disabling then gives 3.
  EXPECT_EQ(button->state_index(), 1);
  button->disable();
  EXPECT_EQ(button->state_index(), 3);
}

TEST_F(ButtonTest, AClickThatDestroysTheButtonEndsTheRelease) {
  // The handler resets the unique_ptr owning the button, so nothing in the release handling may
  // touch the button after the click.
  button->set_on_click([this] { button.reset(); });
  run("over press release");
  EXPECT_EQ(button, nullptr);  // the sanitizers report a use after the free
}

TEST_F(ButtonTest, TheOwnCursorIsPutBackOnLeaveHideDisableAndDestroy) {
  // Each ending runs in its own scene, so the cursor list starts empty.
  const char* endings[] = {"leave", "hide", "disable", "destroy"};
  for (const char* ending : endings) {
    ButtonScene t;
    // With its own cursor the widget's hand cursor flag is off, and hovering pushes CURSOR_HAND to
    // the app instead.
    t.button->use_own_cursor();
    EXPECT_FALSE(t.button->widget()->mHandCursor);
    t.run("over");
    ASSERT_FALSE(t.f.app.mCursors.empty());
    EXPECT_EQ(t.f.app.mCursors.back(), Lark::CURSOR_HAND) << ending;
    const std::string e = ending;
    if (e == "leave") t.run("off");
    if (e == "hide") t.button->hide();
    if (e == "disable") t.button->disable();
    if (e == "destroy") t.button.reset();
    // Every ending puts the pointer cursor back.
    EXPECT_EQ(t.f.app.mCursors.back(), Lark::CURSOR_POINTER) << ending;
    const size_t count = t.f.app.mCursors.size();
    // A later move off must not push the pointer a second time; after destroy there is no button
    // to move off.
    if (t.button) t.run("off");
    EXPECT_EQ(t.f.app.mCursors.size(), count) << ending << ": put back only once";
  }
}

TEST_F(ButtonTest, OnlyTheActiveButtonOffersItsTooltip) {
  auto tip = boost::make_shared<Tooltip>();
  button->set_tooltip(tip);
  // The tooltip is held from the start but offered only while the button is hovered.
  EXPECT_EQ(button->tooltip(), nullptr);
  run("over");
  EXPECT_EQ(button->tooltip(), tip);
}

TEST(ButtonMask, AMaskSmallerThanTheButtonMissesBeyondItsEdges) {
  testing::SkinFixture skin_fixture("");
  // The mask is 4 by 4 while the button is 8 by 8, and points are tested against the mask
  // unscaled, so anything 4 or more in from the button's edge misses.
  auto mask = testing::make_image(4, 4, [](int x, int) {
    return x == 0 ? 0x00FFFFFFu : 0xFF000000u;  // the first column is transparent
  });
  skin_fixture.resources.images["root/b/input_mask"] = mask.get();
  Control root;
  root.set_dimensions({100, 100});
  BasicButton button(&root, "root/b");
  button.set_position({10, 10});
  button.set_dimensions({8, 8});
  struct Case {
    math::Point2<int> point;
    bool hit;
  };
  // Relative to the button at (10, 10): (0, 0) is in the transparent column, (1, 0) and (3, 3) are
  // opaque, and (4, 0), (1, 4) and (7, 7) lie past the mask.
  const Case cases[] = {{{10, 10}, false}, {{11, 10}, true},  {{13, 13}, true},
                        {{14, 10}, false}, {{11, 14}, false}, {{17, 17}, false}};
  for (const Case& c : cases) {
    EXPECT_EQ(button.hit_test(c.point), c.hit) << c.point.x << "," << c.point.y;
  }
  EXPECT_FALSE(button.uses_own_cursor()) << "a mask from the skin keeps the widget's cursor";
}

// ---- Drawing buttons ---------------------------------------------------------------------------

TEST(ImagePushButton, ShowsTheImageOfEachState) {
  testing::SkinFixture skin_fixture("");
  Lark::MemoryImage normal, active, selected;
  skin_fixture.resources.images["root/ok/normal"] = &normal;
  skin_fixture.resources.images["root/ok/active"] = &active;
  skin_fixture.resources.images["root/ok/selected"] = &selected;
  ScreenFixture f;
  Control root;
  root.set_dimensions({800, 600});
  f.manager.AddWidget(root.widget());
  ImagePushButton button(&root, "root/ok");
  button.set_sound_function([](const std::string&) {});
  button.set_position({0, 0});
  button.set_dimensions({50, 50});
  // Each state shows its skin image: normal at rest, active hovered, selected pressed.
  EXPECT_EQ(button.current_image(), &normal);
  f.move(10, 10);
  EXPECT_EQ(button.current_image(), &active);
  f.press(10, 10);
  EXPECT_EQ(button.current_image(), &selected);
  // Moving off while pressed shows normal, but the button stays selected, so coming back shows
  // selected again.
  f.move(100, 100);
  EXPECT_EQ(button.current_image(), &normal);
  f.move(10, 10);
  EXPECT_EQ(button.current_image(), &selected) << "still selected";
  f.release(10, 10);
  // Releasing over it clicks and leaves it hovered, showing active.
  EXPECT_EQ(button.current_image(), &active);
  EXPECT_TRUE(button.is_layout_editable());
}

TEST(ImageCheckButton, ACompletedClickOrASecondPressTogglesIt) {
  testing::SkinFixture skin_fixture("");
  Lark::MemoryImage images[8];
  // Image indexes follow this order, so images[5] is checked-active.
  const char* names[] = {"normal",           "active",          "selected",
                         "disabled",         "checked-normal",  "checked-active",
                         "checked-selected", "checked-disabled"};
  for (int i = 0; i < 8; ++i)
    skin_fixture.resources.images[std::string("root/c/") + names[i]] = &images[i];
  ScreenFixture f;
  Control root;
  root.set_dimensions({800, 600});
  f.manager.AddWidget(root.widget());
  ImageCheckButton check(&root, "root/c");
  check.set_sound_function([](const std::string&) {});
  check.set_dimensions({50, 50});
  Log changes;
  check.set_check_function([&changes](bool on) { changes.push_back(on ? "on" : "off"); });

  f.move(10, 10);
  // A completed click checks it, and the hovered checked button shows checked-active.
  f.click(10, 10);
  EXPECT_TRUE(check.is_checked());
  EXPECT_EQ(check.current_image(), &images[5]) << "checked-active";
  f.press(10, 10);
  // The second press while still selected toggles it back and deselects it, so the release that
  // follows does nothing.
  f.press(10, 10);  // a second press while still selected
  EXPECT_FALSE(check.is_checked());
  f.release(10, 10);
  EXPECT_FALSE(check.is_checked()) << "not selected any more: the release does nothing";
  // A press off the button followed by a release over it neither selects nor toggles.
  f.move(200, 200);
  f.press(200, 200);
  f.move(10, 10);
  f.release(10, 10);
  EXPECT_FALSE(check.is_checked()) << "a press elsewhere";
  EXPECT_EQ(changes, (Log{"on", "off"}));
  // The check function saw only the two toggles, and set_checked(false) on the unchecked button
  // adds no entry.
  check.set_checked(false);
  EXPECT_EQ(changes.size(), 2u);
}

// Images set by hand: the normal one shows only while nothing else is current; a check shows
// the checked image of the resting state.
TEST(ImageCheckButton, ImagesSetByHand) {
  testing::SkinFixture skin_fixture("");
  Lark::MemoryImage first, second, on, on_active;
  Control root;
  // The skin has no images at root/none, so nothing is current until one is set.
  ImageCheckButton check(&root, "root/none");
  EXPECT_EQ(check.current_image(), nullptr);
  check.set_normal_image(&first);
  EXPECT_EQ(check.current_image(), &first);
  // A second normal image leaves the first as current, though later lookups of the unchecked image
  // return the new one.
  check.set_normal_image(&second);
  EXPECT_EQ(check.current_image(), &first) << "a current image stays";
  check.set_checked_normal_image(&on);
  check.set_checked_active_image(&on_active);
  // checked_image(true) picks the checked active image, unchecked_image(false) the unchecked
  // normal one.
  EXPECT_EQ(check.checked_image(true), &on_active);
  EXPECT_EQ(check.unchecked_image(false), &second);
  // Checking it at rest shows the checked normal image.
  check.set_checked(true);
  EXPECT_EQ(check.current_image(), &on);
}

// The path constructor with a style path and a label path: position from the skin, the style's
// fonts and colours, the label from the text at the label path (missing here: the key itself).
TEST(StringPushButton, PlacedStyledAndLabelledFromTheSkin) {
  testing::SkinFixture skin_fixture(
      "<plain on_select_scale=\"0.5\"><normal color=\"255; 0; 0; 255\"/></plain>");
  // The position 7; 9 comes from properties stored at the button's path.
  testing_support::StandardManagers::put(false, "root/b", {{"position", "7; 9"}});
  testing_support::FixedWidthFont font;  // 6 pixels a character, 10 high
  skin_fixture.resources.fonts["root/plain/font"] = &font;
  Control root;
  StringPushButton button(&root, "root/b", "root/plain", "root/labels/ok");
  EXPECT_EQ(button.position(), math::Point2<int>(7, 9));
  // No text exists at the label path, so the label is the key with /@label appended.
  EXPECT_EQ(button.label(), L"root/labels/ok/@label");
  // That label has 21 characters of 6 pixels, so the button is 126 by 10.
  EXPECT_EQ(button.dimensions(), math::Dimensions2<int>(6 * 21, 10));
  EXPECT_TRUE(button.uses_own_cursor());
  // Index 126 + 1 is row 1, column 1 of the 126-wide normal image, drawn in the style's red.
  EXPECT_EQ(dynamic_cast<Lark::MemoryImage*>(button.image_of_state(0))->GetBits()[126 + 1],
            0xFFFF0000u);
  // The constructor without a parent reads the same skin and leaves the button parentless.
  const StringPushButton root_button("root/b", "root/plain", "root/labels/ok");
  EXPECT_EQ(root_button.position(), math::Point2<int>(7, 9));
  EXPECT_EQ(root_button.parent(), nullptr);
}

TEST(StringPushButton, RendersOneImagePerStateAndTakesTheLabelsSize) {
  Control root;
  StringPushButton button(&root);
  EXPECT_TRUE(button.uses_own_cursor());
  button.set_dimensions({33, 44});
  button.set_label(L"OK");
  // Without a font no state image is made and the size set by hand stays.
  EXPECT_EQ(button.current_image(), nullptr) << "nothing without a font";
  EXPECT_EQ(button.dimensions(), math::Dimensions2<int>(33, 44));

  testing_support::FixedWidthFont font;  // 6 pixels a character, 10 high
  button.set_color(Lark::Color(255, 0, 0, 255));
  button.set_active_color(Lark::Color(0, 255, 0, 255));
  button.set_font(&font);
  // With the font the button takes the label's size: two characters of 6 by 10 give 12 by 10.
  EXPECT_EQ(button.dimensions(), math::Dimensions2<int>(12, 10));
  EXPECT_EQ(button.current_image(), button.image_of_state(0));
  // The alpha summed over each image: the selected one is the active one scaled down.
  auto covered = [&](int state) {
    auto* image = dynamic_cast<Lark::MemoryImage*>(button.image_of_state(state));
    int n = 0;
    for (int i = 0; i < image->GetWidth() * image->GetHeight(); ++i) n += image->GetBits()[i] >> 24;
    return n;
  };
  // Normal and active differ only in colour, so they cover the same alpha; the selected image is
  // scaled down and covers less.
  EXPECT_GT(covered(0), 0);
  EXPECT_EQ(covered(1), covered(0));
  EXPECT_LT(covered(2), covered(1));
  // Index 12 + 1 is row 1, column 1 of the 12-wide image, in the normal colour.
  EXPECT_EQ(dynamic_cast<Lark::MemoryImage*>(button.image_of_state(0))->GetBits()[12 + 1],
            0xFFFF0000u);
}

}  // namespace
}  // namespace vorna::tindra

namespace vorna::tindra {
namespace {

TEST(StringPushButton, TheFourStatesMatchTheirPicture) {
  testing_support::FixedWidthFont font;
  Control root;
  StringPushButton button(&root);
  button.set_sound_function([](const std::string&) {});
  button.set_color(Lark::Color(255, 64, 64, 255));
  button.set_active_color(Lark::Color(64, 255, 64, 255));
  button.set_disabled_color(Lark::Color(128, 128, 128, 255));
  button.set_select_scale(0.5f);
  button.set_label(L"Go !");
  button.set_font(&font);
  // "Go !" is 4 characters of 6 pixels, 24 wide.
  const int w = button.dimensions().width;  // 24 by 10
  // Four 24-wide buttons with 4-pixel gaps sit at x 2, 30, 58 and 86, all at y 2, on a 112 by 14
  // canvas.
  testing::Canvas canvas(4 * (w + 4), 14);
  button.draw_at(&canvas.g, 2, 2);
  // on_activated, set_selected and disable step through active, selected and disabled, each drawn
  // in its own slot.
  button.on_activated();
  button.draw_at(&canvas.g, w + 6, 2);
  button.set_selected(true);
  button.draw_at(&canvas.g, 2 * w + 10, 2);
  button.disable();
  button.draw_at(&canvas.g, 3 * w + 14, 2);
  EXPECT_TRUE(canvas.matches("controls/string_push_button.png"));
}

}  // namespace
}  // namespace vorna::tindra
