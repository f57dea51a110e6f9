// The common controls: the cursor trail's stars along the path, where it comes to rest and
// outside the window; the scroll bar's thumb (also for a list that exactly fills its page); the
// image-with-text layout; the fading picture that advances only after drawings.
#include "petalis/common/CommonControls.h"

#include <gtest/gtest.h>

#include <boost/make_shared.hpp>

#include "lark/graphics/Graphics.h"
#include "lark/graphics/MemoryImage.h"
#include "petalis/screens/screens_fixture.h"
#include "vorna/tindra/gui/AnimationSpot.h"
#include "vorna/tindra/gui/TextSpot.h"

namespace {

using namespace vorna::petalis;
using Point = vorna::math::Point2<int>;

const char* const kCommonControlsSkin =
    "<main_menu><cursor_menu_star><t0 play_time=\"0.5\"/><t1 play_time=\"0.5\"/>"
    "<t2 play_time=\"0.5\"/><t3 play_time=\"0.5\"/></cursor_menu_star></main_menu>";

class CommonControlsTest : public ::testing::Test, public screens_test::GameScreensFixture {
 protected:
  CommonControlsTest() : GameScreensFixture(kCommonControlsSkin) {
    star_.Create(8, 8);
    for (int i = 0; i < 4; ++i)
      skin.resources.images["root/main_menu/cursor_menu_star/t" + std::to_string(i)] = &star_;
    trail_.set_cursor_source([this] { return cursor_; });
  }
  Lark::MemoryImage star_;
  CursorControl trail_;
  std::optional<Point> cursor_;
};

// The cursor's moves reach the control as position events; the trail follows them while the
// cursor (asked of the framework, here of the test) is inside the window.
TEST_F(CommonControlsTest, TheTrailSpawnsAlongThePathAtRestAndNotOutside) {
  vorna::tindra::Input& input = screens().input();
  auto feed = [&](int x, int y) {
    input.set_position({x, y});
    vorna::tindra::PositionEvent e(input, {0, 0});
    ASSERT_TRUE(trail_.on_filter_event(e).value());
    EXPECT_FALSE(trail_.on_process_event(e).value()) << "never handled";
  };
  cursor_ = Point(130, 100);
  feed(100, 100);
  feed(130, 100);
  trail_.update(0.01f);
  EXPECT_EQ(trail_.stars().size(), 10u) << "a jump of 30 pixels: one star every 3";
  ASSERT_EQ(trail_.positions().size(), 1u);
  // At rest, a new star where the cursor rests in every update, as long as it rests.
  for (size_t expected = 11; expected <= 40; ++expected) {
    trail_.update(0.01f);
    ASSERT_EQ(trail_.stars().size(), expected) << "resting: one star per update";
    const vorna::math::Point2<float> rest = trail_.stars().back().start;
    EXPECT_FLOAT_EQ(rest.x, 130.0f);
    EXPECT_FLOAT_EQ(rest.y, 100.0f);
  }
  // A new report of the same place is a path of no length: no star for it, and the rest's
  // stars go on.
  feed(130, 100);
  trail_.update(0.01f);
  EXPECT_EQ(trail_.stars().size(), 40u);
  trail_.update(0.01f);
  EXPECT_EQ(trail_.stars().size(), 41u);

  cursor_.reset();
  feed(140, 100);
  trail_.update(0.01f);
  EXPECT_EQ(trail_.stars().size(), 41u) << "outside: none";
  EXPECT_TRUE(trail_.positions().empty()) << "and the path is forgotten";

  // Stars end with their animations (0.5 s).
  for (int i = 0; i < 60; ++i) trail_.update(0.01f);
  EXPECT_TRUE(trail_.stars().empty());
  cursor_ = Point(10, 10);
  feed(10, 10);
  trail_.update(0.01f);
  trail_.reset_trail();
  EXPECT_TRUE(trail_.stars().empty());
  EXPECT_TRUE(trail_.positions().empty());
}

TEST_F(CommonControlsTest, AStarSinksFromItsStartWhileItsProgressRuns) {
  cursor_ = Point(200, 200);
  vorna::tindra::Input& input = screens().input();
  input.set_position({200, 200});
  vorna::tindra::PositionEvent e(input, {0, 0});
  trail_.on_process_event(e);
  trail_.update(0.01f);
  ASSERT_EQ(trail_.stars().size(), 1u);
  const CursorControl::TrailStar first = trail_.stars().front();
  EXPECT_GE(first.drift.x, -50.0f);
  EXPECT_LT(first.drift.x, 50.0f);
  trail_.reset_trail();
  trail_.on_process_event(e);
  trail_.update(0.0f);
  const float dx = trail_.stars().front().drift.x;
  const float dy = trail_.stars().front().drift.y;
  trail_.set_cursor_source([] { return std::nullopt; });
  trail_.update(0.25f);
  const CursorControl::TrailStar& star = trail_.stars().front();
  EXPECT_FLOAT_EQ(star.progress, 0.25f);
  EXPECT_FLOAT_EQ(star.drift.x, dx);
  EXPECT_FLOAT_EQ(star.drift.y, dy + 50.0f * 0.25f);
  // The frame (8 by 8) centred on start + drift x progress.
  EXPECT_NEAR(star.spot->position_f().x, 200 + dx * 0.25f - 4, 0.01);
  EXPECT_NEAR(star.spot->position_f().y, 200 + (dy + 12.5f) * 0.25f - 4, 0.01);
}

TEST_F(CommonControlsTest, TheThumbSitsUnderTheUpButtonUnlessTheListScrolls) {
  ScrollBarControl bar("root/list/scrollbar");
  bar.mHeight = 200;
  bar.mUpButton->mHeight = 30;
  EXPECT_EQ(bar.TrackLength(), 148);
  struct Case {
    double maximum, page, value;
    int offset;
  };
  const Case cases[] = {
      {10, 10, 0, 30},  // exactly one page: no 0 / 0
      {5, 10, 0, 30},        {20, 10, 0, 30},
      {20, 10, 5, 30 + 37},  // the thumb is 74 long: 74 of room
      {20, 10, 10, 30 + 74},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.maximum);
    bar.mMaxValue = c.maximum;
    bar.mPageSize = c.page;
    bar.mValue = c.value;
    EXPECT_EQ(bar.ThumbOffset(), c.offset);
  }
}

TEST_F(CommonControlsTest, ImageAndTextAreCentredOnEachOther) {
  struct Case {
    int image_height;
    float scale;
    const wchar_t* text;
  };
  const Case cases[] = {{40, 0.75f, L"Tall picture"}, {4, 1.0f, L"Low\\npicture"}};
  for (const Case& c : cases) {
    auto picture = boost::make_shared<Lark::MemoryImage>();
    picture->Create(20, c.image_height);
    auto text = boost::make_shared<vorna::tindra::TextSpot>();
    text->set_font(&font);
    text->set_dimensions({200, 0});
    text->set_text(c.text);
    ImageWithTextControl control(picture, c.scale, text, 5);
    const int iw = static_cast<int>(20 * c.scale + 0.5f);
    const int ih = static_cast<int>(static_cast<float>(c.image_height) * c.scale + 0.5f);
    const int th = control.text_spot().dimensions().height;
    const int tw = control.text_spot().dimensions().width;
    ASSERT_GT(th, 0);
    EXPECT_EQ(control.image_spot().position(), Point(0, th < ih ? 0 : (th - ih) / 2));
    EXPECT_EQ(control.text_spot().position(), Point(5 + iw, th < ih ? (ih - th) / 2 : 0));
    EXPECT_EQ(control.dimensions(), vorna::math::Dimensions2<int>(5 + iw + tw, std::max(ih, th)));
  }
}

TEST_F(CommonControlsTest, TheFadeAdvancesOnlyAfterDrawingsAndStopsAtItsEnds) {
  vorna::tindra::Control parent;
  parent.set_dimensions({16, 16});
  auto picture = boost::make_shared<Lark::MemoryImage>();
  picture->Create(16, 16);
  FadeImageControl fade(&parent, picture);
  EXPECT_EQ(fade.dimensions(), vorna::math::Dimensions2<int>(16, 16));
  Lark::MemoryImage target;
  target.Create(16, 16);
  auto draw = [&] {
    Lark::Graphics g(&target);
    fade.on_draw(&g);
  };
  fade.set_speed(2.0f);
  fade.update(0.1f);
  EXPECT_EQ(fade.alpha(), 0.0f) << "no drawing yet";
  for (int i = 0; i < 4; ++i) {
    draw();
    fade.update(0.1f);
    fade.update(0.1f);  // no drawing in between: no change
  }
  EXPECT_NEAR(fade.alpha(), 0.8f, 1e-5);
  EXPECT_FALSE(fade.is_finished());
  draw();
  fade.update(0.1f);
  EXPECT_EQ(fade.alpha(), 1.0f);
  EXPECT_TRUE(fade.is_finished()) << "half a second of drawn frames at speed 2";
  fade.set_speed(-4.0f);
  draw();
  fade.update(0.5f);
  EXPECT_EQ(fade.alpha(), 0.0f);
  fade.set_alpha(3.0f);
  EXPECT_EQ(fade.alpha(), 1.0f);
}

}  // namespace
