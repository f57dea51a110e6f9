/*
 * Drives a WidgetManager with scripted mouse, key, focus and window events and compares the hook
 * calls each LogWidget records against the expected sequences, checking the manager's role
 * pointers (over, pressed, focus, popup, modal) along the way. The fixture makes a button and a
 * focus-taking field at fixed places. Take drains the shared log between steps, so each
 * expectation covers only the calls since the last drain. The last test checks how SetMouseMapping
 * turns window coordinates into manager coordinates.
 */
#include <gtest/gtest.h>

#include "support/lark/widgets/WidgetTestSupport.h"

namespace Lark {
namespace {

using testing::LogWidget;
using testing::ManagerFixture;
using Log = std::vector<std::string>;

// Scripted input against the manager, checked against the log of hook calls. A button sits at
// (10, 10, 50, 20), a field at (100, 10, 50, 20) that takes the focus on a press.
class ManagerInput : public ::testing::Test, public ManagerFixture {
 protected:
  // Moving to (0, 0) and then clearing the log makes each test start with the pointer over nothing
  // and no recorded calls.
  void SetUp() override {
    button = Make("button", {10, 10, 50, 20});
    field = Make("field", {100, 10, 50, 20});
    field->mWantsFocus = true;
    manager.MouseMove(0, 0);
    log.clear();
  }
  // Returns the calls logged so far and empties the log, so a later Take sees only what happened
  // after this one.
  Log Take() { return testing::Take(log); }

  LogWidget* button = nullptr;
  LogWidget* field = nullptr;
};

// While held, the pressed widget gets every move in its own coordinates even off its area: (120,
// 15) less the button's origin (10, 10) gives Drag(110, 5); the field is entered only after the
// release.
TEST_F(ManagerInput, PressDragOffAndReleaseOutside) {
  manager.MouseMove(20, 15);
  manager.MouseDown(20, 15, 1);
  manager.MouseMove(80, 15);   // off the button, still held
  manager.MouseMove(120, 15);  // over the field: not entered while the button is held
  manager.MouseUp(120, 15, 1);
  // The last two numbers of Down and Up follow Widget::ButtonFromCount for the count passed: 1
  // gives 0, 1 and -1 gives 1, 1.
  EXPECT_EQ(Take(), (Log{"button:Enter", "button:Move(10,5)", "button:Down(10,5,0,1)",
                         "button:Drag(70,5)", "button:Leave", "button:Drag(110,5)",
                         "button:Up(110,5,0,1)", "field:Enter", "field:Move(20,5)"}));
  EXPECT_FALSE(button->mIsDown);
  EXPECT_EQ(manager.mPressedWidget, nullptr);
}

// The over widget tracks the pointer during a press, but only the pressed widget can become it.
TEST_F(ManagerInput, DragBackOntoThePressedWidgetEntersItAgain) {
  manager.MouseDown(20, 15, 1);
  manager.MouseMove(80, 15);
  manager.MouseMove(30, 15);
  EXPECT_EQ(manager.mOverWidget, button);
  manager.MouseUp(30, 15, 1);
  EXPECT_EQ(Take(),
            (Log{"button:Enter", "button:Move(10,5)", "button:Down(10,5,0,1)", "button:Drag(70,5)",
                 "button:Leave", "button:Drag(20,5)", "button:Enter", "button:Up(20,5,0,1)"}));
}

// A press that starts over no widget gives no widget any call until the release; then the button
// is entered at (25 - 10, 15 - 10) = (15, 5).
TEST_F(ManagerInput, PressOverNothingEntersNothingUntilRelease) {
  manager.MouseDown(5, 100, 1);
  manager.MouseMove(20, 15);
  manager.MouseMove(25, 15);
  EXPECT_TRUE(Take().empty());
  manager.MouseUp(25, 15, 1);
  EXPECT_EQ(Take(), (Log{"button:Enter", "button:Move(15,5)"}));
}

// The first press fixes the receiver: later presses and releases of any button go to it until no
// button is held.
TEST_F(ManagerInput, SecondButtonGoesToTheFirstWidget) {
  manager.MouseDown(20, 15, 1);
  manager.MouseMove(120, 15);
  manager.MouseDown(120, 15, -1);  // right press over the field while the left is held
  manager.MouseUp(120, 15, 1);
  EXPECT_EQ(manager.mPressedWidget, button);  // the right button still holds it
  manager.MouseUp(120, 15, -1);
  EXPECT_EQ(manager.mPressedWidget, nullptr);
  // The press itself tracks the pointer, so the field is entered, but the press and both
  // releases go to the button, in the button's coordinates.
  EXPECT_EQ(Take(),
            (Log{"button:Enter", "button:Move(10,5)", "button:Down(10,5,0,1)", "button:Drag(110,5)",
                 "button:Leave", "field:Enter", "field:Move(20,5)", "button:Down(110,5,1,1)",
                 "button:Up(110,5,0,1)", "button:Up(110,5,1,1)"}));
}

// The inner widget's origin is the button's (10, 10) plus its own (5, 5): window (17, 17) becomes
// (2, 2).
TEST_F(ManagerInput, NestedWidgetsGetTheirOwnCoordinatesOnEveryCall) {
  LogWidget* inner = Make("inner", {5, 5, 10, 10}, button);
  manager.MouseDown(17, 17, 1);
  manager.MouseMove(18, 19);
  manager.MouseUp(18, 19, 1);
  Log got = Take();
  EXPECT_EQ(got, (Log{"inner:Enter", "inner:Move(2,2)", "inner:Down(2,2,0,1)", "inner:Drag(3,4)",
                      "inner:Up(3,4,0,1)"}));
  // Removing the parent detaches the whole subtree, so the child's manager goes too.
  manager.RemoveWidget(button);
  EXPECT_EQ(inner->mManager, nullptr);
}

TEST_F(ManagerInput, PopupClosesOnAPressOutsideIt) {
  LogWidget* popup = Make("popup", {0, 100, 40, 40}, nullptr);
  // The popup is taken out of the tree first, so SetPopup alone puts it back.
  manager.RemoveWidget(popup);
  manager.SetPopup(popup);
  ASSERT_TRUE(manager.HasWidget(popup));
  manager.MouseDown(10, 110, 1);  // inside
  manager.MouseUp(10, 110, 1);
  EXPECT_TRUE(manager.HasWidget(popup));
  EXPECT_EQ(manager.mPopupWidget, popup);
  Take();
  // The log shows the pointer moving to the button before the popup's detachment and the button's
  // press.
  manager.MouseDown(20, 15, 1);  // outside: removed before the press reaches the button
  EXPECT_FALSE(manager.HasWidget(popup));
  EXPECT_EQ(manager.mPopupWidget, nullptr);
  EXPECT_EQ(Take(), (Log{"popup:Leave", "button:Enter", "button:Move(10,5)", "popup:Detached",
                         "button:Down(10,5,0,1)"}));
}

// Pressing the field first gives it the focus, so the test can check that PushModal takes it away
// and PopModal gives it back.
TEST_F(ManagerInput, ModalWidgetShutsOffInputAndFocusBelowIt) {
  manager.MouseDown(110, 15, 1);
  manager.MouseUp(110, 15, 1);
  ASSERT_EQ(manager.mFocusWidget, field);
  LogWidget* dialog = Make("dialog", {0, 150, 50, 50});
  Take();
  manager.PushModal(dialog);
  EXPECT_EQ(manager.mFocusWidget, nullptr);
  manager.MouseMove(20, 15);
  manager.MouseDown(20, 15, 1);
  manager.MouseUp(20, 15, 1);
  manager.KeyDown(65);
  manager.MouseDown(10, 160, 1);
  manager.MouseUp(10, 160, 1);
  // The field below loses the focus and nothing below the dialog hears the pointer; the dialog
  // does, and widgets below keep updating.
  EXPECT_EQ(Take(), (Log{"field:Leave", "field:LostFocus", "dialog:Enter", "dialog:Move(10,10)",
                         "dialog:Down(10,10,0,1)", "dialog:Up(10,10,0,1)"}));
  // Updates are not cut off by the modal widget; only pointer, key and focus input are.
  manager.UpdateOnce();
  EXPECT_EQ(Take(), (Log{"button:Update", "field:Update", "dialog:Update"}));
  // Popping a widget that is not on top changes nothing.
  manager.PopModal(button);
  EXPECT_EQ(manager.mModalWidget, dialog);
  manager.PopModal(dialog);
  EXPECT_EQ(manager.mModalWidget, nullptr);
  EXPECT_EQ(manager.mFocusWidget, field);
  EXPECT_EQ(Take(), (Log{"field:GotFocus"}));
}

// Each PushModal keeps a record; popping restores the modal widget and the modal flags of the
// record below.
TEST_F(ManagerInput, NestedModalsRestoreInTurn) {
  LogWidget* first = Make("first", {0, 150, 20, 20});
  LogWidget* second = Make("second", {30, 150, 20, 20});
  manager.PushModal(first);
  manager.PushModal(second);
  manager.PopModal(second);
  EXPECT_EQ(manager.mModalWidget, first);
  EXPECT_EQ(manager.mModalFlags.mRemoveFlags, 48);
  // A modal widget that leaves the tree is forgotten; its record still pops.
  manager.RemoveWidget(first);
  EXPECT_EQ(manager.mModalWidget, nullptr);
  manager.PopModal(first);
  EXPECT_TRUE(manager.mModalRecords.empty());
  EXPECT_EQ(manager.mModalFlags.mRemoveFlags, 0);
}

// With Ctrl (17) held, Tab (9) reaches the field only as KeyDown; its character and its KeyUp are
// dropped, while the later 'x' arrives as Char(120).
TEST_F(ManagerInput, CtrlTabReachesOnlyTheKeyDown) {
  manager.SetFocus(field);
  Take();
  manager.KeyDown(17);
  manager.KeyDown(9);
  manager.CharInput(9);
  manager.KeyUp(9);
  manager.KeyUp(17);
  manager.CharInput(L'x');
  EXPECT_EQ(Take(),
            (Log{"field:KeyDown(17)", "field:KeyDown(9)", "field:KeyUp(17)", "field:Char(120)"}));
}

// Tab follows mNextTabWidget; with Shift (16) held it follows mPrevTabWidget.
TEST_F(ManagerInput, TabMovesTheFocusAlongTheTabOrder) {
  field->mNextTabWidget = button;
  button->mPrevTabWidget = field;
  manager.SetFocus(field);
  manager.KeyDown(9);
  EXPECT_EQ(manager.mFocusWidget, button);
  manager.KeyUp(9);
  manager.KeyDown(16);
  manager.KeyDown(9);
  EXPECT_EQ(manager.mFocusWidget, field);
}

// Losing the window sends KeyUp for each held key the log records, then LostFocus, but
// mFocusWidget is kept so WindowGotFocus can restore it; a second loss sends nothing.
TEST_F(ManagerInput, DeactivationReleasesHeldKeysThenTheFocus) {
  manager.SetFocus(field);
  manager.KeyDown(65);
  manager.KeyDown(300);  // delivered, not recorded
  manager.KeyDown(17);
  Take();
  manager.WindowLostFocus();
  EXPECT_EQ(Take(), (Log{"field:KeyUp(17)", "field:KeyUp(65)", "field:LostFocus"}));
  EXPECT_EQ(manager.mFocusWidget, field);
  manager.WindowLostFocus();
  EXPECT_TRUE(Take().empty());
  manager.WindowGotFocus();
  EXPECT_EQ(Take(), (Log{"field:GotFocus"}));
}

// Disabling clears every role: the field is left, its held press ends with a synthetic Up, and it
// loses the focus.
TEST_F(ManagerInput, DisablingForgetsTheWidgetInEveryRole) {
  manager.MouseDown(110, 15, 1);
  ASSERT_EQ(manager.mFocusWidget, field);
  Take();
  field->SetDisabled(true);
  EXPECT_EQ(Take(), (Log{"field:Leave", "field:Up(10,5,0,1)", "field:LostFocus"}));
  EXPECT_EQ(manager.mOverWidget, nullptr);
  EXPECT_EQ(manager.mPressedWidget, nullptr);
  // A disabled widget hides what lies below it from the pointer.
  EXPECT_EQ(manager.WidgetAt(110, 15, nullptr, nullptr), nullptr);
  manager.MouseUp(110, 15, 1);
  // Re-enabling under the pointer enters the widget at once, at (110 - 100, 15 - 10) = (10, 5).
  field->SetDisabled(false);  // under the pointer: entered at once
  EXPECT_EQ(Take(), (Log{"field:Enter", "field:Move(10,5)"}));
}

// While the window is inactive, the flag pair removes updating and mouse hits from every widget,
// so the first UpdateOnce logs nothing and WidgetAt finds nothing.
TEST_F(ManagerInput, InactiveFlagsApplyWhileTheWindowIsInactive) {
  manager.mInactiveFlags = {0, WIDGETFLAGS_UPDATE | WIDGETFLAGS_ALLOW_MOUSE};
  manager.WindowLostFocus();
  manager.UpdateOnce();
  EXPECT_EQ(manager.WidgetAt(20, 15, nullptr, nullptr), nullptr);
  manager.WindowGotFocus();
  manager.UpdateOnce();
  EXPECT_EQ(manager.WidgetAt(20, 15, nullptr, nullptr), button);
  EXPECT_EQ(Take(), (Log{"button:Update", "field:Update"}));
}

// The app records 1 when the pointer enters a hand-cursor widget and 0 when it leaves, and leaving
// the window counts as leaving.
TEST_F(ManagerInput, HandCursorFollowsEnterAndLeave) {
  button->mHandCursor = true;
  manager.MouseMove(20, 15);
  manager.MouseMove(5, 100);
  EXPECT_EQ(app.mCursors, (std::vector<int>{1, 0}));
  manager.MouseMove(20, 15);
  manager.MouseLeftWindow(0, 0);
  EXPECT_EQ(app.mCursors, (std::vector<int>{1, 0, 1, 0}));
  EXPECT_FALSE(button->mIsOver);
}

// The wheel goes only to the focus widget; with no focus it is dropped.
TEST_F(ManagerInput, WheelGoesToTheFocus) {
  manager.MouseWheel(1);
  EXPECT_TRUE(Take().empty());
  manager.SetFocus(field);
  manager.MouseWheel(-2);
  EXPECT_EQ(Take(), (Log{"field:GotFocus", "field:Wheel(-2)"}));
}

// A 10-pixel left inset makes the button miss at x 15 (local 5), yet local coordinates still count
// from the widget's origin: (25, 15) gives (15, 5).
TEST_F(ManagerInput, PointSearchHonoursInsetsHitTestsAndVisibility) {
  button->mLeftInset = 10;
  EXPECT_EQ(manager.WidgetAt(15, 15, nullptr, nullptr), nullptr);
  int lx = 0, ly = 0;
  EXPECT_EQ(manager.WidgetAt(25, 15, &lx, &ly), button);
  EXPECT_EQ(lx, 15);
  EXPECT_EQ(ly, 5);
  button->mMouseVisible = false;
  LogWidget* child = Make("child", {20, 0, 10, 10}, button);
  // The button itself no longer takes the pointer, but its children do: the child covers window x
  // 30 to 40.
  EXPECT_EQ(manager.WidgetAt(35, 15, nullptr, nullptr), child);  // children searched regardless
  EXPECT_EQ(manager.WidgetAt(25, 15, nullptr, nullptr), nullptr);
  child->SetVisible(false);
  EXPECT_EQ(manager.WidgetAt(35, 15, nullptr, nullptr), nullptr);
}

// Each case maps the source rectangle onto the destination: 301 * 800 / 1600 = 150.5 truncates to
// 150, and an 80-pixel destination offset adds 80.
TEST(WidgetManagerMapping, MapsWindowToManagerCoordinates) {
  testing::RecordingApp app;
  WidgetManager manager(&app);
  struct Case {
    Rect dest, source;
    int x, y, ex, ey;
  };
  const Case cases[] = {
      {{0, 0, 800, 600}, {0, 0, 800, 600}, 123, 456, 123, 456},
      {{0, 0, 800, 600}, {0, 0, 1600, 600}, 301, 10, 150, 10},  // halves x, truncating
      {{80, 0, 640, 480}, {0, 0, 640, 480}, 10, 10, 90, 10},
      {{0, 0, 800, 600}, {0, 0, 0, 0}, 7, 9, 7, 9},  // no source area: unchanged
  };
  for (const Case& c : cases) {
    manager.SetMouseMapping(c.dest, c.source);
    int x = c.x, y = c.y;
    manager.MapMousePosition(x, y);
    EXPECT_EQ(x, c.ex);
    EXPECT_EQ(y, c.ey);
  }
  // The expected size is the destination's size plus its offset on both sides: 80 + 640 + 80 = 800
  // and 10 + 480 + 10 = 500.
  manager.SetMouseMapping({80, 10, 640, 480}, {0, 0, 640, 480});
  EXPECT_EQ(manager.mWidth, 800);
  EXPECT_EQ(manager.mHeight, 500);
}

}  // namespace
}  // namespace Lark
