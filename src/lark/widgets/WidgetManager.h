#pragma once
// The root of the widget tree and the one entry point of user input into it. It tracks the widget
// under the pointer, the widget that holds the pointer after a press, the keyboard focus, a stack
// of modal widgets and one popup widget; it maps window coordinates to its own and draws the dirty
// top-level widgets into the screen image.
#include <utility>
#include <vector>

#include "lark/widgets/Widget.h"

namespace Lark {

class LarkAppBase;
class Image;

// The add and remove masks that a modal widget applies to everything drawn below it.
struct FlagsPair {
  int mAddFlags = 0;
  int mRemoveFlags = 0;
};

class WidgetManager : public WidgetContainer {
 public:
  // One pushed modal widget and what it replaced.
  struct PreModalInfo {
    Widget* mModalWidget = nullptr;
    Widget* mPrevModalWidget = nullptr;
    Widget* mPrevFocusWidget = nullptr;
    FlagsPair mPrevFlags;
  };

  explicit WidgetManager(LarkAppBase* app);
  ~WidgetManager() override;

  void SetFocus(Widget* widget) override;
  void OnWidgetDisabled(Widget* widget) override;

  // Input entry points; window positions are mapped first by the caller (MapMousePosition).
  bool MouseMove(int x, int y);
  bool MouseDown(int x, int y, int count);
  bool MouseUp(int x, int y, int count);
  bool MouseWheel(int delta);
  bool MouseLeftWindow(int x, int y);
  bool KeyDown(int key);
  bool KeyUp(int key);
  bool CharInput(wchar_t character);
  void WindowGotFocus();
  void WindowLostFocus();
  void ReleaseAllButtons();

  void MapMousePosition(int& x, int& y) const;
  void SetMouseMapping(const Rect& destination, const Rect& source);
  // One update of the whole tree; returns the root's dirty flag.
  bool UpdateOnce();
  bool UpdateOnceFraction(float fraction);
  // Draws the dirty top-level widgets into the screen image, and the area marked with
  // InvalidateArea; true when it drew any.
  bool DrawScreen();
  // Marks a part of the screen (the manager's coordinates) to be drawn again: the next draw
  // draws every top-level widget that touches it, clipped to it, so that a small change (an edit
  // box's blinking caret) redraws that part alone. When widgets are dirty as a whole, those it
  // touches are drawn whole instead.
  void InvalidateArea(const Rect& area);
  // Draws every visible top-level widget into g.
  void DrawInto(Graphics* g);
  // The record for a walk started by a layer above.
  void ModalFlags(Lark::ModalFlags& flags);
  void SetModalWidget(Widget* widget, const FlagsPair& flags);
  void PushModal(Widget* widget, const FlagsPair& flags);
  void PushModal(Widget* widget) { PushModal(widget, mDefaultModalFlags); }
  void PopModal(Widget* widget);
  void SetPopup(Widget* widget);
  void ClearPopup();
  // The enabled widget under a point, or null.
  Widget* WidgetAt(int x, int y, int* localX, int* localY);
  void TrackMouse(int x, int y);
  void RecheckHover();
  void DrawPendingOverlays(int limit);
  // Forgets a widget in the saved modal records (it is leaving the tree).
  void ForgetInModalRecords(Widget* widget);

  bool IsKeyDown(int key) const { return key >= 0 && key < kKeyCount && mKeyDown[key]; }
  LarkAppBase* GetApp() const { return mApp; }

  static constexpr int kKeyCount = 255;
  static constexpr int kNoOverlay = 2147483647;

  Graphics* mCurrentContext = nullptr;
  LarkAppBase* mApp;
  Image* mScreenImage = nullptr;
  Widget* mPopupWidget = nullptr;
  std::vector<std::pair<Widget*, int>> mDeferredOverlays;
  int mLowestPendingOverlay = kNoOverlay;
  bool mWindowActive = true;
  Widget* mFocusWidget = nullptr;
  Widget* mPressedWidget = nullptr;
  Widget* mOverWidget = nullptr;
  Widget* mModalWidget = nullptr;
  FlagsPair mInactiveFlags;
  FlagsPair mModalFlags;
  FlagsPair mDefaultModalFlags{0, WIDGETFLAGS_ALLOW_MOUSE | WIDGETFLAGS_ALLOW_FOCUS};
  std::vector<PreModalInfo> mModalRecords;
  Rect mDestRect;
  Rect mSourceRect;
  // The area InvalidateArea marked since the last draw; empty when none.
  Rect mDirtyArea;
  bool mPointerInWindow = false;
  int mLastPointerX = 0;
  int mLastPointerY = 0;
  int mPressedButtons = 0;
  int mHeldButtons = 0;
  int mLastInputStamp = 0;
  bool mKeyDown[kKeyCount] = {};
  int mBaseFlags = WIDGETFLAGS_UPDATE | WIDGETFLAGS_DRAW | WIDGETFLAGS_CLIP |
                   WIDGETFLAGS_ALLOW_MOUSE | WIDGETFLAGS_ALLOW_FOCUS;

 private:
  static int ButtonBit(int count);
  void EnterWidget(Widget* widget);
  void LeaveWidget(Widget* widget);
  void ReleaseButtons(Widget* widget, int mask);
  void ForgetOverWidget();
  // The flags above the modal widget.
  int EffectiveFlags() const;
  // Draws one top-level widget on a copy of a context.
  void DrawTopLevel(Widget* widget, Graphics* g, Lark::ModalFlags& flags, bool hardware);
};

}  // namespace Lark
