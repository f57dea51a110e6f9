/*
 * Checks BasicSpot's geometry and drawing through LogSpot, a subclass that writes each overridden
 * hook into a vector, so each test compares the exact sequence of calls. The tests show that
 * set_position calls its hook even for an unchanged point, while set_dimensions and set_rect call
 * their hooks only on a real change, and that a hidden spot skips on_draw.
 */
#include "vorna/tindra/gui/BasicSpot.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vorna::tindra {
namespace {

// Logs its hooks.
class LogSpot : public BasicSpot {
 public:
  void on_draw(Lark::Graphics*) override { log.push_back("draw"); }
  void on_position_changed() override { log.push_back("position"); }
  void on_dimensions_changed() override { log.push_back("dimensions"); }
  std::vector<std::string> log;
};

using BasicSpotLog = std::vector<std::string>;

TEST(BasicSpot, PositionHookRunsAlsoForTheSamePointAndKeepsTheSize) {
  LogSpot spot;
  spot.set_dimensions({30, 20});
  // The same point {5, 7} is set twice and logs "position" both times: unlike the size, the
  // position hook is not gated on a change, and neither call alters the 30 by 20 size.
  spot.set_position({5, 7});
  spot.set_position({5, 7});
  EXPECT_EQ(spot.log, (BasicSpotLog{"dimensions", "position", "position"}));
  EXPECT_EQ(spot.position(), math::Point2<int>(5, 7));
  EXPECT_EQ(spot.dimensions(), math::Dimensions2<int>(30, 20));
}

TEST(BasicSpot, UnchangedDimensionsCallNothing) {
  LogSpot spot;
  spot.set_position({3, 4});
  spot.log.clear();
  // A fresh spot is already 0 by 0, so this call logs nothing; only the change to {8, 9} logs, and
  // its repeat does not.
  spot.set_dimensions({0, 0});
  spot.set_dimensions({8, 9});
  spot.set_dimensions({8, 9});
  EXPECT_EQ(spot.log, BasicSpotLog{"dimensions"});
  EXPECT_EQ(spot.rect(), Lark::Rect(3, 4, 8, 9));
}

TEST(BasicSpot, SetRectCallsTheHooksOfWhatChanged) {
  struct Case {
    Lark::Rect rect;
    BasicSpotLog log;
  } cases[] = {
      {{1, 2, 3, 4}, {}},
      {{0, 2, 3, 4}, {"position"}},
      {{1, 2, 5, 4}, {"dimensions"}},
      {{9, 9, 9, 9}, {"position", "dimensions"}},
  };
  // Each case starts from a fresh spot at {1, 2, 3, 4} with the log cleared, so only the second
  // set_rect is recorded; an identical rect logs nothing, unlike a repeated set_position.
  for (const Case& c : cases) {
    LogSpot spot;
    spot.set_rect({1, 2, 3, 4});
    spot.log.clear();
    spot.set_rect(c.rect);
    EXPECT_EQ(spot.log, c.log) << c.rect.mX << "," << c.rect.mWidth;
    EXPECT_EQ(spot.rect(), c.rect);
  }
}

TEST(BasicSpot, HiddenSpotIsNotDrawnAndTheBaseNeverAnimates) {
  LogSpot spot;
  // The null Graphics is never dereferenced, because LogSpot's on_draw ignores it; after hide the
  // second draw never reaches on_draw, so one "draw" is logged.
  spot.draw(nullptr);
  spot.hide();
  spot.draw(nullptr);
  EXPECT_EQ(spot.log, BasicSpotLog{"draw"});
  EXPECT_FALSE(spot.is_visible());
  EXPECT_FALSE(spot.update(1.0f));
}

}  // namespace
}  // namespace vorna::tindra
