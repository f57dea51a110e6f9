#pragma once
// Ogg Theora files made in memory for the tests, the fuzz seeds and the benchmarks, through the
// codec's own encoder.
#include <cstdint>
#include <string>
#include <vector>

namespace testing_support {

// One frame of a single colour, as its luma and chroma samples.
struct SolidFrame {
  uint8_t y = 16, cb = 128, cr = 128;
};

struct TheoraSpec {
  int width = 32, height = 16;  // the picture; the coded frame is rounded up to 16
  int picX = 0, picY = 0;       // the picture's offset in the coded frame (even)
  int fps = 25;
  std::vector<SolidFrame> frames;
  // Frames after these are drawn with a moving gradient instead of a solid colour (for
  // benchmarks that need real motion); negative: every frame solid.
  int gradientFrom = -1;
};

// The file's bytes; empty when the encoder refused the settings.
std::string TheoraFile(const TheoraSpec& spec);

}  // namespace testing_support
