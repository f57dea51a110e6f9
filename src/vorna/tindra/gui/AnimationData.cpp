/*
 * Reads, writes and builds frame data. load opens the file through the pak stream and hands it to
 * read. read rebuilds the frame list from the raw fields: the version byte, the count with its
 * escape, the records and the full frame size. It checks the count against the bytes that remain
 * before reserving anything. save writes the same layout back. A grid's frames are computed from
 * the image size alone, and animation_data_path derives the file name that load expects.
 */
#include "vorna/tindra/gui/AnimationData.h"

#include <cstdint>

#include "lark/graphics/Image.h"
#include "vorna/Log.h"
#include "vorna/stream.h"
#include "vorna/xml/PakIFStream.h"

namespace vorna::tindra {

namespace {

// One version byte plus six int32 fields.
constexpr int kRecordBytes = 25;
constexpr int kEscapedCount = -2;

// Copies four raw bytes into the int; false when the stream could not supply them.
bool animation_data_read_int(io::IStream& in, int& value) { return in.read_raw(&value, 4); }

}  // namespace

bool AnimationOptimizedData::load(const std::string& path) {
  frames_.clear();
  size_ = {0, 0};
  PakIFStream in(path.c_str());
  if (!in.is_open()) return false;
  if (!read(in)) {
    channel::error().line() << "Damaged frame data '" << path << "'" << std::endl;
    return false;
  }
  return true;
}

bool AnimationOptimizedData::read(io::IStream& in) {
  frames_.clear();
  size_ = {0, 0};
  uint8_t version = 0;
  in.read_raw(&version, 1);
  int count = 0;
  if (animation_data_read_int(in, count)) {
    // After the -2 escape the real count follows; if it cannot be read the count becomes 0.
    if (count == kEscapedCount && !animation_data_read_int(in, count)) count = 0;
    const long long left = in.remaining();
    // A negative remaining count means the stream does not know its length, and the bound is
    // skipped. Dividing avoids overflowing count * 25: with 100 bytes left, at most 4 records
    // pass.
    if (count < 0 || (left >= 0 && count > left / kRecordBytes)) return false;
    frames_.reserve(size_t(count));
    for (int i = 0; i < count; ++i) {
      AnimationFrame& f = frames_.emplace_back();
      in.read_raw(&version, 1);
      for (int* field : {&f.left, &f.top, &f.right, &f.bottom, &f.offset_x, &f.offset_y})
        if (!animation_data_read_int(in, *field)) *field = 0;
    }
  }
  int width = 0;
  int height = 0;
  // Both reads must succeed, or the size stays (0, 0).
  if (animation_data_read_int(in, width) && animation_data_read_int(in, height))
    size_ = {width, height};
  return true;
}

bool AnimationOptimizedData::save(const std::string& path) const {
  io::OFStream out;
  try {
    out.open(path.c_str(), 18, 0);
  } catch (const io::Failure&) {
    // A failing open is reported as false instead of propagating.
    return false;
  }
  if (!out.is_open() || !out.ok()) return false;
  const uint8_t version = 0;
  out.write_raw(&version, 1);
  // The count is always written directly, never through the -2 escape.
  out.write_int(int(frames_.size()));
  for (const AnimationFrame& f : frames_) {
    out.write_raw(&version, 1);
    for (int field : {f.left, f.top, f.right, f.bottom, f.offset_x, f.offset_y})
      out.write_int(field);
  }
  out.write_int(size_.first);
  out.write_int(size_.second);
  out.close();
  // Checked after close, so any failed write shows up here.
  return out.ok();
}

AnimationRegularData::AnimationRegularData(const Lark::Image* image)
    : AnimationRegularData({image->GetWidth(), image->GetHeight()},
                           {image->mNumCols, image->mNumRows}) {}

AnimationRegularData::AnimationRegularData(std::pair<int, int> size, std::pair<int, int> grid) {
  // A non-positive column or row count is treated as 1. For a 300-by-100 image in 3 columns and 2
  // rows, each cell is 100 by 50. Pixels left over from the division are dropped.
  const int columns = grid.first > 0 ? grid.first : 1;
  const int rows = grid.second > 0 ? grid.second : 1;
  const int w = size.first / columns;
  const int h = size.second / rows;
  frames_.reserve(size_t(columns) * size_t(rows));
  for (int c = 0; c < columns; ++c)
    for (int r = 0; r < rows; ++r)
      frames_.push_back({0, 0, c * w, r * h, (c + 1) * w, (r + 1) * h});
  size_ = {w, h};
}

std::string animation_data_path(const std::string& image_path) {
  const size_t slash = image_path.find_last_of("/\\");
  const size_t name_start = slash == std::string::npos ? 0 : slash + 1;
  size_t dot = image_path.rfind('.');
  // A dot inside a directory name is ignored, so "dir.v2/bird" gives "dir.v2/bird_anim.dat".
  if (dot == std::string::npos || dot < name_start) dot = image_path.size();
  return image_path.substr(0, dot) + "_anim.dat";
}

}  // namespace vorna::tindra
