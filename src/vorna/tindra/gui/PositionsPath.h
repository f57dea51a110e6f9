#pragma once
// A positions path is a list of pixel positions drawn into an image: every pixel whose ARGB
// value is not 0 is a position, and the values order them (a colour ramp along a stroke orders
// the stroke; pixels of one value keep their reading order). A PositionsPathController moves a
// point along a path at a constant speed in pixels per second, forwards or backwards.
#include <cstdint>
#include <vector>

#include <boost/function.hpp>

#include "vorna/math/Vector2.h"

namespace Lark {
class Image;
}

namespace vorna::io {
class IStream;
class OStream;
}  // namespace vorna::io

namespace vorna::tindra {

class PositionsPath {
 public:
  struct PixelPoint {
    uint32_t value;
    int x;
    int y;
  };
  // Whether the first point goes before the second.
  using Comparator = boost::function<bool(const PixelPoint&, const PixelPoint&)>;
  // Ascending value.
  static bool by_value(const PixelPoint& a, const PixelPoint& b) { return a.value < b.value; }

  PositionsPath() = default;
  explicit PositionsPath(Lark::Image* image);
  PositionsPath(Lark::Image* image, const Comparator& comparator);

  // Extracts the positions of the image again; nothing for a null image.
  void load(Lark::Image* image);
  void load(Lark::Image* image, const Comparator& comparator);

  size_t size() const { return positions_.size(); }
  bool is_empty() const { return positions_.empty(); }
  // Raises "Attempt to take non-existent positions-path's position" past the end.
  const math::Point2<int>& position(size_t index) const;
  const std::vector<math::Point2<int>>& positions() const { return positions_; }
  void add(const math::Point2<int>& p) { positions_.push_back(p); }
  // Appends `count` positions from the array.
  void add(const math::Point2<int>* points, size_t count);
  void insert_front(const math::Point2<int>& p);
  void clear();

  void translate(const math::Point2<int>& offset);
  // About the centre, each coordinate rounded to the nearest pixel (halves up).
  void rotate(float radians, const math::Point2<int>& centre);
  void scale(float sx, float sy, const math::Point2<int>& centre);
  // Within the image the path came from: x becomes width - x - 1 (y likewise).
  void mirror_horizontally();
  void mirror_vertically();
  // Every position inside the rectangle, edges included; true for an empty path.
  bool lies_within(const math::Point2<int>& corner, const math::Dimensions2<int>& size) const;

  int width() const { return width_; }
  int height() const { return height_; }

  friend io::IStream& operator>>(io::IStream& in, PositionsPath& path);

 private:
  // The default order sorts without the function object's indirection.
  template <class Compare>
  void extract(Lark::Image* image, const Compare& comparator);

  std::vector<math::Point2<int>> positions_;
  int width_ = 0;
  int height_ = 0;
};

// Stored as an int32 version (0), the width, the height and the positions as a list; the version
// is not looked at when reading. A read that fails leaves the path as it was.
io::OStream& operator<<(io::OStream& out, const PositionsPath& path);
io::IStream& operator>>(io::IStream& in, PositionsPath& path);

class PositionsPathController {
 public:
  // Not owned; the controller starts finished.
  explicit PositionsPathController(const PositionsPath* path);

  // Puts the point on the first position (the last when reverse) and runs; a path without
  // positions finishes at once.
  void start(bool reverse);
  // Moves the point by dt x speed along the path; nothing when finished or at a speed of 0 or
  // less. Passing the end finishes (or wraps when looping).
  void update(float dt);
  void finish();

  const math::Point2<float>& position() const { return position_; }
  float speed() const { return speed_; }
  void set_speed(float speed) { speed_ = speed; }
  void set_loop(bool loop) { loop_ = loop; }
  bool is_finished() const { return finished_; }
  bool is_reverse() const { return reverse_; }
  // Distance travelled / total length; for a path of length 0, 1 once finished and 0 before.
  float progress() const;

 private:
  // False when there is no next position.
  bool next_index(int& index) const;
  bool set_up_segment();
  float interpolate();

  const PositionsPath* path_;
  float speed_ = 1.0f;
  float segment_time_ = 0;
  int index_ = 0;
  math::Point2<float> segment_start_;
  math::Point2<float> position_;
  float segment_dx_ = 0;
  float segment_dy_ = 0;
  float segment_length_ = 0;
  bool segment_ready_ = false;
  bool finished_ = true;
  bool reverse_ = false;
  float travelled_ = 0;
  float total_length_ = 0;
  bool loop_ = false;
};

}  // namespace vorna::tindra
