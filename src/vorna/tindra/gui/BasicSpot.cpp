/*
 * Implements the spot's geometry as a corner plus right and bottom edges, so width and height are
 * derived by subtraction. The setters keep those edges consistent and fire the position or size
 * hooks, and draw passes on to on_draw only while the spot is visible.
 */
#include "vorna/tindra/gui/BasicSpot.h"

namespace vorna::tindra {

BasicSpot::~BasicSpot() = default;

void BasicSpot::on_draw(Lark::Graphics*) {}
bool BasicSpot::on_update(float) { return false; }
void BasicSpot::on_position_changed() {}
void BasicSpot::on_dimensions_changed() {}

void BasicSpot::draw(Lark::Graphics* g) {
  if (visible_) on_draw(g);
}

void BasicSpot::set_position(const math::Point2<int>& p) {
  if (p != corner_) {
    // Both edges shift by the corner's offset, which keeps the size: corner (10,10) with right
    // edge 50, moved to (20,5), gives right edge 60.
    right_ += p.x - corner_.x;
    bottom_ += p.y - corner_.y;
    corner_ = p;
  }
  on_position_changed();
}

void BasicSpot::set_dimensions(const math::Dimensions2<int>& d) {
  if (d == dimensions()) return;
  right_ = corner_.x + d.width;
  bottom_ = corner_.y + d.height;
  on_dimensions_changed();
}

void BasicSpot::set_rect(const Lark::Rect& rect) {
  // Both flags are computed before anything is assigned, because afterwards the old corner and
  // size are gone.
  const bool moved = rect.mX != corner_.x || rect.mY != corner_.y;
  const bool resized = rect.mWidth != width() || rect.mHeight != height();
  corner_ = {rect.mX, rect.mY};
  right_ = rect.mX + rect.mWidth;
  bottom_ = rect.mY + rect.mHeight;
  if (moved) on_position_changed();
  if (resized) on_dimensions_changed();
}

}  // namespace vorna::tindra
