#include "vorna/tindra/AppWindow.h"

#include <charconv>

namespace vorna::tindra {

namespace {

constexpr uint32_t kKeyFirst = 0x100;       // key down
constexpr uint32_t kKeyLast = 0x108;        // system dead character
constexpr uint32_t kMouseFirst = 0x200;     // mouse move
constexpr uint32_t kMouseLast = 0x20D;      // horizontal wheel
constexpr uint32_t kFrameMouseMove = 0xA0;  // move over the window frame
constexpr uint32_t kApplicationFirst = 0x8000;

// An int as a formatted read takes it: leading white space, an optional sign, digits.
const char* read_int(const char* at, const char* end, int& value) {
  while (at != end && (*at == ' ' || *at == '\t' || *at == '\n' || *at == '\r')) ++at;
  if (at != end && *at == '+') ++at;
  const auto [next, error] = std::from_chars(at, end, value);
  return error == std::errc() ? next : nullptr;
}

}  // namespace

bool is_queued_input(uint32_t message) {
  return (message >= kMouseFirst && message <= kMouseLast) ||
         (message >= kKeyFirst && message <= kKeyLast) || message == kFrameMouseMove ||
         message >= kApplicationFirst;
}

WindowBox center_in_work_area(const WindowBox& work, int window_width, int window_height,
                              int client_width, int client_height) {
  const int frame_width = window_width - client_width;
  const int frame_height = window_height - client_height;
  int width = window_width;
  int height = window_height;
  // A window without a client area keeps its size rather than dividing by zero.
  if (width > work.width && client_width > 0) {
    width = work.width;
    height = (work.width - frame_width) * client_height / client_width + frame_height;
  }
  if (height > work.height && client_height > 0) {
    height = work.height;
    width = (work.height - frame_height) * client_width / client_height + frame_width;
  }
  return {work.left + (work.width - width) / 2, work.top + (work.height - height) / 2, width,
          height};
}

std::string format_window_position(int left, int top) {
  return std::to_string(left) + "; " + std::to_string(top);
}

std::optional<std::pair<int, int>> parse_window_position(const std::string& text) {
  const char* end = text.data() + text.size();
  int left = 0;
  int top = 0;
  const char* at = read_int(text.data(), end, left);
  if (at == nullptr || at == end) return std::nullopt;
  ++at;  // the separator, whatever it is
  if (read_int(at, end, top) == nullptr) return std::nullopt;
  return std::make_pair(left, top);
}

}  // namespace vorna::tindra
