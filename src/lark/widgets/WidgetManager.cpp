/*
 * Routes the window's pointer, wheel, key and focus events to widgets. A press captures the
 * pointer: between the first press and the last matching release, drags and extra presses go to
 * that widget in its own coordinates. The manager keeps the hovered, pressed and focused widgets,
 * the pressed-button mask and a stack of modal records, and clears or releases these when widgets
 * are disabled or shaded by a modal widget. It also builds the flag records that the update and
 * draw walks start from, maps pointer positions into the destination rectangle, and runs the
 * update walks.
 */
#include "lark/widgets/WidgetManager.h"

#include <cstdint>

#include "lark/LarkAppBase.h"

namespace Lark {

namespace {
// The signed click counts of the three buttons, in the order their bits are released.
constexpr int kButtonCounts[3] = {1, -1, 3};
}  // namespace

WidgetManager::WidgetManager(LarkAppBase* app) : mApp(app) { mManager = this; }

WidgetManager::~WidgetManager() = default;

// Any negative count maps to bit 2 and 3 to bit 4; every other count, 2 included, shares bit 1.
int WidgetManager::ButtonBit(int count) {
  if (count < 0) return 2;
  if (count == 3) return 4;
  return 1;
}

int WidgetManager::EffectiveFlags() const {
  if (mWindowActive) return mBaseFlags;
  // While the window is inactive, the inactive masks change the base flags for every walk and
  // pointer search.
  return (mBaseFlags | mInactiveFlags.mAddFlags) & ~mInactiveFlags.mRemoveFlags;
}

void WidgetManager::ModalFlags(Lark::ModalFlags& flags) {
  flags.mOverFlags = EffectiveFlags();
  // The under flags are the over flags with the modal masks applied; mIsOver starts true only
  // without a modal widget, and the walks set it when they reach that widget.
  flags.mUnderFlags = (flags.mOverFlags | mModalFlags.mAddFlags) & ~mModalFlags.mRemoveFlags;
  flags.mIsOver = mModalWidget == nullptr;
}

Widget* WidgetManager::WidgetAt(int x, int y, int* localX, int* localY) {
  Widget* widget = FindWidgetAt(x, y, EffectiveFlags(), localX, localY);
  // A disabled widget under the pointer yields null rather than whatever lies beneath it.
  if (widget != nullptr && widget->mDisabled) return nullptr;
  return widget;
}

void WidgetManager::EnterWidget(Widget* widget) {
  widget->mIsOver = true;
  widget->MouseEnter();
  if (widget->mHandCursor) widget->UseHandCursor(true);
}

void WidgetManager::LeaveWidget(Widget* widget) {
  widget->mIsOver = false;
  widget->MouseLeave();
  if (widget->mHandCursor) widget->UseHandCursor(false);
}

void WidgetManager::ForgetOverWidget() {
  Widget* over = mOverWidget;
  // Cleared before MouseLeave runs, so a handler that reaches back into the manager finds no
  // hovered widget.
  mOverWidget = nullptr;
  if (over != nullptr) LeaveWidget(over);
}

void WidgetManager::TrackMouse(int x, int y) {
  const int oldX = mLastPointerX;
  const int oldY = mLastPointerY;
  mLastPointerX = x;
  mLastPointerY = y;
  int localX = 0, localY = 0;
  Widget* widget = WidgetAt(x, y, &localX, &localY);
  // On a change the old widget leaves, then the new one enters and gets a move; the same widget
  // gets a move only if the position changed.
  if (widget != mOverWidget) {
    ForgetOverWidget();
    mOverWidget = widget;
    if (widget != nullptr) {
      EnterWidget(widget);
      widget->MouseMove(localX, localY);
    }
  } else if (widget != nullptr && (x != oldX || y != oldY)) {
    widget->MouseMove(localX, localY);
  }
}

void WidgetManager::RecheckHover() {
  // During a press the hover can only be dropped, when the pointer is off the pressed widget;
  // otherwise hover is recomputed at the last position.
  if (mPressedWidget != nullptr) {
    if (mOverWidget != nullptr &&
        WidgetAt(mLastPointerX, mLastPointerY, nullptr, nullptr) != mPressedWidget) {
      ForgetOverWidget();
    }
  } else if (mPointerInWindow) {
    TrackMouse(mLastPointerX, mLastPointerY);
  }
}

bool WidgetManager::MouseMove(int x, int y) {
  // Each input records the update count at which it came.
  mLastInputStamp = mUpdateCount;
  if (mPressedButtons != 0) {
    // A drag: only the pressed widget hears the pointer and can become the over widget.
    mPointerInWindow = true;
    mLastPointerX = x;
    mLastPointerY = y;
    if (mOverWidget != nullptr && mOverWidget != mPressedWidget) ForgetOverWidget();
    if (mPressedWidget == nullptr) return true;
    Point origin = mPressedWidget->AbsolutePosition();
    mPressedWidget->MouseDrag(x - origin.mX, y - origin.mY);
    // The drag handler may end the press, for example through ReleaseAllButtons or
    // OnWidgetDisabled, which clear this field.
    if (mPressedWidget == nullptr) return true;
    Widget* under = WidgetAt(x, y, nullptr, nullptr);
    if (under != mPressedWidget) {
      if (mOverWidget != nullptr) ForgetOverWidget();
    } else if (mOverWidget == nullptr) {
      mOverWidget = mPressedWidget;
      EnterWidget(mPressedWidget);
    }
    return true;
  }
  mPointerInWindow = true;
  TrackMouse(x, y);
  return true;
}

bool WidgetManager::MouseDown(int x, int y, int count) {
  mLastInputStamp = mUpdateCount;
  const int bit = ButtonBit(count);
  mHeldButtons |= bit;
  TrackMouse(x, y);
  // A press outside the popup removes it before the hit test, so the press reaches whatever lies
  // under it.
  if (mPopupWidget != nullptr && !mPopupWidget->Contains(x, y)) {
    Widget* popup = mPopupWidget;
    mPopupWidget = nullptr;
    RemoveWidget(popup);
  }
  int localX = 0, localY = 0;
  Widget* widget = WidgetAt(x, y, &localX, &localY);
  if (mPressedWidget != nullptr) {
    // A further button while one is held goes to the widget that holds the pointer, in its own
    // coordinates.
    if (widget != mPressedWidget) {
      Point origin = mPressedWidget->AbsolutePosition();
      localX = x - origin.mX;
      localY = y - origin.mY;
    }
    widget = mPressedWidget;
  }
  mPressedButtons |= bit;
  mPressedWidget = widget;
  if (widget != nullptr) {
    // Focus moves before the press handler runs, so the handler already sees itself focused.
    if (widget->AcceptsFocus()) SetFocus(widget);
    widget->mIsDown = true;
    widget->MouseDownCount(localX, localY, count);
  }
  return true;
}

bool WidgetManager::MouseUp(int x, int y, int count) {
  mLastInputStamp = mUpdateCount;
  const int bit = ButtonBit(count);
  mHeldButtons &= ~bit;
  // Only a button that was pressed over the widget releases to it; the widget is kept until its
  // last pressed button is up.
  if (mPressedWidget != nullptr && (mPressedButtons & bit)) {
    mPressedButtons &= ~bit;
    Widget* widget = mPressedWidget;
    if (mPressedButtons == 0) mPressedWidget = nullptr;
    widget->mIsDown = false;
    // In the widget's own coordinates, as the press and the drags were.
    Point origin = widget->AbsolutePosition();
    widget->MouseUpCount(x - origin.mX, y - origin.mY, count);
  } else {
    mPressedButtons &= ~bit;
  }
  // Hover is recomputed after the release, since capture may have kept the over widget stale.
  TrackMouse(x, y);
  return true;
}

// Sends a release per set bit at the last pointer position; a mask of 5 sends counts 1 and 3.
void WidgetManager::ReleaseButtons(Widget* widget, int mask) {
  for (int i = 0; i < 3; ++i) {
    if (!(mask & (1 << i))) continue;
    widget->mIsDown = false;
    Point origin = widget->AbsolutePosition();
    widget->MouseUpCount(mLastPointerX - origin.mX, mLastPointerY - origin.mY, kButtonCounts[i]);
  }
}

void WidgetManager::ReleaseAllButtons() {
  Widget* widget = mPressedWidget;
  const int mask = mPressedButtons;
  // Cleared before the handlers run, so they see no press in progress.
  mPressedButtons = 0;
  mPressedWidget = nullptr;
  if (widget != nullptr && mask != 0) ReleaseButtons(widget, mask);
}

bool WidgetManager::MouseLeftWindow(int, int) {
  mLastInputStamp = mUpdateCount;
  mPointerInWindow = false;
  if (mOverWidget != nullptr) {
    LeaveWidget(mOverWidget);
    mOverWidget = nullptr;
  }
  return true;
}

bool WidgetManager::MouseWheel(int delta) {
  mLastInputStamp = mUpdateCount;
  if (mFocusWidget != nullptr) mFocusWidget->MouseWheel(delta);
  return true;
}

bool WidgetManager::KeyDown(int key) {
  mLastInputStamp = mUpdateCount;
  if (key >= 0 && key < kKeyCount) mKeyDown[key] = true;
  if (mFocusWidget != nullptr) mFocusWidget->KeyDown(key);
  return true;
}

bool WidgetManager::KeyUp(int key) {
  mLastInputStamp = mUpdateCount;
  if (key >= 0 && key < kKeyCount) mKeyDown[key] = false;
  // The key up of Tab while Control is held is swallowed, as is its character below; the key down
  // still reaches the focus widget.
  if (key == KEYCODE_TAB && mKeyDown[KEYCODE_CONTROL]) return true;
  if (mFocusWidget != nullptr) mFocusWidget->KeyUp(key);
  return true;
}

bool WidgetManager::CharInput(wchar_t character) {
  mLastInputStamp = mUpdateCount;
  if (character == KEYCODE_TAB && mKeyDown[KEYCODE_CONTROL]) return true;
  if (mFocusWidget != nullptr) mFocusWidget->CharInput(character);
  return true;
}

void WidgetManager::SetFocus(Widget* widget) {
  if (widget == mFocusWidget) return;
  Widget* old = mFocusWidget;
  mFocusWidget = nullptr;
  if (old != nullptr) old->LostFocus();
  // Only a widget of this manager takes focus; while the window is inactive GotFocus waits for
  // WindowGotFocus.
  if (widget != nullptr && widget->mManager == this) {
    mFocusWidget = widget;
    if (mWindowActive) widget->GotFocus();
  }
}

void WidgetManager::WindowGotFocus() {
  if (mWindowActive) return;
  mWindowActive = true;
  if (mFocusWidget != nullptr) mFocusWidget->GotFocus();
}

void WidgetManager::WindowLostFocus() {
  if (!mWindowActive) return;
  mHeldButtons = 0;
  // Each held key gets a KeyUp before the window is marked inactive, so no widget keeps a key
  // down.
  for (int key = 0; key < kKeyCount; ++key) {
    if (!mKeyDown[key]) continue;
    mLastInputStamp = mUpdateCount;
    mKeyDown[key] = false;
    if (key == KEYCODE_TAB && mKeyDown[KEYCODE_CONTROL]) continue;
    if (mFocusWidget != nullptr) mFocusWidget->KeyUp(key);
  }
  mWindowActive = false;
  if (mFocusWidget != nullptr) mFocusWidget->LostFocus();
}

void WidgetManager::OnWidgetDisabled(Widget* widget) {
  if (widget == nullptr) return;
  if (widget == mOverWidget) ForgetOverWidget();
  // The press ends with release calls to the widget, so it does not stay down.
  if (widget == mPressedWidget) {
    mPressedWidget = nullptr;
    const int mask = mPressedButtons;
    mPressedButtons = 0;
    ReleaseButtons(widget, mask);
  }
  if (widget == mFocusWidget) {
    mFocusWidget = nullptr;
    widget->LostFocus();
  }
  if (widget == mModalWidget) mModalWidget = nullptr;
}

void WidgetManager::SetModalWidget(Widget* widget, const FlagsPair& flags) {
  mModalWidget = widget;
  mModalFlags = flags;
  if (widget == nullptr) return;
  // Only the masks decide what is cut: hover and press go when the modal widget removes mouse
  // input, focus when it removes focus, and only for widgets drawn below it.
  if (flags.mRemoveFlags & WIDGETFLAGS_ALLOW_MOUSE) {
    if (mOverWidget != nullptr && IsDrawnBelow(mOverWidget, widget)) ForgetOverWidget();
    if (mPressedWidget != nullptr && IsDrawnBelow(mPressedWidget, widget)) {
      Widget* pressed = mPressedWidget;
      const int mask = mPressedButtons;
      mPressedWidget = nullptr;
      mPressedButtons = 0;
      ReleaseButtons(pressed, mask);
    }
  }
  if ((flags.mRemoveFlags & WIDGETFLAGS_ALLOW_FOCUS) && mFocusWidget != nullptr &&
      IsDrawnBelow(mFocusWidget, widget)) {
    Widget* focus = mFocusWidget;
    mFocusWidget = nullptr;
    focus->LostFocus();
  }
}

void WidgetManager::PushModal(Widget* widget, const FlagsPair& flags) {
  // The record keeps the modal widget, focus and masks in force before this push, for PopModal to
  // restore.
  mModalRecords.push_back(PreModalInfo{widget, mModalWidget, mFocusWidget, mModalFlags});
  SetModalWidget(widget, flags);
}

void WidgetManager::PopModal(Widget* widget) {
  // Only the topmost modal widget can pop; any other call is ignored.
  if (mModalRecords.empty() || mModalRecords.back().mModalWidget != widget) return;
  while (!mModalRecords.empty()) {
    PreModalInfo record = mModalRecords.back();
    SetModalWidget(record.mPrevModalWidget, record.mPrevFlags);
    if (mFocusWidget == nullptr && record.mPrevFocusWidget != nullptr) {
      mFocusWidget = record.mPrevFocusWidget;
      mFocusWidget->GotFocus();
    }
    mModalRecords.pop_back();
    // A record whose earlier modal widget is null, e.g. forgotten by ForgetInModalRecords, lets
    // popping go on to the next record.
    if (record.mPrevModalWidget != nullptr) break;
  }
}

void WidgetManager::ForgetInModalRecords(Widget* widget) {
  for (PreModalInfo& record : mModalRecords) {
    // Records keep no pointer to a widget being forgotten, so a later PopModal never restores it.
    if (record.mPrevModalWidget == widget) record.mPrevModalWidget = nullptr;
    if (record.mPrevFocusWidget == widget) record.mPrevFocusWidget = nullptr;
  }
}

void WidgetManager::SetPopup(Widget* widget) {
  mPopupWidget = widget;
  AddWidget(widget);
}

void WidgetManager::ClearPopup() {
  Widget* popup = mPopupWidget;
  mPopupWidget = nullptr;
  if (popup != nullptr) RemoveWidget(popup);
}

void WidgetManager::MapMousePosition(int& x, int& y) const {
  // An empty source area maps nothing.
  if (mSourceRect.mWidth == 0 || mSourceRect.mHeight == 0) return;
  // Scales from the source into the destination in 64-bit so the product cannot overflow; source
  // (0,0,400,300) and destination (100,50,800,600) map x 200 to 500.
  x = int(int64_t(x - mSourceRect.mX) * mDestRect.mWidth / mSourceRect.mWidth + mDestRect.mX);
  y = int(int64_t(y - mSourceRect.mY) * mDestRect.mHeight / mSourceRect.mHeight + mDestRect.mY);
}

void WidgetManager::SetMouseMapping(const Rect& destination, const Rect& source) {
  mDestRect = destination;
  mSourceRect = source;
  // Assumes equal margins on both sides: destination (100,50,800,600) gives 1000 by 700.
  mWidth = destination.mWidth + 2 * destination.mX;
  mHeight = destination.mHeight + 2 * destination.mY;
}

bool WidgetManager::UpdateOnce() {
  Lark::ModalFlags flags;
  ModalFlags(flags);
  // Only the full update advances the count; UpdateOnceFraction leaves it, and the stamp,
  // unchanged.
  ++mUpdateCount;
  mLastUpdateStamp = mUpdateCount;
  UpdateTree(flags);
  return mDirty;
}

bool WidgetManager::UpdateOnceFraction(float fraction) {
  Lark::ModalFlags flags;
  ModalFlags(flags);
  UpdateTreeFraction(flags, fraction);
  return mDirty;
}

}  // namespace Lark
