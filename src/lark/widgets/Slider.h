#pragma once
// An image slider with a value from 0 to 1: a track of three cells (start cap, middle, end cap)
// and a thumb that the user drags or moves by pressing the track.
#include "lark/widgets/Widget.h"

namespace Lark {

class SliderListener {
 public:
  virtual ~SliderListener() = default;
  virtual void OnSliderValue(int id, double value);
};

class Slider : public Widget {
 public:
  Slider(Image* trackImage, Image* thumbImage, int id, SliderListener* listener);

  // Clamps to [0, 1]; the listener is not told.
  virtual void SetValue(double value);

  void Draw(Graphics* g) override;
  void MouseMove(int x, int y) override;
  void MouseDown(int x, int y, int button, int clicks) override;
  void MouseDrag(int x, int y) override;
  void MouseUp(int x, int y, int button, int clicks) override;
  void MouseLeave() override;

  SliderListener* mListener;
  double mValue = 0;
  int mId;
  Image* mTrackImage;
  Image* mThumbImage;
  bool mDragging = false;
  int mRelX = 0;
  int mRelY = 0;
  bool mHorizontal = true;

 private:
  int Length() const;
  int ThumbLength() const;
  int ThumbStart() const;
  void SelectCursor(int cursor);
};

}  // namespace Lark
