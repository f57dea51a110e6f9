#pragma once
// Frame data of a frame-strip image: how many frames it holds, the size of the full frame, and
// for each frame the rectangle of the image that holds it and where that rectangle lies inside
// the full frame. It comes either from a frame-data file ("<image>_anim.dat") or from the
// image's grid of columns and rows.
//
// The frame-data file is a binary object stream (vorna/stream.h; the header may be missing),
// little-endian raw fields only:
//
//     version        1 byte (0, not checked)
//     frame count    int32; -2 means the real count follows as the next int32
//     frames         count records of 25 bytes: version byte, left, top, right, bottom,
//                    offset x, offset y (int32 each)
//     frame width    int32
//     frame height   int32
//
// Counts are checked against the bytes that remain before anything is allocated: a negative
// count (other than the -2 escape) or more records than the data holds makes the read fail
// with a logged error, and the caller falls back to the grid. A file that ends before the frame
// size leaves it (0, 0).
#include <string>
#include <utility>
#include <vector>

namespace Lark {
class Image;
}
namespace vorna::io {
class IStream;
}

namespace vorna::tindra {

struct AnimationFrame {
  int offset_x = 0;
  int offset_y = 0;
  int left = 0;
  int top = 0;
  int right = 0;   // exclusive
  int bottom = 0;  // exclusive

  bool operator==(const AnimationFrame&) const = default;
};

class AnimationData {
 public:
  virtual ~AnimationData() = default;
  virtual int frame_count() const = 0;
  // The full frame's width and height.
  virtual std::pair<int, int> frame_size() const = 0;
  // The frame at the index; past the last one, a frame of zeros.
  virtual AnimationFrame frame(unsigned index) const = 0;
};

// The fields and reads both kinds share.
class AnimationFrameList : public AnimationData {
 public:
  int frame_count() const override { return int(frames_.size()); }
  std::pair<int, int> frame_size() const override { return size_; }
  AnimationFrame frame(unsigned index) const override {
    return index < frames_.size() ? frames_[index] : AnimationFrame{};
  }

 protected:
  std::vector<AnimationFrame> frames_;
  std::pair<int, int> size_{0, 0};
};

// Frame data read from a frame-data file.
class AnimationOptimizedData : public AnimationFrameList {
 public:
  AnimationOptimizedData() = default;

  // Reads the file (the archive first, then the disk). False when it is missing, cannot be
  // opened or holds an impossible count; the content is then empty.
  bool load(const std::string& path);
  // Reads the body from a stream whose header has been read; false on an impossible count.
  bool read(io::IStream& in);
  // Writes the file (truncating it); false when it cannot be written.
  bool save(const std::string& path) const;

  void set_frame_size(int width, int height) { size_ = {width, height}; }
  void add_frame(const AnimationFrame& frame) { frames_.push_back(frame); }
};

// Regular frames of a grid: column by column, each column top to bottom, every frame one whole
// cell at offset (0, 0). Frame c * rows + r is the cell in column c, row r.
class AnimationRegularData : public AnimationFrameList {
 public:
  // The image's size and its columns and rows.
  explicit AnimationRegularData(const Lark::Image* image);
  AnimationRegularData(std::pair<int, int> size, std::pair<int, int> grid);
};

// The frame-data file of an image path: "images/bird.png" gives "images/bird_anim.dat".
std::string animation_data_path(const std::string& image_path);

}  // namespace vorna::tindra
