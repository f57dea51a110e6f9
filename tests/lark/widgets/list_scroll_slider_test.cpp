/*
 * Tests the scrollbar, chained list columns and the slider, driven both by direct calls and
 * through the manager fixture's pointer, wheel, focus and update calls. Recorder structs capture
 * what each widget tells its listener. Three list columns are linked through mNext and mPrev, so
 * an insert, removal, sort, highlight, selection or scroll on one column has to reach the others.
 * The list tests check that the columns stay aligned row for row. BubbleOrder models the list sort
 * as adjacent swaps, so the outcome for tied keys is known exactly. In the sort test, each
 * third-column line colour marks the row it started in.
 */
#include <gtest/gtest.h>

#include <map>

#include "lark/graphics/Image.h"
#include "lark/widgets/ListWidget.h"
#include "lark/widgets/ScrollbarWidget.h"
#include "lark/widgets/Slider.h"
#include "support/lark/widgets/WidgetTestSupport.h"
#include "vorna/Random.h"

namespace Lark {
namespace {

using testing::FixedFont;
using testing::ManagerFixture;
using Log = std::vector<std::string>;

struct ScrollRecorder : ScrollListener {
  void OnScroll(int, double position) override { positions.push_back(position); }
  std::vector<double> positions;
};

class Scrollbar : public ::testing::Test, public ManagerFixture {
 protected:
  // A vertical bar of 16 by 216: arrow buttons of 16, a track of 184.
  ScrollbarWidget* Bar(int height = 216) {
    // The bar reports to the fixture's recorder with id 3.
    ScrollbarWidget* bar = Own<ScrollbarWidget>(3, &recorder);
    bar->SetBarRect(0, 0, 16, height);
    return bar;
  }
  void TearDown() override { manager.RemoveAllWidgets(false, false); }
  ScrollRecorder recorder;
};

// Worked case {20,10,5}: the thumb is 184*10/20 = 92 long and the free track is 184-92 = 92. The
// offset is then 16 + 92*5/(20-10) = 62. For {1000,1,999} the 8-pixel minimum leaves 176 free,
// giving 16 + 176 = 192. Bars with nothing to scroll disable themselves and both arrows.
TEST_F(Scrollbar, ThumbGeometry) {
  struct Case {
    double maximum, page, value;
    int length, offset;
    bool disabled;
  };
  const Case cases[] = {
      {0, 0, 0, 0, 16, true},      // a new bar: no thumb, nothing divided by zero
      {10, 10, 0, 184, 16, true},  // everything shown: the full track
      {5, 10, 0, 0, 16, true},     // less than a page
      {20, 10, 5, 92, 62, false},  // half the track, in the middle of the free part
      {1000, 1, 0, 8, 16, false},  // never shorter than 8 pixels
      {1000, 1, 999, 8, 192, false},
  };
  for (const Case& c : cases) {
    ScrollbarWidget* bar = Bar();
    bar->SetMaximum(c.maximum);
    bar->SetPage(c.page);
    bar->mValue = c.value;
    EXPECT_EQ(bar->ThumbLength(), c.length) << c.maximum << "/" << c.page;
    EXPECT_EQ(bar->ThumbOffset(), c.offset) << c.maximum << "/" << c.page;
    EXPECT_EQ(bar->mDisabled, c.disabled) << c.maximum << "/" << c.page;
    EXPECT_EQ(bar->mUpButton->mDisabled, c.disabled);
    EXPECT_EQ(bar->mDownButton->mDisabled, c.disabled);
  }
}

// The highest value is maximum minus page, here 10. The listener hears the clamped value, not the
// requested one.
TEST_F(Scrollbar, ValuesAreClampedAndReported) {
  ScrollbarWidget* bar = Bar();
  bar->SetMaximum(20);
  bar->SetPage(10);
  recorder.positions.clear();
  bar->SetScrollValue(100);
  EXPECT_EQ(bar->mValue, 10);
  ASSERT_FALSE(recorder.positions.empty());
  EXPECT_EQ(recorder.positions.back(), 10);
  EXPECT_TRUE(bar->IsAtEnd());
  bar->SetScrollValue(-3);
  EXPECT_EQ(bar->mValue, 0);
  EXPECT_FALSE(bar->IsAtEnd());
  // The thumb put halfway along the free track.
  bar->SetThumbOffset(16 + 46);
  EXPECT_EQ(bar->mValue, 5);
  bar->ScrollToEnd();
  EXPECT_EQ(bar->mValue, 10);
  // Less content than a page afterwards: clamped to 0.
  bar->SetMaximum(4);
  EXPECT_EQ(bar->mValue, 0);
  EXPECT_EQ(recorder.positions.back(), 0);
}

// Heights 36 and 40 leave tracks of 4 and 8 pixels after the two 16-pixel arrows. The 8-pixel
// minimum thumb has no room to travel, so dragging it neither changes the value nor notifies the
// listener.
TEST_F(Scrollbar, ThumbThatCannotMoveLeavesTheValue) {
  struct Case {
    int height;
    double maximum, page;
  };
  const Case cases[] = {
      {36, 100, 10},  // a track of 4 pixels, shorter than the 8-pixel thumb
      {40, 100, 10},  // a track of 8: the thumb fills it
  };
  for (const Case& c : cases) {
    ScrollbarWidget* bar = Bar(c.height);
    bar->SetMaximum(c.maximum);
    bar->SetPage(c.page);
    bar->SetScrollValue(30);
    recorder.positions.clear();
    bar->SetThumbOffset(20);
    EXPECT_EQ(bar->mValue, 30) << c.height;
    EXPECT_TRUE(recorder.positions.empty()) << c.height;
  }
}

TEST_F(Scrollbar, HeldArrowRepeatsAfter25Updates) {
  ScrollbarWidget* bar = Bar();
  bar->SetMaximum(100);
  bar->SetPage(10);
  manager.AddWidget(bar);
  // y 210 falls on the down arrow at 200..216. The press steps once at once, then repeats begin
  // only on the 25th update while the arrow is held.
  manager.MouseDown(8, 210, 1);  // the down arrow
  EXPECT_EQ(bar->mValue, 1);
  std::vector<double> values;
  for (int i = 0; i < 27; ++i) {
    manager.UpdateOnce();
    values.push_back(bar->mValue);
  }
  std::vector<double> expected(24, 1);
  expected.insert(expected.end(), {2, 3, 4});
  EXPECT_EQ(values, expected);
  manager.MouseUp(8, 210, 1);
  // Releasing stops the repeat, so the next update leaves the value at 4.
  manager.UpdateOnce();
  EXPECT_EQ(bar->mValue, 4);
}

// From value 90 the thumb sits at the bottom, below y 30. The press pages up once at once, then
// again on update 25 and every 5 updates after. It stops when the thumb covers the pointer, at
// value 0 with the thumb at 16..34, and the pressed flag is then cleared.
TEST_F(Scrollbar, HeldTrackPagesUntilTheThumbReachesThePointer) {
  ScrollbarWidget* bar = Bar();
  bar->SetMaximum(100);
  bar->SetPage(10);
  bar->SetScrollValue(90);
  manager.AddWidget(bar);
  manager.MouseDown(8, 30, 1);  // on the track above the thumb
  EXPECT_EQ(bar->mValue, 80);
  std::map<int, double> steps;
  double last = bar->mValue;
  for (int update = 1; update <= 70; ++update) {
    manager.UpdateOnce();
    if (bar->mValue != last) steps[update] = last = bar->mValue;
  }
  EXPECT_EQ(steps,
            (std::map<int, double>{
                {25, 70}, {30, 60}, {35, 50}, {40, 40}, {45, 30}, {50, 20}, {55, 10}, {60, 0}}));
  EXPECT_EQ(bar->mPressedOnBar, 0);
  manager.MouseUp(8, 30, 1);
}

// With maximum 20 and page 10, the thumb is 92 long at 16..108. Moving 46 of the 92 free pixels
// gives value 5; a move past the end clamps to 10.
TEST_F(Scrollbar, ThumbDragFollowsThePointer) {
  ScrollbarWidget* bar = Bar();
  bar->SetMaximum(20);
  bar->SetPage(10);
  manager.AddWidget(bar);
  manager.MouseDown(8, 20, 1);  // on the thumb at 16..108
  manager.MouseMove(8, 66);     // 46 pixels down: half the free track
  EXPECT_EQ(bar->mValue, 5);
  manager.MouseMove(8, 500);
  EXPECT_EQ(bar->mValue, 10);
  manager.MouseUp(8, 500, 1);
  EXPECT_FALSE(bar->mThumbDragging);
}

// With hiding on, the bar stays invisible until the maximum exceeds the page, and then both the
// bar and its buttons appear.
TEST_F(Scrollbar, HiddenWhileThereIsNothingToScroll) {
  ScrollbarWidget* bar = Bar();
  bar->SetHideWhenIdle(true);
  EXPECT_FALSE(bar->mVisible);
  bar->SetMaximum(30);
  bar->SetPage(10);
  EXPECT_TRUE(bar->mVisible);
  EXPECT_TRUE(bar->mDownButton->mVisible);
}

// Records clicks, detachment and highlight moves as strings that hold the list id.
struct ListRecorder : ListListener {
  void OnListClick(int id, int line, int clicks) override {
    log.push_back("Click(" + std::to_string(id) + "," + std::to_string(line) + "," +
                  std::to_string(clicks) + ")");
  }
  void OnListDetached(int id) override { log.push_back("Detached(" + std::to_string(id) + ")"); }
  void OnListHighlightChanged(int id, int oldLine, int newLine) override {
    log.push_back("Hilite(" + std::to_string(id) + "," + std::to_string(oldLine) + "," +
                  std::to_string(newLine) + ")");
  }
  Log log;
};

// Three chained lists of 100 by 100 side by side, lines 13 pixels high.
class Lists : public ::testing::Test, public ManagerFixture {
 protected:
  void SetUp() override {
    for (int i = 0; i < 3; ++i) {
      lists[i] = Own<ListWidget>(i, &font, &recorder);
      // Each column is 60 wide and 100 high, placed at x 0, 60 and 120.
      lists[i]->Resize(i * 60, 0, 60, 100);
      manager.AddWidget(lists[i]);
    }
    // Links run in both directions, which lets a change made on any column travel both ways along
    // the chain.
    lists[0]->mNext = lists[1];
    lists[1]->mPrev = lists[0];
    lists[1]->mNext = lists[2];
    lists[2]->mPrev = lists[1];
  }
  void TearDown() override { manager.RemoveAllWidgets(false, false); }
  FixedFont font;
  ListRecorder recorder;
  ListWidget* lists[3] = {};
};

TEST_F(Lists, SortedInsertionKeepsTheChainInStep) {
  // The colour set through slot 2 on the first column becomes the colour of every new line, as
  // checked in the third column.
  lists[0]->SetColor(2, Color(9, 9, 9));
  // A sorted insert places the text by its sort key. The other columns get a "-" line at the same
  // index, so rows stay aligned.
  for (const wchar_t* text : {L"b", L"a", L"c", L"ab"}) lists[0]->InsertLine(text, true);
  EXPECT_EQ(lists[0]->mLines, (std::vector<std::wstring>{L"a", L"ab", L"b", L"c"}));
  EXPECT_EQ(lists[1]->mLines, (std::vector<std::wstring>(4, L"-")));
  EXPECT_EQ(lists[2]->mLineColors, (std::vector<Color>(4, Color(9, 9, 9))));
  // The second column gets its own texts; an unsorted insert appends.
  for (int i = 0; i < 4; ++i) lists[1]->ReplaceLine(i, std::to_wstring(i));
  // An unsorted insert appends at the end and returns its index, 4, and the other columns are
  // padded with "-".
  EXPECT_EQ(lists[1]->InsertLine(L"x", false), 4);
  EXPECT_EQ(lists[0]->mLines.back(), L"-");
  // Removing a row from one column removes the same index from all of them.
  lists[0]->RemoveLine(1);
  EXPECT_EQ(lists[1]->mLines, (std::vector<std::wstring>{L"0", L"2", L"3", L"x"}));
  EXPECT_EQ(lists[2]->LineCount(), 4);
  lists[0]->RemoveLine(-1);
  lists[0]->SetLineColorAt(9, Color(1, 1, 1));  // past the end: ignored
  // Colouring by text matches a row in the third column, and the first column's line at the same
  // index gets the colour too.
  lists[2]->SetLineColorByText(L"-", Color(1, 2, 3));
  EXPECT_EQ(lists[0]->mLineColors[0], Color(1, 2, 3));
  // Clearing the middle column clears the whole chain.
  lists[1]->RemoveAll();
  EXPECT_EQ(lists[0]->LineCount(), 0);
  EXPECT_EQ(lists[2]->LineCount(), 0);
}

TEST_F(Lists, SortKeysPadNumbersAndChainTheColumns) {
  // Cutting the link after the middle column limits the sort keys to the first two columns.
  lists[1]->mNext = nullptr;
  for (const wchar_t* text : {L"9", L"100", L"10"}) lists[0]->InsertLine(text, false);
  // With 3 places, "9" is padded to "009" and the next column's text "c" is appended, giving
  // "009c". mSortFromChild puts the following column's text first instead, giving "c009".
  lists[0]->mMaxNumericPlaces = 3;
  for (int i = 0; i < 3; ++i) lists[1]->ReplaceLine(i, std::wstring(1, wchar_t(L'c' - i)));
  EXPECT_EQ(lists[0]->SortKey(0), L"009c");
  lists[0]->mSortFromChild = true;
  EXPECT_EQ(lists[0]->SortKey(0), L"c009");
  lists[0]->mSortFromChild = false;
  // Numeric padding sorts 9, 10, 100 instead of text order. The second column's rows move with
  // them, so c, b, a (belonging to 9, 100, 10) become c, a, b.
  lists[0]->Sort(true);
  EXPECT_EQ(lists[0]->mLines, (std::vector<std::wstring>{L"9", L"10", L"100"}));
  EXPECT_EQ(lists[1]->mLines, (std::vector<std::wstring>{L"c", L"a", L"b"}));
  lists[0]->Sort(false);
  EXPECT_EQ(lists[0]->mLines, (std::vector<std::wstring>{L"100", L"10", L"9"}));
}

// The order the adjacent-swap sort gives: passes over 0..n-2, 0..n-3 and so on.
std::vector<size_t> BubbleOrder(std::vector<std::wstring> keys, bool ascending) {
  std::vector<size_t> order(keys.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = i;
  for (size_t end = keys.size(); end > 1; --end) {
    for (size_t j = 0; j + 1 < end; ++j) {
      const bool swap = ascending ? keys[j] > keys[j + 1] : keys[j] < keys[j + 1];
      if (swap) {
        std::swap(keys[j], keys[j + 1]);
        std::swap(order[j], order[j + 1]);
      }
    }
  }
  return order;
}

TEST_F(Lists, SortMatchesTheAdjacentSwapModel) {
  // A fixed seed makes the 60 random rows the same on every run.
  vorna::srand(1234);
  for (bool fromChild : {false, true}) {
    for (bool ascending : {true, false}) {
      lists[0]->RemoveAll();
      // Few distinct keys, so that many rows tie; the third column's colour names each row.
      for (int i = 0; i < 60; ++i) lists[0]->InsertLine(std::to_wstring(vorna::rand() % 7), false);
      for (int i = 0; i < 60; ++i) {
        lists[1]->ReplaceLine(i, std::wstring(1, wchar_t(L'a' + vorna::rand() % 3)));
        lists[2]->ReplaceLine(i, L"x");
        // The red channel equals the starting row, so after the sort it shows where each row came
        // from.
        lists[2]->SetLineColorAt(i, Color(i, 0, 0));
      }
      lists[0]->mSortFromChild = fromChild;
      std::vector<std::wstring> keys, firstColumn;
      for (int i = 0; i < 60; ++i) {
        // Keys are read before sorting, with the same mSortFromChild setting the sort will use.
        keys.push_back(lists[0]->SortKey(i));
        firstColumn.push_back(lists[0]->GetLine(i));
      }
      const std::vector<size_t> order = BubbleOrder(keys, ascending);
      lists[0]->Sort(ascending);
      for (size_t i = 0; i < order.size(); ++i) {
        EXPECT_EQ(lists[2]->mLineColors[i].mRed, int(order[i])) << fromChild << ascending << i;
        EXPECT_EQ(lists[0]->mLines[i], firstColumn[order[i]]);
      }
    }
  }
}

TEST_F(Lists, PointerHighlightsTheLineInEveryColumn) {
  for (int i = 0; i < 5; ++i) lists[0]->InsertLine(L"row", false);
  manager.MouseMove(70, 4 + 2 * 13 + 5);  // line 2 of the middle column
  for (ListWidget* list : lists) EXPECT_EQ(list->mHiliteIdx, 2);
  EXPECT_EQ(recorder.log, (Log{"Hilite(0,-1,2)", "Hilite(1,-1,2)", "Hilite(2,-1,2)"}));
  EXPECT_EQ(app.mCursors.back(), CURSOR_HAND);
  recorder.log.clear();
  // A double press in the middle column reports a single click carrying count 2, from that column
  // only.
  manager.MouseDown(70, 35, 2);
  manager.MouseUp(70, 35, 2);
  EXPECT_EQ(recorder.log, (Log{"Click(1,2,2)"}));
  recorder.log.clear();
  // Five lines end at y 69, so y 95 is below them. The highlight clears and the cursor returns to
  // the pointer.
  manager.MouseMove(70, 95);  // below the last line
  for (ListWidget* list : lists) EXPECT_EQ(list->mHiliteIdx, -1);
  EXPECT_EQ(app.mCursors.back(), CURSOR_POINTER);
  manager.MouseMove(10, 4 + 13);
  recorder.log.clear();
  manager.MouseLeftWindow(0, 0);
  EXPECT_EQ(recorder.log, (Log{"Hilite(0,1,-1)", "Hilite(1,1,-1)", "Hilite(2,1,-1)"}));
  recorder.log.clear();
  // Removing a column from the manager tells its listener that it has been detached.
  manager.RemoveWidget(lists[2]);
  EXPECT_EQ(recorder.log, (Log{"Detached(2)"}));
  manager.AddWidget(lists[2]);
}

TEST_F(Lists, ScrollBarFollowsTheLines) {
  // The first list is the bar's listener, so moving the bar scrolls the list.
  ScrollbarWidget* bar = Own<ScrollbarWidget>(9, lists[0]);
  bar->SetBarRect(180, 0, 16, 100);
  manager.AddWidget(bar);
  lists[0]->mScrollbar = bar;
  lists[0]->Resize(0, 0, 60, 100);
  // The page is the height minus 8 pixels of margin, divided by the 13-pixel line height:
  // (99-8)/13 = 91/13.
  lists[0]->Resize(0, 0, 60, 99);
  EXPECT_DOUBLE_EQ(bar->mPageSize, 91.0 / 13);
  for (int i = 0; i < 30; ++i) lists[0]->InsertLine(std::to_wstring(i), true);
  EXPECT_EQ(bar->mMaxValue, 30);
  manager.SetFocus(lists[0]);
  // One wheel step down on the focused list scrolls 5 lines. The bar passes the value to the list,
  // and the list passes it along the chain.
  manager.MouseWheel(-1);
  EXPECT_EQ(bar->mValue, 5);
  // The bar tells the list, which passes the position along the chain.
  EXPECT_EQ(lists[0]->mPosition, 5);
  EXPECT_EQ(lists[2]->mPosition, 5);
  manager.MouseWheel(1);
  EXPECT_EQ(lists[1]->mPosition, 0);
  // A wheel step of 0 leaves the value at 0.
  manager.MouseWheel(0);
  EXPECT_EQ(bar->mValue, 0);
  // Reordering the first list keeps its companions in front of it.
  manager.SendToBack(lists[0]);
  EXPECT_TRUE(manager.IsDrawnBelow(lists[0], bar));
  EXPECT_TRUE(manager.IsDrawnBelow(lists[0], lists[1]));
  // Emptying the list drops the maximum to 0, which disables the bar.
  lists[0]->RemoveAll();
  EXPECT_EQ(bar->mMaxValue, 0);
  EXPECT_TRUE(bar->mDisabled);
}

TEST_F(Lists, MeasuresAndSelection) {
  // An empty list's preferred width is the 16-pixel allowance. With lines it is the widest text
  // plus 16, and with FixedFont "abcdef" is 36 wide.
  EXPECT_EQ(lists[0]->PreferredWidth(), 16);
  lists[0]->InsertLine(L"abc", false);
  lists[0]->InsertLine(L"abcdef", false);
  EXPECT_EQ(lists[0]->PreferredWidth(), 36 + 16);
  // Content height is the line count times the item height plus 8: 2*13+8 = 34, and 2*20+8 = 48
  // once the item height is 20.
  EXPECT_EQ(lists[0]->ContentHeight(), 2 * 13 + 8);
  lists[0]->mItemHeight = 20;
  EXPECT_EQ(lists[0]->ContentHeight(), 48);
  // Selecting in the last column selects the same index in every column.
  lists[2]->SelectLine(1);
  for (ListWidget* list : lists) EXPECT_EQ(list->mSelectIdx, 1);
  // IndexOfLine matches whole texts only, so a prefix returns -1.
  EXPECT_EQ(lists[0]->IndexOfLine(L"abcdef"), 1);
  EXPECT_EQ(lists[0]->IndexOfLine(L"abcd"), -1);
}

// Collects every value the slider reports.
struct SliderRecorder : SliderListener {
  void OnSliderValue(int, double value) override { values.push_back(value); }
  std::vector<double> values;
};

class Sliders : public ::testing::Test, public ManagerFixture {
 protected:
  // A horizontal slider of 110 by 20 at (0, 0) with a thumb 10 pixels wide.
  void SetUp() override {
    thumb.mWidth = 10;
    thumb.mHeight = 20;
    track.mWidth = 30;
    track.mHeight = 8;
    // Slider reporting to the recorder with id 4; its travel depends on the thumb image's width.
    slider = Own<Slider>(&track, &thumb, 4, &recorder);
    slider->Resize(0, 0, 110, 20);
    manager.AddWidget(slider);
  }
  void TearDown() override { manager.RemoveAllWidgets(false, false); }
  Image track, thumb;
  SliderRecorder recorder;
  Slider* slider = nullptr;
};

TEST_F(Sliders, PressingTheTrackJumpsAndTellsOnRelease) {
  // A press on the track off the thumb jumps the value to x divided by the slider width, 55/110 =
  // 0.5. The listener hears it only on release.
  manager.MouseDown(55, 10, 1);  // half of 110, off the thumb at 0..10
  EXPECT_DOUBLE_EQ(slider->mValue, 0.5);
  EXPECT_TRUE(recorder.values.empty());
  manager.MouseUp(55, 10, 1);
  EXPECT_EQ(recorder.values, std::vector<double>{0.5});
  slider->SetValue(0);
  manager.MouseDown(27, 10, 1);  // a quarter... of 110 is 27.5
  EXPECT_DOUBLE_EQ(slider->mValue, 27.0 / 110);
  // SetValue clamps to the range 0..1, so 7 becomes 1.
  slider->SetValue(7);
  EXPECT_EQ(slider->mValue, 1);
  manager.MouseUp(27, 10, 1);
}

TEST_F(Sliders, DraggingTheThumb) {
  // Over the thumb the cursor shows dragging.
  manager.MouseMove(5, 10);
  EXPECT_EQ(app.mCursors.back(), CURSOR_DRAGGING);
  // The press point sits 5 pixels into the thumb, so a move to x 55 puts the thumb's left edge at
  // 50. That gives 50/(110-10) = 0.5.
  manager.MouseDown(5, 10, 1);  // 5 pixels into the thumb
  manager.MouseMove(55, 10);
  manager.MouseMove(55, 12);   // no change: not told again
  manager.MouseMove(500, 10);  // clamped
  manager.MouseUp(500, 10, 1);
  // A move that leaves the value unchanged is not reported, but the release reports the final
  // value again, hence the second 1.
  EXPECT_EQ(recorder.values, (std::vector<double>{0.5, 1, 1}));
  EXPECT_EQ(app.mCursors.back(), CURSOR_POINTER);
}

TEST_F(Sliders, ThumbAsLongAsTheTrackKeepsTheValue) {
  // A thumb as wide as the slider leaves no travel, so dragging keeps 0.3 and the release reports
  // it.
  thumb.mWidth = 110;
  slider->SetValue(0.3);
  manager.MouseDown(40, 10, 1);
  manager.MouseMove(90, 10);
  EXPECT_DOUBLE_EQ(slider->mValue, 0.3);
  manager.MouseUp(90, 10, 1);
  EXPECT_EQ(recorder.values, std::vector<double>{0.3});
}

}  // namespace
}  // namespace Lark
