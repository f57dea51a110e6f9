// Any bytes read as a PNG file give null or a bounded image.
#include "ImageFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return fuzz_support::FuzzImageReader("image_png", ".png", ImageLib::GetPNGImage, data, size);
}
