// Which window messages wait for the step, the centred window, and the kept window position.
#include "vorna/tindra/AppWindow.h"

#include <gtest/gtest.h>

namespace {

using vorna::tindra::WindowBox;

TEST(AppWindow, QueuedInputMessages) {
  struct Case {
    uint32_t message;
    bool queued;
  };
  const Case cases[] = {
      {0x0FF, false},  {0x100, true},  {0x102, true},  {0x108, true}, {0x109, false},
      {0x1FF, false},  {0x200, true},  {0x203, true},  {0x20A, true}, {0x20D, true},
      {0x20E, false},  {0x2A1, false},  // hover goes to the screens at once, never queued
      {0x2A3, false},  {0x0A0, true},  {0x010, false},  // closing is the framework's
      {0x7FFF, false}, {0x8000, true}, {0xC000, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(vorna::tindra::is_queued_input(c.message), c.queued) << std::hex << c.message;
  }
}

TEST(AppWindow, CentresAndShrinksToTheWorkArea) {
  struct Case {
    const char* what;
    WindowBox work;
    int window_width, window_height, client_width, client_height;
    WindowBox expected;
  };
  const Case cases[] = {
      {"fits", {0, 0, 1920, 1040}, 808, 634, 800, 600, {556, 203, 808, 634}},
      {"work area offset", {100, 40, 1000, 700}, 808, 634, 800, 600, {196, 73, 808, 634}},
      // Too wide: the width is the work area's, the height keeps the client's proportions.
      {"too wide", {0, 0, 808, 1000}, 1608, 1234, 1600, 1200, {0, 183, 808, 634}},
      // Too tall: the height is the work area's, the width follows it.
      {"too tall", {0, 0, 1920, 634}, 808, 1234, 800, 1200, {756, 0, 408, 634}},
      {"empty client", {0, 0, 100, 100}, 300, 300, 0, 0, {-100, -100, 300, 300}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(vorna::tindra::center_in_work_area(c.work, c.window_width, c.window_height,
                                                 c.client_width, c.client_height),
              c.expected);
  }
}

TEST(AppWindow, WindowPositionText) {
  EXPECT_EQ(vorna::tindra::format_window_position(120, 80), "120; 80");
  EXPECT_EQ(vorna::tindra::format_window_position(-8, 0), "-8; 0");
  struct Case {
    const char* text;
    bool valid;
    int left, top;
  };
  const Case cases[] = {
      {"120; 80", true, 120, 80}, {"-8;-4", true, -8, -4}, {"5,6", true, 5, 6},
      {"", false, 0, 0},          {"120", false, 0, 0},    {"120;", false, 0, 0},
      {"x; 80", false, 0, 0},     {"120; y", false, 0, 0}, {"99999999999; 1", false, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const auto position = vorna::tindra::parse_window_position(c.text);
    ASSERT_EQ(position.has_value(), c.valid);
    if (c.valid) {
      EXPECT_EQ(*position, std::make_pair(c.left, c.top));
    }
  }
}

}  // namespace
