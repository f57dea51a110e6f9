/*
 * Gives the base widget its default behaviour: empty hooks, and changes of visibility, enabled
 * state and geometry that mark the right areas dirty and ask the manager to recheck the hovered
 * widget. It also keeps a growable colour table, moves focus on Tab, and maps signed click counts
 * to a button and a click number.
 */
#include "lark/widgets/Widget.h"

#include "lark/LarkAppBase.h"
#include "lark/widgets/WidgetManager.h"

namespace Lark {

Widget::~Widget() = default;

void Widget::OnOrderChanged() {}

void Widget::SetVisible(bool visible) {
  // Showing dirties only this widget; hiding also dirties what it overlapped, since that now shows
  // through.
  if (mVisible == visible) return;
  mVisible = visible;
  if (visible) {
    Invalidate();
  } else {
    InvalidateWithOverlaps();
  }
  if (mManager != nullptr) mManager->RecheckHover();
}

void Widget::SetColorTableRGBA(const int (*rows)[4], int count) {
  // Replaces the whole table, so entries beyond count are dropped.
  mColors.clear();
  for (int i = 0; i < count; ++i) {
    SetColor(i, Color(rows[i][0], rows[i][1], rows[i][2], rows[i][3]));
  }
  Invalidate();
}

void Widget::SetColorTableRGB(const int (*rows)[3], int count) {
  mColors.clear();
  for (int i = 0; i < count; ++i) SetColor(i, Color(rows[i][0], rows[i][1], rows[i][2]));
  Invalidate();
}

void Widget::SetColor(int index, const Color& color) {
  if (index < 0) return;
  // Growing the table fills any gap with opaque black. Setting index 3 on an empty table leaves 0
  // to 2 black.
  if (size_t(index) >= mColors.size()) mColors.resize(size_t(index) + 1, Color(0, 0, 0, 255));
  mColors[size_t(index)] = color;
  Invalidate();
}

Color Widget::ColorOr(int index, const Color& fallback) {
  if (index < 0 || size_t(index) >= mColors.size()) return fallback;
  return mColors[size_t(index)];
}

const Color& Widget::GetColor(int index) {
  // An out-of-range index returns a reference to a static black, so the result never refers into
  // the table.
  static const Color kBlack(0, 0, 0, 255);
  if (index < 0 || size_t(index) >= mColors.size()) return kBlack;
  return mColors[size_t(index)];
}

void Widget::SetDisabled(bool disabled) {
  // Disabling tells the manager first. Enabling a widget under the last known pointer makes the
  // manager track the pointer again, so hover state catches up.
  if (mDisabled == disabled) return;
  mDisabled = disabled;
  if (disabled && mManager != nullptr) mManager->OnWidgetDisabled(this);
  Invalidate();
  if (!disabled && mManager != nullptr &&
      Contains(mManager->mLastPointerX, mManager->mLastPointerY)) {
    mManager->TrackMouse(mManager->mLastPointerX, mManager->mLastPointerY);
  }
}

void Widget::UseHandCursor(bool hand) {
  if (mManager != nullptr && mManager->mApp != nullptr) {
    mManager->mApp->SetCursor(hand ? CURSOR_HAND : CURSOR_POINTER);
  }
}

void Widget::SetRect(const Rect& rect) { Resize(rect.mX, rect.mY, rect.mWidth, rect.mHeight); }

void Widget::Resize(int x, int y, int width, int height) {
  if (mX == x && mY == y && mWidth == width && mHeight == height) return;
  InvalidateWithOverlaps();
  mX = x;
  mY = y;
  mWidth = width;
  mHeight = height;
  // The old area left this widget dirty; clear the flag so that the new area also reaches the
  // siblings drawn above it, which the full redraw of this widget would otherwise paint over.
  mDirty = false;
  Invalidate();
  if (mManager != nullptr) mManager->RecheckHover();
}

void Widget::Move(int x, int y) { Resize(x, y, mWidth, mHeight); }

bool Widget::AcceptsFocus() { return mWantsFocus; }

void Widget::DrawOverlayAt(Graphics* g, int) { DrawOverlay(g); }

void Widget::DrawOverlay(Graphics*) {}

void Widget::GotFocus() { mHasFocus = true; }

void Widget::LostFocus() { mHasFocus = false; }

void Widget::CharInput(wchar_t) {}

void Widget::KeyDown(int key) {
  if (key != KEYCODE_TAB || mManager == nullptr) return;
  // Shift+Tab goes to the previous tab widget and Tab to the next one; a missing neighbour leaves
  // focus unchanged.
  Widget* target = mManager->IsKeyDown(KEYCODE_SHIFT) ? mPrevTabWidget : mNextTabWidget;
  if (target != nullptr) mManager->SetFocus(target);
}

void Widget::KeyUp(int) {}
void Widget::MouseEnter() {}
void Widget::MouseLeave() {}
void Widget::MouseMove(int, int) {}
void Widget::MouseDown(int, int, int, int) {}

void Widget::ButtonFromCount(int count, int& button, int& clicks) {
  // 3 is tested first, so it means middle even though it is positive. -2 gives the right button
  // with 2 clicks.
  if (count == 3) {
    button = 2;
    clicks = 1;
  } else if (count < 0) {
    button = 1;
    clicks = -count;
  } else {
    button = 0;
    clicks = count;
  }
}

void Widget::MouseDownCount(int x, int y, int count) {
  int button, clicks;
  ButtonFromCount(count, button, clicks);
  MouseDown(x, y, button, clicks);
}

void Widget::MouseUp(int, int, int, int) {}

void Widget::MouseUpCount(int x, int y, int count) {
  // MouseReleasedAt runs before MouseUp.
  MouseReleasedAt(x, y);
  int button, clicks;
  ButtonFromCount(count, button, clicks);
  MouseUp(x, y, button, clicks);
}

void Widget::MouseReleasedAt(int, int) {}
void Widget::MouseDrag(int, int) {}
void Widget::MouseWheel(int) {}

bool Widget::HitTest(int, int) { return true; }

int Widget::DigitCount(int n) {
  int count = 1;
  // The 64-bit power cannot overflow near the largest int. 0 and negatives give 1, 999 gives 3 and
  // 1000 gives 4.
  for (long long power = 10; power <= n; power *= 10) ++count;
  return count;
}

bool Widget::Contains(int x, int y) {
  return x >= mX && x < mX + mWidth && y >= mY && y < mY + mHeight;
}

Rect Widget::InnerRect() {
  // Insets shrink each side, in the parent's coordinates like the position; FindWidgetAt takes
  // this as the clickable area.
  return Rect(mX + mLeftInset, mY + mTopInset, mWidth - mLeftInset - mRightInset,
              mHeight - mTopInset - mBottomInset);
}

}  // namespace Lark
