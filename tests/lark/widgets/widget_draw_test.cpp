#include <gtest/gtest.h>

#include "lark/graphics/MemoryImage.h"
#include "support/lark/widgets/WidgetTestSupport.h"

namespace Lark {
namespace {

using testing::LogWidget;
using testing::ManagerFixture;
using Log = std::vector<std::string>;

// The screen draw into a 200 by 200 image: which widgets draw, where, and which flags it clears.
class ScreenDraw : public ::testing::Test, public ManagerFixture {
 protected:
  void SetUp() override {
    screen.Create(200, 200);
    manager.mScreenImage = &screen;
    back = Make("back", {0, 0, 200, 200});
    panel = Make("panel", {10, 20, 100, 100});
    child = Make("child", {5, 6, 20, 20}, panel);
    top = Make("top", {150, 150, 20, 20});
    manager.DrawScreen();
    log.clear();
  }
  Log Take() { return testing::Take(log); }
  MemoryImage screen;
  LogWidget* back = nullptr;
  LogWidget* panel = nullptr;
  LogWidget* child = nullptr;
  LogWidget* top = nullptr;
};

TEST_F(ScreenDraw, OnlyDirtyTopLevelWidgetsAreDrawn) {
  EXPECT_FALSE(manager.DrawScreen());
  EXPECT_TRUE(Take().empty());
  child->Invalidate();
  EXPECT_TRUE(panel->mDirty);
  EXPECT_TRUE(manager.DrawScreen());
  EXPECT_EQ(Take(), (Log{"panel:Draw(10,20)", "child:Draw(15,26)"}));
  EXPECT_FALSE(panel->mDirty);
  EXPECT_FALSE(child->mDirty);
  EXPECT_TRUE(manager.mDirty);  // the root's own flag is never cleared by drawing
  EXPECT_FALSE(manager.DrawScreen());
}

TEST_F(ScreenDraw, DestinationOffsetMovesEverything) {
  manager.SetMouseMapping({40, 30, 200, 200}, {0, 0, 200, 200});
  top->Invalidate();
  manager.DrawScreen();
  EXPECT_EQ(Take(), (Log{"top:Draw(110,120)"}));
}

TEST_F(ScreenDraw, HiddenAndUndrawnNodes) {
  panel->mRemoveFlags = WIDGETFLAGS_DRAW;  // the panel's own Draw is off, its child's too...
  child->mAddFlags = WIDGETFLAGS_DRAW;     // ...unless the child switches it back on
  panel->Invalidate();
  top->SetVisible(false);
  manager.DrawScreen();
  EXPECT_EQ(Take(), (Log{"back:Draw(0,0)", "child:Draw(15,26)"}));
  // DrawInto draws every visible top-level widget, dirty or not, and leaves the flags.
  Graphics g(&screen);
  manager.DrawInto(&g);
  EXPECT_EQ(Take(), (Log{"back:Draw(0,0)", "child:Draw(15,26)"}));
  EXPECT_EQ(manager.mCurrentContext, nullptr);
}

TEST_F(ScreenDraw, ContainerStateChangesStayOutOfItsChildren) {
  float childTranslation = -1;
  panel->mOnDraw = [](LogWidget*, Graphics* g) { g->Translate(1000, 0); };
  child->mOnDraw = [&](LogWidget*, Graphics* g) { childTranslation = g->mTransX; };
  panel->Invalidate();
  manager.DrawScreen();
  EXPECT_EQ(childTranslation, 15);
}

TEST_F(ScreenDraw, DeferredOverlaysDrawBeforeHigherPriorities) {
  // A layer queues overlays while the backdrop draws; the panel's priority of 1 lets the overlay
  // of priority 0 go first, the one of priority 2 waits for the end of the draw.
  back->mOnDraw = [&](LogWidget*, Graphics*) {
    manager.mDeferredOverlays.push_back({top, 2});
    manager.mDeferredOverlays.push_back({child, 0});
    manager.mLowestPendingOverlay = 0;
  };
  panel->mOverlayPriority = 1;
  manager.InvalidateAll();
  manager.DrawScreen();
  EXPECT_EQ(Take(), (Log{"back:Draw(0,0)", "child:Overlay(0,5,6)", "panel:Draw(10,20)",
                         "child:Draw(15,26)", "top:Draw(150,150)", "top:Overlay(2,150,150)"}));
  EXPECT_TRUE(manager.mDeferredOverlays.empty());
  EXPECT_EQ(manager.mLowestPendingOverlay, WidgetManager::kNoOverlay);
}

TEST_F(ScreenDraw, ClipFollowsTheFlagAndTheField) {
  Rect seen;
  child->mOnDraw = [&](LogWidget*, Graphics* g) { seen = g->mClipRect; };
  panel->Invalidate();
  manager.DrawScreen();
  EXPECT_EQ(seen, Rect(15, 26, 20, 20));
  child->mClip = false;
  panel->Invalidate();
  manager.DrawScreen();
  EXPECT_EQ(seen, Rect(10, 20, 100, 100));
}

}  // namespace
}  // namespace Lark
