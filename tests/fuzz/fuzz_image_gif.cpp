// Any bytes read as a GIF file give null or a bounded image.
#include "ImageFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return fuzz_support::FuzzImageReader("image_gif", ".gif", ImageLib::GetGIFImage, data, size);
}
