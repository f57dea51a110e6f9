/*
 * Draws and drives a bevelled scroll bar made of two child arrow buttons, a thumb and a track. The
 * thumb's length and offset are computed from the value, the maximum and the page size. Changes of
 * value go through SetScrollValue or ClampPosition, which also tell the scroll listener and enable
 * or disable the bar with its buttons. Held arrow buttons and a pressed track repeat their steps
 * by counters that advance once per call.
 */
#include "lark/widgets/ScrollbarWidget.h"

#include <algorithm>

#include "lark/graphics/Graphics.h"

namespace Lark {

void ScrollListener::OnScroll(int, double) {}

namespace {
const Color kFace(212, 212, 212);
const Color kLight(255, 255, 255);
const Color kDark(0, 0, 0);
const Color kShadow(132, 132, 132);
const Color kTrack(232, 232, 232);
const Color kTrackPressed(48, 48, 48);
// Updates before the first repeat, and where the counters restart after one.
constexpr int kRepeatDelay = 25;
// After its first repeat a held button repeats on every further call, since the counter goes from
// 24 to 25 at once.
constexpr int kButtonRepeatRestart = 24;
// After its first repeat a pressed track pages every fifth update, as the counter climbs from 20
// back to 25.
constexpr int kTrackRepeatRestart = 20;

void Fill(Graphics* g, const Color& color, int x, int y, int width, int height) {
  g->SetColor(color);
  g->FillRect(x, y, width, height);
}
}  // namespace

ScrollbuttonWidget::ScrollbuttonWidget(int id, ButtonListener* listener, int arrowKind)
    : ButtonWidget(id, listener), mArrowKind(arrowKind) {}

// Draws a raised bevel, or a one-pixel shadow frame while pressed with the pointer over it, then
// an arrow of four rows that are 1, 3, 5 and 7 pixels wide.
void ScrollbuttonWidget::Draw(Graphics* g) {
  Fill(g, kFace, 0, 0, mWidth, mHeight);
  int o = 0;
  // The pressed look shifts the arrow one pixel right and down through o.
  if (mIsDown && mIsOver && !mDisabled) {
    g->SetColor(kShadow);
    g->DrawRect(0, 0, mWidth - 1, mHeight - 1);
    o = 1;
  } else {
    Fill(g, kLight, 1, 1, mWidth - 2, 1);
    Fill(g, kLight, 1, 1, 1, mHeight - 2);
    Fill(g, kDark, 0, mHeight - 1, mWidth, 1);
    Fill(g, kDark, mWidth - 1, 0, 1, mHeight);
    Fill(g, kShadow, 1, mHeight - 2, mWidth - 2, 1);
    Fill(g, kShadow, mWidth - 2, 1, 1, mHeight - 2);
  }
  g->SetColor(mDisabled ? kShadow : kDark);
  const bool sideways = mHorizontal || mArrowKind == 3 || mArrowKind == 4;
  for (int k = 0; k < 4; ++k) {
    if (!sideways) {
      // Id 0 points up and any other id points down unless its kind is 1. With height 16 an up
      // arrow fills rows 6 to 9 with widths 1 to 7, and a down arrow fills rows 9 to 6.
      const bool down = mId != 0 && mArrowKind != 1;
      const int y = down ? (mHeight - 4) / 2 - k + o + 3 : (mHeight - 4) / 2 + k + o;
      g->FillRect(mWidth / 2 - k + o - 1, y, 2 * k + 1, 1);
    } else {
      // Id 0 points left and any other id points right unless its kind is 3.
      const bool right = mId != 0 && mArrowKind != 3;
      const int x = right ? (mWidth - 4) / 2 - k + o + 3 : (mWidth - 4) / 2 + k + o;
      g->FillRect(x, mHeight / 2 - k + o - 1, 1, 2 * k + 1);
    }
  }
}

// The arrow buttons report to this bar as ids 0 and 1, which OnButtonPress and OnButtonHeld turn
// into steps of -1 and +1.
ScrollbarWidget::ScrollbarWidget(int id, ScrollListener* listener)
    : mUpButton(new ScrollbuttonWidget(0, this, 0)),
      mDownButton(new ScrollbuttonWidget(1, this, 0)),
      mId(id),
      mScrollListener(listener) {
  AddWidget(mUpButton);
  AddWidget(mDownButton);
  SetDisabled(true);
  mUpButton->SetDisabled(true);
  mDownButton->SetDisabled(true);
}

// Removes both buttons and deletes them, without recursing into their children.
ScrollbarWidget::~ScrollbarWidget() { RemoveAllWidgets(true, false); }

// Turning hiding off does not show the bar again, since ClampPosition changes visibility only
// while the flag is set.
void ScrollbarWidget::SetHideWhenIdle(bool hide) {
  mInvisIfNoScroll = hide;
  if (!hide) return;
  SetVisible(false);
  mUpButton->SetVisible(false);
  mDownButton->SetVisible(false);
}

// A smaller maximum can push the value back through ClampPosition, which then tells the listener.
void ScrollbarWidget::SetMaximum(double maximum) {
  mMaxValue = maximum;
  ClampPosition();
  Invalidate();
}

void ScrollbarWidget::SetPage(double pageSize) {
  mPageSize = pageSize;
  ClampPosition();
  Invalidate();
}

// When clamping moves the value, the listener hears twice: once from ClampPosition and once here.
void ScrollbarWidget::SetScrollValue(double value) {
  mValue = value;
  ClampPosition();
  if (mScrollListener != nullptr) mScrollListener->OnScroll(mId, mValue);
  Invalidate();
}

void ScrollbarWidget::SetHorizontalAxis(bool horizontal) {
  mHorizontal = horizontal;
  mUpButton->mHorizontal = horizontal;
  mDownButton->mHorizontal = horizontal;
}

// The buttons are squares as thick as the bar. A vertical bar 16 wide and 200 high gets them at y
// 0 and y 184.
void ScrollbarWidget::SetBarRect(int x, int y, int width, int height) {
  Resize(x, y, width, height);
  if (mHorizontal) {
    mUpButton->Resize(0, 0, height, height);
    mDownButton->Resize(width - height, 0, height, height);
  } else {
    mUpButton->Resize(0, 0, width, width);
    mDownButton->Resize(0, height - width, width, width);
  }
}

// Anything within one unit of the end counts. With maximum 100, page 20 and value 79.5 this
// returns true.
bool ScrollbarWidget::IsAtEnd() { return mMaxValue - mPageSize - mValue <= 1; }

// ClampPosition keeps a page larger than the maximum from leaving a negative value, which becomes
// 0. SetScrollValue then reports the final position.
void ScrollbarWidget::ScrollToEnd() {
  mValue = mMaxValue - mPageSize;
  ClampPosition();
  SetScrollValue(mValue);
}

// The up button's width stands for both buttons' length along the bar, which SetBarRect makes true
// on either axis.
int ScrollbarWidget::TrackLength() {
  return (mHorizontal ? mWidth : mHeight) - 2 * mUpButton->mWidth;
}

int ScrollbarWidget::ThumbLength() {
  // Nothing to show of a bar without content, and no division by its zero maximum.
  if (mMaxValue <= 0 || mMaxValue < mPageSize) return 0;
  // The thumb takes the page's share of the track, rounded and never under 8 pixels. Track 168,
  // page 20 and maximum 100 give 34.
  return std::max(8, int(TrackLength() * mPageSize / mMaxValue + 0.5));
}

int ScrollbarWidget::ThumbOffset() {
  if (mMaxValue <= mPageSize) return mUpButton->mWidth;
  // Maps the value linearly onto the room beside the thumb. With track 168, thumb 34, value 40 of
  // a range of 80 and 16-pixel buttons, this gives 67 + 16 = 83.
  return int((TrackLength() - ThumbLength()) * mValue / (mMaxValue - mPageSize) + 0.5) +
         mUpButton->mWidth;
}

void ScrollbarWidget::ClampPosition() {
  const double old = mValue;
  // The upper bound goes first, so a page larger than the maximum ends with the value at 0 rather
  // than negative.
  if (mValue > mMaxValue - mPageSize) mValue = mMaxValue - mPageSize;
  if (mValue < 0) mValue = 0;
  const bool nothingToScroll = mMaxValue <= mPageSize;
  SetDisabled(nothingToScroll);
  mUpButton->SetDisabled(nothingToScroll);
  mDownButton->SetDisabled(nothingToScroll);
  if (mInvisIfNoScroll) {
    SetVisible(!nothingToScroll);
    mUpButton->SetVisible(!nothingToScroll);
    mDownButton->SetVisible(!nothingToScroll);
  }
  // Only an actual change is reported here; SetScrollValue makes its own call.
  if (mValue != old && mScrollListener != nullptr) mScrollListener->OnScroll(mId, mValue);
}

void ScrollbarWidget::SetThumbOffset(int position) {
  // A thumb as long as the track (or a track too short for the thumb) has nowhere to go.
  const int room = TrackLength() - ThumbLength();
  if (room <= 0) return;
  // The inverse of ThumbOffset. With the numbers above, offset 83 gives 80 * 67 / 134 = 40.
  // SetScrollValue clamps offsets beyond the track.
  SetScrollValue((mMaxValue - mPageSize) * (position - mUpButton->mWidth) / room);
}

int ScrollbarWidget::CompareWithThumb(int x, int y) {
  const int along = mHorizontal ? x : y;
  const int start = ThumbOffset();
  if (along < start) return -1;
  if (along >= start + ThumbLength()) return 1;
  return 0;
}

void ScrollbarWidget::OnButtonPress(int id) {
  mButtonAcc = 0;
  SetScrollValue(mValue + (id == 0 ? -1 : 1));
}

void ScrollbarWidget::OnButtonHeld(int id) {
  if (++mButtonAcc >= kRepeatDelay) {
    SetScrollValue(mValue + (id == 0 ? -1 : 1));
    mButtonAcc = kButtonRepeatRestart;
  }
}

// Pressing the track before or after the thumb pages once at once and records the side, so that
// Update keeps paging. Pressing the thumb starts a drag from its current offset. A disabled bar
// only records the pointer.
void ScrollbarWidget::MouseDown(int x, int y, int, int) {
  if (!mDisabled) {
    switch (CompareWithThumb(x, y)) {
      case -1:
        SetScrollValue(mValue - mPageSize);
        mPressedOnBar = 1;
        mUpdateAcc = 0;
        break;
      case 0:
        mThumbDragging = true;
        mDragThumbPos = ThumbOffset();
        mDragStartX = x;
        mDragStartY = y;
        break;
      default:
        SetScrollValue(mValue + mPageSize);
        mPressedOnBar = 2;
        mUpdateAcc = 0;
        break;
    }
  }
  // Update compares the thumb with this last pointer position to decide whether paging goes on.
  mLastMouseX = x;
  mLastMouseY = y;
}

void ScrollbarWidget::MouseDrag(int x, int y) {
  if (mThumbDragging) {
    // The thumb moves by the pointer's travel along the axis since the press, so grabbing it
    // off-centre does not make it jump.
    SetThumbOffset(mDragThumbPos + (mHorizontal ? x - mDragStartX : y - mDragStartY));
  }
  mLastMouseX = x;
  mLastMouseY = y;
}

// Ends paging and dragging and redraws, so the track loses its pressed colour.
void ScrollbarWidget::MouseUp(int, int, int, int) {
  mPressedOnBar = 0;
  mThumbDragging = false;
  Invalidate();
}

void ScrollbarWidget::Update() {
  Widget::Update();
  if (mPressedOnBar == 0) return;
  // Page steps go on while the thumb has not yet reached the pointer.
  const int side = mPressedOnBar == 1 ? -1 : 1;
  // Once the thumb covers or passes the pointer, paging stops for good and the track is redrawn
  // unpressed, even while the button stays down.
  if (CompareWithThumb(mLastMouseX, mLastMouseY) == side) {
    if (++mUpdateAcc >= kRepeatDelay) {
      SetScrollValue(mValue + side * mPageSize);
      mUpdateAcc = kTrackRepeatRestart;
    }
  } else {
    mPressedOnBar = 0;
    Invalidate();
  }
}

// The same raised bevel as an unpressed arrow button: light inner top and left edges, dark outer
// bottom and right edges, and shadow just inside those.
void ScrollbarWidget::DrawThumb(Graphics* g, int x, int y, int width, int height) {
  Fill(g, kFace, x, y, width, height);
  Fill(g, kLight, x + 1, y + 1, width - 2, 1);
  Fill(g, kLight, x + 1, y + 1, 1, height - 2);
  Fill(g, kDark, x, y + height - 1, width, 1);
  Fill(g, kDark, x + width - 1, y, 1, height);
  Fill(g, kShadow, x + 1, y + height - 2, width - 2, 1);
  Fill(g, kShadow, x + width - 2, y + 1, 1, height - 2);
}

void ScrollbarWidget::Draw(Graphics* g) {
  const int length = ThumbLength();
  const int offset = ThumbOffset();
  // The track on one side of the thumb takes the pressed colour while page steps run on that side.
  // A zero-length thumb leaves only plain track beyond its offset.
  const Color& before = mPressedOnBar == 1 ? kTrackPressed : kTrack;
  const Color& after = mPressedOnBar == 2 ? kTrackPressed : kTrack;
  if (mHorizontal) {
    Fill(g, before, 0, 0, offset, mHeight);
    if (length > 0) DrawThumb(g, offset, 0, length, mHeight);
    Fill(g, after, offset + length, 0, mWidth - offset - length, mHeight);
  } else {
    Fill(g, before, 0, 0, mWidth, offset);
    if (length > 0) DrawThumb(g, 0, offset, mWidth, length);
    Fill(g, after, 0, offset + length, mWidth, mHeight - offset - length);
  }
}

}  // namespace Lark
