#pragma once

// The window-side rules of the toolkit application that need no window: which messages wait
// for the next step, where a centred window goes, and the text of a kept window position.

#include <cstdint>
#include <optional>
#include <string>
#include <utility>

namespace vorna::tindra {

// Mouse moves, buttons and the wheel; key, character and dead-character messages; moves over
// the frame; and every application-defined message from 0x8000 up.
bool is_queued_input(uint32_t message);

struct WindowBox {
  int left = 0;
  int top = 0;
  int width = 0;
  int height = 0;
  bool operator==(const WindowBox&) const = default;
};

// The window (outer size window_width x window_height around a client area of client_width x
// client_height) centred in the work area; a window larger than the work area shrinks to it
// keeping the client area's proportions.
WindowBox center_in_work_area(const WindowBox& work, int window_width, int window_height,
                              int client_width, int client_height);

// "left; top" in decimal.
std::string format_window_position(int left, int top);
// An int, one separator character and an int; nothing for any other text.
std::optional<std::pair<int, int>> parse_window_position(const std::string& text);

}  // namespace vorna::tindra
