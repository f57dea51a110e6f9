/*
 * Builds a route from an image by sorting its non-black pixels by colour value and lets callers
 * reshape that route in place. The controller walks a float point along it from one position to
 * the next, in either direction.
 */
#include "petalis/view/PositionsPath.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "lark/graphics/Image.h"

namespace vorna::petalis {

PositionsPath::PositionsPath(Lark::Image& image) {
  struct Pixel {
    uint32_t value;
    math::Point2<int> at;
  };
  std::vector<Pixel> pixels;
  for (int y = 0; y < image.GetHeight(); ++y) {
    for (int x = 0; x < image.GetWidth(); ++x) {
      const Lark::Color c = image.get_pixel(x, y);
      // Red is the high byte, so (0, 0, 1) gives 1 and comes before (0, 1, 0), which gives 256.
      const uint32_t value =
          uint32_t(c.mRed & 0xFF) << 16 | uint32_t(c.mGreen & 0xFF) << 8 | uint32_t(c.mBlue & 0xFF);
      if (value != 0) pixels.push_back({value, {x, y}});
    }
  }
  // The stable sort keeps equal colours in row-by-row order.
  std::stable_sort(pixels.begin(), pixels.end(),
                   [](const Pixel& a, const Pixel& b) { return a.value < b.value; });
  positions_.reserve(pixels.size());
  for (const Pixel& p : pixels) positions_.push_back(p.at);
}

void PositionsPath::insert_front(const math::Point2<int>& point) {
  positions_.insert(positions_.begin(), point);
}

void PositionsPath::rotate(float angle, const math::Point2<int>& centre) {
  const double c = std::cos(double(angle));
  const double s = std::sin(double(angle));
  for (math::Point2<int>& p : positions_) {
    const double dx = p.x - centre.x;
    const double dy = p.y - centre.y;
    // Each offset is rounded with lround, halves away from zero.
    p = {centre.x + int(std::lround(dx * c - dy * s)),
         centre.y + int(std::lround(dx * s + dy * c))};
  }
}

void PositionsPath::translate(const math::Vector2<int>& offset) {
  for (math::Point2<int>& p : positions_) p = {p.x + offset.x, p.y + offset.y};
}

void PositionsPathController::start(bool reverse) {
  reverse_ = reverse;
  finished_ = path_.empty();
  if (finished_) return;
  const size_t first = reverse ? path_.size() - 1 : 0;
  const math::Point2<int>& p = path_.position(first);
  position_ = {float(p.x), float(p.y)};
  next_ = reverse ? first : 1;
  if (reverse) {
    // A path of one position has nothing to walk to and is finished at once, in either direction.
    if (first == 0)
      finished_ = true;
    else
      next_ = first - 1;
  } else if (path_.size() == 1) {
    finished_ = true;
  }
}

void PositionsPathController::update(float dt) {
  if (finished_ || speed_ <= 0) return;
  // Distance left over after reaching a position carries on to the next one: at speed 100 and dt
  // 0.1 the budget is 10, so starting from 0 along positions 4 and 20 of a line, the point passes
  // 4 and stops at 10.
  float left = dt * speed_;
  while (left > 0) {
    const math::Point2<int>& target = path_.position(next_);
    const float dx = float(target.x) - position_.x;
    const float dy = float(target.y) - position_.y;
    const float distance = std::sqrt(dx * dx + dy * dy);
    if (distance > left) {
      position_ = {position_.x + dx / distance * left, position_.y + dy / distance * left};
      return;
    }
    left -= distance;
    position_ = {float(target.x), float(target.y)};
    if (reverse_ ? next_ == 0 : next_ + 1 == path_.size()) {
      finished_ = true;
      return;
    }
    next_ = reverse_ ? next_ - 1 : next_ + 1;
  }
}

}  // namespace vorna::petalis
