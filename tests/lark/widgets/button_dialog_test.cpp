/*
 * Tests buttons and dialogs on the shared widget manager fixture. A recording listener turns each
 * button callback into a string, so scripted mouse sequences can be compared with expected traces.
 * A face recorder subclass overrides face drawing to log which image and source rectangle a button
 * picks in each state. The dialog tests open dialogs through one helper that sizes the manager,
 * attaches fonts and a recording dialog listener, and then check button layout, stacking order,
 * colour forwarding, the modal run loop, clamped dragging and measured heights.
 */
#include <gtest/gtest.h>

#include "lark/graphics/Image.h"
#include "lark/widgets/ButtonWidget.h"
#include "lark/widgets/Dialog.h"
#include "support/lark/widgets/WidgetTestSupport.h"

namespace Lark {
namespace {

using testing::FixedFont;
using testing::ManagerFixture;
using Log = std::vector<std::string>;

// Logs each callback as a call-like string, so a whole mouse script can be compared with one
// expected list.
class RecordingButtonListener : public ButtonListener {
 public:
  void OnButtonPressCount(int id, int clicks) override {
    Add("PressCount(" + std::to_string(id) + "," + std::to_string(clicks) + ")");
    // Forwarding keeps the base handling; the expected traces always show Press straight after
    // PressCount.
    ButtonListener::OnButtonPressCount(id, clicks);
  }
  void OnButtonPress(int id) override { Add("Press(" + std::to_string(id) + ")"); }
  void OnButtonRelease(int id) override { Add("Release(" + std::to_string(id) + ")"); }
  void OnButtonHeld(int id) override { Add("Held(" + std::to_string(id) + ")"); }
  void OnButtonEnter(int id) override { Add("Enter(" + std::to_string(id) + ")"); }
  void OnButtonLeave(int id) override { Add("Leave(" + std::to_string(id) + ")"); }
  // Moves are dropped, so the traces do not depend on how many move events a script sends.
  void OnButtonMouseMove(int, int, int) override {}
  void Add(const std::string& s) { mLog.push_back(s); }
  Log mLog;
};

// The button has id 5 at (10, 10), 60 by 20, so (20, 15) lies on it and (150, 150) and (200, 200)
// lie off it.
class Buttons : public ::testing::Test, public ManagerFixture {
 protected:
  void SetUp() override {
    button = Own<ButtonWidget>(5, &listener);
    button->Resize(10, 10, 60, 20);
    manager.AddWidget(button);
  }
  // The listener goes before the fixture's own clean-up.
  void TearDown() override { manager.RemoveAllWidgets(false, false); }
  // Drains the listener log, so each check sees only the calls made since the last Take.
  Log Take() { return testing::Take(listener.mLog); }
  RecordingButtonListener listener;
  ButtonWidget* button = nullptr;
};

// Each case starts after the pointer has left the window, so every trace begins with Enter. That
// Enter comes from the first move, or from the press when there is none.
TEST_F(Buttons, ListenerTraces) {
  struct Case {
    const char* what;
    std::function<void(WidgetManager&)> script;
    Log expected;
  };
  const Case cases[] = {
      {"click",
       [](WidgetManager& m) {
         m.MouseMove(20, 15);
         m.MouseDown(20, 15, 1);
         m.MouseUp(20, 15, 1);
         m.MouseMove(200, 200);
       },
       {"Enter(5)", "PressCount(5,1)", "Press(5)", "Release(5)", "Leave(5)"}},
      {"press, move off, release",
       [](WidgetManager& m) {
         m.MouseMove(20, 15);
         m.MouseDown(20, 15, 1);
         m.MouseMove(150, 150);
         m.MouseUp(150, 150, 1);
       },
       {"Enter(5)", "PressCount(5,1)", "Press(5)", "Leave(5)"}},
      {"right click",
       [](WidgetManager& m) {
         // A click count of -1 is still reported as one press.
         m.MouseDown(20, 15, -1);
         m.MouseUp(20, 15, -1);
       },
       {"Enter(5)", "PressCount(5,1)", "Press(5)", "Release(5)"}},
      {"double click counts two",
       [](WidgetManager& m) {
         // The click count reaches the listener unchanged, here as 2.
         m.MouseDown(20, 15, 2);
         m.MouseUp(20, 15, 2);
       },
       {"Enter(5)", "PressCount(5,2)", "Press(5)", "Release(5)"}},
      {"release while the window is inactive",
       [](WidgetManager& m) {
         // A release after the window loses focus reports neither Release nor Leave.
         m.MouseDown(20, 15, 1);
         m.WindowLostFocus();
         m.MouseUp(20, 15, 1);
         m.WindowGotFocus();
       },
       {"Enter(5)", "PressCount(5,1)", "Press(5)"}},
      {"held while over, not while off",
       [](WidgetManager& m) {
         // Held is reported by the update while the pointer is over the button; the update after
         // moving off adds only the Leave from the move.
         m.MouseDown(20, 15, 1);
         m.UpdateOnce();
         m.MouseMove(150, 150);
         m.UpdateOnce();
         m.MouseUp(150, 150, 1);
       },
       {"Enter(5)", "PressCount(5,1)", "Press(5)", "Held(5)", "Leave(5)"}},
  };
  for (const Case& c : cases) {
    // Resets the over state left by the previous case, and its log is thrown away.
    manager.MouseLeftWindow(0, 0);
    Take();
    c.script(manager);
    EXPECT_EQ(Take(), c.expected) << c.what;
  }
}

// The fade-in speed of 0.25 per update takes alpha through 0.25, 0.5, 0.75 and then holds it at 1.
// The fade-out speed of 0.5 goes 0.5 and then holds at 0. Leaving the button does not change alpha
// until the next update.
TEST_F(Buttons, OverFaceFadesInAndOut) {
  Image over;
  button->mOverImage = &over;
  button->mOverAlphaFadeInSpeed = 0.25;
  button->mOverAlphaFadeOutSpeed = 0.5;
  manager.MouseMove(20, 15);
  std::vector<double> alphas;
  for (int i = 0; i < 5; ++i) {
    manager.UpdateOnce();
    alphas.push_back(button->mOverAlpha);
  }
  EXPECT_EQ(alphas, (std::vector<double>{0.25, 0.5, 0.75, 1, 1}));
  manager.MouseMove(150, 150);
  EXPECT_EQ(button->mOverAlpha, 1);
  alphas.clear();
  for (int i = 0; i < 3; ++i) {
    manager.UpdateOnce();
    alphas.push_back(button->mOverAlpha);
  }
  EXPECT_EQ(alphas, (std::vector<double>{0.5, 0, 0}));
  // Without steps the over face comes and goes at once.
  button->mOverAlphaFadeInSpeed = button->mOverAlphaFadeOutSpeed = 0;
  button->mOverAlpha = 0.5;
  manager.MouseMove(20, 15);
  EXPECT_EQ(button->mOverAlpha, 0);
}

// IsPressed needs the button down, the pointer over it and the button enabled. Disabling the
// button also clears mIsDown.
TEST_F(Buttons, PressedLookFollowsDownOverAndEnabled) {
  EXPECT_FALSE(button->IsPressed());
  manager.MouseDown(20, 15, 1);
  EXPECT_TRUE(button->IsPressed());
  manager.MouseMove(150, 150);
  EXPECT_FALSE(button->IsPressed());  // down with the pointer outside
  manager.MouseMove(20, 15);
  EXPECT_TRUE(button->IsPressed());
  button->SetDisabled(true);
  EXPECT_FALSE(button->IsPressed());
  EXPECT_FALSE(button->mIsDown);
}

// Records which face a button draws, through which rectangle and where.
class FaceRecorder : public ButtonWidget {
 public:
  using ButtonWidget::ButtonWidget;
  // A null image stands for a rectangle cut from the normal image, so it is logged as "cut". A
  // non-zero source rectangle adds its x to the name.
  void DrawFaceImage(Graphics*, Image* image, const Rect& srcRect, int x, int y) override {
    std::string name = image == nullptr          ? "cut"
                       : image == mButtonImage   ? "normal"
                       : image == mOverImage     ? "over"
                       : image == mDownImage     ? "down"
                       : image == mDisabledImage ? "disabled"
                                                 : "?";
    if (srcRect.mWidth != 0) name += "[" + std::to_string(srcRect.mX) + "]";
    faces.push_back(name + "@" + std::to_string(x) + "," + std::to_string(y));
  }
  Log faces;
};

// Down with the pointer off the button shows the over face. Pressed without a down face shows the
// over face moved by (1, 1). A half alpha draws the normal face and then the over face on top. The
// disabled face wins over the over state.
TEST(ButtonFaces, TheFaceFollowsTheState) {
  Image normal, over, down, disabled;
  struct Case {
    const char* what;
    bool isDown, isOver, isDisabled;
    double overAlpha;
    bool withDown;
    Log faces;
  };
  const Case cases[] = {
      {"normal", false, false, false, 0, true, {"normal@0,0"}},
      {"over", false, true, false, 0, true, {"over@0,0"}},
      {"down off the button", true, false, false, 0, true, {"over@0,0"}},
      {"pressed", true, true, false, 0, true, {"down@0,0"}},
      {"pressed without a down face", true, true, false, 0, false, {"over@1,1"}},
      {"fading", false, false, false, 0.5, true, {"normal@0,0", "over@0,0"}},
      {"faded in", false, true, false, 1, true, {"over@0,0"}},
      {"disabled", false, true, true, 0, true, {"disabled@0,0"}},
  };
  for (const Case& c : cases) {
    FaceRecorder button(1, nullptr);
    button.Resize(0, 0, 40, 20);
    button.mButtonImage = &normal;
    button.mOverImage = &over;
    button.mDownImage = c.withDown ? &down : nullptr;
    button.mDisabledImage = &disabled;
    button.mIsDown = c.isDown;
    button.mIsOver = c.isOver;
    button.mDisabled = c.isDisabled;
    button.mOverAlpha = c.overAlpha;
    Graphics g;
    button.Draw(&g);
    EXPECT_EQ(button.faces, c.faces) << c.what;
  }
  // Faces cut from one shared image; a zero normal rectangle draws the image whole.
  FaceRecorder strip(2, nullptr);
  strip.mButtonImage = &normal;
  strip.mOverRect = Rect(40, 0, 40, 20);
  strip.mDownRect = Rect(80, 0, 40, 20);
  strip.mIsOver = true;
  Graphics g;
  strip.Draw(&g);
  strip.mIsOver = false;
  strip.Draw(&g);
  strip.mIsDown = strip.mIsOver = true;
  strip.Draw(&g);
  EXPECT_EQ(strip.faces, (Log{"cut[40]@0,0", "normal@0,0", "cut[80]@0,0"}));
}

// A dialog of 300 by 200 at (100, 50) in a manager of 640 by 480, buttons without an image.
class Dialogs : public ::testing::Test, public ManagerFixture {
 protected:
  void TearDown() override { manager.RemoveAllWidgets(false, false); }
  // The manager is sized to 640 by 480 before the dialog is made. The dialog has id 77, and the
  // mode picks its buttons.
  Dialog* Open(int mode, const std::wstring& header = L"Title",
               const std::wstring& footer = L"Footer") {
    manager.mWidth = 640;
    manager.mHeight = 480;
    Dialog* dialog = Own<Dialog>(nullptr, nullptr, 77, true, header, L"", footer, mode);
    dialog->mDialogListener = &dialogListener;
    FixedFont font;
    dialog->UseHeaderFont(&font);
    dialog->UseBodyFont(&font);
    dialog->UseButtonFont(&font);
    dialog->Resize(100, 50, 300, 200);
    manager.AddWidget(dialog);
    return dialog;
  }
  // Logs the dialog id and the button id of each press and release.
  struct Listener : DialogListener {
    void OnDialogButtonPress(int dialog, int button) override {
      log.push_back("Press(" + std::to_string(dialog) + "," + std::to_string(button) + ")");
    }
    void OnDialogButtonRelease(int dialog, int button) override {
      log.push_back("Release(" + std::to_string(dialog) + "," + std::to_string(button) + ")");
    }
    Log log;
  } dialogListener;
};

// For mode 1, yes starts at x 124 = 100 + 24 and y 202 = 50 + 200 - 24 - 24. Each button is 122
// wide with an 8-pixel gap, so no starts at 254 and ends at 376 = 400 - 24. Mode 3 makes one
// button labelled with the footer, 252 wide, spanning both places. Mode 0 makes no buttons.
TEST_F(Dialogs, ButtonModesAndLayout) {
  struct Case {
    int mode;
    std::wstring yes, no;
    Rect yesRect, noRect;
  };
  const Case cases[] = {
      {1, L"YES", L"NO", {124, 202, 122, 24}, {254, 202, 122, 24}},
      {2, L"OK", L"CANCEL", {124, 202, 122, 24}, {254, 202, 122, 24}},
      {3, L"Footer", L"", {124, 202, 252, 24}, {}},
      {0, L"", L"", {}, {}},
  };
  for (const Case& c : cases) {
    Dialog* dialog = Open(c.mode);
    EXPECT_EQ(dialog->mYesButton ? dialog->mYesButton->mLabel : L"", c.yes) << c.mode;
    EXPECT_EQ(dialog->mNoButton ? dialog->mNoButton->mLabel : L"", c.no) << c.mode;
    if (dialog->mYesButton) {
      EXPECT_EQ(dialog->mYesButton->GetRect(), c.yesRect) << c.mode;
      EXPECT_EQ(dialog->mYesButton->mId, 1000);
      // Top-level widgets, above the dialog.
      EXPECT_TRUE(manager.HasWidget(dialog->mYesButton.get()));
      EXPECT_TRUE(manager.IsDrawnBelow(dialog, dialog->mYesButton.get()));
    }
    if (dialog->mNoButton) {
      EXPECT_EQ(dialog->mNoButton->GetRect(), c.noRect) << c.mode;
      EXPECT_EQ(dialog->mNoButton->mId, 1001);
    }
    // Removing the dialog also removes its top-level buttons, which leaves the manager with no
    // children.
    manager.RemoveWidget(dialog);
    EXPECT_TRUE(manager.GetChildren().empty()) << c.mode;
  }
}

// Bringing the dialog to the front carries its buttons with it, so they stay drawn above it and
// above the other dialog.
TEST_F(Dialogs, ButtonsStayAboveTheDialogWhenItMoves) {
  Dialog* dialog = Open(2);
  Dialog* other = Open(0);
  manager.BringToFront(dialog);
  EXPECT_TRUE(manager.IsDrawnBelow(other, dialog));
  EXPECT_TRUE(manager.IsDrawnBelow(dialog, dialog->mYesButton.get()));
  EXPECT_TRUE(manager.IsDrawnBelow(dialog, dialog->mNoButton.get()));
}

// Dialog colours 3 and 4 become button colours 0 and 1.
TEST_F(Dialogs, ColoursForwardToTheButtons) {
  Dialog* dialog = Open(1);
  // Made without a button image: black labels.
  EXPECT_EQ(dialog->mYesButton->GetColor(0), Color(0, 0, 0));
  dialog->SetColor(3, Color(1, 2, 3));
  dialog->SetColor(4, Color(4, 5, 6));
  EXPECT_EQ(dialog->mNoButton->GetColor(0), Color(1, 2, 3));
  EXPECT_EQ(dialog->mNoButton->GetColor(1), Color(4, 5, 6));
}

// The app's step loop runs until the third step clicks CANCEL. The run returns that button's id
// 1001, records dialog 77 as closed, and the listener sees one press and one release.
TEST_F(Dialogs, RunUntilResultStepsUntilAClick) {
  Dialog* dialog = Open(2);
  app.mOnStep = [&](int step) {
    if (step == 3) {  // the user clicks CANCEL during the third step
      const Rect r = dialog->mNoButton->GetRect();
      manager.MouseDown(r.mX + 5, r.mY + 5, 1);
      manager.MouseUp(r.mX + 5, r.mY + 5, 1);
    }
  };
  EXPECT_EQ(dialog->RunUntilResult(true), 1001);
  EXPECT_EQ(app.mSteps, 3);
  EXPECT_EQ(app.mClosedDialogs, std::vector<int>{77});
  EXPECT_EQ(dialogListener.log, (Log{"Press(77,1001)", "Release(77,1001)"}));
}

// The app's step limit of 4 ends the run with kNoResult. Removing the dialog at step 6 also ends
// it with kNoResult, and no close is recorded.
TEST_F(Dialogs, RunUntilResultEndsWhenTheLoopOrTheDialogEnds) {
  Dialog* dialog = Open(2);
  app.mStepLimit = 4;
  EXPECT_EQ(dialog->RunUntilResult(false), Dialog::kNoResult);
  EXPECT_EQ(app.mSteps, 4);
  app.mStepLimit = 1000;
  app.mOnStep = [&](int step) {
    if (step == 6) manager.RemoveWidget(dialog);
  };
  EXPECT_EQ(dialog->RunUntilResult(false), Dialog::kNoResult);
  EXPECT_EQ(app.mSteps, 6);
  EXPECT_TRUE(app.mClosedDialogs.empty());
}

// The press at (110, 60) grabs the dialog 10 pixels in from each edge, so it sits at the pointer
// minus 10. It is clamped from -8 to 640 - 300 + 8 across and up to 480 - 200 + 8 down. The grab
// point stays between 8 and 291.
TEST_F(Dialogs, DraggingIsClampedToTheScreen) {
  Dialog* dialog = Open(0);
  struct Case {
    int toX, toY;
    Point at;
  };
  const Case cases[] = {
      {150, 70, {140, 60}},    // grabbed at (10, 10): follows the pointer
      {-500, 70, {-8, 60}},    // far left
      {900, 70, {348, 60}},    // far right: 640 - 300 + 8
      {900, 900, {348, 288}},  // 480 - 200 + 8
  };
  manager.MouseDown(110, 60, 1);
  EXPECT_EQ(app.mCursors, std::vector<int>{CURSOR_DRAGGING});
  for (const Case& c : cases) {
    manager.MouseMove(c.toX, c.toY);
    EXPECT_EQ(Point(dialog->mX, dialog->mY), c.at) << c.toX << "," << c.toY;
    EXPECT_GE(dialog->mDragMouseX, 8);
    EXPECT_LE(dialog->mDragMouseX, 300 - 9);
  }
  manager.MouseUp(150, 900, 1);
  EXPECT_FALSE(dialog->mDragging);
  EXPECT_EQ(app.mCursors.back(), CURSOR_POINTER);
}

// Records where a dialog puts its wrapped lines.
class LinesRecorder : public Dialog {
 public:
  using Dialog::Dialog;
  // Records the rectangle and line spacing it is given and draws nothing.
  int DrawWrappedText(Graphics*, const Rect& rect, const std::wstring&, int lineSpacing,
                      int) override {
    rects.push_back(rect);
    spacing = lineSpacing;
    return 0;
  }
  std::vector<Rect> rects;
  int spacing = 0;
};

// The rectangle for the header case is x = 3 + 24 + 2 = 29, y = 5 + 24 + 13 + 10 = 52, and width
// 300 - 24 - 3 - 24 - 7 - 4 = 238. The spacing is the font's 15 plus the offset of 4.
TEST(DialogLayout, LinesStartBelowTheHeaderOrAtTheTop) {
  testing::RecordingApp app;
  FixedFont font;
  for (bool withHeader : {false, true}) {
    LinesRecorder dialog(nullptr, nullptr, 1, false, withHeader ? L"Head" : L"", L"Body", L"", 0);
    dialog.mFrameInsets = {3, 5, 7, 11};
    dialog.mLineSpacingOffset = 4;
    dialog.UseHeaderFont(&font);
    dialog.UseBodyFont(&font);
    dialog.Resize(0, 0, 300, 200);
    Graphics g;
    dialog.Draw(&g);
    ASSERT_EQ(dialog.rects.size(), 1u);
    // Frame top + content top; a header adds its height and the spacing after it.
    EXPECT_EQ(dialog.rects[0],
              Rect(3 + 24 + 2, 5 + 24 + (withHeader ? 13 + 10 : 0), 300 - 24 - 3 - 24 - 7 - 4, 0));
    EXPECT_EQ(dialog.spacing, 15 + 4);
  }
}

// Mode 3 has no footer line because the footer becomes the button label. An empty header and
// footer with no buttons leave only the insets.
TEST_F(Dialogs, NeededHeightAddsTheParts) {
  // Insets 24 + 24; header 13; footer 8 + 15; buttons 8 + 24 + 8.
  EXPECT_EQ(Open(2)->NeededHeight(300), 48 + 13 + 23 + 40);
  EXPECT_EQ(Open(3)->NeededHeight(300), 48 + 13 + 40);
  EXPECT_EQ(Open(0, L"", L"")->NeededHeight(300), 48);
}

}  // namespace
}  // namespace Lark
