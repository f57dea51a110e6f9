#pragma once

// What the toolkit's controls see of the player's hands: the input state (cursor position and
// key flags), the events the screen system makes from window messages, the results of the two
// delivery phases, and the window-message record the application queues for its step.

#include <array>
#include <cstdint>
#include <iosfwd>
#include <memory>
#include <string>

#include "vorna/math/Vector2.h"

namespace Lark {
class Widget;
}

namespace vorna::tindra {

// One per screen system: the cursor position in the widget manager's coordinates and a down
// flag per virtual-key code. Starts at (0, 0) with every key up.
class Input {
 public:
  Input();
  virtual ~Input();
  Input(const Input&) = delete;
  Input& operator=(const Input&) = delete;

  math::Point2<int> position() const { return {state_->x, state_->y}; }
  void set_position(const math::Point2<int>& position);
  void move_by(const math::Point2<int>& movement);
  // Codes outside 0..255 are ignored (and read as up).
  void set_key_down(int key, bool down);
  bool is_key_down(int key) const;

 private:
  struct State {
    int32_t x = 0;
    int32_t y = 0;
    std::array<uint8_t, 256> keys{};
  };
  std::unique_ptr<State> state_;
};

// Which modifier keys a query looks at; by default all four.
struct ModifierMask {
  ModifierMask() = default;
  ModifierMask(bool shift_key, bool control_key, bool alternate_key, bool windows_key)
      : shift(shift_key), control(control_key), alternate(alternate_key), windows(windows_key) {}
  bool shift = true;
  bool control = true;
  bool alternate = true;
  bool windows = true;
};

namespace events {

// The base of every event. The screen system records the control that handled the event first;
// other controls read it to leave alone an event that another control took.
class Event {
 public:
  Event() = default;
  explicit Event(Lark::Widget* first_handler) : first_handler_(first_handler) {}
  virtual ~Event() = default;
  Event(const Event&) = delete;
  Event& operator=(const Event&) = delete;

  Lark::Widget* processed_by() const { return first_handler_; }
  void set_processed_by(Lark::Widget* handler) { first_handler_ = handler; }

 private:
  Lark::Widget* first_handler_ = nullptr;
};

class CursorEvent : public Event {};
class KeyboardEvent : public Event {};

class ActivatedEvent : public Event {
 public:
  explicit ActivatedEvent(int item) : item_(item) {}
  int item() const { return item_; }

 private:
  int item_;
};
class CursorActivatedEvent : public ActivatedEvent {
 public:
  using ActivatedEvent::ActivatedEvent;
};
class KeyboardActivatedEvent : public ActivatedEvent {
 public:
  using ActivatedEvent::ActivatedEvent;
};

// A control's filter phase: true when it takes part in the event.
class AcceptResult {
 public:
  AcceptResult& set(bool value) {
    value_ = value;
    return *this;
  }
  bool value() const { return value_; }

 private:
  bool value_ = false;
};

// A control's process phase: true when it handled the event.
class HandleResult {
 public:
  HandleResult& set(bool value) {
    value_ = value;
    return *this;
  }
  bool value() const { return value_; }

 private:
  bool value_ = false;
};

}  // namespace events

// The part of every toolkit event that reads the input state it was made with.
class BasicEvent {
 public:
  explicit BasicEvent(Input& input) : input_(&input) {}
  bool is_key_down(int key) const { return input_->is_key_down(key); }
  // Shift, Control, Alt or either Windows key down.
  bool any_modifier_down() const;
  // A key the mask selects is down (either Windows key for the fourth).
  bool is_modifier_down(const ModifierMask& mask) const;

 protected:
  Input& input() const { return *input_; }

 private:
  Input* input_;
};

class KeyboardEvent : public events::KeyboardEvent, public BasicEvent {
 public:
  using BasicEvent::BasicEvent;
};

class KeyEvent : public KeyboardEvent {
 public:
  KeyEvent(Input& input, int key, bool repeat) : KeyboardEvent(input), key_(key), repeat_(repeat) {}
  int key() const { return key_; }
  bool repeat() const { return repeat_; }

 private:
  int32_t key_;
  bool repeat_;
};

class KeyPressEvent : public KeyEvent {
 public:
  KeyPressEvent(Input& input, int key, bool repeat) : KeyEvent(input, key, repeat) {}
};

class KeyReleaseEvent : public KeyEvent {
 public:
  KeyReleaseEvent(Input& input, int key) : KeyEvent(input, key, false) {}
};

// A typed character: one UTF-16 unit.
class CharEvent : public KeyboardEvent {
 public:
  CharEvent(Input& input, char16_t code, bool repeat)
      : KeyboardEvent(input), code_(code), repeat_(repeat) {}
  char16_t character() const { return code_; }
  bool repeat() const { return repeat_; }

 private:
  char16_t code_;
  bool repeat_;
};

class CursorEvent : public events::CursorEvent, public BasicEvent {
 public:
  using BasicEvent::BasicEvent;
  math::Point2<int> position() const { return input().position(); }
};

// The primary button ("select"), the secondary one ("context"), the middle one, and the double
// clicks of the first two ("open").
class SelectPressEvent : public CursorEvent {
  using CursorEvent::CursorEvent;
};
class SelectReleaseEvent : public CursorEvent {
  using CursorEvent::CursorEvent;
};
class MiddlePressEvent : public CursorEvent {
  using CursorEvent::CursorEvent;
};
class MiddleReleaseEvent : public CursorEvent {
  using CursorEvent::CursorEvent;
};
class ContextPressEvent : public CursorEvent {
  using CursorEvent::CursorEvent;
};
class ContextReleaseEvent : public CursorEvent {
  using CursorEvent::CursorEvent;
};
// The event's name is the toolkit's own.
// NOLINTNEXTLINE(readability-identifier-naming)
class OpenEvent_ : public CursorEvent {
  using CursorEvent::CursorEvent;
};
class ContextOpenEvent : public CursorEvent {
  using CursorEvent::CursorEvent;
};

class WheelEvent : public CursorEvent {
 public:
  WheelEvent(Input& input, int delta) : CursorEvent(input), delta_(delta) {}
  // Positive away from the player, -120 per notch toward them.
  int delta() const { return delta_; }

 private:
  int delta_;
};

class PositionEvent : public CursorEvent {
 public:
  PositionEvent(Input& input, const math::Point2<int>& movement)
      : CursorEvent(input), movement_(movement) {}
  // The movement since the previous cursor position.
  const math::Point2<int>& movement() const { return movement_; }

 private:
  math::Point2<int> movement_;
};

// A window message queued for the application's next step.
struct WindowMessage {
  uint32_t message = 0;
  uint32_t wparam = 0;
  int32_t lparam = 0;

  bool operator==(const WindowMessage&) const = default;
};

// Three little-endian int32 in the order message, wparam, lparam.
void write(std::ostream& out, const WindowMessage& message);
// Sets the stream's fail state when the three values are not all there.
void read(std::istream& in, WindowMessage& message);
// "{ message = M, wparam = W, lparam = L }" with the decimal values.
std::string to_string(const WindowMessage& message);

// Reads four little-endian bytes; sets the stream's fail state (and answers 0) when it can't.
int32_t read_int32(std::istream& in);

}  // namespace vorna::tindra
