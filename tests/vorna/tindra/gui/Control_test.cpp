/*
 * Checks Control's geometry setters and their adjust and changed hooks, hit testing by rectangle,
 * mask and animation, moving children between parents, destruction, vitality observers, tree
 * update and draw, mouse hooks, property binding and visibility effects. Recorder writes every
 * hook into a shared log as "tag:hook", so one log shows the interleaved order across a parent and
 * its children, and Take drains it between steps. Tree tests add the root's widget to a
 * ManagerFixture manager, whose UpdateOnce and DrawInto walk the controls. The binding tests
 * create a StandardManagers first, so the property managers exist before any named control is
 * built.
 */
#include "vorna/tindra/gui/Control.h"

#include <gtest/gtest.h>

#include <boost/make_shared.hpp>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "lark/graphics/Graphics.h"
#include "lark/graphics/MemoryImage.h"
#include "support/lark/widgets/WidgetTestSupport.h"
#include "support/vorna/properties/StandardManagers.h"
#include "vorna/properties/Properties.h"
#include "vorna/properties/PropertyNames.h"
#include "vorna/tindra/a3d/AnimationRender.h"
#include "vorna/tindra/a3d/scene_fixture.h"
#include "vorna/tindra/gui/ControlPropertyHolder.h"

namespace vorna::tindra {
namespace {

using Lark::testing::Take;
using ControlLog = std::vector<std::string>;
using testing_support::StandardManagers;

// A control that writes its hooks into a log as "name:hook".
class Recorder : public Control {
 public:
  // An empty name binds no properties, so a Recorder starts at (0, 0) with a 0 by 0 size, as
  // AnUnnamedControlBindsNothing shows for a plain Control.
  Recorder(ControlLog* log, std::string tag, Control* parent = nullptr)
      : Control(parent, "", kLangPropertyManagerId), log_(log), tag_(std::move(tag)) {}
  ~Recorder() override = default;

  // dt is logged in whole milliseconds; the manager's update step shows as "update 10".
  void on_update(float dt) override { add("update " + std::to_string(int(dt * 1000))); }
  void on_draw(Lark::Graphics*) override { add("draw"); }
  void on_child_added() override { add("child_added"); }
  void on_attached() override { add("attached"); }
  void on_detached() override { add("detached"); }
  // Each request is logged; with pin_position it is rewritten to the current position, so the
  // setter sees no change and skips on_position_changed.
  void adjust_position(math::Point2<int>& p) override {
    add("adjust_position");
    if (pin_position) p = position();
  }
  void on_position_changed() override { add("position_changed"); }
  // The size arrives here already clamped: a requested width of -5 is logged as 0.
  void adjust_dimensions(math::Dimensions2<int>& d) override {
    add("adjust_dimensions " + std::to_string(d.width) + "," + std::to_string(d.height));
    if (pin_dimensions) d = dimensions();
  }
  void on_dimensions_changed() override { add("dimensions_changed"); }
  void on_visibility_changed() override { add("visibility_changed"); }
  void on_enabled_changed() override { add("enabled_changed"); }
  void on_cursor_enter() override { add("enter"); }
  void on_cursor_leave() override { add("leave"); }
  void on_select_press(int, int) override { add("select_press"); }
  void on_select_release(int, int) override { add("select_release"); }
  void on_select_double_press(int, int) override { add("select_double_press"); }
  void on_context_press(int, int) override { add("context_press"); }
  void on_context_release(int, int) override { add("context_release"); }
  void on_context_double_press(int, int) override { add("context_double_press"); }

  void add(const std::string& what) { log_->push_back(tag_ + ":" + what); }

  // Tests switch these on to make the adjust hooks turn every request back to the current value.
  bool pin_position = false;
  bool pin_dimensions = false;

 private:
  // Not owned. Each test declares its log before its recorders, so the log outlives every hook
  // call made while they are destroyed.
  ControlLog* log_;
  std::string tag_;
};

TEST(Control, SettersCallTheGeometryHooksOnlyForARealChange) {
  ControlLog log;
  Recorder c(&log, "c");
  // These equal a fresh control's values, so neither the adjust nor the changed hooks run.
  c.set_position({0, 0});
  c.set_dimensions({0, 0});
  EXPECT_TRUE(log.empty()) << "the current values change nothing";

  c.set_position({3, 4});
  // The negative width is clamped to 0 before adjust_dimensions sees it, which logs "0,10".
  c.set_dimensions({-5, 10});
  EXPECT_EQ(c.position(), math::Point2<int>(3, 4));
  EXPECT_EQ(c.dimensions(), math::Dimensions2<int>(0, 10));
  EXPECT_EQ(Take(log), (ControlLog{"c:adjust_position", "c:position_changed",
                                   "c:adjust_dimensions 0,10", "c:dimensions_changed"}));

  // -1 clamps to 0 as well, giving (0, 10), the current size, so not even adjust_dimensions is
  // called.
  c.set_dimensions({-1, 10});
  EXPECT_TRUE(log.empty()) << "(-1, 10) is (0, 10), the current size";

  // With both pins on, the adjust hooks still run and log the raw 7,7 request, but they turn it
  // back to the current value, so no changed hook follows.
  c.pin_position = c.pin_dimensions = true;
  c.set_position({9, 9});
  c.set_dimensions({7, 7});
  EXPECT_EQ(c.position(), math::Point2<int>(3, 4));
  EXPECT_EQ(c.dimensions(), math::Dimensions2<int>(0, 10));
  EXPECT_EQ(Take(log), (ControlLog{"c:adjust_position", "c:adjust_dimensions 7,7"}))
      << "a request adjusted back to the current value changes nothing";
}

TEST(Control, HitTestCoversTheRectangleOnEveryAncestor) {
  ControlLog log;
  Recorder parent(&log, "p");
  parent.set_position({100, 50});
  parent.set_dimensions({40, 30});
  Recorder child(&log, "c", &parent);
  // The child's position is relative to the parent at (100, 50), so the child covers x 130 to 149
  // and y 70 to 89; a child hit also needs the point inside the parent's x 100 to 139 and y 50 to
  // 79.
  child.set_position({30, 20});
  child.set_dimensions({20, 20});  // reaches past the parent's right and bottom edges

  struct Case {
    math::Point2<int> point;
    bool parent_hit;
    bool child_hit;
  };
  const Case cases[] = {
      {{100, 50}, true, false},   // the parent's top-left corner
      {{139, 79}, true, true},    // the last pixel of the parent, inside the child
      {{140, 50}, false, false},  // x = left + width is outside
      {{100, 80}, false, false},  // y = top + height is outside
      {{130, 70}, true, true},    // the child's top-left corner
      {{145, 75}, false, false},  // on the child, outside the parent
      {{99, 60}, false, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(parent.hit_test(c.point), c.parent_hit) << c.point.x << "," << c.point.y;
    EXPECT_EQ(child.hit_test(c.point), c.child_hit) << c.point.x << "," << c.point.y;
  }
}

// The 4 by 4 mask is read one pixel per control pixel from the control's corner (10, 10): the
// transparent first pixel misses at (10, 10), (13, 13) is the mask's last pixel, and (14, 10) lies
// past the mask although it is inside the 8 by 8 control.
TEST(Control, HitMaskMissesTransparentPixelsAndPointsBeyondIt) {
  Control c;
  c.set_position({10, 10});
  c.set_dimensions({8, 8});
  Lark::MemoryImage mask;
  mask.Create(4, 4);
  uint32_t* bits = mask.GetBits();
  for (int i = 0; i < 16; ++i) bits[i] = 0xFF00FF00u;
  bits[0] = 0x00FFFFFFu;  // transparent top-left pixel
  mask.MarkBitsChanged();
  c.set_hit_mask(&mask);
  EXPECT_FALSE(c.hit_test({10, 10}));
  EXPECT_TRUE(c.hit_test({11, 10}));
  EXPECT_TRUE(c.hit_test({13, 13}));
  EXPECT_FALSE(c.hit_test({14, 10})) << "inside the control but beyond the mask";
  c.set_hit_mask(nullptr);
  // Without a mask, the plain rectangle test applies again and the corner hits.
  EXPECT_TRUE(c.hit_test({10, 10}));
}

// The animation's box at the render's time bounds the hit; inside it the animation's pixel
// decides. A hit mask, when there is one, is asked instead.
TEST(Control, HitAnimationMissesBeyondItsBoxAndOnClearPixels) {
  Control c;
  c.set_position({20, 30});
  c.set_dimensions({50, 50});
  // Animation coordinates start at the control's corner (20, 30), so the 10 by 10 box covers x 20
  // to 29 and y 30 to 39; (30, 35) and (25, 40) fall just past it.
  struct Case {
    uint32_t colour;
    math::Point2<int> point;
    bool hit;
  } cases[] = {
      {0xFF112233, {25, 35}, true},  {0xFF112233, {29, 39}, true},
      {0xFF112233, {30, 35}, false},  // the box is 10 wide
      {0xFF112233, {25, 40}, false},  // and 10 high
      {0x00112233, {25, 35}, false},  // a clear pixel
  };
  for (const Case& k : cases) {
    // Each case builds a new render and animation, so only this case's colour decides the pixel
    // test.
    auto render = boost::make_shared<a3d::AnimationRender>();
    render->set_animation(boost::make_shared<a3d::Animation>());
    // A quad covering (0, 0)..(10, 10) of the animation's own coordinates.
    render->animation->add_object(
        anim_test::quad_object(0.5f, -10.5f, 10, 0, anim_test::texture(4, 4, k.colour)));
    // This is the box the hit is measured against: the quad spans (0, 0) to (10, 10) of the
    // animation.
    EXPECT_EQ(render->bounding_rect(), math::BoundsF(0, 0, 10, 10));
    c.set_hit_animation(render);
    EXPECT_EQ(c.hit_test(k.point), k.hit) << k.point.x << "," << k.point.y << " " << k.colour;
  }
  // The last case's animation, with its clear pixel, is still set, and (60, 60) lies outside its
  // box, so it misses.
  EXPECT_FALSE(c.hit_test({60, 60}));
  Lark::MemoryImage mask;
  mask.Create(50, 50);
  std::fill_n(mask.GetBits(), 50 * 50, 0xFFFFFFFFu);
  mask.MarkBitsChanged();
  // A fully opaque 50 by 50 mask over the whole control takes precedence over the animation, so
  // the same point now hits.
  c.set_hit_mask(&mask);
  EXPECT_TRUE(c.hit_test({60, 60})) << "the mask first";
  c.set_hit_mask(nullptr);
  c.set_hit_animation(nullptr);
  // With both cleared, (60, 60) is inside the 50 by 50 rectangle from (20, 30).
  EXPECT_TRUE(c.hit_test({60, 60}));
  // A render with no animation reports an empty BoundsF.
  EXPECT_EQ(a3d::AnimationRender().bounding_rect(), math::BoundsF());
}

TEST(Control, AddChildMovesItBetweenParentsInOrder) {
  ControlLog log;
  Recorder a(&log, "a");
  Recorder b(&log, "b");
  Recorder child(&log, "child", &a);
  // The child is still being built when its base attaches it: its own hook is not reached yet.
  EXPECT_EQ(Take(log), (ControlLog{"a:child_added"}));
  EXPECT_EQ(child.parent(), &a);
  EXPECT_EQ(child.widget()->mParent, a.widget());

  // Moving an attached child first detaches it from a, logging its detached hook, then b's
  // child_added, then the child's attached; a's widget is left with no children.
  b.add_child(&child);
  EXPECT_EQ(Take(log), (ControlLog{"child:detached", "b:child_added", "child:attached"}));
  EXPECT_EQ(child.parent(), &b);
  EXPECT_TRUE(a.widget()->GetChildren().empty());
  EXPECT_EQ(b.widget()->GetChildren().front(), child.widget());

  // detach clears both the control's parent and the widget's mParent; the second call finds no
  // parent and logs nothing.
  child.detach();
  child.detach();
  EXPECT_EQ(Take(log), (ControlLog{"child:detached"})) << "a second detach does nothing";
  EXPECT_EQ(child.parent(), nullptr);
  EXPECT_EQ(child.widget()->mParent, nullptr);
}

TEST(Control, DestroyingAParentLeavesItsChildrenAsRoots) {
  ControlLog log;
  auto parent = std::make_unique<Recorder>(&log, "p");
  Recorder first(&log, "first", parent.get());
  Recorder second(&log, "second", parent.get());
  // A widget that belongs to no control leaves without further calls.
  Lark::Widget foreign;
  parent->widget()->AddWidget(&foreign);
  Take(log);

  // Only the children's detached hooks are logged, first then second, in the order they were
  // added; the foreign widget's parent is cleared as well, with no hook.
  parent.reset();
  EXPECT_EQ(Take(log), (ControlLog{"first:detached", "second:detached"}));
  EXPECT_EQ(first.parent(), nullptr);
  EXPECT_EQ(second.parent(), nullptr);
  EXPECT_EQ(first.widget()->mParent, nullptr);
  EXPECT_EQ(foreign.mParent, nullptr);
}

// The manager keeps the widget under the mouse in mOverWidget; destroying the root control must
// take it out of the manager's children and clear that pointer.
TEST(Control, ARootControlLeavesTheWidgetManagerWhenDestroyed) {
  Lark::testing::ManagerFixture fixture;
  auto root = std::make_unique<Control>();
  root->set_dimensions({50, 50});
  fixture.manager.AddWidget(root->widget());
  fixture.manager.MouseMove(10, 10);
  ASSERT_EQ(fixture.manager.mOverWidget, root->widget());
  root.reset();
  EXPECT_TRUE(fixture.manager.GetChildren().empty());
  EXPECT_EQ(fixture.manager.mOverWidget, nullptr);
}

// second is copied from first, and third is made from the control itself; once the control is
// destroyed, all three report it dead, and a default observer is never alive.
TEST(Control, ObserversSeeTheControlDieAndTheLastOneFreesTheBlock) {
  auto c = std::make_unique<Control>();
  VitalityObserver first(*c);
  VitalityObserver second(first);
  VitalityObserver third(*c);
  EXPECT_TRUE(first.is_alive());
  EXPECT_TRUE(third.is_alive());
  c.reset();
  EXPECT_FALSE(first.is_alive());
  EXPECT_FALSE(second.is_alive());
  EXPECT_FALSE(third.is_alive());
  EXPECT_FALSE(VitalityObserver().is_alive());
  // The sanitizers report a block freed twice or never.
}

TEST(Control, VisibilityAndEnablingCallTheirHooksOnChangeOnly) {
  ControlLog log;
  Recorder c(&log, "c");
  // These match a new control's visible and enabled defaults, so no hook runs; likewise the second
  // disable below logs nothing.
  c.set_visible(true);
  c.set_enabled(true);
  EXPECT_TRUE(log.empty());
  c.hide();
  c.disable();
  c.disable();
  EXPECT_FALSE(c.is_visible());
  EXPECT_FALSE(c.is_enabled());
  EXPECT_EQ(Take(log), (ControlLog{"c:visibility_changed", "c:enabled_changed"}));
}

TEST(Control, TheTreeUpdateSkipsDisabledControlsWhichStillDraw) {
  Lark::testing::ManagerFixture fixture;
  ControlLog log;
  Recorder root(&log, "root");
  root.set_dimensions({100, 100});
  Recorder child(&log, "child", &root);
  child.set_dimensions({10, 10});
  Recorder hidden(&log, "hidden", &root);
  hidden.set_dimensions({10, 10});
  hidden.hide();
  fixture.manager.AddWidget(root.widget());
  Take(log);

  // The enabled_changed hook from disable is drained, so only update calls are compared.
  child.disable();
  Take(log);
  // The update walks the tree but skips the disabled child, while the hidden control is still
  // updated.
  fixture.manager.UpdateOnce();
  EXPECT_EQ(Take(log), (ControlLog{"root:update 10", "hidden:update 10"}))
      << "a hidden control is updated, a disabled one is not";

  Lark::MemoryImage target;
  target.Create(200, 200);
  Lark::Graphics g(&target);
  // The draw is the reverse: the hidden control is skipped and the disabled child is drawn.
  fixture.manager.DrawInto(&g);
  EXPECT_EQ(Take(log), (ControlLog{"root:draw", "child:draw"}));
  // The root is removed before the stack controls are destroyed, so the manager holds no pointer
  // to them.
  fixture.manager.RemoveWidget(root.widget());
}

TEST(Control, MouseHooksTakeOnlySingleAndDoubleClicksOfTwoButtons) {
  ControlLog log;
  Recorder c(&log, "c");
  Lark::Widget* w = c.widget();
  struct Case {
    bool down;
    int button;
    int clicks;
    const char* hook;  // empty: none
  };
  // Buttons 0 and 1 map to the select and context hooks. A press reaches a hook with one or two
  // clicks, a release only with one click, and button 2 or a triple click reaches none.
  const Case cases[] = {
      {true, 0, 1, "c:select_press"},
      {true, 0, 2, "c:select_double_press"},
      {true, 1, 1, "c:context_press"},
      {true, 1, 2, "c:context_double_press"},
      {true, 2, 1, ""},
      {true, 0, 3, ""},
      {false, 0, 1, "c:select_release"},
      {false, 1, 1, "c:context_release"},
      {false, 0, 2, ""},
      {false, 2, 1, ""},
  };
  for (const Case& k : cases) {
    if (k.down) {
      w->MouseDown(1, 1, k.button, k.clicks);
    } else {
      w->MouseUp(1, 1, k.button, k.clicks);
    }
    // An empty hook string means the event must log nothing; Take drains the log each round, so
    // one case cannot leak into the next.
    const ControlLog expected = k.hook[0] != 0 ? ControlLog{k.hook} : ControlLog{};
    EXPECT_EQ(Take(log), expected) << k.down << " " << k.button << " " << k.clicks;
  }
  w->MouseEnter();
  w->MouseLeave();
  EXPECT_EQ(Take(log), (ControlLog{"c:enter", "c:leave"}));
}

TEST(Control, DrawAtDrawsAVisibleSubtreeWhateverTheModalFlags) {
  Lark::testing::ManagerFixture fixture;
  ControlLog log;
  Recorder root(&log, "root");
  root.set_dimensions({20, 20});
  Recorder child(&log, "child", &root);
  child.set_dimensions({5, 5});
  fixture.manager.AddWidget(root.widget());
  // A modal widget above whose flags draw nothing below it.
  Lark::Widget modal;
  fixture.manager.AddWidget(&modal);
  // The modal's pair removes the draw flag below it, which would keep the manager from drawing the
  // root.
  fixture.manager.PushModal(&modal, Lark::FlagsPair{0, Lark::WIDGETFLAGS_DRAW});
  Take(log);

  Lark::MemoryImage target;
  target.Create(64, 64);
  Lark::Graphics g(&target);
  g.Translate(3, 3);
  // Drawn at (30, 40) on a graphics already translated by 3, draw_at still draws root and child,
  // then restores the caller's translation and clip and leaves the root's add flags at 0.
  root.draw_at(&g, 30, 40);
  EXPECT_EQ(Take(log), (ControlLog{"root:draw", "child:draw"}));
  EXPECT_EQ(g.mTransX, 3.0f) << "the caller's translation comes back";
  EXPECT_EQ(g.mClipRect.mWidth, 64) << "and its clip";
  EXPECT_EQ(root.widget()->mAddFlags, 0);

  root.hide();
  Take(log);
  // A hidden root draws nothing, not even through draw_at.
  root.draw_at(&g, 0, 0);
  EXPECT_TRUE(log.empty());
  // The modal is popped and both widgets removed before the stack objects are destroyed.
  fixture.manager.PopModal(&modal);
  fixture.manager.RemoveWidget(&modal);
  fixture.manager.RemoveWidget(root.widget());
}

// ---- Binding the properties ------------------------------------------------------------------

TEST(ControlBinding, ASingleInstanceControlCreatesAndFollowsItsProperties) {
  StandardManagers managers;
  // A named, single-instance control creates position and dimensions properties with the defaults
  // "0; 0" and "50; 50", and takes the 50 by 50 size from them.
  Control c("root/screen/panel", kLangPropertyManagerId);
  EXPECT_EQ(c.position(), math::Point2<int>(0, 0));
  EXPECT_EQ(c.dimensions(), math::Dimensions2<int>(50, 50));
  EXPECT_EQ(StandardManagers::value(false, "root/screen/panel", "position"), "0; 0");
  EXPECT_EQ(StandardManagers::value(false, "root/screen/panel", "dimensions"), "50; 50");
  ASSERT_NE(c.property_holder(), nullptr);
  EXPECT_FALSE(c.is_multi_instance());
  EXPECT_EQ(StandardManagers::value(true, "root/screen/panel", "multi_instances"), "false")
      << "the flag is read from the common file";
  // The manager selected with false holds no multi_instances entry; the flag is only found in the
  // one selected with true.
  EXPECT_EQ(StandardManagers::value(false, "root/screen/panel", "multi_instances"), "(none)");

  properties::Properties* node =
      StandardManagers::manager(false)->find_properties("root/screen/panel");
  // Setting the property strings moves and resizes the control at once, because its holder keeps
  // it bound.
  node->find_property("position")->set_value("30; 40");
  node->find_property("dimensions")->set_value("120; 80");
  EXPECT_EQ(c.position(), math::Point2<int>(30, 40));
  EXPECT_EQ(c.dimensions(), math::Dimensions2<int>(120, 80));
}

TEST(ControlBinding, StoredValuesApplyAtConstruction) {
  StandardManagers managers;
  // Values stored before construction replace the defaults: the control starts at (5, 6) and 70 by
  // 20, and the parent argument still attaches it.
  StandardManagers::put(false, "root/b", {{"position", "5; 6"}, {"dimensions", "70; 20"}});
  Control parent;
  Control c(&parent, "root/b", kLangPropertyManagerId);
  EXPECT_EQ(c.position(), math::Point2<int>(5, 6));
  EXPECT_EQ(c.dimensions(), math::Dimensions2<int>(70, 20));
  EXPECT_EQ(c.parent(), &parent);
}

TEST(ControlBinding, AMultiInstanceControlReadsOnceAndStaysUnbound) {
  StandardManagers managers;
  // With multi_instances "true", the control reads position "9; 8" once, writes the missing size
  // as "0; 0" rather than 50 by 50, and keeps no holder.
  StandardManagers::put(true, "root/cell", {{"multi_instances", "true"}});
  StandardManagers::put(true, "root/cell", {{"position", "9; 8"}});
  Control c("root/cell", kCommonPropertyManagerId);
  EXPECT_TRUE(c.is_multi_instance());
  EXPECT_EQ(c.property_holder(), nullptr);
  EXPECT_EQ(c.position(), math::Point2<int>(9, 8));
  EXPECT_EQ(c.dimensions(), math::Dimensions2<int>(0, 0));
  EXPECT_EQ(StandardManagers::value(true, "root/cell", "dimensions"), "0; 0");
  StandardManagers::manager(true)
      ->find_properties("root/cell")
      ->find_property("position")
      ->set_value("1; 1");
  // The change of the stored position never reaches the control.
  EXPECT_EQ(c.position(), math::Point2<int>(9, 8)) << "no binding remains";
}

TEST(ControlBinding, AnUnnamedControlBindsNothing) {
  StandardManagers managers;
  // An empty name with a null parent creates no holder and leaves the 0 by 0 start size, not the
  // 50 by 50 of a bound control.
  Control c(nullptr, "", kLangPropertyManagerId);
  EXPECT_EQ(c.property_holder(), nullptr);
  EXPECT_EQ(c.dimensions(), math::Dimensions2<int>(0, 0));
}

TEST(ControlBinding, PropertyControlHolderTakesTheControlsValuesAsDefaults) {
  StandardManagers managers;
  Control sized;
  sized.set_dimensions({120, 40});
  // A holder over an already sized control keeps 120 by 40 and writes "120; 40" as the stored
  // value; over a 0 by 0 control it applies 50 by 50.
  PropertyControlHolder keeps(&sized, "root/sized", true);
  EXPECT_EQ(sized.dimensions(), math::Dimensions2<int>(120, 40));
  EXPECT_EQ(StandardManagers::value(true, "root/sized", "dimensions"), "120; 40");

  Control empty;
  PropertyControlHolder grows(&empty, "root/empty", false);
  EXPECT_EQ(empty.dimensions(), math::Dimensions2<int>(50, 50));
  EXPECT_FALSE(grows.is_editable()) << "not on a screen";
}

}  // namespace
}  // namespace vorna::tindra

namespace vorna::tindra {
namespace {

// An effect that runs for a number of updates and keeps the control's own update off.
class StepEffect : public VisibilityEffect {
 public:
  explicit StepEffect(ControlLog* log) : log_(log) {}
  void draw(Lark::Graphics*) override { log_->push_back("effect:draw"); }
  void update(float) override { ++steps_; }
  // Both false, so the control's own drawing and update are replaced by the effect while it plays.
  bool draws_content() override { return false; }
  bool updates_content() override { return false; }
  // Finished after the second update; start resets the count whenever the effect begins.
  bool is_finished() override { return steps_ >= 2; }
  void prepare(bool show) override { log_->push_back(show ? "prepare show" : "prepare hide"); }
  void start() override { steps_ = 0; }

 private:
  ControlLog* log_;
  int steps_ = 0;
};

TEST(Control, AHidingEffectKeepsTheControlVisibleUntilItEnds) {
  Lark::testing::ManagerFixture fixture;
  ControlLog log;
  Recorder c(&log, "c");
  c.set_dimensions({10, 10});
  Recorder child(&log, "child", &c);
  child.set_dimensions({5, 5});
  fixture.manager.AddWidget(c.widget());
  auto effect = boost::make_shared<StepEffect>(&log);
  c.set_visibility_effect(effect);
  // Setting the effect makes the control its owner.
  EXPECT_EQ(effect->owner, &c);
  Take(log);

  // hide runs prepare and the visibility hook at once, but is_visible stays true and the child
  // reports being in the effect until the effect finishes.
  c.hide();
  EXPECT_TRUE(c.is_visible()) << "visible while the effect plays";
  EXPECT_TRUE(child.in_visibility_effect());
  EXPECT_EQ(Take(log), (ControlLog{"prepare hide", "c:visibility_changed"}));
  Lark::MemoryImage target;
  target.Create(20, 20);
  Lark::Graphics g(&target);
  fixture.manager.DrawInto(&g);
  EXPECT_EQ(Take(log), (ControlLog{"effect:draw"}))
      << "the effect draws in place of the control and "
         "its children";
  // The first update advances the effect once and updates only the child; the second update
  // finishes the effect, after which the control is hidden.
  fixture.manager.UpdateOnce();
  EXPECT_EQ(Take(log), (ControlLog{"child:update 10"})) << "the control's own update is off";
  fixture.manager.UpdateOnce();
  EXPECT_FALSE(c.is_visible());
  EXPECT_FALSE(c.in_visibility_effect());
  fixture.manager.RemoveWidget(c.widget());
}

}  // namespace
}  // namespace vorna::tindra
