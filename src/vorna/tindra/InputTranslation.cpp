/*
 * Turns one window message into toolkit input events and delivers each one through the callback.
 * Key, character and wheel messages are handled first and need no position. After that, only codes
 * in the mouse range get a position from lparam, mapped by the caller when a mapping is given.
 * Every event is built on the stack against the shared Input and lives only for the deliver call.
 */
#include "vorna/tindra/InputTranslation.h"

namespace vorna::tindra {

namespace {

// The mouse codes from kMouseMove to kMiddleUp are contiguous, which the range test in
// translate_message relies on; kWheel lies above that range and is handled before the test.
enum : uint32_t {
  kKeyDown = 0x100,
  kKeyUp = 0x101,
  kChar = 0x102,
  kSysKeyDown = 0x104,
  kSysKeyUp = 0x105,
  kSysChar = 0x106,
  kMouseMove = 0x200,
  kLeftDown = 0x201,
  kLeftUp = 0x202,
  kLeftDoubleClick = 0x203,
  kRightDown = 0x204,
  kRightUp = 0x205,
  kRightDoubleClick = 0x206,
  kMiddleDown = 0x207,
  kMiddleUp = 0x208,
  kWheel = 0x20A,
};

constexpr uint32_t kRepeatBit = 1u << 30;

// Bit 30 of lparam set marks a repeated key or character; the unsigned cast keeps the test
// independent of lparam's sign.
bool repeat_of(int32_t lparam) { return (static_cast<uint32_t>(lparam) & kRepeatBit) != 0; }

// Builds a button event from the input alone, whose position is already current, and delivers it.
template <class E>
void deliver_cursor(Input& input, const EventDelivery& deliver) {
  E event(input);
  deliver(event);
}

}  // namespace

math::Point2<int> message_position(int32_t lparam) {
  const auto bits = static_cast<uint32_t>(lparam);
  // Each word is read as int16_t, so points left of or above the area stay negative: low word
  // 0xFFFE gives x = -2.
  return {static_cast<int16_t>(bits & 0xFFFF), static_cast<int16_t>(bits >> 16)};
}

bool translate_message(const WindowMessage& message, Input& input, const EventDelivery& deliver,
                       const PositionMapping& map_position) {
  const int key = static_cast<int>(message.wparam);
  switch (message.message) {
    case kKeyDown:
    case kSysKeyDown: {
      KeyPressEvent event(input, key, repeat_of(message.lparam));
      deliver(event);
      // Set after delivery, so press handlers still see the flag as it was before this press.
      input.set_key_down(key, true);
      return false;
    }
    case kKeyUp:
    case kSysKeyUp: {
      KeyReleaseEvent event(input, key);
      deliver(event);
      input.set_key_down(key, false);
      return false;
    }
    case kChar:
    case kSysChar: {
      // The whole 16-bit unit: characters beyond the first 256 arrive as they are.
      CharEvent event(input, static_cast<char16_t>(message.wparam & 0xFFFF),
                      repeat_of(message.lparam));
      deliver(event);
      return false;
    }
    case kWheel: {
      // The wheel delta is the high word of wparam, read as signed so negative deltas survive.
      WheelEvent event(input, static_cast<int16_t>((message.wparam >> 16) & 0xFFFF));
      deliver(event);
      return false;
    }
    default: break;
  }
  // Codes outside the mouse range, including kWheel, make no further event and answer false.
  if (message.message < kMouseMove || message.message > kMiddleUp) return false;
  math::Point2<int> position = message_position(message.lparam);
  if (map_position) position = map_position(position);
  switch (message.message) {
    case kMouseMove: {
      const math::Point2<int> previous = input.position();
      // Stored before the event is built, so handlers read the new position; the event carries the
      // delta, e.g. from (10,10) to (13,8) gives (3,-2).
      input.set_position(position);
      PositionEvent event(input, {position.x - previous.x, position.y - previous.y});
      deliver(event);
      break;
    }
    case kLeftDown: deliver_cursor<SelectPressEvent>(input, deliver); break;
    case kLeftUp: deliver_cursor<SelectReleaseEvent>(input, deliver); break;
    // A double click sends a press and then the open event, with no release between them.
    case kLeftDoubleClick:
      deliver_cursor<SelectPressEvent>(input, deliver);
      deliver_cursor<OpenEvent_>(input, deliver);
      break;
    case kRightDown: deliver_cursor<ContextPressEvent>(input, deliver); break;
    case kRightUp: deliver_cursor<ContextReleaseEvent>(input, deliver); break;
    case kRightDoubleClick:
      deliver_cursor<ContextPressEvent>(input, deliver);
      deliver_cursor<ContextOpenEvent>(input, deliver);
      break;
    case kMiddleDown: deliver_cursor<MiddlePressEvent>(input, deliver); break;
    case kMiddleUp: deliver_cursor<MiddleReleaseEvent>(input, deliver); break;
    default: break;
  }
  return true;
}

}  // namespace vorna::tindra
