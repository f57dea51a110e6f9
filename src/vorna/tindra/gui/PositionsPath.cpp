/*
 * Turns an image into an ordered list of pixel positions, lets callers edit and stream that list,
 * and moves a point along it. extract scans the rows top to bottom and left to right, keeps the
 * pixels that are not zero, and sorts them with a stable sort only when their values differ, so
 * pixels with equal values keep their reading order. The controller's start sums the path length
 * and places the point. Each update then interpolates within the current segment and carries any
 * time left past its end into the next segment that next_index picks.
 */
#include "vorna/tindra/gui/PositionsPath.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "lark/graphics/Graphics.h"
#include "lark/graphics/MemoryImage.h"
#include "vorna/Exception.h"
#include "vorna/stream.h"
#include "vorna/stream_operators.h"

namespace vorna::tindra {

namespace {

// The nearest int, halves rounded up (also for negative values).
int round_half_up(float v) { return int(std::floor(double(v) + 0.5)); }

// Euclidean distance in pixels; for example, (0,0) to (3,4) gives 5. start sums these lengths to
// get the total length.
float segment_length(const math::Point2<int>& a, const math::Point2<int>& b) {
  const float dx = float(b.x - a.x);
  const float dy = float(b.y - a.y);
  return std::sqrt(dx * dx + dy * dy);
}

}  // namespace

PositionsPath::PositionsPath(Lark::Image* image) { load(image); }

PositionsPath::PositionsPath(Lark::Image* image, const Comparator& comparator) {
  load(image, comparator);
}

void PositionsPath::load(Lark::Image* image) {
  // The default order is passed as a lambda, so extract's template uses it directly rather than
  // through the boost::function.
  extract(image, [](const PixelPoint& a, const PixelPoint& b) { return by_value(a, b); });
}

void PositionsPath::load(Lark::Image* image, const Comparator& comparator) {
  extract(image, comparator);
}

template <class Compare>
void PositionsPath::extract(Lark::Image* image, const Compare& comparator) {
  if (image == nullptr) return;
  width_ = image->GetWidth();
  height_ = image->GetHeight();
  // A memory image's pixels are read as they are; any other image is drawn into one first.
  Lark::MemoryImage* pixels = dynamic_cast<Lark::MemoryImage*>(image);
  // Declared outside the if because pixels may point at it until the scan ends.
  Lark::MemoryImage copy;
  if (pixels == nullptr) {
    copy.Create(width_, height_);
    Lark::Graphics g(&copy);
    g.DrawImage(image, 0, 0);
    pixels = &copy;
  }
  // An image with no width or height gives no bits and so an empty path, but width_ and height_
  // still take the image's size.
  const uint32_t* bits = width_ > 0 && height_ > 0 ? pixels->GetBits() : nullptr;
  std::vector<PixelPoint> points;
  if (bits != nullptr) points.reserve(size_t(width_) * size_t(height_));
  bool values_differ = false;
  for (int y = 0; bits != nullptr && y < height_; ++y) {
    for (int x = 0; x < width_; ++x) {
      const uint32_t value = bits[size_t(y) * size_t(width_) + size_t(x)];
      if (value == 0) continue;
      // Comparing each pixel only with the one before it is enough: if no neighbours differ, all
      // values are equal.
      if (!points.empty() && points.back().value != value) values_differ = true;
      points.push_back({value, x, y});
    }
  }
  positions_.clear();
  positions_.reserve(points.size());
  // Skipped when all values are equal, because a stable sort would keep the same order anyway.
  if (values_differ) std::stable_sort(points.begin(), points.end(), comparator);
  for (const PixelPoint& p : points) positions_.push_back({p.x, p.y});
}

const math::Point2<int>& PositionsPath::position(size_t index) const {
  if (index >= positions_.size())
    raise_runtime_error(VORNA_SOURCE_POSITION,
                        "Attempt to take non-existent positions-path's position");
  return positions_[index];
}

void PositionsPath::insert_front(const math::Point2<int>& p) {
  positions_.insert(positions_.begin(), p);
}

void PositionsPath::add(const math::Point2<int>* points, size_t count) {
  if (count != 0) positions_.insert(positions_.end(), points, points + count);
}

io::OStream& operator<<(io::OStream& out, const PositionsPath& path) {
  // The leading 0 is the version number; operator>> reads it but ignores it.
  return out << 0 << path.width() << path.height() << path.positions();
}

io::IStream& operator>>(io::IStream& in, PositionsPath& path) {
  int version = 0;
  int width = 0;
  int height = 0;
  std::vector<math::Point2<int>> positions;
  in >> version >> width >> height >> positions;
  // Everything is read into locals first, so a failed read returns before path is touched.
  if (!in.ok()) return in;
  PositionsPath read;
  read.add(positions.data(), positions.size());
  read.width_ = width;
  read.height_ = height;
  path = std::move(read);
  return in;
}

void PositionsPath::clear() {
  positions_.clear();
  width_ = height_ = 0;
}

void PositionsPath::translate(const math::Point2<int>& offset) {
  for (math::Point2<int>& p : positions_) p = {p.x + offset.x, p.y + offset.y};
}

void PositionsPath::rotate(float radians, const math::Point2<int>& centre) {
  const float c = std::cos(radians);
  const float s = std::sin(radians);
  for (math::Point2<int>& p : positions_) {
    const float dx = float(p.x - centre.x);
    const float dy = float(p.y - centre.y);
    // Example: rotating (1,0) by pi/2 about (0,0) gives c close to 0 and s = 1, so x rounds to 0
    // and y to 1.
    p = {round_half_up(float(centre.x) + c * dx - s * dy),
         round_half_up(float(centre.y) + c * dy + s * dx)};
  }
}

void PositionsPath::scale(float sx, float sy, const math::Point2<int>& centre) {
  for (math::Point2<int>& p : positions_) {
    // Example: sx = 2 about centre.x = 10 moves x = 13 to 10 + 2 * 3 = 16.
    p = {round_half_up(float(centre.x) + sx * float(p.x - centre.x)),
         round_half_up(float(centre.y) + sy * float(p.y - centre.y))};
  }
}

void PositionsPath::mirror_horizontally() {
  // Uses the stored image width, not the bounds of the positions; with width 10, x = 0 becomes 9
  // and x = 9 becomes 0.
  for (math::Point2<int>& p : positions_) p.x = width_ - p.x - 1;
}

void PositionsPath::mirror_vertically() {
  for (math::Point2<int>& p : positions_) p.y = height_ - p.y - 1;
}

bool PositionsPath::lies_within(const math::Point2<int>& corner,
                                const math::Dimensions2<int>& size) const {
  return std::all_of(positions_.begin(), positions_.end(), [&](const math::Point2<int>& p) {
    // Both edges count, so with corner.x 0 and width 10, x = 10 still passes.
    return corner.x <= p.x && p.x <= corner.x + size.width && corner.y <= p.y &&
           p.y <= corner.y + size.height;
  });
}

PositionsPathController::PositionsPathController(const PositionsPath* path) : path_(path) {}

void PositionsPathController::start(bool reverse) {
  reverse_ = reverse;
  travelled_ = 0;
  segment_dx_ = segment_dy_ = 0;
  segment_time_ = 0;
  segment_ready_ = false;
  total_length_ = 0;
  const size_t n = path_->size();
  // Only consecutive pairs are summed; the closing segment from the last position back to the
  // first, walked when looping, is not counted.
  for (size_t i = 1; i < n; ++i)
    total_length_ += segment_length(path_->position(i - 1), path_->position(i));
  if (n == 0) {
    // Nothing to walk: finished where it stands.
    index_ = 0;
    finished_ = true;
    return;
  }
  index_ = reverse ? int(n) - 1 : 0;
  position_ = math::Point2<float>::from_int(path_->position(size_t(index_)));
  finished_ = false;
}

void PositionsPathController::finish() {
  travelled_ = total_length_;
  finished_ = true;
}

float PositionsPathController::progress() const {
  // A total length of zero (no positions, one position, or all positions the same) would otherwise
  // divide by zero.
  if (total_length_ <= 0) return finished_ ? 1.0f : 0.0f;
  return travelled_ / total_length_;
}

// Example with 3 positions: going forward from index 2 gives false, or 0 when looping; going in
// reverse from index 0 gives false, or 2 when looping.
bool PositionsPathController::next_index(int& index) const {
  const int n = int(path_->size());
  if (!reverse_) {
    if (index + 1 < n) {
      ++index;
      return true;
    }
    if (loop_ && n > 0) {
      index = 0;
      return true;
    }
    return false;
  }
  if (index - 1 >= 0) {
    --index;
    return true;
  }
  if (loop_ && n > 0) {
    index = n - 1;
    return true;
  }
  return false;
}

bool PositionsPathController::set_up_segment() {
  // An index outside the path gives false, and update then finishes.
  if (index_ < 0 || size_t(index_) >= path_->size()) return false;
  const math::Point2<int>& from = path_->position(size_t(index_));
  segment_start_ = math::Point2<float>::from_int(from);
  int next = index_;
  // At the last position of a path that does not loop there is no segment, so update finishes.
  if (!next_index(next)) return false;
  const math::Point2<int>& to = path_->position(size_t(next));
  segment_dx_ = float(to.x - from.x);
  segment_dy_ = float(to.y - from.y);
  segment_length_ = std::sqrt(segment_dx_ * segment_dx_ + segment_dy_ * segment_dy_);
  segment_ready_ = true;
  return true;
}

float PositionsPathController::interpolate() {
  // Distance covered inside the current segment since the segment began.
  const float d = segment_time_ * speed_;
  // A zero-length segment (two equal positions in a row) hands back all its time as leftover, so
  // update moves straight on to the next segment.
  if (segment_length_ == 0) {
    position_ = segment_start_;
    return segment_time_;
  }
  float f = d / segment_length_;
  float leftover = 0;
  if (f > 1) {
    f = 1;
    // Example: length 5, speed 10, segment_time 0.7 gives d = 7; f is clamped to 1 and (7 - 5) /
    // 10 = 0.2 s carries into the next segment.
    leftover = (d - segment_length_) / speed_;
  }
  position_ = {segment_start_.x + f * segment_dx_, segment_start_.y + f * segment_dy_};
  return leftover;
}

void PositionsPathController::update(float dt) {
  if (finished_ || speed_ <= 0) return;
  // After start, the first segment is set up lazily on the first update.
  if (!segment_ready_ && !set_up_segment()) {
    finish();
    return;
  }
  segment_time_ += dt;
  // A looping path of length 0 would go round for ever: the point stays.
  const size_t most_segments = loop_ && total_length_ <= 0 ? 0 : size_t(-1);
  for (size_t crossed = 0;; ++crossed) {
    const float leftover = interpolate();
    if (leftover == 0 || crossed >= most_segments) {
      // Grows by the whole dt x speed; only finish resets it to the total length.
      travelled_ += dt * speed_;
      return;
    }
    // index_ moves to the end point of the finished segment, which becomes the start of the next
    // one.
    next_index(index_);
    if (!set_up_segment()) {
      finish();
      return;
    }
    segment_time_ = leftover;
  }
}

}  // namespace vorna::tindra
