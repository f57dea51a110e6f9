#include "support/lark/PngImage.h"

#include <png.h>

#include <cstdlib>
#include <cstring>

#include "support/platform/TempDir.h"

namespace testing_support {

bool WritePng(const std::string& path, int width, int height, const uint32_t* argb) {
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  image.width = png_uint_32(width);
  image.height = png_uint_32(height);
  image.format = PNG_FORMAT_BGRA;  // the bytes of a little-endian 0xAARRGGBB word
  return png_image_write_to_file(&image, path.c_str(), 0, argb, width * 4, nullptr) != 0;
}

bool ReadPng(const std::string& path, int& width, int& height, std::vector<uint32_t>& argb) {
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  if (png_image_begin_read_from_file(&image, path.c_str()) == 0) return false;
  image.format = PNG_FORMAT_BGRA;
  argb.assign(size_t(image.width) * image.height, 0);
  if (png_image_finish_read(&image, nullptr, argb.data(), int(image.width) * 4, nullptr) == 0) {
    png_image_free(&image);
    return false;
  }
  width = int(image.width);
  height = int(image.height);
  return true;
}

::testing::AssertionResult MatchesGoldenPng(const std::string& name, int width, int height,
                                            const uint32_t* argb) {
  const std::string path = test_data(name);
  if (std::getenv("VORNA_UPDATE_GOLDEN") != nullptr) {
    if (!WritePng(path, width, height, argb))
      return ::testing::AssertionFailure() << "cannot write " << path;
    return ::testing::AssertionSuccess() << "wrote " << path;
  }
  int w = 0, h = 0;
  std::vector<uint32_t> expected;
  if (!ReadPng(path, w, h, expected))
    return ::testing::AssertionFailure() << "cannot read golden image " << path;
  if (w != width || h != height)
    return ::testing::AssertionFailure()
           << name << " is " << w << " by " << h << ", not " << width << " by " << height;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const uint32_t got = argb[size_t(y) * size_t(width) + size_t(x)];
      const uint32_t want = expected[size_t(y) * size_t(width) + size_t(x)];
      if (got != want)
        return ::testing::AssertionFailure()
               << name << " differs first at (" << x << ", " << y << "): 0x" << std::hex << got
               << " instead of 0x" << want;
    }
  }
  return ::testing::AssertionSuccess();
}

}  // namespace testing_support
