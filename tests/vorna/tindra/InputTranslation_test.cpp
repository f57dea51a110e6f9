// Window messages to input events: which events, in which order, and what the input state
// reads during and after each delivery.
#include "vorna/tindra/InputTranslation.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using vorna::math::Point2;
using namespace vorna::tindra;

// Packs y into the high 16 bits and x into the low 16 bits, each cut to 16 bits. So (25, -2) keeps
// y as 0xFFFE, and the translator must sign-extend each half to get -2 back.
int32_t input_translation_at(int x, int y) {
  return static_cast<int32_t>((static_cast<uint32_t>(static_cast<uint16_t>(y)) << 16) |
                              static_cast<uint16_t>(x));
}

// One line per delivered event: its kind and what it carries, with the input state as the
// control sees it.
std::string describe(vorna::tindra::events::Event& e, const Input& input) {
  // Read from the input as each event is handed over, so a line shows whether the state changed
  // before or after its event.
  const std::string cursor =
      " at " + std::to_string(input.position().x) + "," + std::to_string(input.position().y);
  // The expected lines show a first press still up and a release still down, so the key flag
  // changes only after the event has been delivered.
  if (auto* p = dynamic_cast<KeyPressEvent*>(&e)) {
    return "key-press " + std::to_string(p->key()) + (p->repeat() ? " repeat" : "") +
           (input.is_key_down(p->key()) ? " (down)" : " (up)");
  }
  if (auto* r = dynamic_cast<KeyReleaseEvent*>(&e)) {
    return "key-release " + std::to_string(r->key()) +
           (input.is_key_down(r->key()) ? " (down)" : " (up)");
  }
  if (auto* c = dynamic_cast<CharEvent*>(&e)) {
    return "char " + std::to_string(static_cast<int>(c->character())) +
           (c->repeat() ? " repeat" : "");
  }
  if (auto* m = dynamic_cast<PositionEvent*>(&e)) {
    return "move " + std::to_string(m->movement().x) + "," + std::to_string(m->movement().y) +
           cursor;
  }
  if (auto* w = dynamic_cast<WheelEvent*>(&e)) return "wheel " + std::to_string(w->delta());
  if (dynamic_cast<SelectPressEvent*>(&e)) return "select-press" + cursor;
  if (dynamic_cast<SelectReleaseEvent*>(&e)) return "select-release" + cursor;
  if (dynamic_cast<OpenEvent_*>(&e)) return "open" + cursor;
  if (dynamic_cast<ContextPressEvent*>(&e)) return "context-press" + cursor;
  if (dynamic_cast<ContextReleaseEvent*>(&e)) return "context-release" + cursor;
  if (dynamic_cast<ContextOpenEvent*>(&e)) return "context-open" + cursor;
  if (dynamic_cast<MiddlePressEvent*>(&e)) return "middle-press" + cursor;
  if (dynamic_cast<MiddleReleaseEvent*>(&e)) return "middle-release" + cursor;
  return "other";
}

TEST(InputTranslation, MessagesMakeEventsInOrder) {
  struct Case {
    const char* what;
    std::vector<WindowMessage> messages;
    std::vector<std::string> events;
  };
  // Each case starts from a fresh Input. Button messages carry their own point (100,100) yet
  // report the last move, 7,8. Three double-click messages give four events: the first two each
  // give a press and its open event, and the third gives nothing. The wheel delta is the high 16
  // bits of wparam read as signed, so 120u << 16 gives 120 and 0xFF88 gives -120. Bit 30 of lparam
  // marks a repeat.
  const Case cases[] = {
      {"key held and released",
       {{0x100, 65, 1}, {0x100, 65, 1 << 30 | 1}, {0x101, 65, 0}},
       {"key-press 65 (up)", "key-press 65 repeat (down)", "key-release 65 (down)"}},
      {"system keys",
       {{0x104, 18, 0}, {0x105, 18, 0}},
       {"key-press 18 (up)", "key-release 18 (down)"}},
      {"characters keep the whole unit",
       {{0x102, 0x416, 0}, {0x106, 97, 1 << 30}},
       {"char 1046", "char 97 repeat"}},
      // The first movement is measured from the origin.
      {"moves",
       {{0x200, 0, input_translation_at(30, 40)}, {0x200, 0, input_translation_at(25, -2)}},
       {"move 30,40 at 30,40", "move -5,-42 at 25,-2"}},
      {"buttons read the last move",
       {{0x200, 0, input_translation_at(7, 8)},
        {0x201, 0, input_translation_at(100, 100)},
        {0x202, 0, 0},
        {0x204, 0, 0},
        {0x205, 0, 0},
        {0x207, 0, 0},
        {0x208, 0, 0}},
       {"move 7,8 at 7,8", "select-press at 7,8", "select-release at 7,8", "context-press at 7,8",
        "context-release at 7,8", "middle-press at 7,8", "middle-release at 7,8"}},
      {"double clicks",
       {{0x203, 0, 0}, {0x206, 0, 0}, {0x209, 0, 0}},
       {"select-press at 0,0", "open at 0,0", "context-press at 0,0", "context-open at 0,0"}},
      {"wheel", {{0x20A, 120u << 16, 0}, {0x20A, 0xFF880000u, 0}}, {"wheel 120", "wheel -120"}},
      {"no events", {{0x2A1, 0, 0}, {0x0A0, 0, 0}, {0x8000, 0, 0}, {0x10, 0, 0}}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Input input;
    std::vector<std::string> events;
    for (const WindowMessage& message : c.messages) {
      // describe runs inside the callback, so it reads the input as it stands while each event is
      // delivered.
      translate_message(message, input, [&](vorna::tindra::events::Event& e) {
        events.push_back(describe(e, input));
      });
    }
    EXPECT_EQ(events, c.events);
  }
}

TEST(InputTranslation, KeyFlagsFollowPressAndRelease) {
  Input input;
  const auto ignore = [](vorna::tindra::events::Event&) {};
  translate_message({0x100, 16, 0}, input, ignore);
  translate_message({0x100, 300, 0}, input, ignore);  // beyond the table: no flag, no fault
  // The out-of-range code 300 leaves key 16's flag as the first press set it.
  EXPECT_TRUE(input.is_key_down(16));
  translate_message({0x101, 16, 0}, input, ignore);
  EXPECT_FALSE(input.is_key_down(16));
}

TEST(InputTranslation, PositionsAreMappedIntoWidgetCoordinates) {
  Input input;
  std::vector<Point2<int>> movements;
  const auto halve = [](Point2<int> p) { return Point2<int>{p.x / 2, p.y / 2}; };
  // The mapping is applied before the position is stored and before the movement is measured, so
  // both come out halved. (-40,60) becomes (-20,30), and measured from the origin the movement is
  // also (-20,30).
  translate_message(
      {0x200, 0, input_translation_at(-40, 60)}, input,
      [&](vorna::tindra::events::Event& e) {
        movements.push_back(dynamic_cast<PositionEvent&>(e).movement());
      },
      halve);
  EXPECT_EQ(input.position(), (Point2<int>{-20, 30}));
  EXPECT_EQ(movements, (std::vector<Point2<int>>{{-20, 30}}));
  // Each 16-bit half is sign-extended on the way back, so -1 and the lowest value, -32768, survive
  // the packing.
  EXPECT_EQ(message_position(input_translation_at(-1, -32768)), (Point2<int>{-1, -32768}));
}

}  // namespace
