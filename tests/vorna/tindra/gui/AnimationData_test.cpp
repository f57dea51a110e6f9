/*
 * Checks the two kinds of frame data for animations. The regular kind cuts an image into an equal
 * grid of columns and rows. The optimized kind reads and writes a binary file of trimmed frame
 * records followed by the full frame size. A helper builds such files byte by byte, so the
 * loader's handling of escaped, negative, short and oversized counts can be driven case by case.
 * Each load is checked against the frames it kept, the size it read and whether it logged damage.
 * The last test covers how the data file's path is made from an image path.
 */
#include "vorna/tindra/gui/AnimationData.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <sstream>

#include "lark/graphics/MemoryImage.h"
#include "support/platform/TempDir.h"
#include "support/vorna/LogCapture.h"
#include "vorna/stream.h"

namespace vorna::tindra {
namespace {

using testing_support::TempDir;
using Frame = AnimationFrame;

// The bytes of a frame-data file: header, version, count (after -2 when escaped), records,
// then the frame size unless cut short.
std::string file_bytes(int count, const std::vector<Frame>& frames, bool escaped = false,
                       bool with_size = true) {
  // The header text is 17 bytes and the version int 4 more, so the stream header ends at byte 21;
  // the zero byte after it puts the count at bytes 22 to 25, which the headerless and cut-short
  // cases below rely on.
  std::string out = "vorna::io::Stream";
  auto put = [&out](int32_t v) { out.append(reinterpret_cast<const char*>(&v), 4); };
  put(2);
  out += '\0';
  // When escaped, -2 stands before the real count, and the loader has to read the following int as
  // the count.
  if (escaped) put(-2);
  put(count);
  for (const Frame& f : frames) {
    // Each record is a zero byte followed by six native-order 32-bit ints, 25 bytes in all.
    out += '\0';
    for (int v : {f.left, f.top, f.right, f.bottom, f.offset_x, f.offset_y}) put(v);
  }
  // The trailing 16 and 8 are the frame size the cases expect back; leaving them out shows that a
  // file ending here still loads, with a size of (0, 0).
  if (with_size) {
    put(16);
    put(8);
  }
  return out;
}

std::vector<Frame> frames_of(const AnimationData& data) {
  std::vector<Frame> out;
  // Reads each frame by index up to frame_count, so tests can compare the whole list at once.
  for (int i = 0; i < data.frame_count(); ++i) out.push_back(data.frame(unsigned(i)));
  return out;
}

TEST(AnimationRegularData, GridOrderIsColumnByColumn) {
  struct Case {
    int width, height, columns, rows;
    std::vector<Frame> frames;
    std::pair<int, int> size;
  };
  const Case cases[] = {
      {256,
       64,
       4,
       1,
       {{0, 0, 0, 0, 64, 64},
        {0, 0, 64, 0, 128, 64},
        {0, 0, 128, 0, 192, 64},
        {0, 0, 192, 0, 256, 64}},
       {64, 64}},
      {100,
       100,
       2,
       2,
       {{0, 0, 0, 0, 50, 50},
        {0, 0, 0, 50, 50, 100},
        {0, 0, 50, 0, 100, 50},
        {0, 0, 50, 50, 100, 100}},
       {50, 50}},
      // The last pixel column is never shown.
      {100,
       30,
       3,
       1,
       {{0, 0, 0, 0, 33, 30}, {0, 0, 33, 0, 66, 30}, {0, 0, 66, 0, 99, 30}},
       {33, 30}},
  };
  // In the 2 by 2 case the second frame is the bottom-left cell (0, 50 to 50, 100), so cells run
  // down each column before the next one; in the last case 100 / 3 rounds down to 33, so three
  // frames end at x 99.
  for (const Case& c : cases) {
    AnimationRegularData data({c.width, c.height}, {c.columns, c.rows});
    EXPECT_EQ(frames_of(data), c.frames) << c.width << "x" << c.height;
    EXPECT_EQ(data.frame_size(), c.size);
  }
}

TEST(AnimationRegularData, FromAnImagesGrid) {
  Lark::MemoryImage image;
  image.Create(256, 64);
  // Four columns give frames 256 / 4 = 64 wide, each using the full height as one row.
  image.mNumCols = 4;
  AnimationRegularData data(&image);
  EXPECT_EQ(data.frame_count(), 4);
  EXPECT_EQ(data.frame(3), (Frame{0, 0, 192, 0, 256, 64}));
  EXPECT_EQ(data.frame(5), Frame{}) << "past the last frame reads as zeros";
}

TEST(AnimationOptimizedData, ReadsTheFixtureWithTheEscapedCount) {
  AnimationOptimizedData data;
  // The fixture file holds three frames and stores its count behind the -2 escape.
  ASSERT_TRUE(data.load(testing_support::test_data("skins/images/button_anim.dat")));
  EXPECT_EQ(frames_of(data),
            (std::vector<Frame>{{0, 0, 0, 0, 16, 8}, {2, 1, 18, 1, 30, 7}, {0, 0, 32, 0, 48, 8}}));
  EXPECT_EQ(data.frame_size(), std::make_pair(16, 8));
}

TEST(AnimationOptimizedData, SaveThenLoadGivesTheSameFrames) {
  TempDir dir;
  AnimationOptimizedData written;
  written.set_frame_size(40, 30);
  written.add_frame({1, 2, 3, 4, 5, 6});
  written.add_frame({-7, 8, 0, 0, 40, 30});
  ASSERT_TRUE(written.save(dir.file("a_anim.dat")));
  AnimationOptimizedData read;
  ASSERT_TRUE(read.load(dir.file("a_anim.dat")));
  EXPECT_EQ(frames_of(read), frames_of(written));
  EXPECT_EQ(read.frame_size(), std::make_pair(40, 30));
  // Saving into a folder that does not exist returns false.
  EXPECT_FALSE(written.save(dir.file("no/such/folder/a_anim.dat")));
}

TEST(AnimationOptimizedData, CountsAndShortFiles) {
  const Frame f{3, 4, 10, 20, 30, 40};
  struct Case {
    const char* what;
    std::string bytes;
    bool loads;
    int count;
    std::pair<int, int> size;
  };
  // This file is 22 + 4 + 25 + 8 = 59 bytes; cutting its last 2 bytes leaves half of the height.
  const std::string whole = file_bytes(1, {f});
  // Cut to 23 bytes, "ends before the count" keeps one byte of the count and still loads with no
  // frames; every failing case leaves no frames and a size of (0, 0).
  const Case cases[] = {
      {"count 0 still has a frame size", file_bytes(0, {}), true, 0, {16, 8}},
      {"escaped count", file_bytes(1, {f}, true), true, 1, {16, 8}},
      {"ends before the frame size", file_bytes(1, {f}, false, false), true, 1, {0, 0}},
      {"ends inside the frame size", whole.substr(0, whole.size() - 2), true, 1, {0, 0}},
      {"ends before the count", file_bytes(0, {}).substr(0, 23), true, 0, {0, 0}},
      {"negative count", file_bytes(-1, {}), false, 0, {0, 0}},
      {"negative count after the escape", file_bytes(-2, {}, true), false, 0, {0, 0}},
      {"more frames than the bytes left", file_bytes(2, {f}, false, false), false, 0, {0, 0}},
      {"a huge count", file_bytes(0x7FFFFFFF, {f}), false, 0, {0, 0}},
  };
  TempDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testing_support::LogCapture log;
    AnimationOptimizedData data;
    EXPECT_EQ(data.load(dir.write("x_anim.dat", c.bytes)), c.loads);
    EXPECT_EQ(data.frame_count(), c.count);
    EXPECT_EQ(data.frame_size(), c.size);
    // The frame is read only where one was kept.
    if (c.count) {
      EXPECT_EQ(data.frame(0), f);
    }
    // The damage message is logged exactly in the cases where load returns false.
    EXPECT_EQ(log.text().find("Damaged frame data") != std::string::npos, !c.loads);
  }
}

TEST(AnimationOptimizedData, HeaderlessFileAndMissingFile) {
  TempDir dir;
  const std::string bytes = file_bytes(1, {{1, 2, 3, 4, 5, 6}});
  AnimationOptimizedData data;
  // substr(21) drops the header text and version, so the file starts at the zero byte; the loader
  // still finds the frame.
  ASSERT_TRUE(data.load(dir.write("h_anim.dat", bytes.substr(21))));
  EXPECT_EQ(data.frame(0), (Frame{1, 2, 3, 4, 5, 6}));
  // The failed load also drops the frame kept by the load before it.
  EXPECT_FALSE(data.load(dir.file("missing_anim.dat")));
  EXPECT_EQ(data.frame_count(), 0);
}

TEST(AnimationDataPath, ReplacesTheExtension) {
  const std::pair<const char*, const char*> cases[] = {
      {"images/bird.png", "images/bird_anim.dat"},
      {"images\\bird.jpg", "images\\bird_anim.dat"},
      {"bird", "bird_anim.dat"},
      {"a.b/bird", "a.b/bird_anim.dat"},
  };
  // The extension is what follows the last dot of the final path part; "a.b/bird" has none, so the
  // suffix is simply appended, and backslash separators count too.
  for (const auto& [image, expected] : cases) EXPECT_EQ(animation_data_path(image), expected);
}

}  // namespace
}  // namespace vorna::tindra
