#include "vorna/tindra/gui/StringButton.h"

#include <gtest/gtest.h>

#include <boost/make_shared.hpp>

#include "support/vorna/properties/StandardManagers.h"
#include "vorna/tindra/gui/skin_fixture.h"
#include "vorna/tindra/gui/spot_fixture.h"

namespace vorna::tindra {
namespace {

using testing_support::StandardManagers;

// Buttons under "root/menu" styled by "root/styles/plain": fonts by resource id ("small" 6
// pixels a character, "wide" 8), white, yellow and grey.
class StringButtonTest : public ::testing::Test {
 protected:
  StringButtonTest() {
    wide.set_width(L'P', 8);
    skin.resources.fonts["small"] = &small;
    skin.resources.fonts["wide"] = &wide;
    StandardManagers::put(false, "root/styles/plain",
                          {{"normal_font", "small"},
                           {"active_font", "wide"},
                           {"normal_color", "255; 255; 255; 255"},
                           {"active_color", "250; 220; 90; 255"},
                           {"disabled_color", "128; 128; 128; 255"}});
    parent.set_dimensions({800, 600});
  }
  static std::string own(const std::string& button, const char* name) {
    return StandardManagers::value(false, "root/menu/" + button, name);
  }

  testing::SkinFixture skin{"<menu/>"};
  testing_support::FixedWidthFont small;
  testing_support::FixedWidthFont wide;
  Control parent;
};

TEST_F(StringButtonTest, DefaultsSizeTheButtonToItsTextAndWriteTheSizeBack) {
  StringButton play(&parent, "root/menu/play", "root/styles/plain");
  play.set_label(L"Play");
  EXPECT_EQ(play.dimensions(), math::Dimensions2<int>(24, 10));
  EXPECT_EQ(own("play", "dimensions"), "24; 10");
  EXPECT_EQ(own("play", "align"), "left");
  EXPECT_EQ(own("play", "auto_resize_by_content"), "true");
  EXPECT_EQ(StandardManagers::value(false, "root/styles/plain", "sound_path"),
            "data/sounds/buttons/simple_button_%state%");
  EXPECT_EQ(play.sound_path(), "data/sounds/buttons/simple_button_%state%");
  ASSERT_NE(play.image_of_state(2), nullptr);
  EXPECT_EQ(play.image_of_state(2)->GetWidth(), 24) << "the press effect stays inside";
}

TEST_F(StringButtonTest, CentredButtonKeepsItsSizeAndCentresTheText) {
  StandardManagers::put(false, "root/menu/ok", {{"align", "center"}, {"dimensions", "80; 20"}});
  StringButton ok(&parent, "root/menu/ok", "root/styles/plain");
  ok.set_label(L"OK");
  EXPECT_EQ(own("ok", "auto_resize_by_content"), "false");
  EXPECT_EQ(ok.dimensions(), math::Dimensions2<int>(80, 20));
  Lark::Image* image = ok.current_image();
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(image->GetWidth(), 80);
  // "OK" is 12 pixels wide: it starts at (80 - 12) / 2.
  EXPECT_EQ(image->get_pixel(33, 4).mAlpha, 0);
  EXPECT_EQ(image->get_pixel(34, 4).mAlpha, 255);
  // A later change of the alignment leaves auto resize alone.
  StandardManagers::manager(false)
      ->find_properties("root/menu/ok")
      ->own_property("align")
      ->set_value("left");
  EXPECT_EQ(own("ok", "auto_resize_by_content"), "false");
}

TEST_F(StringButtonTest, OneStyleRestylesEveryButtonThatUsesIt) {
  StringButton a(&parent, "root/menu/a", "root/styles/plain");
  StandardManagers::put(false, "root/menu/b", {{"button_style", "root/styles/plain"}});
  StringButton b(&parent, "root/menu/b", "");
  a.set_label(L"Play");
  b.set_label(L"Play");
  EXPECT_EQ(a.dimensions().width, 24);
  StandardManagers::manager(false)
      ->find_properties("root/styles/plain")
      ->own_property("normal_font")
      ->set_value("wide");
  a.refresh();
  b.refresh();
  EXPECT_EQ(a.dimensions().width, 26);
  EXPECT_EQ(b.dimensions().width, 26);
}

TEST_F(StringButtonTest, BackImageLargerThanTheTextSizesTheButton) {
  auto back = boost::make_shared<Lark::MemoryImage>();
  back->Create(40, 30);
  skin.resources.files["images/back.png"] = back;
  StandardManagers::put(false, "root/menu/back",
                        {{"back_image", "images/back.png"}, {"back_offset", "5; 6"}});
  StringButton button(&parent, "root/menu/back", "root/styles/plain");
  button.set_label(L"Go");
  EXPECT_EQ(button.back_image(), back.get());
  EXPECT_EQ(button.dimensions(), math::Dimensions2<int>(40, 30));
  EXPECT_EQ(button.current_image()->GetWidth(), 12);
}

TEST_F(StringButtonTest, WithoutFontNothingIsDrawnAndTheSizeStays) {
  StringButton bare(&parent, "root/menu/bare", "root/styles/none");
  bare.set_label(L"Play");
  EXPECT_EQ(bare.current_image(), nullptr);
  EXPECT_EQ(bare.dimensions(), math::Dimensions2<int>(50, 50));
}

TEST_F(StringButtonTest, MaskedHitTestMissesWhereTheImageIsClearOrAbsent) {
  StandardManagers::put(
      false, "root/menu/masked",
      {{"use_by_mask", "true"}, {"auto_resize_by_content", "false"}, {"dimensions", "40; 10"}});
  StringButton masked(&parent, "root/menu/masked", "root/styles/plain");
  masked.set_position({100, 100});
  masked.set_label(L"ab");  // 12 by 10 of label; the image is the control's 40 by 10
  struct Case {
    math::Point2<int> point;
    bool hit;
  } cases[] = {
      {{101, 101}, true},   // on 'a'
      {{105, 101}, false},  // the gap between the letters
      {{130, 105}, false},  // inside the control, no text
      {{99, 105}, false},   // outside the control
      {{140, 105}, false},  // the far edge
  };
  for (const Case& c : cases) EXPECT_EQ(masked.hit_test(c.point), c.hit) << c.point.x;
  // Without any image the rectangle decides.
  StandardManagers::put(false, "root/menu/blank", {{"use_by_mask", "true"}});
  StringButton blank(&parent, "root/menu/blank", "root/styles/none");
  EXPECT_TRUE(blank.hit_test({10, 10}));
  EXPECT_FALSE(blank.hit_test({50, 10}));
}

TEST_F(StringButtonTest, PictureOfTheFourStates) {
  StringButton button(&parent, "root/menu/states", "root/styles/plain");
  button.set_label(L"Play");
  testing::Canvas canvas(4 * 30, 14);
  for (int state = 0; state < 4; ++state)
    canvas.g.DrawImage(button.image_of_state(state), 2 + 30 * state, 2);
  EXPECT_TRUE(canvas.matches("spots/string_button.png"));
}

}  // namespace
}  // namespace vorna::tindra
