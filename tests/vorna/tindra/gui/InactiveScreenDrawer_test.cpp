// The inactive-screen drawer: which screens get one, the grey copy made while only dialogs are
// above the screen, its fade-in, and the screen picture it is made from.
#include "vorna/tindra/gui/InactiveScreenDrawer.h"

#include <memory>
#include <string>

#include "lark/graphics/Graphics.h"
#include "lark/graphics/MemoryImage.h"
#include "screens_fixture.h"
#include "support/lark/PngImage.h"
#include "vorna/tindra/BasicScreen.h"
#include "vorna/tindra/Utilities.h"
#include "vorna/tindra/gui/BasicStatic.h"
#include "vorna/tindra/gui/ScreenControl.h"

namespace vorna::tindra {
namespace {

// Five property sections. The cases below show that a screen made with path "root/<section>" reads
// its own section: "game" fades in over 0.5 s, "instant" over 0, "backwards" over -2, "off" has
// the drawer disabled and "plain" has no drawer section.
const char* const kProperties =
    "<game><InactiveScreenDrawer><BlackAndWhite enabled=\"true\" alpha_inc_time=\"0.5\"/>"
    "</InactiveScreenDrawer></game>\n"
    "<instant><InactiveScreenDrawer><BlackAndWhite enabled=\"true\" alpha_inc_time=\"0\"/>"
    "</InactiveScreenDrawer></instant>\n"
    "<backwards><InactiveScreenDrawer><BlackAndWhite enabled=\"true\" alpha_inc_time=\"-2\"/>"
    "</InactiveScreenDrawer></backwards>\n"
    "<off><InactiveScreenDrawer><BlackAndWhite enabled=\"false\"/></InactiveScreenDrawer></off>\n"
    "<plain/>\n";

// A screen of 64 by 48 with two coloured rectangles on it.
class PaintedScreen : public BasicScreen {
 public:
  PaintedScreen(ScreenSystem& system, const std::string& path) : BasicScreen(system, path) {
    control()->set_dimensions({64, 48});
    red_ = std::make_unique<StaticFillRect>(control());
    red_->set_color(Lark::Color(200, 40, 40, 255));
    red_->set_rect(Lark::Rect(4, 4, 30, 20));
    blue_ = std::make_unique<StaticFillRect>(control());
    blue_->set_color(Lark::Color(30, 60, 220, 255));
    blue_->set_rect(Lark::Rect(20, 16, 40, 28));
  }

 private:
  std::unique_ptr<StaticFillRect> red_;
  std::unique_ptr<StaticFillRect> blue_;
};

class InactiveDrawerTest : public tindra_test::ScreensFixture {
 protected:
  InactiveDrawerTest() : ScreensFixture(kProperties) {}

  // The screen pushed, with a drawer of its own.
  InactiveScreenDrawer_BlackAndWhite* cover(const std::string& path) {
    // The screen is pushed and calculated before its drawer is made. The result is null where the
    // section gives no drawer, because dynamic_cast passes a null pointer through. The pointer is
    // valid only while drawer_ holds that drawer.
    screen_ = std::make_unique<PaintedScreen>(system_, path);
    system_.push_screen(screen_.get());
    system_.calculate();
    drawer_ = make_inactive_screen_drawer(screen_.get());
    return dynamic_cast<InactiveScreenDrawer_BlackAndWhite*>(drawer_.get());
  }
  BasicScreen* push_dialog(bool modal) {
    // Dialogs have an empty path, so no properties apply to them, and dialogs_ keeps each one
    // alive while it is on the stack. The tests treat a modal push as a dialog and a plain push as
    // a full screen above.
    dialogs_.push_back(std::make_unique<BasicScreen>(system_, std::string()));
    if (modal)
      system_.push_modal_screen(dialogs_.back().get());
    else
      system_.push_screen(dialogs_.back().get());
    system_.calculate();
    return dialogs_.back().get();
  }

  std::unique_ptr<PaintedScreen> screen_;
  boost::shared_ptr<Control> drawer_;
  std::vector<std::unique_ptr<BasicScreen>> dialogs_;
};

TEST_F(InactiveDrawerTest, OnlyScreensWhosePropertiesAskForItGetADrawer) {
  struct Case {
    const char* path;
    bool made;
    float time;
  };
  const Case cases[] = {
      {"root/game", true, 0.5f}, {"root/off", false, 0}, {"root/plain", false, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    PaintedScreen screen(system_, c.path);
    screen.control()->set_position({7, 9});
    // The drawer is expected to copy the control's position (7, 9) and size (64 by 48) when it is
    // made, and to hang under that control.
    const boost::shared_ptr<Control> made = make_inactive_screen_drawer(&screen);
    ASSERT_EQ(made != nullptr, c.made);
    if (!made) continue;
    auto* drawer = dynamic_cast<InactiveScreenDrawer_BlackAndWhite*>(made.get());
    ASSERT_NE(drawer, nullptr);
    EXPECT_FLOAT_EQ(drawer->alpha_increase_time(), c.time);
    EXPECT_EQ(drawer->position(), (math::Point2<int>(7, 9)));
    EXPECT_EQ(drawer->dimensions(), (math::Dimensions2<int>(64, 48)));
    EXPECT_EQ(drawer->parent(), screen.control());
  }
}

// For "root/game" each 10 ms update adds 255 × 0.01 / 0.5 = 5.1, so exactly 50 updates reach 255.
// Along the way, alpha must stay within 0 to 255.
TEST_F(InactiveDrawerTest, GreyCopyFadesInOverItsTime) {
  struct Case {
    const char* path;
    int updates_to_opaque;
  };
  // 0.5 s at 10 ms steps: 50 updates. A time of 0 or less: opaque at once.
  const Case cases[] = {{"root/game", 50}, {"root/instant", 1}, {"root/backwards", 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    InactiveScreenDrawer_BlackAndWhite* drawer = cover(c.path);
    ASSERT_NE(drawer, nullptr);
    push_dialog(true);
    int updates = 0;
    // The cap of 100 updates turns a drawer that never becomes opaque into a wrong count instead
    // of a hang.
    while (drawer->alpha() < 255.0f && updates < 100) {
      drawer->on_update(0.01f);
      ++updates;
      EXPECT_GE(drawer->alpha(), 0.0f);
      EXPECT_LE(drawer->alpha(), 255.0f);
    }
    EXPECT_EQ(updates, c.updates_to_opaque);
    drawer->on_update(0.01f);
    EXPECT_EQ(drawer->alpha(), 255.0f) << "stays opaque";
    // The drawer is reset after the stack is cleared, so it does not outlive its screen when cover
    // replaces screen_.
    system_.pop_all_screens();
    system_.calculate();
    drawer_.reset();
  }
}

// The copy exists only while every screen above is modal. It appears with one dialog, stays with
// two, and goes when a plain screen is pushed. When a dialog returns it is made afresh, starting
// one step of 5.1 into its fade.
TEST_F(InactiveDrawerTest, CopyLivesWhileOnlyDialogsCoverTheScreen) {
  InactiveScreenDrawer_BlackAndWhite* drawer = cover("root/game");
  ASSERT_NE(drawer, nullptr);
  drawer->on_update(0.01f);
  EXPECT_EQ(drawer->grey_image(), nullptr) << "nothing above";

  EXPECT_FALSE(drawer->covers_screen());
  push_dialog(true);
  drawer->on_update(0.01f);
  ASSERT_NE(drawer->grey_image(), nullptr);
  EXPECT_TRUE(drawer->covers_screen()) << "while it holds its copy";
  push_dialog(true);
  drawer->on_update(0.01f);
  EXPECT_NE(drawer->grey_image(), nullptr) << "a dialog over a dialog";
  push_dialog(false);
  drawer->on_update(0.01f);
  EXPECT_EQ(drawer->grey_image(), nullptr) << "a full screen above";
  EXPECT_FALSE(drawer->covers_screen());

  system_.pop_screen();
  system_.pop_screen();
  system_.pop_screen();
  system_.calculate();
  drawer->on_update(0.01f);
  EXPECT_EQ(drawer->grey_image(), nullptr) << "uncovered";
  push_dialog(true);
  drawer->on_update(0.01f);
  ASSERT_NE(drawer->grey_image(), nullptr) << "a fresh copy";
  EXPECT_NEAR(drawer->alpha(), 5.1f, 0.01f) << "fading in from 0 again";

  system_.pop_all_screens();
  system_.calculate();
  drawer->on_update(0.01f);
  EXPECT_EQ(drawer->grey_image(), nullptr) << "the screen left the stack";
}

// Each channel becomes the truncated mean of red, green and blue, with alpha kept. For example,
// (10 + 20 + 32) / 3 = 20.67 gives 20 (0x14), and (255 + 255 + 254) / 3 = 254.67 gives 254 (0xFE).
TEST_F(InactiveDrawerTest, GreyIsTheMeanOfTheColourWithAlphaKept) {
  Lark::MemoryImage image;
  image.Create(3, 1);
  uint32_t* bits = image.GetBits();
  bits[0] = 0xFF0A1420u;  // 10, 20, 32 -> 20
  bits[1] = 0x80FFFFFEu;  // 255, 255, 254 -> 254
  bits[2] = 0x00000000u;
  convert_to_grey(&image);
  EXPECT_EQ(image.GetBits()[0], 0xFF141414u);
  EXPECT_EQ(image.GetBits()[1], 0x80FEFEFEu);
  EXPECT_EQ(image.GetBits()[2], 0x00000000u);
}

// Even while hidden, the screen must give a full 64 by 48 picture and be hidden again afterwards.
TEST_F(InactiveDrawerTest, ScreenImageOfAHiddenScreen) {
  PaintedScreen screen(system_, "root/plain");
  screen.set_visible(false);
  std::unique_ptr<Lark::MemoryImage> image(create_screen_image(&screen));
  ASSERT_EQ(image->GetWidth(), 64);
  ASSERT_EQ(image->GetHeight(), 48);
  EXPECT_TRUE(
      testing_support::MatchesGoldenPng("tindra/screen_image.png", 64, 48, image->GetBits()));
  EXPECT_FALSE(screen.control()->is_visible()) << "left hidden";
}

// A screen of 64 by 48 that paints itself one colour in its draw hook.
class FilledScreen : public BasicScreen {
 public:
  // The same colour that draw fills with, packed as alpha, red, green, blue.
  static constexpr uint32_t kColour = 0xFFC82828;
  FilledScreen(ScreenSystem& system, const std::string& path) : BasicScreen(system, path) {
    control()->set_dimensions({64, 48});
  }
  void draw(Lark::Graphics* g) override {
    g->SetColor(Lark::Color(0xC8, 0x28, 0x28, 255));
    g->FillRect(0, 0, 64, 48);
  }
};

// The drawer the application installs, for the length of a test.
struct InstalledDrawerMaker {
  // The factory is installed for this object's lifetime and replaced by an empty maker on
  // destruction, so later tests do not inherit it.
  InstalledDrawerMaker() { set_inactive_drawer_maker(&make_inactive_screen_drawer); }
  ~InstalledDrawerMaker() { set_inactive_drawer_maker({}); }
  InstalledDrawerMaker(const InstalledDrawerMaker&) = delete;
  InstalledDrawerMaker& operator=(const InstalledDrawerMaker&) = delete;
};

TEST_F(InactiveDrawerTest, ACoveredScreenDrawsItselfUntilItsGreyCopyIsTaken) {
  const InstalledDrawerMaker maker;
  FilledScreen screen(system_, "root/instant");  // the copy is opaque at once
  system_.push_screen(&screen);
  system_.calculate();
  manager_.UpdateOnce();
  auto* root = dynamic_cast<ScreenControl*>(screen.control());
  ASSERT_NE(root, nullptr);
  auto* drawer = dynamic_cast<InactiveScreenDrawer_BlackAndWhite*>(root->inactive_drawer().get());
  ASSERT_NE(drawer, nullptr) << "made on the first update";
  // The lambda draws the whole manager into a fresh 64 by 48 target and returns the pixel at (10,
  // 10).
  auto frame = [this] {
    Lark::MemoryImage target;
    target.Create(64, 48);
    Lark::Graphics g(&target);
    manager_.DrawInto(&g);
    return target.GetBits()[10 * 64 + 10];
  };

  // A dialog comes up (its shade halves what lies below it); the frame drawn before the next
  // update still shows the screen.
  push_dialog(true);
  // This frame is drawn before any update, so there is no copy yet. The dialog's shade halves the
  // red 0xC8 to about 100 and the blue 0x28 to about 20.
  const uint32_t before = frame();
  EXPECT_EQ(before >> 24, 0xFFu) << std::hex << before;
  EXPECT_NEAR(int((before >> 16) & 0xFF), 0xC8 / 2, 2) << std::hex << before;
  EXPECT_NEAR(int(before & 0xFF), 0x28 / 2, 2) << std::hex << before;
  manager_.UpdateOnce();
  ASSERT_TRUE(drawer->covers_screen());
  // The instant fade makes the copy opaque at once. The mean (200 + 40 + 40) / 3 = 93, halved by
  // the shade, gives about 46 in every channel.
  const uint32_t grey = frame();
  EXPECT_EQ(grey >> 24, 0xFFu) << std::hex << grey;
  EXPECT_NEAR(int(grey & 0xFF), (0xC8 + 0x28 + 0x28) / 3 / 2, 2) << std::hex << grey;
  EXPECT_EQ((grey >> 16) & 0xFF, grey & 0xFF) << "grey, not the screen's own colour";
  // The screen's picture is still its own, without the grey copy.
  std::unique_ptr<Lark::MemoryImage> picture(create_screen_image(&screen));
  EXPECT_EQ(picture->GetBits()[10 * 64 + 10], FilledScreen::kColour);
  EXPECT_TRUE(drawer->covers_screen()) << "the drawer is back";
  EXPECT_TRUE(drawer->is_visible());
}

}  // namespace
}  // namespace vorna::tindra
