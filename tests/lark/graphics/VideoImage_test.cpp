#include "lark/graphics/VideoImage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "support/lark/TheoraFile.h"
#include "support/platform/TempDir.h"

namespace Lark {
namespace {

using testing_support::SolidFrame;
using testing_support::TheoraSpec;

// The conversion's integer formula, on the samples the frame was made of.
uint32_t Rgb(const SolidFrame& f) {
  const int c = 9535 * (f.y - 16), cb = f.cb - 128, cr = f.cr - 128;
  auto clamp = [](int v) { return static_cast<uint32_t>(std::clamp(v, 0, 255)); };
  return 0xFF000000u | clamp((c + 13074 * cr) >> 13) << 16 |
         clamp((c - 3203 * cb - 6660 * cr) >> 13) << 8 | clamp((c + 16531 * cb) >> 13);
}

// Frames of four distinct colours, repeated.
std::vector<SolidFrame> Colours(int count) {
  const SolidFrame palette[4] = {{81, 90, 240}, {145, 54, 34}, {41, 240, 110}, {200, 128, 128}};
  std::vector<SolidFrame> frames;
  for (int i = 0; i < count; ++i) frames.push_back(palette[i % 4]);
  return frames;
}

class VideoImageTest : public ::testing::Test {
 protected:
  std::string Write(const std::string& name, const std::string& bytes) {
    return dir.write(name, bytes);
  }
  std::string Video(const std::string& name, int frames, const std::string& tail = "") {
    TheoraSpec spec;
    spec.frames = Colours(frames);
    const std::string bytes = testing_support::TheoraFile(spec);
    EXPECT_FALSE(bytes.empty());
    return Write(name, bytes + tail);
  }
  // The largest channel difference between the image's centre pixel and a colour.
  static int Off(TheoraVideoImage& video, uint32_t want) {
    const uint32_t got = video.GetBits()[static_cast<size_t>(8 * video.GetWidth() + 16)];
    int most = 0;
    for (int shift = 0; shift < 32; shift += 8) {
      most = std::max(most, std::abs(static_cast<int>((got >> shift) & 0xFF) -
                                     static_cast<int>((want >> shift) & 0xFF)));
    }
    return most;
  }

  testing_support::TempDir dir;
};

// Flat frames come through the codec with their samples unchanged: the colours are exactly the
// conversion formula's.
constexpr int kCodecTolerance = 0;

TEST_F(VideoImageTest, OpensSizesAndShowsEachFrameAtItsTime) {
  TheoraVideoImage video;
  ASSERT_TRUE(video.Open(Video("colours.ogv", 12)));
  EXPECT_EQ(video.GetWidth(), 32);
  EXPECT_EQ(video.GetHeight(), 16);
  EXPECT_FALSE(video.mHasTransparency);
  EXPECT_FALSE(video.mHasTranslucency);
  const std::vector<SolidFrame> frames = Colours(12);
  struct Step {
    float time;
    int frame;          // shown afterwards
    int framesDecoded;  // since the last rewind
  };
  const Step steps[] = {
      {0.01f, 0, 1},  // the first frame covers 0 .. 0.04
      {0.05f, 1, 2},  //
      {0.06f, 1, 2},  // still inside the frame ending at 0.08: nothing decoded
      {0.17f, 4, 5},  // frames skipped over are decoded, the last shown
      {0.01f, 0, 1},  // an earlier time rewinds and decodes from the start
  };
  for (const Step& s : steps) {
    video.SetTime(s.time);
    EXPECT_EQ(video.FramesDecoded(), s.framesDecoded) << s.time;
    EXPECT_LE(Off(video, Rgb(frames[static_cast<size_t>(s.frame)])), kCodecTolerance) << s.time;
  }
}

TEST_F(VideoImageTest, AlphaMaskWritesLumaIntoAlphaOnly) {
  TheoraVideoImage video;
  ASSERT_TRUE(video.Open(Video("mask.ogv", 4)));
  std::vector<uint32_t> blue(32 * 16, 0xFF0000FFu);
  video.SetBits(blue.data(), 32, 16, false);
  video.SetFlag(true);
  video.SetTime(0.01f);
  const uint32_t p = video.GetBits()[8 * 32 + 16];
  EXPECT_EQ(p & 0x00FFFFFFu, 0x0000FFu);
  EXPECT_NEAR(static_cast<int>(p >> 24), 81, kCodecTolerance);
}

TEST_F(VideoImageTest, DurationOfShortAndPaddedFiles) {
  struct Case {
    const char* what;
    int frames;
    size_t tail;  // bytes of no page appended
    float duration;
    int frameCount;
  };
  const Case cases[] = {
      // Far shorter than the first window of 4096 bytes: the scan reads the whole file.
      {"short file", 10, 0, 0.4f, 10},
      {"tail inside the last window", 10, 20000, 0.4f, 10},
      {"no video page in the last 40960 bytes", 10, 50000, 0.0f, 0},
  };
  for (const Case& c : cases) {
    TheoraVideoImage video;
    ASSERT_TRUE(video.Open(Video("d.ogv", c.frames, std::string(c.tail, 'x')))) << c.what;
    EXPECT_NEAR(video.GetDuration(), c.duration, 1e-4) << c.what;
    EXPECT_EQ(video.FrameCount(), c.frameCount) << c.what;
    // Past the end: decoded to the end of the stream, the last picture kept.
    video.SetTime(5.0f);
    EXPECT_EQ(video.FramesDecoded(), c.frames) << c.what;
    EXPECT_FALSE(video.IsPlaying()) << c.what;
    EXPECT_LE(Off(video, Rgb(Colours(c.frames).back())), kCodecTolerance) << c.what;
    // A rewind keeps the measured length.
    video.SetTime(0.01f);
    EXPECT_NEAR(video.GetDuration(), c.duration, 1e-4) << c.what;
  }
}

TEST_F(VideoImageTest, UnreadableFilesLeaveTheImageAsItWas) {
  const std::string good = testing_support::TheoraFile(TheoraSpec{32, 16, 0, 0, 25, Colours(3)});
  struct Case {
    const char* what;
    std::string bytes;
    bool exists;
  };
  const Case cases[] = {
      {"missing file", "", false},
      {"empty file", "", true},
      {"not Ogg", std::string(5000, 'a'), true},
      {"headers cut short", good.substr(0, 100), true},
  };
  for (const Case& c : cases) {
    TheoraVideoImage video;
    std::vector<uint32_t> bits(4 * 3, 0xFF112233u);
    video.SetBits(bits.data(), 4, 3, false);
    const std::string path = c.exists ? Write("bad.ogv", c.bytes) : dir.file("no such video.ogv");
    EXPECT_FALSE(video.Open(path)) << c.what;
    EXPECT_EQ(video.GetDuration(), 0.0f) << c.what;
    EXPECT_EQ(video.GetWidth(), 4) << c.what;
    video.SetTime(1.0f);
    EXPECT_EQ(video.GetBits()[0], 0xFF112233u) << c.what;
  }
}

}  // namespace
}  // namespace Lark
