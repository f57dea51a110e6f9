#pragma once
// A bevelled scroll bar: two arrow buttons, a thumb, page steps by pressing the track with
// auto-repeat, and a listener that hears every change of position.
#include "lark/widgets/ButtonListener.h"
#include "lark/widgets/ButtonWidget.h"
#include "lark/widgets/Widget.h"

namespace Lark {

class ScrollListener {
 public:
  virtual ~ScrollListener() = default;
  virtual void OnScroll(int id, double position);
};

// The arrow button of a scroll bar. Arrow kinds 3 and 4 point sideways whatever the axis; kind 1
// points up and kind 3 left even on the second button.
class ScrollbuttonWidget : public ButtonWidget {
 public:
  ScrollbuttonWidget(int id, ButtonListener* listener, int arrowKind);

  void Draw(Graphics* g) override;

  bool mHorizontal = false;
  int mArrowKind;
};

class ScrollbarWidget : public Widget, public ButtonListener {
 public:
  ScrollbarWidget(int id, ScrollListener* listener);
  ~ScrollbarWidget() override;

  virtual void SetHideWhenIdle(bool hide);
  virtual void SetMaximum(double maximum);
  virtual void SetPage(double pageSize);
  // Clamps the value and tells the listener, also when it did not change.
  virtual void SetScrollValue(double value);
  virtual void SetHorizontalAxis(bool horizontal);
  // Resizes the bar and puts the arrow buttons at its ends.
  virtual void SetBarRect(int x, int y, int width, int height);
  virtual bool IsAtEnd();
  virtual void ScrollToEnd();
  virtual void DrawThumb(Graphics* g, int x, int y, int width, int height);
  // The bar's length between the arrow buttons.
  virtual int TrackLength();
  virtual int ThumbLength();
  virtual int ThumbOffset();
  // Keeps the value within [0, maximum - page size] and enables the bar when there is something
  // to scroll.
  virtual void ClampPosition();
  virtual void SetThumbOffset(int position);
  // Along the bar: -1 before the thumb, 1 at or after its end, 0 on it.
  virtual int CompareWithThumb(int x, int y);

  void Update() override;
  void Draw(Graphics* g) override;
  void MouseDown(int x, int y, int button, int clicks) override;
  void MouseDrag(int x, int y) override;
  void MouseUp(int x, int y, int button, int clicks) override;

  void OnButtonPress(int id) override;
  void OnButtonHeld(int id) override;

  // Owned through the children list.
  ScrollbuttonWidget* mUpButton;
  ScrollbuttonWidget* mDownButton;
  bool mInvisIfNoScroll = false;
  int mId;
  double mValue = 0;
  double mMaxValue = 0;
  double mPageSize = 0;
  bool mHorizontal = false;
  bool mThumbDragging = false;
  int mDragThumbPos = 0;
  int mDragStartX = 0;
  int mDragStartY = 0;
  int mPressedOnBar = 0;  // 0 none, 1 before the thumb, 2 after it
  int mUpdateAcc = 0;
  int mButtonAcc = 0;
  int mLastMouseX = 0;
  int mLastMouseY = 0;
  ScrollListener* mScrollListener;
};

}  // namespace Lark
