// Any bytes opened as a video give a video or none, and moving it to any time reads only the
// image's own pixels.
#include <cstdint>
#include <cstdlib>

#include "lark/graphics/VideoImage.h"

#include "FuzzFiles.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static fuzz_support::FuzzFiles files("video");
  if (!files.write(".ogv", data, size)) return 0;
  Lark::TheoraVideoImage video;
  const bool opened = video.Open(files.path(".ogv"));
  if (opened && (video.GetWidth() <= 0 || video.GetHeight() <= 0)) std::abort();
  for (float t : {0.01f, 0.3f, 0.05f, 1000.0f, 0.0f}) {
    video.SetTime(t);
    if (video.GetWidth() > 0 && video.GetHeight() > 0) {
      const uint32_t* bits = video.GetBits();
      uint32_t sum = 0;
      for (size_t i = 0; i < size_t(video.GetWidth()) * size_t(video.GetHeight()); ++i)
        sum += bits[i];
      volatile uint32_t keep = sum;
      (void)keep;
    }
  }
  return 0;
}
