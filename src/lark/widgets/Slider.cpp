/*
 * Lets the user set a value from 0 to 1 by pressing an image slider's track or dragging its thumb
 * image. The track is drawn from the three thirds of one image. Hit tests and drawing both place
 * the thumb's start at (length - thumb length) * value along the axis. Only drags and releases
 * tell the listener; SetValue and track presses do not.
 */
#include "lark/widgets/Slider.h"

#include <algorithm>

#include "lark/LarkAppBase.h"
#include "lark/graphics/Graphics.h"
#include "lark/graphics/Image.h"
#include "lark/widgets/WidgetManager.h"

namespace Lark {

void SliderListener::OnSliderValue(int, double) {}

Slider::Slider(Image* trackImage, Image* thumbImage, int id, SliderListener* listener)
    : mListener(listener), mId(id), mTrackImage(trackImage), mThumbImage(thumbImage) {}

int Slider::Length() const { return mHorizontal ? mWidth : mHeight; }

int Slider::ThumbLength() const {
  if (mThumbImage == nullptr) return 0;
  return mHorizontal ? mThumbImage->GetWidth() : mThumbImage->GetHeight();
}

int Slider::ThumbStart() const { return int((Length() - ThumbLength()) * mValue); }

void Slider::SelectCursor(int cursor) {
  // Prefers the manager's application and falls back to gAppBase when the slider has no manager or
  // the manager has no application.
  LarkAppBase* app = mManager != nullptr && mManager->mApp != nullptr ? mManager->mApp : gAppBase;
  if (app != nullptr) app->SetCursor(cursor);
}

void Slider::SetValue(double value) {
  mValue = std::clamp(value, 0.0, 1.0);
  InvalidateWithOverlaps();
}

void Slider::MouseDown(int x, int y, int, int) {
  const int along = mHorizontal ? x : y;
  const int thumb = ThumbStart();
  if (along >= thumb && along < thumb + ThumbLength()) {
    SelectCursor(CURSOR_DRAGGING);
    // Keeps the pointer's offset from the thumb start along the axis, and the raw coordinate
    // across it, so a drag moves the thumb without a jump.
    mRelX = x - (mHorizontal ? thumb : 0);
    mRelY = y - (mHorizontal ? 0 : thumb);
    mDragging = true;
  } else if (Length() > 0) {
    // A press off the thumb takes the pointer's share of the whole length, not of the room beside
    // the thumb. x 50 on a slider 200 wide gives 0.25.
    SetValue(double(along) / Length());
  }
}

void Slider::MouseMove(int x, int y) {
  const int along = mHorizontal ? x : y;
  const int thumb = ThumbStart();
  SelectCursor(along >= thumb && along < thumb + ThumbLength() ? CURSOR_DRAGGING : CURSOR_POINTER);
}

void Slider::MouseDrag(int x, int y) {
  if (!mDragging) return;
  // A thumb as long as the track leaves the value where it is.
  const int room = Length() - ThumbLength();
  if (room <= 0) return;
  // along is the new thumb start, and the value is its share of the room. Room 180 and start 45
  // give 0.25.
  const int along = mHorizontal ? x - mRelX : y - mRelY;
  const double value = std::clamp(double(along) / room, 0.0, 1.0);
  // An unchanged value sends nothing and skips the redraw.
  if (value == mValue) return;
  mValue = value;
  if (mListener != nullptr) mListener->OnSliderValue(mId, mValue);
  InvalidateWithOverlaps();
}

void Slider::MouseUp(int, int, int, int) {
  mDragging = false;
  SelectCursor(CURSOR_POINTER);
  // Every release reports the value, even when it did not change, and also after a track press
  // that set it silently.
  if (mListener != nullptr) mListener->OnSliderValue(mId, mValue);
}

void Slider::MouseLeave() {
  if (!mDragging) SelectCursor(CURSOR_POINTER);
}

void Slider::Draw(Graphics* g) {
  // The track image is cut into three cells: the first third is drawn at the start, the last third
  // at the end, and the middle third is tiled between them. A horizontal track is centred across
  // the height.
  if (mTrackImage != nullptr) {
    const int trackWidth = mTrackImage->GetWidth();
    const int trackHeight = mTrackImage->GetHeight();
    if (mHorizontal) {
      const int cell = trackWidth / 3;
      const int y0 = (mHeight - trackHeight) / 2;
      g->DrawImage(mTrackImage, 0, y0, Rect(0, 0, cell, trackHeight));
      // A zero cell width would divide by zero in the tile count below.
      if (cell > 0) {
        Graphics middle(*g);
        middle.ClipRect(cell, y0, mWidth - 2 * cell, trackHeight);
        // Tiles start one cell in and stop before the end cap. Width 100 and cell 10 give tiles 1
        // to 8 at x 10 to 80, and the clip shows x 10 to 89.
        const int cells = (mWidth - cell - 1) / cell;
        for (int i = 1; i <= cells; ++i) {
          middle.DrawImage(mTrackImage, i * cell, y0, Rect(cell, 0, cell, trackHeight));
        }
      }
      g->DrawImage(mTrackImage, mWidth - cell, y0, Rect(2 * cell, 0, cell, trackHeight));
    } else {
      const int cell = trackHeight / 3;
      g->DrawImage(mTrackImage, 0, 0, Rect(0, 0, trackWidth, cell));
      if (cell > 0) {
        Graphics middle(*g);
        middle.ClipRect(0, cell, trackWidth, mHeight - 2 * cell);
        const int cells = (mHeight - cell - 1) / cell;
        for (int i = 1; i <= cells; ++i) {
          middle.DrawImage(mTrackImage, 0, i * cell, Rect(0, cell, trackWidth, cell));
        }
      }
      g->DrawImage(mTrackImage, 0, mHeight - cell, Rect(0, 2 * cell, trackWidth, cell));
    }
  }
  if (mThumbImage != nullptr) {
    const int thumbWidth = mThumbImage->GetWidth();
    const int thumbHeight = mThumbImage->GetHeight();
    if (mHorizontal) {
      // The thumb uses the same start as the hit tests and is centred across the track.
      g->DrawImage(mThumbImage, int((mWidth - thumbWidth) * mValue), (mHeight - thumbHeight) / 2);
    } else {
      g->DrawImage(mThumbImage, (mWidth - thumbWidth) / 2, int((mHeight - thumbHeight) * mValue));
    }
  }
}

}  // namespace Lark
