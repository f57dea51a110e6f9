#include "vorna/tindra/gui/EditBox.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "support/lark/widgets/WidgetTestSupport.h"
#include "vorna/tindra/gui/skin_fixture.h"
#include "vorna/tindra/gui/spot_fixture.h"

namespace vorna::tindra {
namespace {

constexpr const char* kEditBoxSkin =
    "<name position=\"4; 6\" dimensions=\"120; 20\">"
    "  <background color=\"10; 20; 30; 255\"/><text color=\"250; 220; 90; 255\"/>"
    "</name>";

class EditBoxTest : public ::testing::Test, public Lark::testing::ManagerFixture {
 protected:
  testing::SkinFixture skin{kEditBoxSkin};
  testing_support::FixedWidthFont font;
};

TEST_F(EditBoxTest, StyleFromTheSkin) {
  skin.resources.fonts["root/name/font"] = &font;
  EditBox box(&manager, "root/name");
  EXPECT_TRUE(manager.HasWidget(&box));
  EXPECT_EQ(box.GetRect(), Lark::Rect(4, 6, 120, 20));
  EXPECT_EQ(box.GetColor(0), Lark::Color(10, 20, 30, 255));
  EXPECT_EQ(box.GetColor(1), Lark::Color(0, 0, 0, 0));
  EXPECT_EQ(box.GetColor(2), Lark::Color(250, 220, 90, 255));
  ASSERT_NE(box.mFont, nullptr);
  EXPECT_NE(box.mFont.get(), &font) << "the box keeps its own copy";
  EXPECT_EQ(box.mFont->TextWidth(L"ab"), 12);
}

TEST_F(EditBoxTest, BackgroundImageLeavesTheBackgroundTransparent) {
  auto image = testing::make_image(4, 4, [](int, int) { return 0xFF112233u; });
  skin.resources.images["root/name"] = image.get();
  EditBox box(&manager, "root/name");
  EXPECT_EQ(box.GetColor(0), Lark::Color(0, 0, 0, 0));
}

TEST_F(EditBoxTest, ChangeCallbackOncePerUpdateWithAChange) {
  EditBox box(&manager, "root/name");
  int changes = 0;
  box.set_change_callback([&changes] { ++changes; });
  box.Update();
  EXPECT_EQ(changes, 0);
  box.CharInput(L'a');
  box.CharInput(L'b');
  box.Update();
  box.Update();
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(box.text(), L"ab");
  box.set_text(L"xyz");
  box.Update();
  EXPECT_EQ(changes, 2);
}

TEST_F(EditBoxTest, MaxCharsCutsTheTextAndTheInput) {
  EditBox box(&manager, "root/name");
  box.set_text(L"abcdefghij");
  box.set_max_chars(8);
  EXPECT_EQ(box.text(), L"abcdefgh");
  box.mAnchor = -1;  // the text set is selected whole; typing at its end instead
  box.CharInput(L'k');
  EXPECT_EQ(box.text(), L"abcdefgh");
}

TEST_F(EditBoxTest, MaxPixelsCutsTheInputToTheWidthInTheBoxFont) {
  skin.resources.fonts["root/name/font"] = &font;  // 6 pixels a character
  EditBox box(&manager, "root/name");
  box.set_max_pixels(24);
  for (wchar_t c : std::wstring(L"abcdef")) box.CharInput(c);
  EXPECT_EQ(box.text(), L"abcd");
  box.set_max_pixels(0);
  box.CharInput(L'e');
  EXPECT_EQ(box.text(), L"abcde") << "no limit";
}

TEST_F(EditBoxTest, EveryKeyIsAllowedAndRemovedBoxesAreIgnored) {
  auto gone = std::make_unique<EditBox>(&manager, "root/name");
  EditBox box(&manager, "root/name");
  EXPECT_EQ(box.mId, gone->mId + 1);
  const int id = gone->mId;
  gone.reset();
  EXPECT_FALSE(manager.GetChildren().empty());
  EXPECT_TRUE(box.mListener->AcceptKey(box.mId, 65));
  EXPECT_TRUE(box.mListener->AcceptKey(id, 65));
  EXPECT_TRUE(box.mListener->AcceptChar(box.mId, L'x'));
}

// The start screens keep their screens, and so their boxes, in statics made before the first
// box. When the program exits from inside its loop (the display's connection lost ends it
// through exit()), such a box is destroyed after every other static and must still find its
// listener to leave it.
TEST_F(EditBoxTest, ABoxHeldByAnEarlierStaticLeavesItsListenerAtExit) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        static std::unique_ptr<EditBox> held;
        held = std::make_unique<EditBox>(&manager, "root/name");
        std::exit(0);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace vorna::tindra
