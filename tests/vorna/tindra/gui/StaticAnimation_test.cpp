/*
 * Tests the animation widget that wraps an AnimationSpot. Updates advance the spot and mark the
 * widget dirty only when the frame changes. Drawing places the current frame at the given corner,
 * and scaling shifts the spot so the scaled frame keeps that corner. Settings can be copied to
 * another spot. A named animation reads its image, play time and looping from a skin node and
 * keeps whatever it read before an error.
 */
#include "vorna/tindra/gui/StaticAnimation.h"

#include <gtest/gtest.h>

#include <boost/make_shared.hpp>

#include "vorna/properties/PropertyNames.h"
#include "vorna/tindra/gui/AnimationData.h"
#include "vorna/tindra/gui/AnimationSpot.h"
#include "vorna/tindra/gui/skin_fixture.h"
#include "vorna/tindra/gui/spot_fixture.h"

namespace vorna::tindra {
namespace {

// Two frames of 4 by 4: red, then blue.
std::unique_ptr<Lark::MemoryImage> two_frames() {
  auto image =
      testing::make_image(8, 4, [](int x, int) { return x < 4 ? 0xFFFF0000u : 0xFF0000FFu; });
  // Two columns over a width of 8 split the image into two 4 by 4 frames.
  image->mNumCols = 2;
  return image;
}

TEST(StaticAnimation, DrawsItsSpotAtItsCornerAndRedrawsOnANewFrame) {
  auto image = two_frames();
  StaticAnimation animation;
  animation.spot()->set_image(image.get(), boost::make_shared<AnimationRegularData>(image.get()));
  animation.spot()->set_play_time(1.0f);
  animation.set_dimensions({4, 4});
  animation.play();
  animation.widget()->mDirty = false;
  // After 0.2 s the frame is still the first, so the widget stays clean. At 0.6 s in all the
  // second frame shows and the widget is marked dirty.
  animation.on_update(0.2f);
  EXPECT_FALSE(animation.widget()->mDirty) << "the same frame";
  animation.on_update(0.4f);
  EXPECT_TRUE(animation.widget()->mDirty) << "the second frame";
  testing::Canvas canvas(10, 8);
  animation.draw_at(&canvas.g, 3, 2);
  // The blue second frame begins at the given corner (3, 2), and the pixel to its left keeps the
  // canvas colour.
  EXPECT_EQ(canvas.pixel(3, 2), 0xFF0000FFu);
  EXPECT_EQ(canvas.pixel(2, 2), testing::kCanvas);
}

TEST(StaticAnimation, ScaleKeepsTheScaledFrameAtTheCorner) {
  auto image = two_frames();
  StaticAnimation animation;
  animation.spot()->set_image(image.get(), boost::make_shared<AnimationRegularData>(image.get()));
  animation.set_scale(0.5f);
  // A 4 by 4 frame scaled by 0.5 is 2 by 2, and (2 − 4) / 2 = −1 places the spot at (−1, −1).
  EXPECT_EQ(animation.spot()->position(), math::Point2<int>(-1, -1));
  AnimationSpot other;
  animation.spot()->set_play_time(2.0f);
  // The copy carries the image and the play time to the other spot.
  animation.copy_settings_to(other);
  EXPECT_EQ(other.image(), image.get());
  EXPECT_EQ(other.play_time(), 2.0f);
}

TEST(StaticAnimation, NamedOneReadsTheSkinAndSurvivesItsErrors) {
  testing::SkinFixture skin("<fx play_time=\"0.5\" loop=\"true\"/><broken/>");
  auto image = two_frames();
  skin.resources.images["root/fx"] = image.get();
  skin.resources.images["root/broken"] = image.get();
  Control parent;
  StaticAnimation fx(&parent, "root/fx", kLangPropertyManagerId);
  EXPECT_EQ(fx.spot()->image(), image.get());
  EXPECT_EQ(fx.spot()->play_time(), 0.5f);
  EXPECT_TRUE(fx.spot()->is_looping());
  // "root/broken" has no attributes. Construction still succeeds, keeps the image it had set, and
  // leaves looping off.
  StaticAnimation broken(&parent, "root/broken", kLangPropertyManagerId);
  EXPECT_EQ(broken.spot()->image(), image.get()) << "as far as it got";
  EXPECT_FALSE(broken.spot()->is_looping());
}

}  // namespace
}  // namespace vorna::tindra
