#include <gtest/gtest.h>

#include <map>
#include <set>

#include "support/lark/widgets/WidgetTestSupport.h"

namespace Lark {
namespace {

using testing::LogWidget;
using testing::ManagerFixture;

std::string Order(const WidgetContainer& parent) {
  std::string out;
  for (Widget* w : parent.GetChildren()) {
    if (!out.empty()) out += " ";
    out += static_cast<LogWidget*>(w)->mName;
  }
  return out;
}

class WidgetTree : public ::testing::Test, public ManagerFixture {
 protected:
  LogWidget* WithPriority(const std::string& name, int priority) {
    widgets.push_back(std::make_unique<LogWidget>(&log, name));
    widgets.back()->mZPriority = priority;
    return widgets.back().get();
  }
};

TEST_F(WidgetTree, InsertionKeepsPriorityOrderAndAddOrder) {
  // Whatever the order of the additions, the -1 child comes first and the equal ones keep the
  // order in which they were added.
  const std::vector<std::vector<std::pair<std::string, int>>> orders = {
      {{"a", 0}, {"b", 0}, {"c", 0}, {"low", -1}},
      {{"low", -1}, {"a", 0}, {"b", 0}, {"c", 0}},
      {{"a", 0}, {"low", -1}, {"b", 0}, {"c", 0}},
  };
  for (const auto& additions : orders) {
    Widget parent;
    for (const auto& [name, priority] : additions) parent.AddWidget(WithPriority(name, priority));
    EXPECT_EQ(Order(parent), "low a b c");
  }
}

TEST_F(WidgetTree, ZOrderOperationsKeepTheListSorted) {
  Widget parent;
  LogWidget* low = WithPriority("low", -1);
  LogWidget* a = WithPriority("a", 0);
  LogWidget* b = WithPriority("b", 0);
  LogWidget* c = WithPriority("c", 0);
  LogWidget* high = WithPriority("high", 1);
  for (Widget* w : {static_cast<Widget*>(high), static_cast<Widget*>(a), static_cast<Widget*>(b),
                    static_cast<Widget*>(c), static_cast<Widget*>(low)}) {
    parent.AddWidget(w);
  }
  ASSERT_EQ(Order(parent), "low a b c high");
  parent.SendToBack(c);
  EXPECT_EQ(Order(parent), "low c a b high");
  parent.BringToFront(c);
  EXPECT_EQ(Order(parent), "low a b c high");
  parent.PlaceBehind(c, a);
  EXPECT_EQ(Order(parent), "low c a b high");
  parent.PlaceInFront(c, a);
  EXPECT_EQ(Order(parent), "low a c b high");
  // A reference of a higher priority: the moved widget lands after the last child whose
  // priority is not above its own.
  parent.PlaceBehind(a, high);
  EXPECT_EQ(Order(parent), "low c b a high");
  parent.PlaceBehind(low, high);
  EXPECT_EQ(Order(parent), "low c b a high");
  // Not a child: nothing.
  LogWidget* stranger = WithPriority("stranger", 0);
  parent.BringToFront(stranger);
  EXPECT_EQ(Order(parent), "low c b a high");
  parent.RemoveAllWidgets(false, false);
}

TEST_F(WidgetTree, AddingAChildTwiceChangesAndInvalidatesNothing) {
  LogWidget* a = Make("a", {0, 0, 10, 10});
  LogWidget* b = Make("b", {5, 5, 10, 10});
  a->mDirty = b->mDirty = manager.mDirty = false;
  manager.AddWidget(a);
  EXPECT_EQ(Order(manager), "a b");
  EXPECT_FALSE(a->mDirty || b->mDirty || manager.mDirty);
}

// The invalidation fixture, bottom to top: an opaque backdrop over the whole screen, an opaque
// panel, a translucent glass on the panel, a sheet that does not paint all of its rectangle, a
// small opaque widget on top and a hidden one over everything.
class Invalidation : public WidgetTree {
 protected:
  void SetUp() override {
    Make("back", {0, 0, 200, 200});
    Make("panel", {10, 10, 40, 40});
    Make("glass", {20, 20, 20, 20})->mTranslucent = true;
    Make("sheet", {30, 30, 40, 40})->mNotOpaque = true;
    Make("top", {60, 60, 20, 20});
    Make("hidden", {0, 0, 200, 200})->mVisible = false;
    Clean();
  }
  void Clean() {
    manager.mDirty = false;
    for (auto& w : widgets) w->mDirty = false;
  }
  std::set<std::string> Dirty() {
    std::set<std::string> out;
    for (auto& w : widgets) {
      if (w->mDirty) out.insert(w->mName);
    }
    return out;
  }
  LogWidget* Named(const std::string& name) {
    for (auto& w : widgets) {
      if (w->mName == name) return w.get();
    }
    return nullptr;
  }
};

TEST_F(Invalidation, DirtyFlagsReachWhatOverlaps) {
  struct Case {
    std::string target;
    bool withOverlaps;
    std::set<std::string> dirty;
  };
  const Case cases[] = {
      // Opaque: the visible widgets above that overlap it, none below.
      {"panel", false, {"panel", "glass", "sheet", "top"}},
      // Translucent: also those below, down to the opaque panel that covers it (and what the
      // panel's redraw reaches above it).
      {"glass", false, {"panel", "glass", "sheet", "top"}},
      {"sheet", false, {"sheet", "top"}},
      {"top", false, {"top"}},
      // Overlap form: the panel does not cover the sheet, so the search goes on to the backdrop,
      // whose redraw brings along everything above it that it overlaps.
      {"sheet", true, {"back", "panel", "glass", "sheet", "top"}},
      {"top", true, {"back", "panel", "glass", "sheet", "top"}},
      // The panel covers the glass: the backdrop stays clean.
      {"glass", true, {"panel", "glass", "sheet", "top"}},
  };
  for (const Case& c : cases) {
    Clean();
    if (c.withOverlaps) {
      Named(c.target)->InvalidateWithOverlaps();
    } else {
      Named(c.target)->Invalidate();
    }
    EXPECT_EQ(Dirty(), c.dirty) << c.target << (c.withOverlaps ? " with overlaps" : "");
    EXPECT_TRUE(manager.mDirty);
  }
}

TEST_F(Invalidation, NestedChangesMarkTheTopLevelAncestor) {
  LogWidget* child = Make("child", {1, 1, 5, 5}, Named("top"));
  Clean();
  child->Invalidate();
  EXPECT_EQ(Dirty(), (std::set<std::string>{"child", "top"}));
  EXPECT_TRUE(manager.mDirty);
}

TEST_F(WidgetTree, MovingAWidgetRedrawsWhatLiesAboveItsNewArea) {
  // The mover goes under the cover: the cover must be drawn again after the mover, or the
  // mover's redraw would paint over it.
  LogWidget* mover = Make("mover", {0, 0, 10, 10});
  LogWidget* cover = Make("cover", {90, 90, 30, 30});
  mover->mDirty = cover->mDirty = false;
  mover->Move(100, 100);
  EXPECT_TRUE(mover->mDirty);
  EXPECT_TRUE(cover->mDirty);
  EXPECT_EQ(mover->GetRect(), Rect(100, 100, 10, 10));
}

TEST_F(Invalidation, HidingAndRemovingRepaintWhatWasBelow) {
  Named("top")->SetVisible(false);
  EXPECT_TRUE(Named("back")->mDirty);
  Clean();
  manager.RemoveWidget(Named("sheet"));
  EXPECT_TRUE(Named("back")->mDirty);
  EXPECT_EQ(Named("sheet")->mParent, nullptr);
  EXPECT_EQ(Named("sheet")->mManager, nullptr);
}

TEST_F(WidgetTree, UpdateWalkSurvivesChildrenLeavingAndReordering) {
  struct Case {
    std::string what;
    std::function<void(WidgetContainer*, LogWidget*)> action;
  };
  const Case cases[] = {
      {"removes itself", [](WidgetContainer* p, LogWidget* w) { p->RemoveWidget(w); }},
      {"goes to the front", [](WidgetContainer* p, LogWidget* w) { p->BringToFront(w); }},
      {"goes to the back", [](WidgetContainer* p, LogWidget* w) { p->SendToBack(w); }},
  };
  for (const Case& c : cases) {
    LogWidget* parent = Make("parent-" + c.what, {0, 0, 100, 100});
    Make("a", {}, parent);
    LogWidget* b = Make("b", {}, parent);
    Make("c", {}, parent);
    b->mOnUpdate = [&, parent](LogWidget* self) { c.action(parent, self); };
    log.clear();
    manager.UpdateOnce();
    std::erase_if(log, [](const std::string& entry) { return !entry.ends_with(":Update"); });
    EXPECT_EQ(log, (std::vector<std::string>{"parent-" + c.what + ":Update", "a:Update", "b:Update",
                                             "c:Update"}))
        << c.what;
    manager.RemoveWidget(parent);
  }
}

TEST_F(WidgetTree, FlagMasksSwitchUpdateAndInvalidation) {
  LogWidget* frozen = Make("frozen", {0, 0, 50, 50});
  frozen->mRemoveFlags = WIDGETFLAGS_UPDATE;
  LogWidget* inner = Make("inner", {0, 0, 5, 5}, frozen);
  LogWidget* thawed = Make("thawed", {0, 0, 5, 5}, frozen);
  thawed->mAddFlags = WIDGETFLAGS_UPDATE;
  LogWidget* busy = Make("busy", {100, 100, 20, 20});
  busy->mAddFlags = WIDGETFLAGS_MARK_DIRTY;
  log.clear();
  frozen->mDirty = inner->mDirty = thawed->mDirty = busy->mDirty = false;
  manager.UpdateOnce();
  EXPECT_EQ(log, (std::vector<std::string>{"thawed:Update", "busy:Update"}));
  EXPECT_TRUE(busy->mDirty);  // invalidates itself on every update
  EXPECT_FALSE(inner->mDirty);
  // Update runs at most once per manager update.
  log.clear();
  ModalFlags flags;
  manager.ModalFlags(flags);
  busy->UpdateTree(flags);
  EXPECT_TRUE(log.empty());
  EXPECT_EQ(busy->mUpdateCount, 1);
}

TEST_F(WidgetTree, DetachedSubtreesAttachWithTheirParent) {
  auto& parent = *Own<LogWidget>(&log, "parent", Rect(0, 0, 50, 50));
  LogWidget* child = Make("child", {1, 1, 5, 5}, &parent);
  EXPECT_EQ(child->mManager, nullptr);
  manager.AddWidget(&parent);
  EXPECT_EQ(child->mManager, &manager);
  EXPECT_TRUE(manager.IsDrawnBelow(&parent, child));
  EXPECT_FALSE(manager.IsDrawnBelow(child, &parent));
  manager.SetFocus(child);
  log.clear();
  manager.RemoveWidget(&parent);
  EXPECT_EQ(child->mManager, nullptr);
  EXPECT_EQ(manager.mFocusWidget, nullptr);
  // The child hears its detachment from its own step and again from its parent's.
  EXPECT_EQ(log, (std::vector<std::string>{"child:LostFocus", "child:Detached", "child:Detached",
                                           "parent:Detached"}));
}

TEST(WidgetValues, ColorTableDigitsAndButtonCounts) {
  Widget w;
  w.SetColor(5, Color(1, 2, 3, 4));
  ASSERT_EQ(w.mColors.size(), 6u);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(w.mColors[size_t(i)], Color(0, 0, 0, 255));
  EXPECT_EQ(w.GetColor(5), Color(1, 2, 3, 4));
  EXPECT_EQ(w.GetColor(6), Color(0, 0, 0, 255));
  EXPECT_EQ(w.ColorOr(9, Color(7, 7, 7)), Color(7, 7, 7));
  const int rows[2][3] = {{10, 20, 30}, {40, 50, 60}};
  w.SetColorTableRGB(rows, 2);
  EXPECT_EQ(w.mColors, (std::vector<Color>{Color(10, 20, 30), Color(40, 50, 60)}));

  const std::pair<int, int> digits[] = {{0, 1},  {-7, 1},  {9, 1},          {10, 2},
                                        {99, 2}, {100, 3}, {2147483647, 10}};
  for (auto [n, count] : digits) EXPECT_EQ(w.DigitCount(n), count) << n;

  struct Mapping {
    int count, button, clicks;
  };
  const Mapping mappings[] = {{1, 0, 1}, {2, 0, 2}, {-1, 1, 1}, {-2, 1, 2}, {3, 2, 1}};
  for (const Mapping& m : mappings) {
    int button = -9, clicks = -9;
    Widget::ButtonFromCount(m.count, button, clicks);
    EXPECT_EQ(button, m.button) << m.count;
    EXPECT_EQ(clicks, m.clicks) << m.count;
  }
}

}  // namespace
}  // namespace Lark
