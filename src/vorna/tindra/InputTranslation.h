#pragma once

// From a window message to the input events the screens deliver to their controls, and the
// input state that changes with it.

#include <functional>

#include "vorna/tindra/Input.h"

namespace vorna::tindra {

// Delivers one event; the event lives for the length of the call.
using EventDelivery = std::function<void(events::Event&)>;
// Maps a mouse message's client position into the widget manager's coordinates.
using PositionMapping = std::function<math::Point2<int>(math::Point2<int>)>;

// Makes the message's events in order and delivers each: key press and release (the key flag
// changes after delivery), characters, cursor moves (the position changes before delivery),
// button presses and releases, double clicks (a press, then the open event) and the wheel. Other
// messages make no event. Answers whether the message was a mouse message with a position.
bool translate_message(const WindowMessage& message, Input& input, const EventDelivery& deliver,
                       const PositionMapping& map_position = {});

// The position of a mouse message: the signed low and high words of lparam.
math::Point2<int> message_position(int32_t lparam);

}  // namespace vorna::tindra
