#pragma once
// Reading and writing 32-bit ARGB pixels as PNG files, and golden-image comparison for the tests.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace testing_support {

// Pixels are 0xAARRGGBB words, rows top to bottom.
bool WritePng(const std::string& path, int width, int height, const uint32_t* argb);
bool ReadPng(const std::string& path, int& width, int& height, std::vector<uint32_t>& argb);

// Compares the pixels with tests/data/<name> exactly. With the environment variable
// VORNA_UPDATE_GOLDEN set, writes the golden file instead (to record a new expected picture).
::testing::AssertionResult MatchesGoldenPng(const std::string& name, int width, int height,
                                            const uint32_t* argb);

// How far a picture may stray from its golden file: a pixel counts as differing when one of its
// channels is more than `channel` apart; at most `pixels` (a fraction of the picture) may differ.
struct GoldenTolerance {
  int channel = 0;
  double pixels = 0.0;
};
// As above, within the tolerance; a failure says how many pixels differ and where the first is.
::testing::AssertionResult MatchesGoldenPng(const std::string& name, int width, int height,
                                            const uint32_t* argb, const GoldenTolerance& tolerance);

}  // namespace testing_support
