/*
 * Moves 0xAARRGGBB pixel buffers to and from PNG files through libpng's simplified API, and builds
 * the golden-image assertions on top of that. MatchesGoldenPng either records the pixels with
 * WritePng or reads the stored file with ReadPng and counts the pixels that stray beyond the
 * tolerance. The shorter overload passes a default GoldenTolerance, whose zero channel and pixel
 * limits demand an exact match.
 */
#include "support/lark/PngImage.h"

#include <png.h>

#include <cstdlib>
#include <cstring>

#include "support/platform/TempDir.h"

namespace testing_support {

bool WritePng(const std::string& path, int width, int height, const uint32_t* argb) {
  png_image image;
  // libpng's simplified calls expect a zeroed png_image with its version set.
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  image.width = png_uint_32(width);
  image.height = png_uint_32(height);
  image.format = PNG_FORMAT_BGRA;  // the bytes of a little-endian 0xAARRGGBB word
  // Each row is width * 4 bytes, one word per pixel; a nonzero result means the file was written.
  return png_image_write_to_file(&image, path.c_str(), 0, argb, width * 4, nullptr) != 0;
}

bool ReadPng(const std::string& path, int& width, int& height, std::vector<uint32_t>& argb) {
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  if (png_image_begin_read_from_file(&image, path.c_str()) == 0) return false;
  // Setting the format after the header is read makes libpng convert whatever the file stores into
  // BGRA.
  image.format = PNG_FORMAT_BGRA;
  argb.assign(size_t(image.width) * image.height, 0);
  if (png_image_finish_read(&image, nullptr, argb.data(), int(image.width) * 4, nullptr) == 0) {
    png_image_free(&image);
    return false;
  }
  // The sizes are written only on success; on failure argb may already have been resized.
  width = int(image.width);
  height = int(image.height);
  return true;
}

::testing::AssertionResult MatchesGoldenPng(const std::string& name, int width, int height,
                                            const uint32_t* argb) {
  return MatchesGoldenPng(name, width, height, argb, GoldenTolerance{});
}

::testing::AssertionResult MatchesGoldenPng(const std::string& name, int width, int height,
                                            const uint32_t* argb,
                                            const GoldenTolerance& tolerance) {
  const std::string path = test_data(name);
  // Only the variable's presence is checked, so even an empty value switches to recording.
  if (std::getenv("VORNA_UPDATE_GOLDEN") != nullptr) {
    if (!WritePng(path, width, height, argb))
      return ::testing::AssertionFailure() << "cannot write " << path;
    return ::testing::AssertionSuccess() << "wrote " << path;
  }
  int w = 0, h = 0;
  std::vector<uint32_t> expected;
  if (!ReadPng(path, w, h, expected))
    return ::testing::AssertionFailure() << "cannot read golden image " << path;
  // Rejecting a size mismatch first keeps both indexes below inside their buffers.
  if (w != width || h != height)
    return ::testing::AssertionFailure()
           << name << " is " << w << " by " << h << ", not " << width << " by " << height;
  size_t differing = 0;
  int first_x = -1, first_y = -1;
  uint32_t first_got = 0, first_want = 0;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const uint32_t got = argb[size_t(y) * size_t(width) + size_t(x)];
      const uint32_t want = expected[size_t(y) * size_t(width) + size_t(x)];
      bool apart = false;
      // Each shift checks one byte: with channel 2, 0xFF102030 against 0xFF102033 is apart,
      // because blue differs by 3.
      for (int shift = 0; shift < 32; shift += 8) {
        const int a = int((got >> shift) & 0xFF), b = int((want >> shift) & 0xFF);
        apart = apart || (a > b ? a - b : b - a) > tolerance.channel;
      }
      if (!apart) continue;
      // The post-increment records only the first differing pixel, for the message.
      if (differing++ == 0) {
        first_x = x;
        first_y = y;
        first_got = got;
        first_want = want;
      }
    }
  }
  // For example, pixels 0.01 on 100 by 50 allows 50; since the test is strict, 50 differing pixels
  // pass and 51 fail.
  const double allowed = tolerance.pixels * double(width) * double(height);
  if (double(differing) > allowed)
    return ::testing::AssertionFailure()
           << name << ": " << differing << " pixels differ (" << size_t(allowed)
           << " allowed), first at (" << first_x << ", " << first_y << "): 0x" << std::hex
           << first_got << " instead of 0x" << first_want;
  return ::testing::AssertionSuccess();
}

}  // namespace testing_support
