#pragma once
// Rectangles of ints and of doubles; the right edge x + width and the bottom edge y + height are
// exclusive.
#include <algorithm>

namespace Lark {

namespace detail {
// The overlap of two rectangles. Rectangles that only touch give an empty rectangle at the shared
// edge; rectangles that are apart give the all-zero rectangle.
template <class R>
R IntersectRects(const R& a, const R& b) {
  auto x = std::max(a.mX, b.mX);
  auto width = std::min(a.mX + a.mWidth, b.mX + b.mWidth) - x;
  auto y = std::max(a.mY, b.mY);
  auto height = std::min(a.mY + a.mHeight, b.mY + b.mHeight) - y;
  if (width < 0 || height < 0) return R();
  return R(x, y, width, height);
}
}  // namespace detail

class Rect {
 public:
  int mX = 0;
  int mY = 0;
  int mWidth = 0;
  int mHeight = 0;

  Rect() = default;
  Rect(int x, int y, int width, int height) : mX(x), mY(y), mWidth(width), mHeight(height) {}

  Rect Intersection(const Rect& other) const { return detail::IntersectRects(*this, other); }

  bool operator==(const Rect& o) const {
    return mX == o.mX && mY == o.mY && mWidth == o.mWidth && mHeight == o.mHeight;
  }
  bool operator!=(const Rect& o) const { return !(*this == o); }
};

class RectD {
 public:
  double mX = 0;
  double mY = 0;
  double mWidth = 0;
  double mHeight = 0;

  RectD() = default;
  RectD(double x, double y, double width, double height)
      : mX(x), mY(y), mWidth(width), mHeight(height) {}
  explicit RectD(const Rect& r) : mX(r.mX), mY(r.mY), mWidth(r.mWidth), mHeight(r.mHeight) {}

  RectD Intersection(const RectD& other) const { return detail::IntersectRects(*this, other); }

  bool operator==(const RectD& o) const {
    return mX == o.mX && mY == o.mY && mWidth == o.mWidth && mHeight == o.mHeight;
  }
  bool operator!=(const RectD& o) const { return !(*this == o); }
};

}  // namespace Lark
