/*
 * Tests a tooltip that wraps a content control in a frame cut from one skin image. Border
 * properties under "root/tip/border" cut the image into nine pieces, and those pieces are
 * stretched into a grid around the content. The tests check the tooltip's size and paddings, the
 * pieces and the quads of the frame animation built from them, and the pixels drawn in software
 * and on a headless 3-D device, flipped and unflipped. They also check that the frame is rebuilt
 * after a border edit or a content resize. Text tooltips are checked for their text and font,
 * their wrapping, click handling and hover display. Each test sets the borders through the fixture
 * before it builds a tooltip, and the fixture keeps the frame image alive for the skin resources.
 */
#include "vorna/tindra/gui/Tooltip.h"

#include <gtest/gtest.h>

#include <cmath>

#include <boost/make_shared.hpp>

#include "lark/LarkAppBase.h"
#include "lark/graphics/D3DImage.h"
#include "lark/graphics/D3DInterface.h"
#include "platform/GpuDevice.h"
#include "support/vorna/properties/StandardManagers.h"
#include "support/vorna/tindra/ScreenTestSupport.h"
#include "vorna/properties/PropertyNames.h"
#include "vorna/tindra/Input.h"
#include "vorna/tindra/ScreenSystem.h"
#include "vorna/tindra/a3d/Animation.h"
#include "vorna/tindra/gui/StaticText.h"
#include "vorna/tindra/gui/TextSpot.h"
#include "vorna/tindra/gui/skin_fixture.h"
#include "vorna/tindra/gui/spot_fixture.h"

namespace vorna::tindra {
namespace {

using testing_support::StandardManagers;

// A 30 by 20 frame image: a dark rim, a light inside and a marked left column.
std::unique_ptr<Lark::MemoryImage> frame_image() {
  // The marked columns are tested first, so columns 0 and 1 take their colour even inside the rim.
  // The rim is 4 pixels wide on each side: columns 0 to 3 and 26 to 29, and rows 0 to 3 and 16 to
  // 19. That leaves a light inside of 22 by 12.
  return testing::make_image(30, 20, [](int x, int y) {
    if (x < 2) return 0xFFE04040u;
    const bool rim = x < 4 || y < 4 || x >= 26 || y >= 16;
    return rim ? 0xFF305070u : 0xFFD0E0F0u;
  });
}

// The skin resources store only the raw pointer of `frame`. Tests that replace `frame` must
// therefore store the new pointer under "root/tip" again.
class TooltipTest : public ::testing::Test {
 protected:
  TooltipTest() {
    // The image is registered before the properties skin is created from the same resources.
    skin.resources.images["root/tip"] = frame.get();
    create_properties_skin(&skin.resources);
  }
  // Pairs with the create_properties_skin call in the constructor.
  ~TooltipTest() override { destroy_properties_skin(); }
  // Sets the border properties, replacing earlier values.
  static void borders(const char* left, const char* top, const char* right, const char* bottom) {
    set(true, "root/tip/border",
        {{"left", left}, {"top", top}, {"right", right}, {"bottom", bottom}});
  }
  // Writes each name/value pair under `path` in the common or the language manager. A property the
  // node already owns is set in place. A missing one, or a missing node, goes through
  // StandardManagers::put one pair at a time, and the node that call returns serves the later
  // names.
  static void set(bool common, const std::string& path,
                  const std::vector<std::pair<std::string, std::string>>& values) {
    properties::Properties* node = StandardManagers::manager(common)->find_properties(path);
    for (const auto& [name, value] : values) {
      // `node` is null when the path has never been put, and then every pair takes the put branch.
      if (properties::Property* p = node != nullptr ? node->own_property(name) : nullptr)
        p->set_value(value);
      else
        node = StandardManagers::put(common, path, {{name, value}});
    }
  }
  // A bare control of a fixed size, standing in for the tooltip's content.
  static boost::shared_ptr<Control> content(int w, int h) {
    auto c = boost::make_shared<Control>();
    c->set_dimensions({w, h});
    return c;
  }

  testing::SkinFixture skin{"<tip/>"};
  // Declared after `skin`, so it is destroyed before `skin`, once the destructor body has torn
  // down the properties skin.
  std::unique_ptr<Lark::MemoryImage> frame = frame_image();
};

// The pieces of the 30 by 20 frame image with borders 4, 3, 5, 2 around content of 41 by 25
// (a tooltip of 50 by 30).
struct ExpectedPiece {
  // The piece name that the tooltip's pieces and animation objects carry.
  const char* name;
  // The part of the 30 by 20 image, in image pixels: x, y, width, height.
  Lark::Rect source;
  // Where the piece lands in the tooltip, in tooltip pixels.
  Lark::Rect cell;
};
// Ordered as the four edges, then the four corners (left_top is index 4), then the centre at index
// 8. The centre source is 30 - 4 - 5 = 21 wide and 20 - 3 - 2 = 15 high. The right pieces start at
// image x 25 and tooltip x 4 + 41 = 45. The bottom pieces start at image y 18 and tooltip y 3 + 25
// = 28.
const ExpectedPiece kPieces4352[] = {
    {"left", {0, 3, 4, 15}, {0, 3, 4, 25}},        {"top", {4, 0, 21, 3}, {4, 0, 41, 3}},
    {"right", {25, 3, 5, 15}, {45, 3, 5, 25}},     {"bottom", {4, 18, 21, 2}, {4, 28, 41, 2}},
    {"left_top", {0, 0, 4, 3}, {0, 0, 4, 3}},      {"right_top", {25, 0, 5, 3}, {45, 0, 5, 3}},
    {"left_bottom", {0, 18, 4, 2}, {0, 28, 4, 2}}, {"right_bottom", {25, 18, 5, 2}, {45, 28, 5, 2}},
    {"center", {4, 3, 21, 15}, {4, 3, 41, 25}},
};

TEST_F(TooltipTest, NinePiecesCutByTheBordersFillTheGrid) {
  borders("4", "3", "5", "2");
  // Built without content; the size is checked only after set_content, so the layout follows the
  // content given later.
  Tooltip tip("root/tip", kCommonPropertyManagerId);
  tip.set_content(content(41, 25));  // paddings 4, 3, 5, 2: 50 by 30
  ASSERT_EQ(tip.dimensions(), math::Dimensions2<int>(50, 30));
  const auto& expected = kPieces4352;
  const std::vector<Tooltip::Piece>& pieces = tip.frame_pieces();
  ASSERT_EQ(pieces.size(), std::size(expected));
  for (size_t i = 0; i < pieces.size(); ++i) {
    EXPECT_STREQ(pieces[i].name, expected[i].name);
    EXPECT_EQ(pieces[i].source, expected[i].source) << expected[i].name;
    EXPECT_EQ(pieces[i].cell, expected[i].cell) << expected[i].name;
  }
  // The centre is stretched from 21 image pixels to 41 tooltip pixels.
  EXPECT_FLOAT_EQ(pieces[8].scale_x, 41.0f / 21.0f);
  // Corners keep their image size, so their scale is 1.
  EXPECT_FLOAT_EQ(pieces[4].scale_x, 1.0f);
}

// Each piece is one object of the frame animation, named after it: a quad of the piece's size
// about the origin showing the piece's part of the image, moved to its cell's centre and scaled
// to fill the cell (y negated: the scene's y axis points up).
TEST_F(TooltipTest, FrameAnimationHoldsOneQuadPerPiecePlacedInItsCell) {
  borders("4", "3", "5", "2");
  // The constructor that takes the content directly must give the same pieces as set_content.
  Tooltip tip("root/tip", content(41, 25), kCommonPropertyManagerId);
  const boost::shared_ptr<a3d::Animation>& animation = tip.frame_animation();
  ASSERT_TRUE(animation);
  ASSERT_EQ(animation->objects.size(), std::size(kPieces4352));
  for (size_t i = 0; i < std::size(kPieces4352); ++i) {
    const ExpectedPiece& e = kPieces4352[i];
    const a3d::Object& object = *animation->objects[i];
    SCOPED_TRACE(e.name);
    EXPECT_EQ(object.name, e.name);
    EXPECT_EQ(object.render_mode, a3d::Object::kDrawMesh);
    ASSERT_TRUE(object.material.map1().image());
    EXPECT_EQ(object.material.map1().image()->GetRootImage(), frame.get());
    EXPECT_EQ(object.material.colour(), Lark::Color(255, 255, 255, 255));
    EXPECT_FLOAT_EQ(object.material.alpha(), 1.0f);
    // The negative y scale mirrors every quad, so a one-sided material would show nothing.
    EXPECT_TRUE(object.material.two_sided()) << "a mirrored quad is turned over";
    const a3d::VertexList& v = object.mesh.vertices();
    ASSERT_EQ(v.size(), 6u);
    // Two separate triangles over six unshared vertices.
    EXPECT_EQ(object.mesh.indices(), (a3d::IndexList{0, 2, 1, 3, 5, 4}));
    // Sentinels far outside any piece, so the first vertex sets each bound.
    float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
    for (const a3d::MeshVertex& corner : v) {
      x0 = std::min(x0, corner.x);
      y0 = std::min(y0, corner.y);
      x1 = std::max(x1, corner.x);
      y1 = std::max(y1, corner.y);
      EXPECT_EQ(corner.colour, 0xFFFFFFFFu);
      // The texture coordinates follow the corner: the image's top left at the quad's.
      const float u = corner.x < 0 ? float(e.source.mX) : float(e.source.mX + e.source.mWidth);
      const float w = corner.y < 0 ? float(e.source.mY) : float(e.source.mY + e.source.mHeight);
      // Texture coordinates are normalised by the image size, 30 by 20.
      EXPECT_FLOAT_EQ(corner.u * 30, u);
      EXPECT_FLOAT_EQ(corner.v * 20, w);
    }
    EXPECT_FLOAT_EQ(x1 - x0, float(e.source.mWidth));
    // Equal and opposite bounds: the quad is centred on the origin, so scaling keeps it centred in
    // the cell.
    EXPECT_FLOAT_EQ(x0 + x1, 0.0f);
    EXPECT_FLOAT_EQ(y1 - y0, float(e.source.mHeight));
    EXPECT_FLOAT_EQ(y0 + y1, 0.0f);
    const g::TransformationController& t = object.transformation;
    EXPECT_FLOAT_EQ(t.base_translation.x, float(e.cell.mX) + float(e.cell.mWidth) / 2);
    // For the left piece the cell runs from y 3 to 28, so the translation is (2, -15.5).
    EXPECT_FLOAT_EQ(t.base_translation.y, -(float(e.cell.mY) + float(e.cell.mHeight) / 2));
    EXPECT_FLOAT_EQ(t.base_scale.x, float(e.cell.mWidth) / float(e.source.mWidth));
    // For the left piece: 25 / 15 high, negated, giving -5/3.
    EXPECT_FLOAT_EQ(t.base_scale.y, -float(e.cell.mHeight) / float(e.source.mHeight));
    EXPECT_EQ(t.base_rotation, math::Quaternion<float>());
  }
  EXPECT_TRUE(tip.flip_matrix().is_identity());
  tip.flip_vertically();
  // The animation is requested between the flip and the matrix check.
  tip.frame_animation();
  EXPECT_FALSE(tip.flip_matrix().is_identity());
  // Dropping the image leaves no animation to draw.
  tip.set_frame_image(nullptr);
  EXPECT_FALSE(tip.frame_animation()) << "no image, no frame";
}

// A frame image in which every texel differs from its neighbours, so that a piece drawn from
// the wrong place, or mirrored the wrong way, shows.
std::unique_ptr<Lark::MemoryImage> gradient_image() {
  return testing::make_image(30, 20, [](int x, int y) {
    // Red is x * 8 (at most 232) and green is y * 12 (at most 228). Both stay within a byte, so no
    // channel spills into the next and each texel is unique.
    return 0xFF000040u | uint32_t(x * 8) << 16 | uint32_t(y * 12) << 8;
  });
}

// Whether two pixels differ by at most `tolerance` in every channel. The software rasteriser's
// filtered, vertex-coloured texels come out a few steps darker than the image, and by a step
// more or less between mirrored spans.
bool near(uint32_t a, uint32_t b, int tolerance) {
  // Checks all four bytes, alpha included. For example, 0xFF102030 and 0xFF152030 differ by 5 in
  // one channel and pass with a tolerance of 5.
  for (int shift = 0; shift < 32; shift += 8) {
    const int d = int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF);
    if (d > tolerance || d < -tolerance) return false;
  }
  return true;
}

TEST_F(TooltipTest, TheFrameDrawsTheImageCornersAtTheTooltipCorners) {
  frame = gradient_image();
  skin.resources.images["root/tip"] = frame.get();
  borders("4", "3", "5", "2");
  // 41 + 4 + 5 = 50 wide and 25 + 3 + 2 = 30 high.
  Tooltip tip("root/tip", content(41, 25), kCommonPropertyManagerId);  // 50 by 30
  const uint32_t* texels = frame->GetBits();
  // Row-major texels of the 30 pixel wide image.
  const auto texel = [texels](int x, int y) { return texels[y * 30 + x]; };
  // Tooltip pixel, and the texel it shows, unflipped and flipped both ways.
  struct Case {
    // Each case gives the flip state, the tooltip pixel (x, y) and the texel (tx, ty) it must
    // show. (46, 28) lies one pixel into the right_bottom cell at (45, 28), so it shows texel (26,
    // 18). With both flips the paddings are 5 on the left and 2 on top, and the mirrored corner
    // maps (4, 1) to (29 - 4, 19 - 1) = (25, 18).
    bool flip_h;
    bool flip_v;
    int x, y;
    int tx, ty;
  } cases[] = {
      {false, false, 0, 0, 0, 0},     {false, false, 49, 29, 29, 19}, {false, false, 3, 2, 3, 2},
      {false, false, 46, 28, 26, 18}, {true, false, 0, 0, 29, 0},     {true, false, 49, 29, 0, 19},
      {false, true, 0, 0, 0, 19},     {false, true, 49, 0, 29, 19},   {true, true, 0, 0, 29, 19},
      {true, true, 49, 29, 0, 0},     {true, true, 4, 1, 25, 18},
  };
  for (const Case& c : cases) {
    // Toggles only when the state differs, so one tooltip serves every case in turn.
    if (tip.is_flipped_horizontally() != c.flip_h) tip.flip_horizontally();
    if (tip.is_flipped_vertically() != c.flip_v) tip.flip_vertically();
    // A 2 pixel margin on every side of the 50 by 30 tooltip drawn at (2, 2).
    testing::Canvas canvas(54, 34);
    tip.draw_at(&canvas.g, 2, 2);
    const uint32_t got = canvas.pixel(2 + c.x, 2 + c.y);
    EXPECT_TRUE(near(got, texel(c.tx, c.ty), 5))
        << "flips " << c.flip_h << c.flip_v << " at " << c.x << "," << c.y << ": " << std::hex
        << got << " for texel " << texel(c.tx, c.ty);
    // Nothing beyond the tooltip.
    for (int x = 0; x < 54; ++x) {
      EXPECT_EQ(canvas.pixel(x, 1), testing::kCanvas) << x;
      EXPECT_EQ(canvas.pixel(x, 32), testing::kCanvas) << x;
    }
    for (int y = 0; y < 34; ++y) {
      EXPECT_EQ(canvas.pixel(1, y), testing::kCanvas) << y;
      EXPECT_EQ(canvas.pixel(52, y), testing::kCanvas) << y;
    }
  }
}

// A flipped tooltip is the mirror picture of the unflipped one, pixel for pixel, and stays
// within its own rectangle.
TEST_F(TooltipTest, FlippedFramesMirrorTheUnflippedPicture) {
  frame = gradient_image();
  skin.resources.images["root/tip"] = frame.get();
  // Unequal left and right borders make a horizontal flip swap paddings that differ.
  borders("4", "3", "6", "2");
  struct Case {
    bool flip_h;
    bool flip_v;
  } cases[] = {{true, false}, {false, true}, {true, true}};
  constexpr int kW = 50, kH = 31, kMargin = 3;
  // 4 + 40 + 6 = 50 wide and 3 + 26 + 2 = 31 high.
  Tooltip plain("root/tip", content(40, 26), kCommonPropertyManagerId);
  ASSERT_EQ(plain.dimensions(), math::Dimensions2<int>(kW, kH));
  testing::Canvas reference(kW + 2 * kMargin, kH + 2 * kMargin);
  plain.draw_at(&reference.g, kMargin, kMargin);
  for (const Case& c : cases) {
    Tooltip tip("root/tip", content(40, 26), kCommonPropertyManagerId);
    if (c.flip_h) tip.flip_horizontally();
    if (c.flip_v) tip.flip_vertically();
    ASSERT_EQ(tip.dimensions(), math::Dimensions2<int>(kW, kH));
    testing::Canvas canvas(kW + 2 * kMargin, kH + 2 * kMargin);
    tip.draw_at(&canvas.g, kMargin, kMargin);
    int wrong = 0;
    for (int y = 0; y < kH + 2 * kMargin; ++y) {
      for (int x = 0; x < kW + 2 * kMargin; ++x) {
        // Mirrors across the whole canvas. The margins are equal on both sides, so the tooltip's
        // mirror falls on the tooltip itself.
        const int mx = c.flip_h ? kW + 2 * kMargin - 1 - x : x;
        const int my = c.flip_v ? kH + 2 * kMargin - 1 - y : y;
        // Counts every mismatch but reports only the first five, to keep the log short.
        if (!near(canvas.pixel(x, y), reference.pixel(mx, my), 2) && ++wrong <= 5)
          ADD_FAILURE() << "flips " << c.flip_h << c.flip_v << " at " << x << "," << y << ": "
                        << std::hex << canvas.pixel(x, y) << " for " << reference.pixel(mx, my);
      }
    }
    EXPECT_EQ(wrong, 0);
  }
}

// On the 3-D display (headless OpenGL) the frame covers the same pixels as in software, flipped
// or not: the device culls one-sided faces, and a mirrored quad shows its back.
TEST_F(TooltipTest, FlippedFramesDrawOnThe3dDisplayAsInSoftware) {
  // Without a headless device the test is skipped rather than failed.
  if (!platform::gpu::Direct3D::headless_available()) GTEST_SKIP() << "no headless OpenGL here";
  Lark::LarkAppBase app;
  Lark::D3DInterface d3d;
  // A 128 by 128 headless device.
  ASSERT_TRUE(d3d.Init(nullptr, 128, 128, true));
  frame = gradient_image();
  skin.resources.images["root/tip"] = frame.get();
  borders("4", "3", "6", "2");
  // Larger than the 50 by 31 tooltip drawn at (4, 5), which reaches x 53 and y 35 and so leaves a
  // border of background.
  constexpr int kW = 60, kH = 40;
  struct Case {
    bool flip_h;
    bool flip_v;
  } cases[] = {{false, false}, {true, false}, {false, true}, {true, true}};
  for (const Case& c : cases) {
    Tooltip tip("root/tip", content(40, 26), kCommonPropertyManagerId);  // 50 by 31
    if (c.flip_h) tip.flip_horizontally();
    if (c.flip_v) tip.flip_vertically();
    testing::Canvas software(kW, kH);
    tip.draw_at(&software.g, 4, 5);
    Lark::RTImage target(nullptr, &d3d);
    target.Create(kW, kH);
    Lark::Graphics g(&target);
    target.begin_draw();
    // The render target starts with the software canvas's colour, so background pixels compare
    // equal.
    g.SetColor(Lark::Color(int(testing::kCanvas)));
    g.FillRect(0, 0, kW, kH);
    tip.draw_at(&g, 4, 5);
    target.end_draw();
    const uint32_t* bits = target.GetBits();
    int wrong = 0;
    for (int y = 0; y < kH; ++y) {
      for (int x = 0; x < kW; ++x) {
        const uint32_t got = bits[y * kW + x];
        const uint32_t want = software.pixel(x, y);
        // Compares coverage only, whether a pixel is background, because filtering differs between
        // the two renderers.
        if ((got == testing::kCanvas) != (want == testing::kCanvas) && ++wrong <= 5)
          ADD_FAILURE() << "flips " << c.flip_h << c.flip_v << " at " << x << "," << y << ": "
                        << std::hex << got << " where software draws " << want;
      }
    }
    EXPECT_EQ(wrong, 0);
    // The tooltip's top-left pixel must also agree in colour, within 8 steps a channel.
    EXPECT_TRUE(near(bits[5 * kW + 4], software.pixel(4, 5), 8))
        << std::hex << bits[5 * kW + 4] << " " << software.pixel(4, 5);
  }
  // The device must have reported no error during any case.
  EXPECT_TRUE(Lark::gD3DLastError.empty()) << Lark::gD3DLastError;
}

// The frame follows the content: a wider content re-places the pieces at the next draw.
TEST_F(TooltipTest, FrameFollowsAResizedContent) {
  frame = gradient_image();
  skin.resources.images["root/tip"] = frame.get();
  borders("4", "3", "5", "2");
  boost::shared_ptr<Control> inner = content(20, 10);
  // 20 + 4 + 5 = 29 wide and 10 + 3 + 2 = 15 high.
  Tooltip tip("root/tip", inner, kCommonPropertyManagerId);  // 29 by 15
  testing::Canvas first(60, 20);
  tip.draw_at(&first.g, 0, 0);
  // Column 28 is the last one drawn; column 29 is background.
  EXPECT_NE(first.pixel(28, 14), testing::kCanvas);
  EXPECT_EQ(first.pixel(29, 14), testing::kCanvas);
  // Only the content changes; the tooltip is not told.
  inner->set_dimensions({40, 10});
  // A draw clips to the size the tooltip had when it began; the tooltip lays itself out first.
  tip.frame_pieces();
  // 40 + 9 = 49 wide.
  ASSERT_EQ(tip.dimensions(), math::Dimensions2<int>(49, 15));
  testing::Canvas second(60, 20);
  tip.draw_at(&second.g, 0, 0);
  // The new bottom-right pixel (48, 14) shows the image's bottom-right texel (29, 19).
  EXPECT_TRUE(near(second.pixel(48, 14), frame->GetBits()[19 * 30 + 29], 5))
      << std::hex << second.pixel(48, 14);
  EXPECT_EQ(second.pixel(49, 14), testing::kCanvas);
}

TEST_F(TooltipTest, SizeIsContentPlusPaddingsWithTheBordersAsTheMinimum) {
  // Each padding equals its border, 10.
  borders("10", "10", "10", "10");
  struct Case {
    math::Dimensions2<int> content;
    math::Dimensions2<int> tooltip;
  } cases[] = {{{50, 20}, {70, 40}}, {{0, 0}, {20, 20}}};
  for (const Case& c : cases) {
    Tooltip tip("root/tip", content(c.content.width, c.content.height), kCommonPropertyManagerId);
    EXPECT_EQ(tip.padding_left(), 10);
    EXPECT_EQ(tip.dimensions(), c.tooltip);
    EXPECT_EQ(tip.content()->position(), math::Point2<int>(10, 10));
  }
}

TEST_F(TooltipTest, FlippingTwiceRestoresPaddingsAndFrame) {
  borders("4", "3", "6", "2");
  Tooltip tip("root/tip", content(20, 10), kCommonPropertyManagerId);
  // A copy, since the vector returned by reference is rebuilt by the flips.
  const std::vector<Tooltip::Piece> before = tip.frame_pieces();
  tip.flip_horizontally();
  // A horizontal flip swaps the left and right paddings, so the content moves from x 4 to x 6.
  EXPECT_EQ(tip.padding_left(), 6);
  EXPECT_EQ(tip.padding_right(), 4);
  EXPECT_EQ(tip.content()->position(), math::Point2<int>(6, 3));
  EXPECT_TRUE(tip.is_flipped_horizontally());
  tip.flip_horizontally();
  tip.flip_vertically();
  tip.flip_vertically();
  EXPECT_EQ(tip.padding_left(), 4);
  EXPECT_EQ(tip.padding_bottom(), 2);
  const std::vector<Tooltip::Piece>& after = tip.frame_pieces();
  for (size_t i = 0; i < after.size(); ++i) {
    EXPECT_EQ(after[i].source, before[i].source);
    EXPECT_EQ(after[i].cell, before[i].cell);
  }
}

TEST_F(TooltipTest, BorderEditRebuildsTheFrameAtTheNextDraw) {
  borders("4", "3", "5", "2");
  Tooltip tip("root/tip", content(20, 10), kCommonPropertyManagerId);
  EXPECT_EQ(tip.frame_pieces()[4].source, Lark::Rect(0, 0, 4, 3));
  // Edits the property in place, as the fixture's set does, without going through the tooltip.
  StandardManagers::manager(true)
      ->find_properties("root/tip/border")
      ->own_property("left")
      ->set_value("7");
  EXPECT_FLOAT_EQ(tip.border_left(), 7.0f);
  // The left_top piece widens to the new border.
  EXPECT_EQ(tip.frame_pieces()[4].source, Lark::Rect(0, 0, 7, 3));
  const a3d::Object& corner = *tip.frame_animation()->objects[4];
  EXPECT_EQ(corner.name, "left_top");
  float right = 0;
  // The quad's largest u, scaled by the image width, gives its right edge in texels.
  for (const a3d::MeshVertex& v : corner.mesh.vertices()) right = std::max(right, v.u * 30);
  EXPECT_FLOAT_EQ(right, 7.0f) << "the quad shows the new corner";
}

TEST_F(TooltipTest, BordersOfNothingOrBeyondTheImageGiveNoNegativePieces) {
  struct Case {
    const char* border;
    int corner;  // the left-top corner piece's width
  } cases[] = {{"0", 0}, {"40", 30}, {"nan", 0}, {"1e30", 30}, {"-1e30", 0}};
  for (const Case& c : cases) {
    borders(c.border, c.border, c.border, c.border);
    Tooltip tip("root/tip", content(20, 10), kCommonPropertyManagerId);
    EXPECT_EQ(tip.frame_pieces()[4].source.mWidth, c.corner) << c.border;
    for (const Tooltip::Piece& p : tip.frame_pieces()) {
      EXPECT_GE(p.source.mWidth, 0) << c.border << " " << p.name;
      EXPECT_GE(p.source.mHeight, 0) << c.border << " " << p.name;
      EXPECT_GE(p.cell.mWidth, 0) << c.border << " " << p.name;
      // Scales must stay finite even when a source piece is 0 wide.
      EXPECT_TRUE(std::isfinite(p.scale_x) && std::isfinite(p.scale_y)) << p.name;
    }
    testing::Canvas canvas(60, 40);
    tip.draw_at(&canvas.g, 0, 0);  // draws without failing
  }
  // Only the left border is too wide.
  borders("40", "0", "0", "0");
  Tooltip wide("root/tip", content(20, 10), kCommonPropertyManagerId);
  EXPECT_EQ(wide.frame_pieces()[4].source.mWidth, 30) << "clamped to the image";
  // The right_top piece, whose border is 0, stays 0 wide.
  EXPECT_EQ(wide.frame_pieces()[5].source.mWidth, 0);
}

TEST_F(TooltipTest, WithoutFrameImageOnlyTheContentDraws) {
  // With no frame image there are no pieces, and the tooltip draws its content alone.
  skin.resources.images.clear();
  Tooltip tip("root/tip", content(20, 10), kCommonPropertyManagerId);
  EXPECT_TRUE(tip.frame_pieces().empty());
}

// Adds a fixed-width font under "root/tip/font" and borders of 4 on every side.
class TextTooltipTest : public TooltipTest {
 protected:
  TextTooltipTest() {
    skin.resources.fonts["root/tip/font"] = &font;
    borders("4", "4", "4", "4");
  }
  testing_support::FixedWidthFont font;
};

TEST_F(TextTooltipTest, TextFromAKeyLiteralOrTheSkinPath) {
  vorna::tindra::skin()->set_text("root/tips/hello", L"Hello");
  struct Case {
    std::wstring given;
    std::wstring shown;
  } cases[] = {
      {L"root/tips/hello", L"Hello"},
      {L"Just text", L"Just text"},
      {L"", L"root/tip/text"},  // the skin's text at the path; a missing one reads as its key
  };
  for (const Case& c : cases) {
    boost::shared_ptr<TextTooltip> tip = create_text_tooltip("root/tip", c.given);
    EXPECT_EQ(tip->text().text(), c.shown);
  }
  boost::shared_ptr<TextTooltip> tip = create_text_tooltip("root/tip", L"Hello");
  // Going by these numbers each character is 6 wide and 10 high, so "Hello" is 30 by 10 and the
  // tooltip 30 + 8 by 10 + 8.
  EXPECT_EQ(tip->text().dimensions(), math::Dimensions2<int>(30, 10));
  EXPECT_EQ(tip->dimensions(), math::Dimensions2<int>(38, 18));
  tip->set_max_width(20);
  // A maximum of 20 fits three characters, 18 pixels.
  EXPECT_EQ(tip->text().dimensions().width, 18) << "wraps within the maximum";
}

TEST_F(TextTooltipTest, MissingFontFallsBackToTheSystemFont) {
  skin.resources.fonts.clear();
  boost::shared_ptr<TextTooltip> tip = create_text_tooltip("root/tip", L"Hello");
  EXPECT_NE(tip->text().spot().font(), nullptr);
  EXPECT_NE(tip->text().spot().font(), &font);
}

TEST_F(TextTooltipTest, SmallTextTakesTheBorderSumsFromItsFirstDraw) {
  borders("20", "10", "20", "10");
  set(true, "root/tip/padding", {{"left", "1"}, {"top", "1"}, {"right", "1"}, {"bottom", "1"}});
  boost::shared_ptr<TextTooltip> tip = create_text_tooltip("root/tip", L"Hi");
  // Before any draw, "Hi" is 12 by 10 and the paddings of 1 make 14 by 12.
  EXPECT_EQ(tip->dimensions(), math::Dimensions2<int>(14, 12));
  testing::Canvas canvas(60, 40);
  tip->draw_at(&canvas.g, 0, 0);
  // After the first draw the size is the border sums, 20 + 20 by 10 + 10.
  EXPECT_EQ(tip->dimensions(), math::Dimensions2<int>(40, 20));
}

TEST_F(TextTooltipTest, AClickIsHandledOnceAndOnlyWithACallback) {
  boost::shared_ptr<TextTooltip> tip = create_text_tooltip("root/tip", L"Hello");
  tip->set_dimensions({38, 18});
  Input input;
  // Inside the 38 by 18 tooltip.
  input.set_position({5, 5});
  SelectPressEvent press(input);
  // The press is filtered even though no callback is set yet.
  EXPECT_TRUE(tip->filter_event(press).value());
  EXPECT_FALSE(tip->process_event(press).value()) << "no callback";
  int clicks = 0;
  tip->set_click_callback([&clicks] { ++clicks; });
  // With a callback, the press is processed and counted once.
  EXPECT_TRUE(tip->process_event(press).value());
  EXPECT_EQ(clicks, 1);
  Control other;
  press.set_processed_by(other.widget());
  // A press already processed by another widget is not taken again.
  EXPECT_FALSE(tip->process_event(press).value()) << "handled by another already";
  // x 50 lies beyond the tooltip's width of 38.
  input.set_position({50, 5});
  SelectPressEvent outside(input);
  EXPECT_FALSE(tip->process_event(outside).value());
  EXPECT_EQ(clicks, 1);
  SelectReleaseEvent release(input);
  // Release events are not filtered.
  EXPECT_FALSE(tip->filter_event(release).value());
}

TEST_F(TextTooltipTest, Picture) {
  boost::shared_ptr<TextTooltip> tip = create_text_tooltip("root/tip", L"Hello tips");
  boost::shared_ptr<TextTooltip> flipped = create_text_tooltip("root/tip", L"Hi");
  // The flipped tooltip is drawn beside the plain one, so one golden picture covers both.
  flipped->flip_horizontally();
  flipped->flip_vertically();
  testing::Canvas canvas(100, 50);
  tip->draw_at(&canvas.g, 2, 2);
  flipped->draw_at(&canvas.g, 60, 24);
  EXPECT_TRUE(canvas.matches("spots/text_tooltip.png"));
}

// The screen system shows the text tooltip of the control under a resting cursor above the
// cursor, and the widget manager draws it over the screen.
TEST_F(TextTooltipTest, ShownOnHoverInAHeadlessRun) {
  // A headless screen of 160 by 80 for both the widget manager and the application.
  testing_support::ScreenFixture f;
  f.manager.mWidth = f.app.mWidth = 160;
  f.manager.mHeight = f.app.mHeight = 80;
  Control root;
  root.set_dimensions({160, 80});
  Control target(&root, "", kLangPropertyManagerId);
  target.set_position({60, 50});
  target.set_dimensions({40, 20});
  boost::shared_ptr<TextTooltip> tip = create_text_tooltip("root/tip", L"Hello");
  target.set_tooltip(tip);
  f.manager.AddWidget(root.widget());
  EXPECT_FALSE(tip->is_popup());
  // Hiding a tooltip that is not shown must be harmless.
  tip->hide_popup();  // not shown: nothing to take away
  // (70, 55) lies inside the target, which spans x 60 to 100 and y 50 to 70.
  f.send(testing_support::kMouseHover, 0, testing_support::at(70, 55));
  ASSERT_EQ(f.system.shown_tooltip(), tip);
  EXPECT_TRUE(tip->is_popup());
  Lark::MemoryImage screen;
  // The screen is filled with the canvas colour before drawing, so the golden picture shows only
  // the tooltip over grey.
  std::vector<uint32_t> grey(160 * 80, testing::kCanvas);
  screen.SetBits(grey.data(), 160, 80);
  f.manager.mScreenImage = &screen;
  f.manager.InvalidateAll();
  f.manager.DrawScreen();
  EXPECT_TRUE(
      testing_support::MatchesGoldenPng("spots/tooltip_hover.png", 160, 80, screen.GetBits()));
  // The screen image is detached before `screen` goes out of scope.
  f.manager.mScreenImage = nullptr;
  tip->hide_popup();
  EXPECT_FALSE(tip->is_popup());
  EXPECT_EQ(f.manager.mPopupWidget, nullptr);
  // Hiding removes the tooltip's widget from the manager as well as clearing the popup.
  EXPECT_EQ(tip->widget()->mManager, nullptr);
  // Another popup is not the tooltip's to take away.
  Control other;
  f.manager.SetPopup(other.widget());
  tip->hide_popup();
  EXPECT_EQ(f.manager.mPopupWidget, other.widget());
  // Clears the other popup so the manager holds no widget of this test afterwards.
  f.manager.ClearPopup();
}

}  // namespace
}  // namespace vorna::tindra
