// What the cell views and the board view draw: the alpha and scale paths, covers and icons, the
// order by cell id, the selection's silhouettes, the board frame, and a golden picture of a
// small board.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "lark/graphics/Graphics.h"
#include "lark/graphics/MemoryImage.h"
#include "petalis/view/CellSkin.h"
#include "petalis/view/CellView.h"
#include "support/lark/PngImage.h"
#include "support/petalis/board/BoardText.h"
#include "support/vorna/tindra/SkinSupport.h"
#include "vorna/Random.h"
#include "vorna/tindra/gui/AnimationSpot.h"

namespace {

using namespace vorna::petalis;
using vorna::math::Point2;

// Colours are ARGB with alpha in the top byte, which drawn_box and the alpha checks read with a
// shift of 24; all three are opaque, so a drawn pixel always shows.
constexpr uint32_t kCellViewDrawRed = 0xFFFF0000u;
constexpr uint32_t kBlue = 0xFF0000FFu;
constexpr uint32_t kGreen = 0xFF00FF00u;

// An image of the size, every pixel the colour.
Lark::MemoryImage solid(int width, int height, uint32_t argb) {
  Lark::MemoryImage image;
  image.Create(width, height);
  // The width is widened to size_t before multiplying, so the pixel count is computed in size_t
  // and not in int.
  std::vector<uint32_t> bits(size_t(width) * size_t(height), argb);
  image.SetBits(bits.data(), width, height);
  return image;
}

// The box of the pixels whose alpha is not 0: x, y, width, height; all 0 when none.
struct Box {
  int x = 0, y = 0, width = 0, height = 0;
  bool operator==(const Box&) const = default;
};
std::ostream& operator<<(std::ostream& out, const Box& b) {
  return out << "(" << b.x << ", " << b.y << ", " << b.width << " x " << b.height << ")";
}
// left and top start at the image size and right and bottom start at -1, so the first pixel with
// alpha sets all four. For example, pixels at x 40 to 99 give left 40, right 99 and width 99 - 40
// + 1 = 60.
Box drawn_box(Lark::MemoryImage& target) {
  int left = target.GetWidth(), top = target.GetHeight(), right = -1, bottom = -1;
  for (int y = 0; y < target.GetHeight(); ++y)
    for (int x = 0; x < target.GetWidth(); ++x)
      if ((target.GetBits()[y * target.GetWidth() + x] >> 24) != 0) {
        left = std::min(left, x);
        top = std::min(top, y);
        right = std::max(right, x);
        bottom = std::max(bottom, y);
      }
  // No pixel had alpha, so right was never raised: the all-zero Box stands for "nothing drawn".
  if (right < 0) return {};
  return {left, top, right - left + 1, bottom - top + 1};
}
uint32_t pixel(Lark::MemoryImage& image, int x, int y) {
  return image.GetBits()[y * image.GetWidth() + x];
}
// The software blender rounds a channel by up to 2: colours are compared within that.
::testing::AssertionResult near(uint32_t actual, uint32_t expected) {
  // Shifts 0, 8, 16 and 24 cover blue, green, red and alpha. Alpha is checked too, so a faded
  // pixel fails against an opaque colour.
  for (int shift = 0; shift < 32; shift += 8) {
    const int a = int((actual >> shift) & 0xFF), e = int((expected >> shift) & 0xFF);
    if (std::abs(a - e) > 2)
      return ::testing::AssertionFailure() << std::hex << actual << " is not " << expected;
  }
  return ::testing::AssertionSuccess();
}
// Filtered draws at a float position may fade the outermost pixel row or column.
::testing::AssertionResult near(const Box& actual, const Box& expected) {
  // The position may be off by 1, but the size by 2, because a fade can trim a row or column on
  // each side.
  if (std::abs(actual.x - expected.x) > 1 || std::abs(actual.y - expected.y) > 1 ||
      std::abs(actual.width - expected.width) > 2 || std::abs(actual.height - expected.height) > 2)
    return ::testing::AssertionFailure() << actual << " is not " << expected;
  return ::testing::AssertionSuccess();
}

// Every picture is 60 x 52, so an unscaled view fills exactly that box. Kind 0 is red and kind 1
// blue in the normal state, and the web cover is green. The skin keeps the addresses of this
// fixture's images, so a fixture is used where it was built and never copied.
struct DrawFixture {
  DrawFixture() {
    skin.set_image(0, kStateNormal, &flower);
    skin.set_image(1, kStateNormal, &other);
    skin.set_cover_image(kCoverWeb, &web);
    // Clear leaves every pixel at 0, so drawn_box and the 0 checks see only what the view drew.
    target.Create(200, 200);
    target.Clear();
  }
  CellSkin skin{"spring", "large", {0, 0}, {200, 200}, CellSkin::Pictures::none};
  Lark::MemoryImage flower = solid(60, 52, kCellViewDrawRed);
  Lark::MemoryImage other = solid(60, 52, kBlue);
  Lark::MemoryImage web = solid(60, 52, kGreen);
  Lark::MemoryImage target;
};

// At (40, 30) a 60 x 52 flower covers (40, 30, 60, 52) and its centre is (40 + 30, 30 + 26) = (70,
// 56). At half scale it is 30 x 26, centred in the same place: 40 + 15 = 55 and 30 + 13 = 43.
TEST(CellViewDraw, AlphaAndScalePickTheirPathAndPlacement) {
  const struct {
    float alpha, scale;
    bool at_float;
    Box box;
    uint32_t centre;  // the pixel at the view's centre; 0: not checked
  } cases[] = {
      {1, 1, false, {40, 30, 60, 52}, kCellViewDrawRed},
      {1, 1, true, {40, 30, 60, 52}, kCellViewDrawRed},
      {1, 0.5f, false, {55, 43, 30, 26}, kCellViewDrawRed},  // 30 x 26 at (+15, +13)
      {0.5f, 1, false, {40, 30, 60, 52}, 0},
      {0.5f, 1, true, {40, 30, 60, 52}, 0},
      {0.5f, 0.5f, false, {55, 43, 30, 26}, 0},
      {0, 1, false, {}, 0},  // nothing at all, not even the cover
      {1, 0, false, {}, 0},
  };
  for (const auto& c : cases) {
    // Each case gets its own fixture, so an earlier case's pixels never enter the box of the next.
    DrawFixture f;
    Cell cell(0);
    CellView view(&cell, &f.skin);
    if (c.at_float)
      view.set_position_f(40.0f, 30.0f);
    else
      view.set_position(40, 30);
    view.set_alpha(c.alpha);
    view.set_scale(c.scale);
    Lark::Graphics g(&f.target);
    view.draw(g);
    const std::string what = "alpha " + std::to_string(c.alpha) + " scale " +
                             std::to_string(c.scale) + (c.at_float ? " float" : "");
    // A float position takes the filtered path, so only that case is compared within the tolerance
    // of near.
    if (c.at_float)
      EXPECT_TRUE(near(drawn_box(f.target), c.box)) << what;
    else
      EXPECT_EQ(drawn_box(f.target), c.box) << what;
    if (c.centre != 0) {
      EXPECT_TRUE(near(pixel(f.target, 70, 56), c.centre)) << what;
    }
    // A half alpha drawn on the cleared target leaves about 255 / 2 = 128 in the alpha byte at the
    // centre. The comparison with 0.5f is exact because the value comes from the same literal.
    if (c.alpha == 0.5f) {
      const uint32_t alpha = pixel(f.target, 70, 56) >> 24;
      EXPECT_NEAR(int(alpha), 128, 2) << what;
    }
  }
}

// The view at (10, 20) plus the graphics' translation (5, 6) gives the box at (15, 26). The web is
// as large as the flower, so the box does not grow, and (40, 50) lies inside both.
TEST(CellViewDraw, TheCoverFollowsTheCellImageAndTheTranslation) {
  DrawFixture f;
  Cell cell(0);
  cell.set_cover(kCoverWeb);
  CellView view(&cell, &f.skin);
  view.set_position(10, 20);
  Lark::Graphics g(&f.target);
  g.Translate(5, 6);
  view.draw(g);
  EXPECT_EQ(drawn_box(f.target), (Box{15, 26, 60, 52}));
  EXPECT_TRUE(near(pixel(f.target, 40, 50), kGreen)) << "the web over the flower";

  // Faded: straight on the target, the graphics' translation added.
  DrawFixture faded;
  // The cell still carries the web, so this faded view draws both the flower and the cover.
  CellView half(&cell, &faded.skin);
  half.set_position(10, 20);
  half.set_alpha(0.5f);
  Lark::Graphics h(&faded.target);
  h.Translate(5, 6);
  half.draw(h);
  EXPECT_EQ(drawn_box(faded.target), (Box{15, 26, 60, 52}));
  // Both halves faded: the web's green over the flower's red.
  const uint32_t mixed = pixel(faded.target, 40, 50);
  // Green above red at the same pixel shows that the web was blended after the flower.
  EXPECT_GT((mixed >> 8) & 0xFF, (mixed >> 16) & 0xFF) << std::hex << mixed;

  // A cover outside 1 to 5 (a damaged record) draws the flower alone.
  DrawFixture bad;
  // The cell keeps its web from above until this line replaces it with 9. The view is never
  // placed, yet (30, 30) is expected inside the flower.
  cell.set_cover(9);
  CellView odd(&cell, &bad.skin);
  Lark::Graphics b(&bad.target);
  odd.draw(b);
  EXPECT_TRUE(near(pixel(bad.target, 30, 30), kCellViewDrawRed));
}

// The views are drawn in order of cell id, not of board place. With every place at (0, 0),
// whichever cell has the larger id decides the pixel.
TEST(BoardViewDraw, LaterCellsAreDrawnOverEarlierOnesAndMarkedCellsShowTheirSilhouette) {
  DrawFixture f;
  Board board = testing_support::board_from_text("0 1");
  // Every place at (0, 0): the skin has no geometry. The cell at (1, 0) is older.
  board.at(1, 0) = Cell(1);
  board.at(0, 0) = Cell(0);
  ASSERT_LT(board.at(1, 0).id(), board.at(0, 0).id());
  BoardView view(&board, &f.skin);
  {
    // The graphics object lives in its own block, so it is gone before the pixels are read.
    Lark::Graphics g(&f.target);
    view.draw(g);
  }
  EXPECT_TRUE(near(pixel(f.target, 10, 10), kCellViewDrawRed)) << "the newer cell on top";

  // The new Cell(1) is built last, so it has the largest id and is drawn last. Its kind paints
  // blue.
  board.at(0, 0) = Cell(1);  // newest now, blue
  board.at(0, 0).set_state(kStateIll);
  // The ill image is registered before refresh_image, so the refresh finds blue for kind 1 in the
  // ill state.
  f.skin.set_image(1, kStateIll, &f.other);
  board.at(0, 0).set_mark(true);
  view.at(0, 0).refresh_image();
  f.target.Clear();
  {
    Lark::Graphics g(&f.target);
    view.draw(g);
  }
  // Blue under the red silhouette at a third of full alpha.
  const uint32_t p = pixel(f.target, 10, 10);
  // A red silhouette at a third of full alpha over opaque blue gives about 0x55 red and 0xAA blue.
  // The bounds 0x40 and 0xD0 allow for blending error.
  EXPECT_EQ(p >> 24, 0xFFu);
  EXPECT_GT((p >> 16) & 0xFF, 0x40u) << std::hex << p;
  EXPECT_LT(p & 0xFF, 0xD0u) << std::hex << p;
}

// A skin with an animation for the bonuses "bomb" and "cut", of their own colours.
struct IconFixture : DrawFixture {
  IconFixture() {
    main.resources.add_image("root/bonuses/bomb", 8, 8, 0xFFFFFF00u);
    main.resources.add_image("root/bonuses/cut", 8, 8, 0xFF00FFFFu);
    main.managers.put(false, "root/bonuses/bomb", {{"play_time", "0.5"}, {"icon_offset", "70; 4"}});
    main.managers.put(false, "root/bonuses/cut", {{"play_time", "0.5"}});
  }
  testing_support::SkinFixture main;
};

TEST(CellViewDraw, TheIconFollowsTheCellsBonusAndCanBeTakenAway) {
  IconFixture f;
  Cell cell(0);
  cell.set_text("bomb");
  CellView view(&cell, &f.skin);
  view.set_position(10, 10);
  Lark::Graphics g(&f.target);
  // Drawing is what builds the icon: get_icon is asked only after a draw. The view at (10, 10)
  // plus the offset (70, 4) gives (80, 14), and (82, 16) lies inside the 8 x 8 yellow icon.
  view.draw(g);
  ASSERT_NE(view.get_icon(), nullptr);
  EXPECT_EQ(view.icon_text(), "bomb");
  EXPECT_EQ(view.get_icon()->position(), (Point2<int>{80, 14}));
  EXPECT_TRUE(near(pixel(f.target, 82, 16), 0xFFFFFF00u)) << "the icon beside the flower";
  // 0.1 is less than the play_time of 0.5, so the icon is still playing and update reports true.
  EXPECT_TRUE(view.update(0.1f)) << "the icon plays";

  const auto bomb = view.get_icon();
  cell.set_text("cut");
  view.draw(g);
  EXPECT_NE(view.get_icon(), bomb);
  EXPECT_EQ(view.icon_text(), "cut");
  // An empty bonus text removes the icon at the next draw, and update then has nothing playing.
  cell.set_text("");
  view.draw(g);
  EXPECT_EQ(view.get_icon(), nullptr);
  EXPECT_FALSE(view.update(0.1f));

  cell.set_text("bomb");
  view.draw(g);
  // take_icon leaves the view with no icon. The next draw with the same bonus does not build one
  // again; only a change of bonus does.
  const auto taken = view.take_icon();
  EXPECT_NE(taken, nullptr);
  EXPECT_EQ(view.get_icon(), nullptr);
  view.draw(g);
  EXPECT_EQ(view.get_icon(), nullptr) << "the handed-over icon does not grow again";
  cell.set_text("cut");
  view.draw(g);
  ASSERT_NE(view.get_icon(), nullptr) << "a new bonus grows its icon";
  EXPECT_NE(view.get_icon(), taken);
}

// The view keeps the icon's offset bound to its property: a change (the property window, the
// layout editor) moves the drawn icon at the next draw without building it again. The offset of
// a bonus the cell no longer carries, or of a view that is gone, moves nothing.
TEST(CellViewDraw, AChangedIconOffsetMovesTheDrawnIconWithoutARebuild) {
  IconFixture f;
  // put with an empty list is used to reach the bonus's existing entry, and the result of
  // find_property is dereferenced unchecked.
  const auto set_offset = [&f](const std::string& bonus, const std::string& offset) {
    f.main.managers.put(false, "root/bonuses/" + bonus, {})
        ->find_property("icon_offset")
        ->set_value(offset);
  };
  Cell cell(0);
  cell.set_text("bomb");
  auto view = std::make_unique<CellView>(&cell, &f.skin);
  view->set_position(10, 10);
  Lark::Graphics g(&f.target);
  view->draw(g);
  const auto bomb = view->get_icon();
  ASSERT_NE(bomb, nullptr);
  ASSERT_EQ(bomb->position(), (Point2<int>{80, 14}));

  // The view at (10, 10) plus the new offset (30, 20) gives (40, 30), and (42, 32) falls inside
  // the icon.
  set_offset("bomb", "30; 20");
  f.target.Clear();
  view->draw(g);
  EXPECT_EQ(view->get_icon(), bomb) << "built again";
  EXPECT_EQ(view->icon_offset(), (vorna::math::Vector2<int>{30, 20}));
  EXPECT_EQ(bomb->position(), (Point2<int>{40, 30}));
  EXPECT_TRUE(near(pixel(f.target, 42, 32), 0xFFFFFF00u)) << "the icon at its new place";
  // The target was cleared before this draw, so a 0 at the old place shows that the icon was not
  // drawn there.
  EXPECT_EQ(pixel(f.target, 82, 16), 0u) << "nothing left at the old place";

  // "cut" has no offset of its own: the icon sits on the flower's corner.
  cell.set_text("cut");
  view->draw(g);
  // The cell now carries "cut", so a change to bomb's offset must leave the icon at the view's own
  // (10, 10).
  set_offset("bomb", "50; 50");
  view->draw(g);
  EXPECT_EQ(view->get_icon()->position(), (Point2<int>{10, 10})) << "moved by the old bonus";
  set_offset("cut", "5; 6");
  view->draw(g);
  // The offset (5, 6) added to (10, 10) gives (15, 16).
  EXPECT_EQ(view->get_icon()->position(), (Point2<int>{15, 16}));

  view.reset();
  // The view is destroyed first, so the property change must reach no view. The test only requires
  // that this runs without failing.
  set_offset("cut", "7; 8");  // nothing is bound to the property any more
}

TEST(CellViewDraw, AnArrivingOrLeavingCellDrawsNoIcon) {
  // A cell that is arriving or leaving still draws its flower, seen as red at (30, 30), but
  // nothing appears at the icon's place (82, 16).
  for (const bool arriving : {true, false}) {
    IconFixture f;
    Cell cell(0);
    cell.set_text("bomb");
    CellView view(&cell, &f.skin);
    view.set_position(10, 10);
    if (arriving)
      view.set_arriving(true);
    else
      view.set_removing(true);
    Lark::Graphics g(&f.target);
    view.draw(g);
    EXPECT_TRUE(near(pixel(f.target, 30, 30), kCellViewDrawRed));
    EXPECT_EQ(pixel(f.target, 82, 16), 0u) << (arriving ? "arriving" : "removing");
  }
}

TEST(BoardViewDraw, UpdateAdvancesEveryViewAndTellsWhetherAnIconPlays) {
  IconFixture f;
  // Only the middle cell, (1, 0), carries a bonus, so that view is the only one with an icon to
  // play.
  Board board = testing_support::board_from_text("0 0@bomb 0");
  BoardView view(&board, &f.skin);
  Lark::Graphics g(&f.target);
  view.draw(g);
  const float before = view.at(1, 0).get_icon()->time();
  EXPECT_TRUE(view.update(0.1f));
  EXPECT_GT(view.at(1, 0).get_icon()->time(), before);
  // After 0.1 and then 1.0 the icon has passed its play_time of 0.5, and no view reports playing.
  EXPECT_FALSE(view.update(1.0f)) << "a played-out icon";
}

// A stamp pixel replaces the target pixel only when its alpha is higher. At x 1 the stamp's 0x80
// beats 0x40, while at x 2 its 0x20 loses.
TEST(BoardFrame, StampsKeepTheHigherAlphaAndTheMaskAndsTheAlpha) {
  Lark::MemoryImage target = solid(4, 1, 0x40111111u);
  Lark::MemoryImage stamp = solid(2, 1, 0x80222222u);
  stamp.GetBits()[1] = 0x20333333u;
  stamp_max_alpha(target, stamp, 1, 0);
  EXPECT_EQ(target.GetBits()[0], 0x40111111u);
  EXPECT_EQ(target.GetBits()[1], 0x80222222u);
  EXPECT_EQ(target.GetBits()[2], 0x40111111u) << "the lower source alpha leaves the target";
  // At x 3 only the stamp's first pixel lands inside the 4-pixel row. At (-5, -5) nothing lands,
  // so the last pixel keeps the 0x80 from the first of these calls.
  stamp_max_alpha(target, stamp, 3, 0);  // half outside: the rest is skipped
  stamp_max_alpha(target, stamp, -5, -5);
  EXPECT_EQ(target.GetBits()[3], 0x80222222u);

  Lark::MemoryImage back = solid(2, 1, 0xF0ABCDEFu);
  Lark::MemoryImage mask = solid(2, 1, 0x0F000000u);
  mask.GetBits()[1] = 0;
  // Each alpha is ANDed with the mask's alpha, and the colour bytes come from back: 0xF0 & 0x0F =
  // 0 and 0xF0 & 0x00 = 0, while 0xF0 & 0xFF keeps 0xF0.
  mask_alpha(back, mask);
  EXPECT_EQ(back.GetBits()[0], 0x00ABCDEFu);
  EXPECT_EQ(back.GetBits()[1], 0x00ABCDEFu);
  Lark::MemoryImage keep = solid(1, 1, 0xF0ABCDEFu);
  Lark::MemoryImage full = solid(1, 1, 0xFF000000u);
  mask_alpha(keep, full);
  EXPECT_EQ(keep.GetBits()[0], 0xF0ABCDEFu);
}

// ---- a golden picture of a small board

// Paints every pixel of the image from pixel(x, y).
template <class Pixel>
void paint(Lark::MemoryImage& image, Pixel pixel_at) {
  // The whole picture is built in a buffer and handed over with one SetBits. The index is
  // converted to size_t.
  std::vector<uint32_t> bits(size_t(image.GetWidth()) * size_t(image.GetHeight()));
  for (int y = 0; y < image.GetHeight(); ++y)
    for (int x = 0; x < image.GetWidth(); ++x)
      bits[size_t(y * image.GetWidth() + x)] = pixel_at(x, y);
  image.SetBits(bits.data(), image.GetWidth(), image.GetHeight());
}

// A disc of the colour inside the size, transparent around it.
void disc(Lark::MemoryImage& image, uint32_t rgb, int inset = 2) {
  const int w = image.GetWidth(), h = image.GetHeight();
  // Coordinates are doubled, so pixel centres are compared with the image's centre without
  // fractions. For w = h = 20 and inset 2, r = 8 and the limit is 4 * 64 = 256. Pixel (2, 9) gives
  // dx -15 and dy -1, and 226 is inside; pixel (1, 9) gives dx -17, and 290 is outside.
  const int r = std::min(w, h) / 2 - inset;
  paint(image, [&](int x, int y) {
    const int dx = 2 * x + 1 - w, dy = 2 * y + 1 - h;
    return dx * dx + dy * dy <= 4 * r * r ? 0xFF000000u | rgb : 0u;
  });
}

// The pictures are simple enough that the golden image changes only when the drawing changes.
// Kinds 1 to 8 each get normal, ill and dead discs of 20 x 20, and the dead ones are all the same
// grey.
struct GoldenSkin {
  explicit GoldenSkin(testing_support::FakeSkinResources& resources) {
    const uint32_t colours[8] = {0xE04040, 0x40C040, 0xE0A030, 0xA040E0,
                                 0x40C0C0, 0xE060A0, 0x909090, 0xC0C040};
    for (int n = 1; n <= 8; ++n)
      for (const char* state : {"normal", "ill", "dead"}) {
        const uint32_t rgb = std::string(state) == "dead" ? 0x505050u : colours[n - 1];
        disc(*resources.add_image(
                 "root/cell_skin/test/cell_type_" + std::to_string(n) + "/" + state, 20, 20),
             rgb);
      }
    disc(*resources.add_image("root/cell_skin/cell_type_grass", 20, 20), 0x208020);
    for (const std::string prefix : {"", "/cut", "/whirl"})
      for (const char* dir : {"/selection_up", "/selection_down", "/selection_7"})
        resources.add_image("root/cell_skin/test" + prefix + dir, 4, 4);
    // Covers: a web of stripes, a weed of dots.
    paint(*resources.add_image("root/cell_skin/test/web", 20, 20),
          [](int x, int y) { return (x + y) % 5 == 0 ? 0xC0FFFFFFu : 0u; });
    // The web is translucent white stripes where (x + y) % 5 == 0. The weed is opaque dots every 4
    // pixels in both directions.
    paint(*resources.add_image("root/cell_skin/test/weed", 20, 20),
          [](int x, int y) { return x % 4 == 0 && y % 4 == 0 ? 0xFF006000u : 0u; });
    for (const char* cover : {"/ice", "/born_ice", "/butterfly"})
      resources.add_image(std::string("root/cell_skin/test") + cover, 20, 20, 0x4080C0FFu);
    // The four border variants differ only in the red byte: 0x100000 times v adds 0x10 per variant
    // to 0x70. A one-pixel ring at the top left and two at the bottom right are shadow at alpha
    // 0x40.
    for (int v = 0; v < 4; ++v) {
      paint(*resources.add_image("root/border_and_shadow_" + std::to_string(v), 30, 30),
            [v](int x, int y) {
              return x >= 1 && y >= 1 && x < 28 && y < 28 ? 0xFF704020u + uint32_t(v) * 0x100000u
                                                          : 0x40000000u;
            });
      paint(*resources.add_image("root/center_" + std::to_string(v), 30, 30),
            [](int x, int y) { return x >= 4 && y >= 4 && x < 26 && y < 26 ? 0xFF000000u : 0u; });
    }
    // The back is a checker of 6-pixel squares. The variant adds v to the blue byte of one of the
    // two colours, so the variants can be told apart.
    for (int v = 0; v < 2; ++v)
      paint(*resources.add_image("root/board_back_" + std::to_string(v), 120, 80),
            [v](int x, int y) {
              return (x / 6 + y / 6) % 2 ? 0xFF60A040u : 0xFF70B050u + uint32_t(v);
            });
    resources.add_image("root/bonuses/bomb", 8, 8, 0xFFFFFF00u);
  }
};

TEST(BoardViewDraw, GoldenSmallBoardWithCoversIconsAndFrame) {
  testing_support::SkinFixture main;
  GoldenSkin pictures(main.resources);
  main.managers.put(false, "root/cell_skin/test/cell",
                    {{"dimensions", "20; 20"}, {"offset", "2; -2"}});
  main.managers.put(false, "root/bonuses/bomb", {{"play_time", "0.5"}, {"icon_offset", "12; 12"}});
  // The board's place is (10, 8) and its size 100 x 64. The cells are 20 x 20 with an offset of
  // (2, -2).
  const CellSkin skin("test", "test", {10, 8}, {100, 64});
  Board board = testing_support::board_from_text(
      "0  1w  2   #\n"
      " 3e 4i 5d@bomb 6\n"
      "G  7s  0c  1f");
  board.at(1, 1).set_mark(true);  // the ill cell under the selection
  BoardView view(&board, &skin);
  // One view is faded, one is scaled and one has a half-pixel float position, so the alpha path,
  // the scale path and the float path all appear in the one picture.
  view.at(2, 2).set_alpha(0.5f);
  view.at(0, 1).set_scale(0.5f);
  view.at(3, 2).set_position_f(view.at(3, 2).get_float_position().x + 0.5f,
                               view.at(3, 2).get_float_position().y + 0.5f);

  Lark::MemoryImage frame;
  frame.Create(128, 84);
  // A fixed seed makes whatever draw_board_frame takes from vorna's random source the same on
  // every run, so the picture can be compared pixel by pixel.
  vorna::srand(5);
  draw_board_frame(frame, board, skin);
  Lark::MemoryImage target;
  target.Create(128, 84);
  target.Clear();
  Lark::Graphics g(&target);
  // The frame is drawn at (0, 0) on the target. The translation by the board's place (10, 8) then
  // puts the cell views inside the frame.
  g.DrawImage(&frame, 0, 0);
  g.Translate(10, 8);
  view.draw(g);
  EXPECT_TRUE(
      testing_support::MatchesGoldenPng("petalis/small_board.png", 128, 84, target.GetBits()));
}

}  // namespace
