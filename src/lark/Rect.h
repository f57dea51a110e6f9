#pragma once
// An integer rectangle; the right edge x + width and the bottom edge y + height are exclusive.

namespace Lark {

class Rect {
 public:
  int mX = 0;
  int mY = 0;
  int mWidth = 0;
  int mHeight = 0;

  Rect() = default;
  Rect(int x, int y, int width, int height) : mX(x), mY(y), mWidth(width), mHeight(height) {}

  bool operator==(const Rect& o) const {
    return mX == o.mX && mY == o.mY && mWidth == o.mWidth && mHeight == o.mHeight;
  }
  bool operator!=(const Rect& o) const { return !(*this == o); }
};

}  // namespace Lark
