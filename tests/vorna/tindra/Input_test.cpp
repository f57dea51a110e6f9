// The input state, the events that read it, and the queued window-message record.
#include "vorna/tindra/Input.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

using vorna::math::Point2;
using vorna::tindra::CharEvent;
using vorna::tindra::Input;
using vorna::tindra::KeyReleaseEvent;
using vorna::tindra::ModifierMask;
using vorna::tindra::PositionEvent;
using vorna::tindra::SelectPressEvent;
using vorna::tindra::WindowMessage;

TEST(Input, StartsAtTheOriginWithEveryKeyUp) {
  Input input;
  EXPECT_EQ(input.position(), (Point2<int>{0, 0}));
  // The loop runs one past each end of the table, to -1 and 256, to show that out-of-range queries
  // answer false rather than fault.
  for (int key = -1; key <= 256; ++key) EXPECT_FALSE(input.is_key_down(key)) << key;
}

TEST(Input, KeyFlagsIgnoreCodesOutsideTheTable) {
  Input input;
  // Only codes 0 to 255 are stored. The writes to 256 and -1 are dropped, and the check of key 0
  // shows that -1 set no other entry.
  input.set_key_down(255, true);
  input.set_key_down(256, true);
  input.set_key_down(-1, true);
  EXPECT_TRUE(input.is_key_down(255));
  EXPECT_FALSE(input.is_key_down(256));
  EXPECT_FALSE(input.is_key_down(0));
  input.set_key_down(255, false);
  EXPECT_FALSE(input.is_key_down(255));
}

TEST(Input, EventsReadTheStateAtTheTimeTheyAreAsked) {
  Input input;
  // The event is built before the state changes, yet it reports 35,2: the set position (30,-4)
  // moved by (5,6). So the event gives the input's position at the time it is asked.
  SelectPressEvent press(input);
  input.set_position({30, -4});
  input.move_by({5, 6});
  EXPECT_EQ(press.position(), (Point2<int>{35, 2}));
  PositionEvent move(input, {-3, 7});
  EXPECT_EQ(move.movement(), (Point2<int>{-3, 7}));
  // A new event has not yet been processed by any control.
  EXPECT_EQ(move.processed_by(), nullptr);
}

TEST(Input, ModifierQueriesFollowTheMask) {
  struct Case {
    int key;
    ModifierMask mask;
    bool any;
    bool selected;
  };
  // The first choice of the mask selects key 16, the second 17, the third 18 and the fourth either
  // 91 or 92. An empty-brace mask still selects 16, and 65 counts as no modifier at all.
  const Case cases[] = {
      {0, ModifierMask{}, false, false},
      {16, ModifierMask{}, true, true},
      {16, ModifierMask{false, true, true, true}, true, false},
      {17, ModifierMask{false, true, false, false}, true, true},
      {18, ModifierMask{true, true, false, true}, true, false},
      // Either Windows key counts for the fourth choice.
      {92, ModifierMask{false, false, false, true}, true, true},
      {91, ModifierMask{false, false, false, true}, true, true},
      {65, ModifierMask{}, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    Input input;
    input.set_key_down(c.key, true);
    // The event's own key, 65, plays no part: the modifier queries read the keys held in the
    // input.
    KeyReleaseEvent event(input, 65);
    EXPECT_EQ(event.any_modifier_down(), c.any);
    EXPECT_EQ(event.is_modifier_down(c.mask), c.selected);
    EXPECT_FALSE(event.repeat());
  }
}

TEST(Input, CharacterKeepsTheWholeUnit) {
  Input input;
  // A code above 255 shows that the whole 16-bit unit is kept, not just one byte.
  CharEvent event(input, u'\u0416', true);
  EXPECT_EQ(event.character(), u'\u0416');
  EXPECT_TRUE(event.repeat());
}

TEST(WindowMessage, WritesReadsAndPrints) {
  const WindowMessage message{0x20A, 0xFF880000u, -5};
  std::stringstream bytes;
  // The record is written as exactly twelve bytes, and then read back from the same stream.
  write(bytes, message);
  EXPECT_EQ(bytes.str(), std::string("\x0A\x02\0\0\0\0\x88\xFF\xFB\xFF\xFF\xFF", 12));
  WindowMessage back;
  read(bytes, back);
  EXPECT_TRUE(bytes);
  EXPECT_EQ(back, message);
  // to_string prints wparam as unsigned and lparam as signed.
  EXPECT_EQ(to_string(message), "{ message = 522, wparam = 4287102976, lparam = -5 }");
}

TEST(WindowMessage, ShortStreamFailsAndLeavesTheRecord) {
  // Eleven bytes, one short of a whole record.
  std::stringstream bytes(std::string("\x01\0\0\0\x02\0\0\0\x03\0\0", 11));
  WindowMessage message{7, 8, 9};
  // The read fails without storing any field, so the record keeps 7, 8, 9 even though two whole
  // fields were in the stream.
  read(bytes, message);
  EXPECT_TRUE(bytes.fail());
  EXPECT_EQ(message, (WindowMessage{7, 8, 9}));

  std::stringstream empty;
  // On empty input read_int32 returns 0 and sets the stream's fail state.
  EXPECT_EQ(vorna::tindra::read_int32(empty), 0);
  EXPECT_TRUE(empty.fail());
}

}  // namespace
