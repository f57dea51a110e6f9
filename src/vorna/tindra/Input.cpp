/*
 * Stores cursor and key state, answers modifier queries against it, and writes window messages as
 * three little-endian 32-bit values. write emits message, wparam and lparam in that order through
 * write_int32, and read assembles them back through read_int32, changing the target record only
 * when all three arrived.
 */
#include "vorna/tindra/Input.h"

#include <istream>
#include <ostream>

namespace vorna::tindra {

namespace {

// Virtual-key codes of the modifier keys, used as indexes into Input's 256-entry key table.
constexpr int kShift = 16;
constexpr int kControl = 17;
constexpr int kAlternate = 18;
constexpr int kLeftWindows = 91;
constexpr int kRightWindows = 92;

void write_int32(std::ostream& out, uint32_t value) {
  // Lowest byte first: 0x12345678 is written as 78 56 34 12.
  const char bytes[4] = {static_cast<char>(value & 0xFF), static_cast<char>((value >> 8) & 0xFF),
                         static_cast<char>((value >> 16) & 0xFF),
                         static_cast<char>((value >> 24) & 0xFF)};
  out.write(bytes, 4);
}

}  // namespace

Input::Input() : state_(std::make_unique<State>()) {}
Input::~Input() = default;

void Input::set_position(const math::Point2<int>& position) {
  state_->x = position.x;
  state_->y = position.y;
}

void Input::move_by(const math::Point2<int>& movement) {
  state_->x += movement.x;
  state_->y += movement.y;
}

void Input::set_key_down(int key, bool down) {
  // Codes outside 0..255 are dropped, so 256 changes nothing.
  if (key < 0 || key >= static_cast<int>(state_->keys.size())) return;
  state_->keys[static_cast<size_t>(key)] = down ? 1 : 0;
}

bool Input::is_key_down(int key) const {
  if (key < 0 || key >= static_cast<int>(state_->keys.size())) return false;
  // set_key_down stores only 0 or 1.
  return state_->keys[static_cast<size_t>(key)] == 1;
}

bool BasicEvent::any_modifier_down() const {
  for (int key : {kShift, kControl, kAlternate, kLeftWindows, kRightWindows}) {
    if (is_key_down(key)) return true;
  }
  return false;
}

bool BasicEvent::is_modifier_down(const ModifierMask& mask) const {
  return (mask.shift && is_key_down(kShift)) || (mask.control && is_key_down(kControl)) ||
         (mask.alternate && is_key_down(kAlternate)) ||
         (mask.windows && (is_key_down(kLeftWindows) || is_key_down(kRightWindows)));
}

void write(std::ostream& out, const WindowMessage& message) {
  write_int32(out, message.message);
  write_int32(out, message.wparam);
  // The cast keeps lparam's bits: -1 is written as FF FF FF FF and read back as -1.
  write_int32(out, static_cast<uint32_t>(message.lparam));
}

int32_t read_int32(std::istream& in) {
  unsigned char bytes[4];
  // A failed stream makes the following reads fail too, so read needs only one check after its
  // three calls.
  if (!in.read(reinterpret_cast<char*>(bytes), 4)) {
    in.setstate(std::ios::failbit);
    return 0;
  }
  const uint32_t value = static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
                         static_cast<uint32_t>(bytes[2]) << 16 |
                         static_cast<uint32_t>(bytes[3]) << 24;
  // Values above INT32_MAX wrap: 0xFFFFFFFF becomes -1.
  return static_cast<int32_t>(value);
}

void read(std::istream& in, WindowMessage& message) {
  // Read into a copy so that a short stream leaves the record as it was.
  WindowMessage read_message;
  read_message.message = static_cast<uint32_t>(read_int32(in));
  read_message.wparam = static_cast<uint32_t>(read_int32(in));
  read_message.lparam = read_int32(in);
  if (in) message = read_message;
}

std::string to_string(const WindowMessage& message) {
  // lparam is signed, so -1 prints as "-1" while message and wparam print unsigned.
  return "{ message = " + std::to_string(message.message) +
         ", wparam = " + std::to_string(message.wparam) +
         ", lparam = " + std::to_string(message.lparam) + " }";
}

}  // namespace vorna::tindra
