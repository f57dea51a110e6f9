/*
 * Tests ListBox against the skin in kListBoxSkin, with a fixed-width font and scroll-bar images
 * registered under names built from "root/list". The cases cover shortening lines too wide for the
 * text area, the selection after a removal, the scroll bar that comes and goes with the line
 * count, the ids that route clicks to their box, failure without a font, and a golden picture.
 */
#include "vorna/tindra/gui/ListBox.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>

#include "support/lark/widgets/WidgetTestSupport.h"
#include "vorna/tindra/gui/ScrollBar.h"
#include "vorna/tindra/gui/skin_fixture.h"
#include "vorna/tindra/gui/spot_fixture.h"

namespace vorna::tindra {
namespace {

using testing_support::FixedWidthFont;

// A list of 200 by 50 at (10, 10) with lines 10 high (content height 10 per line + 8), and a scroll
// bar of 12 by 50 with a thumb 10 long, its images and arrow buttons.
constexpr const char* kListBoxSkin =
    "<list position=\"10; 10\" dimensions=\"200; 50\">"
    "  <background color=\"30; 30; 60; 255\"/><border color=\"200; 200; 200; 255\"/>"
    "  <text color=\"250; 220; 90; 255\"/><select color=\"90; 90; 160; 255\"/>"
    "  <select_text color=\"255; 255; 255; 255\"/>"
    "  <scrollbar dimensions=\"12; 50\"><thumb dimensions=\"12; 10\"/></scrollbar>"
    "</list>";

// The three thumb states share one image, and all six arrow-button states share another.
class ListBoxTest : public ::testing::Test, public Lark::testing::ManagerFixture {
 protected:
  ListBoxTest() {
    skin.resources.fonts["root/list/font"] = &font;
    for (const char* name : {"thumb_normal", "thumb_active", "thumb_selected"})
      skin.resources.images[std::string("root/list/scrollbar/") + name] = thumb.get();
    skin.resources.images["root/list/scrollbar/background"] = track.get();
    for (const char* button : {"up", "down"})
      for (const char* state : {"normal", "active", "selected"})
        skin.resources.images[std::string("root/list/scrollbar/buttons/") + button + "/" + state] =
            arrow.get();
  }

  testing::SkinFixture skin{kListBoxSkin};
  FixedWidthFont font;
  std::unique_ptr<Lark::MemoryImage> thumb =
      testing::make_image(12, 10, [](int, int) { return 0xFFE0E0E0u; });
  std::unique_ptr<Lark::MemoryImage> track =
      testing::make_image(12, 50, [](int, int y) { return y % 2 ? 0xFF404040u : 0xFF505050u; });
  std::unique_ptr<Lark::MemoryImage> arrow =
      testing::make_image(12, 12, [](int x, int y) { return x + y < 12 ? 0xFF80C080u : 0u; });
};

// Characters are 6 pixels wide here (168 pixels for 28), and 170 pixels are left for text. A
// 29-character line (174 pixels) keeps 25 characters plus "...", which is 168 pixels, because 26
// would need 174. The item keeps its full text, and an index past the end gives "".
TEST_F(ListBoxTest, LongLinesAreShortenedToFitButKeptWhole) {
  ListBox list(&manager, "root/list");
  EXPECT_EQ(list.GetRect(), Lark::Rect(10, 10, 200, 50));
  struct Case {
    std::wstring text;
    std::wstring shown;
  } cases[] = {
      {std::wstring(28, L'a'), std::wstring(28, L'a')},  // 168 pixels fit within 170
      {std::wstring(29, L'b'), std::wstring(25, L'b') + L"..."},
      {std::wstring(300, L'c'), std::wstring(25, L'c') + L"..."},
      {L"", L""},
  };
  for (const Case& c : cases) {
    list.add_item(c.text);
    const int index = list.line_count() - 1;
    EXPECT_EQ(list.GetLine(index), c.shown);
    EXPECT_EQ(list.item(unsigned(index)), c.text);
  }
  EXPECT_EQ(list.item(99), L"");
}

TEST_F(ListBoxTest, ShortenedToDotsAloneWhenNothingFits) {
  ListBox list(&manager, "root/list");
  // A width of 40 leaves 10 pixels for text, as 200 leaves 170. "..." needs 18 pixels yet is still
  // shown on its own.
  list.Resize(0, 0, 40, 50);  // 10 pixels for the text: even "..." does not fit
  list.add_item(L"abcdef");
  EXPECT_EQ(list.GetLine(0), L"...");
}

// Removing the selected last line selects the new last line. Removing another line keeps the
// index, removing the only line gives -1, and an index outside the list changes nothing.
TEST_F(ListBoxTest, SelectionAfterRemoval) {
  struct Case {
    int lines;
    int selected;
    int removed;
    int selected_after;
    int lines_after;
  } cases[] = {
      {3, 2, 2, 1, 2},   // the selected last line: the new last line
      {3, 0, 2, 0, 2},   // another line: the selection stays
      {1, 0, 0, -1, 0},  // the only line: none
      {2, 1, 5, 1, 2},   // outside the list: nothing
      {2, 1, -1, 1, 2},
  };
  for (const Case& c : cases) {
    ListBox list(&manager, "root/list");
    for (int i = 0; i < c.lines; ++i) list.add_item(L"line");
    list.set_selected_index(c.selected);
    list.remove_item(c.removed);
    EXPECT_EQ(list.selected_index(), c.selected_after) << c.lines << " " << c.removed;
    EXPECT_EQ(list.line_count(), c.lines_after);
    EXPECT_EQ(list.LineCount(), c.lines_after);
  }
}

TEST_F(ListBoxTest, ScrollBarComesWhenLinesStopFittingAndGoesWhenTheyFitAgain) {
  ListBox list(&manager, "root/list");
  // Four lines need 10 each plus 8, which is 48 of the 50 pixels. A fifth line needs 58, which
  // brings a bar at x 188 = 200 − 12 with a maximum of 5. Removing one line takes the bar and its
  // child away again.
  for (int i = 0; i < 4; ++i) list.add_item(L"line");  // 48 of 50 pixels
  EXPECT_FALSE(list.scrollbar());
  list.add_item(L"line");
  ASSERT_TRUE(list.scrollbar());
  ScrollBar* bar = list.scrollbar().get();
  EXPECT_EQ(bar->GetRect(), Lark::Rect(188, 0, 12, 50));
  EXPECT_EQ(bar->mMaxValue, 5);
  EXPECT_EQ(list.mScrollbar, bar);
  EXPECT_TRUE(list.HasWidget(bar));
  EXPECT_EQ(bar->ThumbLength(), 10);
  list.remove_item(0);
  EXPECT_FALSE(list.scrollbar());
  EXPECT_EQ(list.mScrollbar, nullptr);
  EXPECT_TRUE(list.GetChildren().empty());
  list.add_item(L"line");
  list.remove_all();
  EXPECT_FALSE(list.scrollbar());
}

// Ids rise by one per box and are never reused. A click with a stale id is ignored, a count of 1
// selects the line and calls the click callback, a count of 2 calls the double-click callback, and
// a count of 3 does neither.
TEST_F(ListBoxTest, RouterIdsCountUpAndCallbacksOfRemovedListsAreIgnored) {
  auto first = std::make_unique<ListBox>(&manager, "root/list");
  ListBox second(&manager, "root/list");
  EXPECT_GE(first->mId, 1);
  EXPECT_EQ(second.mId, first->mId + 1);
  const int gone = first->mId;
  first.reset();
  EXPECT_FALSE(manager.HasWidget(&second) == false);
  ListBox third(&manager, "root/list");
  EXPECT_EQ(third.mId, second.mId + 1) << "ids are never reused";

  std::vector<std::string> calls;
  second.set_click_callback([&](int i) { calls.push_back("click " + std::to_string(i)); });
  second.set_double_click_callback([&](int i) { calls.push_back("double " + std::to_string(i)); });
  second.add_item(L"a");
  second.add_item(L"b");
  Lark::ListListener* router = second.mListener;
  router->OnListClick(gone, 0, 1);
  router->OnListClick(second.mId, 1, 1);
  router->OnListClick(second.mId, 1, 2);
  router->OnListClick(second.mId, 0, 3);
  EXPECT_EQ(calls, (std::vector<std::string>{"click 1", "double 1"}));
  EXPECT_EQ(second.selected_index(), 1);
}

TEST_F(ListBoxTest, MissingFontRaisesAndLeavesNoWidgetBehind) {
  skin.resources.fonts.clear();
  // A box without its font must throw and leave no half-built widget among the manager's children.
  EXPECT_THROW(ListBox(&manager, "root/list"), std::runtime_error);
  EXPECT_TRUE(manager.GetChildren().empty());
}

TEST_F(ListBoxTest, PictureWithItsScrollBar) {
  ListBox list(&manager, "root/list");
  // An 80 by 40 box holds three lines, so five lines bring the scroll bar, and the 90-pixel second
  // line is shortened.
  list.Resize(2, 2, 80, 40);
  for (const wchar_t* line : {L"one", L"two two two two", L"three", L"four", L"five"})
    list.add_item(line);
  list.SelectLine(1);
  Lark::MemoryImage screen;
  std::vector<uint32_t> grey(84 * 44, testing::kCanvas);
  screen.SetBits(grey.data(), 84, 44);
  // The manager draws into a local image, so the pointer is cleared once the picture has been
  // checked.
  manager.mScreenImage = &screen;
  manager.mWidth = 84;
  manager.mHeight = 44;
  manager.InvalidateAll();
  manager.DrawScreen();
  EXPECT_TRUE(testing_support::MatchesGoldenPng("spots/list_box.png", 84, 44, screen.GetBits()));
  manager.mScreenImage = nullptr;
}

}  // namespace
}  // namespace vorna::tindra
