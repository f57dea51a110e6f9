#pragma once
// A spot is a drawable leaf of the user interface: a rectangle and a visible flag, with hooks that
// the kinds of spot override. It takes no input and has no children; the control or screen that
// owns it places it and calls its update and draw from its own.
#include "lark/Rect.h"
#include "vorna/math/Vector2.h"

namespace Lark {
class Graphics;
}

namespace vorna::tindra {

class BasicSpot {
 public:
  BasicSpot() = default;
  BasicSpot(const BasicSpot&) = default;
  BasicSpot& operator=(const BasicSpot&) = default;
  virtual ~BasicSpot();

  // Hooks. on_update answers whether the spot changed (a redraw is needed).
  virtual void on_draw(Lark::Graphics* g);
  virtual bool on_update(float dt);
  virtual void on_position_changed();
  virtual void on_dimensions_changed();

  // on_draw when visible.
  void draw(Lark::Graphics* g);
  bool update(float dt) { return on_update(dt); }

  // Moves the rectangle keeping its size; on_position_changed follows in every case, also when
  // the point is the current corner.
  void set_position(const math::Point2<int>& p);
  // Nothing when the size is unchanged; else the right and bottom edges move and
  // on_dimensions_changed follows.
  void set_dimensions(const math::Dimensions2<int>& d);
  // All four sides (x, y, width, height): the position hook when the corner moved, then the
  // dimensions hook when the size changed.
  void set_rect(const Lark::Rect& rect);
  const math::Point2<int>& position() const { return corner_; }
  math::Dimensions2<int> dimensions() const { return {right_ - corner_.x, bottom_ - corner_.y}; }
  Lark::Rect rect() const {
    return {corner_.x, corner_.y, right_ - corner_.x, bottom_ - corner_.y};
  }

  void set_visible(bool visible) { visible_ = visible; }
  void hide() { visible_ = false; }
  bool is_visible() const { return visible_; }

 protected:
  int left() const { return corner_.x; }
  int top() const { return corner_.y; }
  int width() const { return right_ - corner_.x; }
  int height() const { return bottom_ - corner_.y; }

 private:
  math::Point2<int> corner_;
  int right_ = 0;
  int bottom_ = 0;
  bool visible_ = true;
};

}  // namespace vorna::tindra
