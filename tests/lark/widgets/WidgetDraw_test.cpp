#include <gtest/gtest.h>

#include "lark/graphics/DDImage.h"
#include "lark/graphics/MemoryImage.h"
#include "platform/MemoryDisplay.h"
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

// A marked area alone draws the widgets it touches, clipped to it. A hidden widget waiting dirty
// (a hidden shade recoloured: it is not drawn, and showing it marks it again) does not turn that
// into whole draws of the widgets under the area.
TEST_F(ScreenDraw, AMarkedAreaIsDrawnByItselfWhileAHiddenWidgetWaitsDirty) {
  top->SetVisible(false);
  manager.DrawScreen();
  top->mDirty = true;
  Take();
  std::vector<Rect> clips;
  for (LogWidget* widget : {back, panel})
    widget->mOnDraw = [&clips](LogWidget*, Graphics* g) { clips.push_back(g->mClipRect); };
  manager.InvalidateArea({30, 40, 10, 10});
  EXPECT_TRUE(manager.DrawScreen());
  EXPECT_EQ(Take(), (Log{"back:Draw(0,0)", "panel:Draw(10,20)", "child:Draw(15,26)"}));
  EXPECT_EQ(clips, (std::vector<Rect>{{30, 40, 10, 10}, {30, 40, 10, 10}}));
  EXPECT_FALSE(back->mDirty);
  EXPECT_FALSE(manager.DrawScreen()) << "the area is drawn once";
  for (LogWidget* widget : {back, panel}) widget->mOnDraw = nullptr;
}

// A widget that resets its clip to fill the whole screen (a modal screen's shade) fills only the
// marked area when that is drawn by itself: outside it nothing below was drawn again, and a
// translucent fill there would blend over its own last picture, darker with every redraw. A
// whole draw still fills everything.
TEST_F(ScreenDraw, AWidgetThatResetsItsClipStaysInsideAMarkedArea) {
  screen.Clear();
  top->mOnDraw = [](LogWidget*, Graphics* g) {
    g->ResetClip();
    g->SetColor(Color(0, 0, 0, 128));
    g->FillRect(-150, -150, 200, 200);
  };
  const auto shaded = [this](int x, int y) { return (screen.GetBits()[y * 200 + x] >> 24) != 0; };
  manager.InvalidateArea({150, 150, 10, 10});
  EXPECT_TRUE(manager.DrawScreen());
  EXPECT_TRUE(shaded(155, 155));
  EXPECT_FALSE(shaded(149, 155)) << "left of the area";
  EXPECT_FALSE(shaded(0, 0));
  top->Invalidate();
  manager.DrawScreen();
  EXPECT_TRUE(shaded(0, 0)) << "a whole draw";
  top->mOnDraw = nullptr;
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

// A surface screen is locked once around the whole draw, so every widget draws into the locked
// surface and the lock is given back at the end. When the lock fails the widgets still draw and
// nothing is unlocked that was not locked.
TEST(ScreenDrawOnSurface, TheSurfaceIsLockedForTheWholeDraw) {
  namespace dd = platform::dd;
  struct Case {
    const char* name;
    bool lockFails;
    bool lockedWhileDrawing;
  };
  for (const Case& c : {Case{"lock", false, true}, Case{"failed lock", true, false}}) {
    SCOPED_TRACE(c.name);
    dd::reset_hooks();
    std::shared_ptr<dd::Device> device;
    ASSERT_EQ(dd::find_create_function("DirectDrawCreateEx")(&device), dd::kOk);
    dd::SurfaceDesc desc;
    desc.flags = dd::kDescCaps | dd::kDescWidth | dd::kDescHeight;
    desc.caps = dd::kCapsOffscreenPlain | dd::kCapsSystemMemory;
    desc.width = desc.height = 200;
    std::shared_ptr<dd::Surface> surface;
    ASSERT_EQ(device->create_surface(desc, &surface), dd::kOk);
    DDImage screen(nullptr);
    ASSERT_EQ(screen.SetSurface(surface), dd::kOk);
    if (c.lockFails) dd::hooks().failures["Lock"] = {dd::kErrSurfaceLost, 0};

    testing::ManagerFixture fixture;
    fixture.manager.mScreenImage = &screen;
    std::vector<bool> locked;
    for (const char* name : {"back", "top"})
      fixture.Make(name, {0, 0, 100, 100})->mOnDraw = [&](LogWidget*, Graphics*) {
        locked.push_back(surface->is_locked());
      };
    EXPECT_TRUE(fixture.manager.DrawScreen());
    EXPECT_EQ(locked, std::vector<bool>(2, c.lockedWhileDrawing));
    EXPECT_FALSE(surface->is_locked());
    dd::hooks().failures.clear();
    EXPECT_EQ(surface->unlock(), dd::kErrNotLocked);
  }
  dd::reset_hooks();
}

}  // namespace
}  // namespace Lark
