#pragma once
// The image-file fuzz targets: any bytes under the reader's extension give null or an image
// within the size limit whose every pixel can be read; the entry point with its alpha lookup
// reads the same file.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "lark/resources/ImageLib.h"

#include "FuzzFiles.h"

namespace fuzz_support {

inline int FuzzImageReader(const char* target, const char* extension,
                           std::unique_ptr<ImageLib::Image> (*reader)(const std::string&),
                           const uint8_t* data, size_t size) {
  static FuzzFiles files(target);
  if (!files.write(extension, data, size)) return 0;
  std::unique_ptr<ImageLib::Image> images[2] = {reader(files.path(extension)),
                                                ImageLib::GetImage(files.path(extension), true)};
  for (const auto& image : images) {
    if (image == nullptr) continue;
    if (!ImageLib::SizeAllowed(image->mWidth, image->mHeight)) std::abort();
    uint32_t sum = 0;
    for (size_t i = 0; i < size_t(image->mWidth) * size_t(image->mHeight); ++i)
      sum += image->mBits[i];
    volatile uint32_t keep = sum;
    (void)keep;
  }
  return 0;
}

}  // namespace fuzz_support
