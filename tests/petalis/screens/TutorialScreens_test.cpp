// The tutorials' veil and balloon, and the one-message tutorial: the cut-out arithmetic, the
// balloon's place at every edge of the screen, and the message's four steps driven by clicks.
#include "petalis/screens/TutorialScreens.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>

#include "lark/graphics/Graphics.h"
#include "petalis/board/Comb.h"
#include "petalis/board/GameError.h"
#include "petalis/board/LevelFilePath.h"
#include "petalis/controls/GameControls.h"
#include "petalis/screens/tutorial_fixture.h"
#include "petalis/session/GameState.h"
#include "petalis/session/Level.h"
#include "petalis/view/BouquetsControl.h"
#include "vorna/tindra/gui/Tooltip.h"

namespace {

using namespace vorna::petalis;
using tutorial_test::solid_image;
using vorna::math::Dimensions2;
using vorna::math::Point2;

// Reads the alpha byte of one pixel, taking the bits as row-major with a stride of the image's
// width and alpha in the top eight bits of each 32-bit pixel.
int alpha_at(Lark::MemoryImage& image, int x, int y) {
  return static_cast<int>(image.GetBits()[y * image.GetWidth() + x] >> 24);
}

// The image is cleared first, so every pixel coming out as 0x7D000000 shows that filling
// overwrites each pixel with black at alpha 125 rather than blending over what was there.
TEST(VeilTest, FillingMakesEveryPixelBlackAtAlpha125) {
  Lark::MemoryImage veil;
  veil.Create(3, 2);
  veil.Clear();
  fill_dark_veil(veil);
  for (int i = 0; i < 6; ++i) EXPECT_EQ(veil.GetBits()[i], 0x7D000000u) << i;
}

// The cut scales the veil's alpha by the mask's transparency and rounds: new = veil x (255 - mask)
// / 255 + 0.5, truncated. For example, 255 under a mask of 127 gives 255 x 128 / 255 = 128, plus
// 0.5, which truncates to 128.
TEST(VeilTest, CutOutKeepsAlphaTimesTheMasksTransparency) {
  struct Case {
    int veil_alpha;
    uint32_t mask_alpha;
    int expected;
  };
  const Case cases[] = {
      {125, 0, 125},   // a transparent mask leaves the veil
      {125, 255, 0},   // an opaque one clears it
      {125, 128, 62},  // 125 x 127 / 255 = 62.25, + 0.5, truncated
      {125, 64, 94},   // 93.63 + 0.5
      {125, 1, 125},   // 124.5 + 0.5 = 125
      {62, 128, 31},   // a second cut over a half-cleared pixel
      {0, 128, 0},     // a cleared pixel stays clear
      {255, 127, 128},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.veil_alpha << " under " << c.mask_alpha);
    Lark::MemoryImage veil;
    veil.Create(2, 2);
    fill_dark_veil(veil);
    // Every pixel is overwritten with the case's alpha over black, so the cut starts from a known
    // value and not from the filled 125.
    for (int i = 0; i < 4; ++i) veil.GetBits()[i] = static_cast<uint32_t>(c.veil_alpha) << 24;
    veil.MarkBitsChanged();
    auto mask = solid_image(1, 1, (c.mask_alpha << 24) | 0x00FFFFFFu);
    // A one-pixel mask at (1, 0) touches only that pixel, which leaves (0, 0) as the untouched
    // control for the comparison below.
    cut_out_image(veil, {1, 0}, mask.get());
    EXPECT_EQ(alpha_at(veil, 1, 0), c.expected);
    EXPECT_EQ(alpha_at(veil, 0, 0), c.veil_alpha);   // only under the mask
    EXPECT_EQ(veil.GetBits()[1] & 0x00FFFFFFu, 0u);  // the colour stays black
  }
}

// A 2 x 2 mask at (-1, -1) overlaps the 3 x 3 veil only at (0, 0), and one at (2, 2) only at (2,
// 2), so each cut clears exactly one corner pixel and the rest of the mask is clipped away.
TEST(VeilTest, MaskPastTheEdgesIsClippedAndCutsAccumulateUntilFilled) {
  Lark::MemoryImage veil;
  veil.Create(3, 3);
  fill_dark_veil(veil);
  auto mask = solid_image(2, 2, 0xFFFFFFFFu);
  cut_out_image(veil, {-1, -1}, mask.get());
  cut_out_image(veil, {2, 2}, mask.get());
  cut_out_image(veil, {0, 0}, nullptr);  // cuts nothing
  // Indexed [y][x]: the first row is y = 0.
  const int expected[3][3] = {{0, 125, 125}, {125, 125, 125}, {125, 125, 0}};
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 3; ++x) EXPECT_EQ(alpha_at(veil, x, y), expected[y][x]) << x << "," << y;
  // Filling again brings a cleared pixel back to 125, so the cuts last only until the next fill.
  fill_dark_veil(veil);
  EXPECT_EQ(alpha_at(veil, 0, 0), 125);
}

// cut_out_rect takes a place and a size. {1, 1} with {2, 1} clears (1, 1) and (2, 1), and both
// calls record a hole even when the size is empty. Refilling with a size empties the hole list as
// well as restoring the alpha.
TEST(VeilTest, ALevelsVeilRecordsItsHolesAndClearsAControlsWholePlace) {
  Veil veil;
  fill_dark_veil(veil, 4, 3);
  cut_out_rect(veil, {1, 1}, {2, 1});
  cut_out_rect(veil, {0, 0}, {0, 5});  // an empty place clears nothing
  // Two holes, although the second call cleared no pixel: the empty place is still recorded.
  ASSERT_EQ(veil.holes.size(), 2u);
  EXPECT_EQ(veil.holes[0].point, (Point2<int>{1, 1}));
  const int expected[3][4] = {{125, 125, 125, 125}, {125, 0, 0, 125}, {125, 125, 125, 125}};
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 4; ++x)
      EXPECT_EQ(alpha_at(*veil.image, x, y), expected[y][x]) << x << "," << y;
  fill_dark_veil(veil, 4, 3);
  EXPECT_TRUE(veil.holes.empty());
  EXPECT_EQ(alpha_at(*veil.image, 1, 1), 125);
}

// A control that fills one rectangle of its own in a colour of the alpha given.
class Patch : public vorna::tindra::Control {
 public:
  // The rectangle x, y, w, h is in the control's own coordinates, apart from the control's place
  // and size.
  Patch(Point2<int> at, Dimensions2<int> size, int x, int y, int w, int h, int alpha)
      : x_(x), y_(y), w_(w), h_(h), alpha_(alpha) {
    set_position(at);
    set_dimensions(size);
  }
  // White at the given alpha, so the cut into the veil depends only on this alpha: 255 clears and
  // lower values only weaken the veil.
  void on_draw(Lark::Graphics* g) override {
    g->SetColor(Lark::Color(255, 255, 255, alpha_));
    g->FillRect(x_, y_, w_, h_);
  }

 private:
  int x_, y_, w_, h_, alpha_;
};

TEST(VeilTest, AControlIsCutOutByWhatItAndItsChildrenDraw) {
  // A 5 x 3 control at (1, 1) of a 7 x 5 veil draws an opaque 3 x 1 bar at (1, 1) of its own;
  // its child at (0, 2) draws one pixel at alpha 204. The corners draw nothing and stay dark.
  Patch control({1, 1}, {5, 3}, 1, 1, 3, 1, 255);
  // The child at (0, 2) of a control placed at (1, 1) draws at (1, 3) of the veil, and 125 x (255
  // - 204) / 255 = 25 is the value expected there. The bar at (1, 1) of the control lands on
  // (2..4, 2) and clears them.
  Patch child({0, 2}, {1, 1}, 0, 0, 1, 1, 204);
  control.add_child(&child);
  Veil veil;
  fill_dark_veil(veil, 7, 5);
  cut_out_control(veil, control);
  // The child's drawing cuts the veil but adds no hole of its own. The one hole recorded is at the
  // control's position.
  ASSERT_EQ(veil.holes.size(), 1u);
  EXPECT_EQ(veil.holes[0].point, (Point2<int>{1, 1}));
  const int expected[5][7] = {{125, 125, 125, 125, 125, 125, 125},
                              {125, 125, 125, 125, 125, 125, 125},
                              {125, 125, 0, 0, 0, 125, 125},
                              {125, 25, 125, 125, 125, 125, 125},
                              {125, 125, 125, 125, 125, 125, 125}};
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 7; ++x)
      EXPECT_EQ(alpha_at(*veil.image, x, y), expected[y][x]) << x << "," << y;
  // Detached before the locals go out of scope, so that the control no longer lists the child when
  // both are destroyed.
  child.detach();
}

// draw_veil blends the black veil at its own alpha times the fade factor. At 1.0 white becomes 255
// x (1 - 125 / 255) = 130, and at 0.5 the effective alpha is 62.5, giving about 192. The tolerance
// of 2 allows for the blender's rounding.
TEST(VeilTest, DrawnAtItsAlpha) {
  Lark::MemoryImage veil;
  veil.Create(2, 1);
  fill_dark_veil(veil);
  struct Case {
    float alpha;
    int expected;  // the canvas's blue after drawing over white
  };
  // Black at 125 / 255 over white, weakened by the fade.
  const Case cases[] = {{0.0f, 255}, {1.0f, 130}, {0.5f, 192}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.alpha);
    auto canvas = solid_image(2, 1, 0xFFFFFFFFu);
    Lark::Graphics g(canvas.get());
    draw_veil(g, veil, c.alpha);
    // Only blue is checked. The veil is black over a white canvas, so every colour channel ends
    // the same.
    EXPECT_NEAR(static_cast<int>(canvas->GetBits()[0] & 0xFF), c.expected, 2);
  }
}

// Opening left, x = anchor.x - width + right border / 2, for example 400 - 100 + 7.5 truncated to
// 307. Opening right, x = anchor.x - left border / 2 = 395. Up puts the bottom on the anchor (y =
// 250) and down puts the top on it. The edge cases show the result clamped into 800 x 600, so 780
// opening right gives 700 = 800 - 100.
TEST(BalloonPlaceTest, OpensAwayFromItsTailAndStaysOnTheScreen) {
  // A balloon of 100 x 50 with borders left 10 and right 15.
  struct Case {
    const char* name;
    Point2<int> anchor;
    bool flip_h;
    bool flip_v;
    Point2<int> expected;
  };
  const Case cases[] = {
      {"left and up", {400, 300}, false, false, {307, 250}},  // 400 - 100 + 7.5
      {"right and up", {400, 300}, true, false, {395, 250}},  // 400 - 5
      {"left and down", {400, 300}, false, true, {307, 300}},
      {"right and down", {400, 300}, true, true, {395, 300}},
      {"past the left edge", {30, 300}, false, false, {0, 250}},
      {"past the top edge", {400, 20}, false, false, {307, 0}},
      {"past the right edge", {780, 300}, true, false, {700, 250}},
      {"past the bottom edge", {400, 590}, false, true, {307, 550}},
      {"in the top-left corner", {0, 0}, false, false, {0, 0}},
      {"in the bottom-right corner", {800, 600}, true, true, {700, 550}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(tutorial_balloon_position({100, 50}, 10, 15, c.anchor, c.flip_h, c.flip_v),
              c.expected);
  }
}

// A plain screen is pushed first, so each tutorial is pushed as a modal over an existing screen.
// The destructor pops everything and calculates once more, so no screen outlives the test.
class TutorialSimpleTest : public tutorial_test::TutorialFixture {
 protected:
  TutorialSimpleTest() {
    under_ = std::make_unique<vorna::tindra::BasicScreen>(screens(), std::string());
    screens().push_screen(under_.get());
    calculate();
  }
  ~TutorialSimpleTest() override {
    screens().pop_all_screens();
    calculate();
  }
  // Each screen gets a freshly filled 800 x 600 veil with no holes, a message key and the id
  // "ill_flower", which the tests look for in ann once the screen finishes.
  std::unique_ptr<TutorialSimpleScreen> make(const Point2<int>& anchor, bool flip_h = false,
                                             bool flip_v = false) {
    Veil veil;
    fill_dark_veil(veil, 800, 600);
    return std::make_unique<TutorialSimpleScreen>(session, veil, "root/tutorial/@rotate_1", anchor,
                                                  "ill_flower", flip_h, flip_v);
  }

  std::unique_ptr<vorna::tindra::BasicScreen> under_;
};

// Modes: 0 fades the veil in, 1 shows the balloon and waits, 2 fades out, 3 is done. The game
// stays paused until the screen object is destroyed, not only popped.
TEST_F(TutorialSimpleTest, FadesInWaitsForAClickOnItsMessageFadesOutAndRecordsItsId) {
  session.start_adventure();
  GameState& game = *session.game_state();
  auto screen = make({400, 300});
  // Pausing happens when the screen is built, before it is pushed.
  EXPECT_TRUE(game.paused());  // from the start
  screens().push_modal_screen(screen.get());
  calculate();
  EXPECT_EQ(screen->mode(), 0);
  EXPECT_GT(screen->veil_alpha(), 0);
  EXPECT_FALSE(screen->balloon());
  ASSERT_TRUE(run_until([&] { return screen->mode() == 1; }));
  EXPECT_EQ(screen->veil_alpha(), 1);
  ASSERT_TRUE(screen->balloon());
  vorna::tindra::Control& content = screen->balloon()->content();
  const Point2<int> at = content.absolute_position();
  const Dimensions2<int> size = content.dimensions();

  // Clicks on the veil, right clicks and presses just past the message do nothing.
  left_click(10, 10);
  // The content's right edge is at.x + width - 1, so this click is one pixel past it. The next
  // click is one pixel left of the content.
  left_click(at.x + size.width, at.y);
  left_click(at.x - 1, at.y + size.height - 1);
  right_click(at.x + 2, at.y + 2);
  for (int i = 0; i < 5; ++i) calculate();
  EXPECT_EQ(screen->mode(), 1);
  EXPECT_TRUE(game.paused());

  // The bottom-right pixel of the content still counts, which pins the hit area to exactly the
  // content's rectangle.
  left_click(at.x + size.width - 1, at.y + size.height - 1);  // the message's last pixel
  calculate();
  EXPECT_EQ(screen->mode(), 2);
  EXPECT_FALSE(screen->balloon());
  // The id is recorded only on reaching mode 3, after the fade-out, so a screen dropped during the
  // fade leaves it unrecorded.
  EXPECT_FALSE(ann->has_shown("ill_flower"));  // not before the veil has gone
  ASSERT_TRUE(run_until([&] { return screen->mode() == 3; }));
  EXPECT_TRUE(ann->has_shown("ill_flower"));
  EXPECT_TRUE(game.paused());
  calculate();
  EXPECT_FALSE(screens().contains(screen.get()));
  screen.reset();
  EXPECT_FALSE(game.paused());
}

// An anchor too close to an edge flips the balloon to open away from that edge. A flip asked for
// towards the far edge is kept. Either way the final position equals tutorial_balloon_position
// with the flips actually used, and it lies inside 800 x 600.
TEST_F(TutorialSimpleTest, TheMessageOpensAwayFromTheEdgesAndStaysOnTheScreen) {
  struct Case {
    const char* name;
    Point2<int> anchor;
    bool flip_h;
    bool flip_v;
    bool flipped_h;
    bool flipped_v;
  };
  const Case cases[] = {
      {"middle", {400, 300}, false, false, false, false},
      {"near the left edge", {15, 300}, false, false, true, false},
      {"near the top edge", {400, 15}, false, false, false, true},
      {"in the top-left corner", {0, 0}, false, false, true, true},
      {"asked right at the right edge", {795, 300}, true, false, true, false},
      {"asked down at the bottom edge", {400, 598}, false, true, false, true},
      {"asked right and down at the corner", {799, 599}, true, true, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto screen = make(c.anchor, c.flip_h, c.flip_v);
    screens().push_modal_screen(screen.get());
    ASSERT_TRUE(run_until([&] { return screen->mode() == 1; }));
    vorna::tindra::Tooltip& tip = screen->balloon()->tooltip();
    EXPECT_EQ(tip.is_flipped_horizontally(), c.flipped_h);
    EXPECT_EQ(tip.is_flipped_vertically(), c.flipped_v);
    const Point2<int> at = tip.position();
    const Dimensions2<int> size = tip.dimensions();
    EXPECT_EQ(at, tutorial_balloon_position(size, tip.border_left(), tip.border_right(), c.anchor,
                                            c.flipped_h, c.flipped_v));
    EXPECT_GE(at.x, 0);
    EXPECT_GE(at.y, 0);
    EXPECT_LE(at.x + size.width, 800);
    EXPECT_LE(at.y + size.height, 600);
    screens().pop_screen();
    calculate();
  }
}

// A message about a box (a flower of 50 x 40, a picture) stands above it, its bottom on the
// box's top edge, or below it near the screen's top, its top on the box's bottom edge.
TEST_F(TutorialSimpleTest, AMessageAboutABoxStandsBesideItNeverOverIt) {
  const Dimensions2<int> box{50, 40};
  struct Case {
    const char* name;
    Point2<int> at;
    bool below;
  };
  const Case cases[] = {{"room above", {400, 300}, false},
                        {"at the top", {400, 10}, true},
                        {"in the top-left corner", {0, 0}, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The anchor is the box's centre. aim_at then gives the box, so the balloon is placed against
    // the box's edges rather than at that point.
    auto screen = make({c.at.x + box.width / 2, c.at.y + box.height / 2});
    screen->aim_at(c.at, box);
    screens().push_modal_screen(screen.get());
    ASSERT_TRUE(run_until([&] { return screen->mode() == 1; }));
    const vorna::tindra::Tooltip& tip = screen->balloon()->tooltip();
    const Point2<int> at = tip.position();
    const Dimensions2<int> size = tip.dimensions();
    EXPECT_EQ(tip.is_flipped_vertically(), c.below);
    // Below the box the balloon's top is the box's bottom edge (y + 40). Above it the balloon's
    // bottom is the box's top edge.
    EXPECT_EQ(c.below ? at.y : at.y + size.height, c.below ? c.at.y + box.height : c.at.y);
    // The usual rectangle intersection test, negated: the balloon and the box share no pixel.
    EXPECT_FALSE(at.x < c.at.x + box.width && c.at.x < at.x + size.width &&
                 at.y < c.at.y + box.height && c.at.y < at.y + size.height);
    screens().pop_screen();
    calculate();
  }
}

// Builds a market level whose bouquet panel stands at (200, 300) with size 400 x 100. Buyer i sits
// at x = 100 + 100 i inside the panel, and each buyer's look is an opaque 16 x 16 image, so a
// click at its corner plus 5 hits the buyer.
class TutorialBouquetsTest : public TutorialSimpleTest {
 protected:
  TutorialBouquetsTest() {
    // One opaque look per buyer, as buyers_come() gives them: a click on it hits the buyer.
    for (int i = 0; i < BouquetsControl::kBuyers; ++i) {
      looks_.push_back(std::make_unique<Lark::MemoryImage>());
      looks_.back()->Create(16, 16);
      std::fill_n(looks_.back()->GetBits(), 16 * 16, 0xFFFFFFFFu);
      looks_.back()->MarkBitsChanged();
      skin.resources.images[BouquetsControl::kLookPrefix + std::to_string(i)] = looks_.back().get();
    }
    // Comb prices come from the same levels file the level is started from.
    load_comb_prices(levels_xml_path());
    set_comb_preview_scale(0.5f);
    EXPECT_TRUE(game_.start_level("market", 0));
    parent_.set_size({800, 600});  // the game screen's level area
    // The buyers stand apart in the panel's row, right of the roll.
    testing_support::StandardManagers::put(false, "root/bouquets",
                                           {{"position", "200; 300"}, {"dimensions", "400; 100"}});
    for (int i = 0; i < BouquetsControl::kBuyers; ++i) {
      testing_support::StandardManagers::put(false, "root/bouquets/buyer_" + std::to_string(i),
                                             {{"position", std::to_string(100 + 100 * i) + "; 0"}});
    }
    level_ = game_.current_level();
    level_->create_controls(parent_);
  }
  ~TutorialBouquetsTest() override {
    screens().pop_all_screens();
    calculate();
    screen_.reset();
    level_->release_controls();
  }
  void start() {
    screen_ = std::make_unique<TutorialBouquetsScreen>(session, *level_);
    screens().push_modal_screen(screen_.get());
  }
  // Every buyer comes and waits for the player's click.
  void buyers_come() {
    std::vector<BouquetsControl::BuyerState> waiting(BouquetsControl::kBuyers);
    for (size_t i = 0; i < waiting.size(); ++i)
      waiting[i].look = BouquetsControl::kLookPrefix + std::to_string(i);
    // Each buyer is restored with only its look set and the rest of its state left at default; the
    // tests treat this as the buyers having come and waiting.
    level_->bouquets_control()->restore_buyers(waiting);
  }
  Point2<int> inside_balloon() {
    const vorna::tindra::Control& content = screen_->balloon()->content();
    const Point2<int> at = content.absolute_position();
    return {at.x + 3, at.y + content.dimensions().height / 2};
  }
  // The screen hands out its veil as const, and alpha_at takes a non-const image; the pixel is
  // only read.
  int veil_alpha_at(int x, int y) {
    auto& veil = const_cast<Lark::MemoryImage&>(screen_->veil());
    return alpha_at(veil, x, y);
  }

  std::vector<std::unique_ptr<Lark::MemoryImage>> looks_;
  GameState game_{"adventure"};
  GameControl parent_;
  Level* level_ = nullptr;
  std::unique_ptr<TutorialBouquetsScreen> screen_;
};

// Mode 0 waits without pausing until the buyers come. Mode 1 pauses and mode 2 shows the message.
// A click on it jumps to mode 4 and lets the game go, then mode 5 leaves.
TEST_F(TutorialBouquetsTest, WaitsForTheBuyersThenAClickOnTheOrdersEndsIt) {
  start();
  // The roll shows through where the panel stands, and nowhere else.
  EXPECT_EQ(veil_alpha_at(205, 305), 0);
  // (205, 305) lies inside the panel's 200..600 x 300..400 and shows through. The other two points
  // lie outside it and keep the full veil.
  EXPECT_EQ(veil_alpha_at(620, 10), 125);
  EXPECT_EQ(veil_alpha_at(300, 200), 125);
  for (int i = 0; i < 10; ++i) calculate();
  EXPECT_EQ(screen_->mode(), 0);
  EXPECT_FALSE(game_.paused());
  buyers_come();
  calculate();
  EXPECT_EQ(screen_->mode(), 1);
  EXPECT_TRUE(game_.paused());
  ASSERT_TRUE(run_until([&] { return screen_->mode() == 2; }));
  // The message hangs from the middle of the panel's bottom edge.
  const vorna::tindra::Tooltip& message = screen_->balloon()->tooltip();
  EXPECT_TRUE(message.is_flipped_vertically());
  // 400 is the panel's bottom (300 + 100), and the panel's middle, 200 + 400 / 2 = 400, lies
  // within the message's width.
  EXPECT_EQ(message.position().y, 400);
  EXPECT_LT(message.position().x, 400);
  EXPECT_GT(message.position().x + message.dimensions().width, 400);

  // Clicks on the veil and on the board do nothing, as often as they come.
  for (int i = 0; i < 3; ++i) left_click(400, 580);
  // (400, 580) is below the panel, on the level area, where nothing is cut out.
  calculate();
  EXPECT_EQ(screen_->mode(), 2);
  EXPECT_TRUE(game_.paused());

  left_click(inside_balloon().x, inside_balloon().y);
  calculate();
  // Mode 3 is passed over because the message was clicked instead of a buyer.
  EXPECT_EQ(screen_->mode(), 4);
  EXPECT_FALSE(game_.paused());
  EXPECT_TRUE(ann->has_shown("bouquets_buers_order"));
  // Only the order's id is recorded here. The comb's id is recorded on the buyer path of the next
  // test.
  EXPECT_FALSE(ann->has_shown("bouquets_buers_comb"));  // left to its own tutorial
  EXPECT_TRUE(level_->bouquets_control()->buyer(0).is_waiting_for_order());
  ASSERT_TRUE(run_until([&] { return screen_->mode() == 5; }));
  calculate();
  EXPECT_FALSE(screens().contains(screen_.get()));
}

TEST_F(TutorialBouquetsTest, AClickOnABuyerOrdersAndExplainsTheComb) {
  start();
  buyers_come();
  ASSERT_TRUE(run_until([&] { return screen_->mode() == 2; }));
  const vorna::tindra::Control& buyer = level_->bouquets_control()->buyer(1);
  const Point2<int> at = buyer.absolute_position();
  // Mode 3: the clicked buyer gets an order, both ids are recorded, and the veil is cut anew so
  // that only the buyer shows through while the game stays paused.
  left_click(at.x + 5, at.y + 5);
  calculate();
  ASSERT_EQ(screen_->mode(), 3);
  EXPECT_NE(level_->bouquets_control()->buyer(1).order(), nullptr);
  EXPECT_TRUE(game_.paused());  // still
  EXPECT_TRUE(ann->has_shown("bouquets_buers_order"));
  EXPECT_TRUE(ann->has_shown("bouquets_buers_comb"));
  EXPECT_EQ(screen_->veil_alpha(), 1);
  EXPECT_EQ(veil_alpha_at(at.x + 5, at.y + 5), 0);  // the buyer shows through
  EXPECT_EQ(veil_alpha_at(205, 305), 125);          // the roll no more

  // Another buyer, the veil: nothing.
  const Point2<int> other = level_->bouquets_control()->buyer(0).absolute_position();
  // Neither another buyer nor the veil leads on. Buyer 0 keeps waiting without an order.
  left_click(other.x + 5, other.y + 5);
  left_click(400, 580);
  calculate();
  EXPECT_EQ(screen_->mode(), 3);
  EXPECT_TRUE(level_->bouquets_control()->buyer(0).is_waiting_for_order());

  left_click(inside_balloon().x, inside_balloon().y);
  calculate();
  EXPECT_EQ(screen_->mode(), 4);
  EXPECT_FALSE(game_.paused());
  ASSERT_TRUE(run_until([&] { return screen_->mode() == 5; }));
}

TEST_F(TutorialBouquetsTest, ADroppedTutorialLetsTheGameGo) {
  start();
  buyers_come();
  ASSERT_TRUE(run_until([&] { return screen_->mode() == 2; }));
  // Popping and destroying the screen before its message is clicked unpauses the game and records
  // no id.
  screens().pop_screen();
  calculate();
  screen_.reset();
  EXPECT_FALSE(game_.paused());
  EXPECT_FALSE(ann->has_shown("bouquets_buers_order"));
}

// place_tutorial_balloon rejects a tooltip already flipped vertically by throwing GameError.
TEST(FirstTutorialBalloonTest, AVerticallyFlippedBalloonCannotBePlaced) {
  vorna::tindra::Tooltip tip;
  tip.flip_vertically();
  EXPECT_THROW(place_tutorial_balloon(tip, {100, 100}), GameError);
}

}  // namespace
