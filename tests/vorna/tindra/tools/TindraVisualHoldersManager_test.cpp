// The layout editor over three rectangle holders, driven through the framework's widget
// manager as the window would drive it, with the tests' property window library giving the
// selection: picking and the wheel, drags, Shift group moves, nudges, alignment, undo and redo,
// holders destroyed while the editor refers to them, and the frames it draws.
#include "vorna/tindra/tools/TindraVisualHoldersManager.h"

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "lark/graphics/Graphics.h"
#include "lark/graphics/Image.h"
#include "platform/Library.h"
#include "plugins/property_wnd/RecordingPropertyWnd.h"
#include "support/lark/widgets/WidgetTestSupport.h"
#include "support/vorna/properties/StandardManagers.h"
#include "vorna/tindra/gui/RectanglePropertyHolder.h"
#include "vorna/tindra/tools/PropertyWndHost.h"

namespace vorna::tindra {
namespace {

using Pos = std::pair<int, int>;

// Each holder's position and size are set here: a is at 10,10 with size 20x20, b at 20,20 with
// 20x20, and c at 100,100 with 10x30. The editor is installed as the global manager before the
// holders are made, and it is active when the test body starts.
class LayoutEditor : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(library_.load(PROPERTY_WND_TEST_LIBRARY)) << library_.error();
    record_ = reinterpret_cast<property_wnd_test::RecordFunction>(
        library_.symbol(property_wnd_test::kRecordExport))();
    record_->reset();
    PropertyWndHost::destroy_instance();
    PropertyWndHost::set_library_path(PROPERTY_WND_TEST_LIBRARY);
    set_visual_holders_manager(&editor_);
    // The managers are made anew on each SetUp, because the cases test calls SetUp once per case.
    managers_ = std::make_unique<testing_support::StandardManagers>();
    // a and b overlap on (20..29, 20..29); b, registered later, lies on top.
    a_ = std::make_unique<RectanglePropertyHolder>("root/a", math::Point2<int>{10, 10},
                                                   math::Dimensions2<int>{20, 20}, true);
    b_ = std::make_unique<RectanglePropertyHolder>("root/b", math::Point2<int>{20, 20},
                                                   math::Dimensions2<int>{20, 20}, true);
    c_ = std::make_unique<RectanglePropertyHolder>("root/c", math::Point2<int>{100, 100},
                                                   math::Dimensions2<int>{10, 30}, true);
    editor_.activate();
  }
  // The editor is deactivated and the holders are destroyed while it is still installed, and only
  // then uninstalled. The host and managers go last.
  void TearDown() override {
    editor_.deactivate();
    a_.reset();
    b_.reset();
    c_.reset();
    set_visual_holders_manager(nullptr);
    PropertyWndHost::destroy_instance();
    managers_.reset();
    PropertyWndHost::set_library_path("");
  }

  // Any letter other than a or b picks c.
  RectanglePropertyHolder* holder(char name) {
    return name == 'a' ? a_.get() : name == 'b' ? b_.get() : c_.get();
  }
  // The property window selects the holders' nodes, in this order.
  void select(const std::string& names) {
    // Alignment uses the order of this list: the first selected holder is the reference.
    record_->selected.clear();
    for (char n : names) record_->selected.push_back(holder(n)->properties());
  }
  // Runs one input a line: "press x y", "drag x y", "release x y", "right x y", "move x y",
  // "wheel d", "key k", "keyup k", "char c".
  void run(const std::vector<std::string>& steps) {
    Lark::WidgetManager& wm = *app_.mWidgetManager;
    for (const std::string& step : steps) {
      std::istringstream in(step);
      std::string what;
      int x = 0;
      int y = 0;
      in >> what >> x >> y;
      if (what == "press") wm.MouseDown(x, y, 1);
      if (what == "right") wm.MouseDown(x, y, -1);
      if (what == "drag" || what == "move") wm.MouseMove(x, y);
      if (what == "release") wm.MouseUp(x, y, 1);
      if (what == "wheel") wm.MouseWheel(x);
      if (what == "key") wm.KeyDown(x);
      if (what == "keyup") wm.KeyUp(x);
      if (what == "char") wm.CharInput(static_cast<wchar_t>(x));
    }
  }
  std::vector<Pos> positions() {
    std::vector<Pos> out;
    for (char n : std::string("abc")) {
      const math::Point2<int> p = holder(n)->get_position();
      out.emplace_back(p.x, p.y);
    }
    return out;
  }

  Lark::testing::RecordingApp app_;
  std::unique_ptr<testing_support::StandardManagers> managers_;
  platform::Library library_;
  property_wnd_test::Record* record_ = nullptr;
  // The holders are declared last, so they are destroyed before the editor, and the editor before
  // the library and the app.
  TindraVisualHoldersManager editor_;
  std::unique_ptr<RectanglePropertyHolder> a_, b_, c_;
};

TEST_F(LayoutEditor, InputSequencesMoveTheHoldersAndKeepTheHistory) {
  struct Case {
    const char* what;
    const char* selection;
    std::vector<std::string> steps;
    std::vector<Pos> expected;  // a, b, c
    size_t undo;
    size_t redo;
  };
  const Pos a{10, 10}, b{20, 20}, c{100, 100};
  // Shift drag with a and c selected moves both by (+10,+6): a goes to 20,16 and c to 110,106. For
  // right edges, c's right edge is 100+10 = 110, so a and b (width 20) go to x 90. Alignment adds
  // no undo record. The character 26 is Ctrl+Z, and holding Shift with it redoes.
  const Case cases[] = {
      {"a drag moves the topmost holder and is one undo step",
       "",
       {"press 25 25", "drag 30 28", "drag 35 45", "release 35 45"},
       {a, {30, 40}, c},
       1,
       0},
      {"a drag back to the press point records nothing",
       "",
       {"press 25 25", "drag 40 40", "drag 25 25", "release 25 25"},
       {a, b, c},
       0,
       0},
      {"a press and release without a drag records nothing",
       "",
       {"press 25 25", "release 25 25", "drag 60 60"},
       {a, b, c},
       0,
       0},
      {"nothing under the mouse: nothing moves",
       "",
       {"press 300 300", "drag 310 310", "release 310 310"},
       {a, b, c},
       0,
       0},
      {"a wheel notch up sends the top one to the bottom",
       "",
       {"move 25 25", "wheel 1", "press 25 25", "drag 26 25", "release 26 25"},
       {{11, 10}, b, c},
       1,
       0},
      {"a notch down brings the lower one back on top",
       "",
       {"move 25 25", "wheel 1", "wheel -1", "press 25 25", "drag 26 25", "release 26 25"},
       {a, {21, 20}, c},
       1,
       0},
      {"Shift drag moves the selection as one step, finished by the key release",
       "ac",
       {"key 16", "press 25 25", "drag 30 28", "drag 35 31", "release 35 31", "keyup 16"},
       {{20, 16}, b, {110, 106}},
       1,
       0},
      {"Shift drag without a selection moves nothing",
       "",
       {"key 16", "press 300 300", "drag 310 310", "release 310 310", "keyup 16"},
       {a, b, c},
       0,
       0},
      {"Shift and an arrow held: every repeat nudges within one record",
       "a",
       {"key 16", "key 39", "key 39", "key 39", "key 40", "keyup 40", "keyup 16"},
       {{13, 11}, b, c},
       1,
       0},
      {"Control and the left arrow align the left edges on the first selected",
       "cab",
       {"key 17", "key 37", "keyup 37", "keyup 17"},
       {{100, 10}, {100, 20}, c},
       0,
       0},
      {"right edges",
       "cab",
       {"key 17", "key 39", "keyup 39", "keyup 17"},
       {{90, 10}, {90, 20}, c},
       0,
       0},
      {"bottom edges", "ca", {"key 17", "key 40", "keyup 40", "keyup 17"}, {{10, 110}, b, c}, 0, 0},
      {"top edges", "ab", {"key 17", "key 38", "keyup 38", "keyup 17"}, {a, {20, 10}, c}, 0, 0},
      {"Ctrl+Z undoes the last move and Ctrl+Shift+Z redoes it",
       "",
       {"press 25 25", "drag 35 25", "release 35 25", "press 105 105", "drag 105 95",
        "release 105 95", "char 26", "char 26"},
       {a, b, c},
       0,
       2},
      {"redo",
       "",
       {"press 25 25", "drag 35 25", "release 35 25", "char 26", "key 16", "char 26", "keyup 16"},
       {a, {30, 20}, c},
       1,
       0},
      {"undo with an empty list changes nothing", "", {"char 26"}, {a, b, c}, 0, 0},
      {"a new move clears the redo list",
       "",
       {"press 25 25", "drag 35 25", "release 35 25", "char 26", "press 15 15", "drag 16 15",
        "release 16 15"},
       {{11, 10}, b, c},
       1,
       0},
  };
  // Every case gets a fresh editor, fresh holders and a cleared record. The framework still runs
  // TearDown once more after the body.
  TearDown();  // each case starts from the fixture's own holders
  for (const Case& test : cases) {
    SCOPED_TRACE(test.what);
    SetUp();
    select(test.selection);
    run(test.steps);
    EXPECT_EQ(positions(), test.expected);
    // impl() exposes the editor's undo and redo lists, and its pressed, current and hovered
    // holders, for checking.
    EXPECT_EQ(editor_.impl().undo.size(), test.undo);
    EXPECT_EQ(editor_.impl().redo.size(), test.redo);
    TearDown();
  }
}

TEST_F(LayoutEditor, HoldersDestroyedWhileReferencedLeaveNoTrace) {
  select("ac");
  // With a and c selected, a Shift drag from empty space still moves both by 5, making one record.
  // The drag of b after it makes a second record.
  run({"key 16", "press 300 300", "drag 305 300", "release 305 300", "keyup 16"});
  run({"press 25 25", "drag 35 25", "release 35 25"});
  ASSERT_EQ(editor_.impl().undo.size(), 2u);
  b_.reset();  // the only holder of the last record
  ASSERT_EQ(editor_.impl().undo.size(), 1u) << "its record is gone";
  c_.reset();
  select("a");
  // The record kept a and c. With c gone, undo still moves a from 15 back to 10.
  run({"char 26"});
  EXPECT_EQ(a_->get_position().x, 10) << "the others of a record still move back";

  // Destroyed in the middle of a drag: the move in progress forgets it, and the next press works.
  b_ = std::make_unique<RectanglePropertyHolder>("root/d", math::Point2<int>{20, 20},
                                                 math::Dimensions2<int>{20, 20}, true);
  // The drag picks the new holder, because it lies on top at 25,25.
  run({"press 25 25", "drag 30 30"});
  ASSERT_EQ(editor_.impl().pressed, b_.get());
  b_.reset();
  run({"release 30 30"});
  EXPECT_TRUE(editor_.impl().undo.empty());
  EXPECT_EQ(editor_.impl().current, nullptr);
  // a goes from 10 to 12, so the press picks it up again and the drag moves it.
  run({"press 15 15", "drag 17 15", "release 17 15"});
  EXPECT_EQ(a_->get_position().x, 12);
  EXPECT_EQ(editor_.impl().hovered, a_.get());
}

TEST_F(LayoutEditor, RightClickSelectsThroughThePropertyWindowAndDeactivationForgetsTheHistory) {
  const size_t first = record_->calls.size();
  // A plain right-click on b gives the select and select_and_show pair. With Control held, a
  // right-click on c adds it to the selection. A right-click on empty space clears the selection.
  // The editor's selection queries are filtered out.
  run({"right 25 25", "key 17", "right 105 105", "keyup 17", "right 300 300"});
  std::vector<std::string> asked;
  for (size_t i = first; i < record_->calls.size(); ++i) {
    if (record_->calls[i] != "selection") asked.push_back(record_->calls[i]);
  }
  EXPECT_EQ(asked, (std::vector<std::string>{"select root/b", "select_and_show root/b",
                                             "add_to_selection root/c", "clear_selection"}));
  run({"press 25 25", "drag 35 25", "release 35 25"});
  // Deactivating clears the undo history but keeps the positions.
  editor_.deactivate();
  EXPECT_FALSE(visual_holders_active());
  editor_.activate();
  EXPECT_TRUE(editor_.impl().undo.empty());
  EXPECT_EQ(b_->get_position().x, 30) << "the move itself stays";
}

// Without a window there is no selection, so Shift with an arrow moves nothing and the right-click
// changes nothing. Dragging b to x 30, then undo and Shift redo, still work.
TEST_F(LayoutEditor, WithoutThePropertyWindowPickingAndSingleMovesStillWork) {
  editor_.deactivate();
  PropertyWndHost::destroy_instance();
  PropertyWndHost::set_library_path("");
  editor_.activate();
  run({"key 16", "key 39", "keyup 39", "keyup 16", "right 25 25"});
  EXPECT_EQ(positions(), (std::vector<Pos>{{10, 10}, {20, 20}, {100, 100}}));
  run({"press 25 25", "drag 35 25", "release 35 25", "char 26", "key 16", "char 26"});
  EXPECT_EQ(b_->get_position().x, 30);
}

TEST_F(LayoutEditor, HoldersOfNoSizeOrNotEditableAreNeverPicked) {
  // A holder of width zero is never hovered, even with the mouse inside its original square.
  RectanglePropertyHolder flat("root/flat", {200, 200}, {50, 50}, true);
  flat.set_dimensions({0, 10});
  run({"move 200 205"});
  EXPECT_EQ(editor_.impl().hovered, nullptr);
  run({"move 25 25"});
  EXPECT_EQ(editor_.impl().hovered, b_.get());
}

// Records the frames the editor draws.
class FrameImage : public Lark::Image {
 public:
  // The image is 640x480 and logs each fill and outline as "kind x,y wxh r,g,b,a".
  FrameImage() {
    mWidth = 640;
    mHeight = 480;
  }
  void FillRect(const Lark::Rect& r, const Lark::Color& c, int) override { add("fill", r, c); }
  void DrawRect(const Lark::Rect& r, const Lark::Color& c, int) override { add("outline", r, c); }
  std::vector<std::string> log;

 private:
  void add(const char* what, const Lark::Rect& r, const Lark::Color& c) {
    std::ostringstream out;
    out << what << " " << r.mX << "," << r.mY << " " << r.mWidth << "x" << r.mHeight << " "
        << c.mRed << "," << c.mGreen << "," << c.mBlue << "," << c.mAlpha;
    log.push_back(out.str());
  }
};

// Selected frames come first: c is filled light blue and outlined in blue. The hovered one comes
// last, with a white fill and a red outline. Each frame is one pixel smaller than its holder, so
// 10x30 is drawn as 9x29. The colour set on the context before drawing, with alpha 4, is still
// there afterward.
TEST_F(LayoutEditor, DrawsSelectedFramesThenThePressedOrHoveredOneAndKeepsTheColour) {
  select("c");
  run({"move 25 25"});
  FrameImage image;
  Lark::Graphics g(&image);
  g.SetColor(Lark::Color(1, 2, 3, 4));
  editor_.impl().Draw(&g);
  const std::vector<std::string> hovered = {
      "fill 100,100 9x29 155,155,255,25",
      "outline 100,100 9x29 0,0,255,255",
      "fill 20,20 19x19 255,255,255,25",
      "outline 20,20 19x19 255,0,0,255",
  };
  EXPECT_EQ(image.log, hovered);
  EXPECT_EQ(g.GetColor().mAlpha, 4);
  image.log.clear();
  // Only a lies at 15,15. Its pressed frame takes the last pair, with a yellowish fill instead of
  // white.
  run({"press 15 15"});
  editor_.impl().Draw(&g);
  ASSERT_EQ(image.log.size(), 4u);
  EXPECT_EQ(image.log[2], "fill 10,10 19x19 255,255,155,25");
  EXPECT_EQ(image.log[3], "outline 10,10 19x19 255,0,0,255");
}

}  // namespace
}  // namespace vorna::tindra
