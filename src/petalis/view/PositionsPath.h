#pragma once
// Routes drawn by the artists: the ordered positions of an image's non-zero pixels, and a
// mover that walks a point along such a route at a speed in pixels per second.
//
// A pixel's order is its colour value (red, green and blue as one 24-bit number; alpha does
// not count); pixels of equal value keep their row-by-row order; black pixels are no
// positions.
#include <vector>

#include "vorna/math/Vector2.h"

namespace Lark {
class Image;
}

namespace vorna::petalis {

class PositionsPath {
 public:
  PositionsPath() = default;
  explicit PositionsPath(Lark::Image& image);

  void add(const math::Point2<int>& point) { positions_.push_back(point); }
  void insert_front(const math::Point2<int>& point);
  // The position at the index; an index outside the path raises std::out_of_range.
  const math::Point2<int>& position(size_t index) const { return positions_.at(index); }
  size_t size() const { return positions_.size(); }
  bool empty() const { return positions_.empty(); }
  // Every position turned by the angle (radians) about the centre, rounded to whole pixels.
  void rotate(float angle, const math::Point2<int>& centre);
  void translate(const math::Vector2<int>& offset);
  const std::vector<math::Point2<int>>& positions() const { return positions_; }

 private:
  std::vector<math::Point2<int>> positions_;
};

class PositionsPathController {
 public:
  // Walks its own copy of the path at 1 pixel per second until the speed is set.
  explicit PositionsPathController(PositionsPath path) : path_(std::move(path)) {}

  void set_speed(float speed) { speed_ = speed; }
  float speed() const { return speed_; }
  // Places the point on the first (or, reversed, the last) position; an empty path is
  // finished at once.
  void start(bool reverse = false);
  // Moves the point dt x speed pixels along the path; nothing when finished or at a speed of
  // 0 or less. Reaching the end finishes it.
  void update(float dt);
  const math::Point2<float>& position() const { return position_; }
  bool is_finished() const { return finished_; }
  const PositionsPath& path() const { return path_; }

 private:
  PositionsPath path_;
  float speed_ = 1;
  bool reverse_ = false;
  size_t next_ = 0;  // the index of the position the point walks towards
  math::Point2<float> position_;
  bool finished_ = true;
};

}  // namespace vorna::petalis
