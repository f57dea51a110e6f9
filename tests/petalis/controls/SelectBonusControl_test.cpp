// The bonus bar: the charge line's rows, a whole-board bonus applied at once with its unit taken
// on the next frame (and ignored while the board is busy), a targeted bonus armed on the board
// control, an empty entry that takes no click, and the slide-out with frozen buttons.
#include "petalis/controls/SelectBonusControl.h"

#include <gtest/gtest.h>

#include <boost/make_shared.hpp>

#include "controls_fixture.h"
#include "petalis/board/Bonus.h"
#include "petalis/view/CellView.h"
#include "support/petalis/BoardMove.h"

namespace {

using namespace vorna::petalis;
using Point = vorna::math::Point2<int>;

// All three colours have every channel at 0 or 0xFF, which the fixture's at() returns unchanged
// after rounding to multiples of 16, so these pixels can be compared exactly.
constexpr uint32_t kPicture = 0xFF00FF00u;
constexpr uint32_t kDisabled = 0xFF0000FFu;
constexpr uint32_t kSelectBonusControlRed = 0xFFFF0000u;

class BonusBarTest : public ::testing::Test, public controls_test::ControlsFixture {
 protected:
  BonusBarTest() {
    // The bar sits at (500, 500). Buttons b0 and b1 are offset 0 and 40 along x, and each has a 30
    // by 20 click target in screen coordinates: b0 covers x 500..529, b1 covers x 540..569, and
    // both cover y 500..519.
    picture("root/select_bonus_control/back", 200, 40, 0xFF404040u);
    // Every bonus the test stocks needs both a normal and a disabled picture. The disabled one has
    // its own colour so the drawn state can be told apart.
    for (const char* name : {"cut", "heal_all"}) {
      picture(std::string("root/bonuses/select/") + name, 30, 20, kPicture);
      picture(std::string("root/bonuses/select/") + name + "/disabled", 30, 20, kDisabled);
    }
    font_at("root/bonuses/select/font");
    property("root/select_bonus_control", {{"position", "500; 500"}});
    property("root/select_bonus_control/b0", {{"position", "0; 0"}});
    property("root/select_bonus_control/b1", {{"position", "40; 0"}});
    // Clickable rectangles in screen coordinates.
    property("root/select_bonus_control/b0/target",
             {{"position", "500; 500"}, {"dimensions", "30; 20"}});
    property("root/select_bonus_control/b1/target",
             {{"position", "540; 500"}, {"dimensions", "30; 20"}});
    move_.start();
  }
  // Builds a fresh control on each call, with its buttons made from the stock as it stands then,
  // so a test sets counts and charges before calling it.
  std::unique_ptr<SelectBonusControl> bar() {
    return std::make_unique<SelectBonusControl>(nullptr, "root/select_bonus_control", &stock_,
                                                &board_, &move_.manager(),
                                                &move_.level().controllers());
  }
  // Sends one select press at the point through the filter stage, which must report true, then
  // through the process stage. It returns what processing reports, which is true when the click
  // was handled.
  bool press(vorna::tindra::Control& button, const Point& at) {
    screens().input().set_position(at);
    vorna::tindra::SelectPressEvent e(screens().input());
    EXPECT_TRUE(button.on_filter_event(e).value());
    return button.on_process_event(e).value();
  }
  void hover(vorna::tindra::Control& button, const Point& at) {
    screens().input().set_position(at);
    vorna::tindra::PositionEvent e(screens().input(), {0, 0});
    button.on_process_event(e);
  }
  // Returns -1 for a name the stock has no entry for, so a missing entry is not mistaken for a
  // count of zero.
  int count(const std::string& name) const {
    const auto it = stock_.stock().find(name);
    return it == stock_.stock().end() ? -1 : it->second.count;
  }

  board_test::Move move_{"0 1 2 3\n 4 5 6 7\n0 1 2 3", board_test::script({})};
  // Declared after move_ because it is built from move_'s manager, and members are constructed in
  // declaration order.
  BoardControl board_{move_.manager()};
  Bonuses stock_;
  CutBonus cut_;
  HealAllBonus heal_;
};

// The expected rows fit 20 × (1 − charge) rounded to the nearest row of the 20-pixel picture: 0
// gives 20, 0.5 gives 10, 0.26 gives 14.8 and so 15, and 0.99 gives 0.2 and so 0.
TEST_F(BonusBarTest, TheChargeLineRisesWithTheCharge) {
  stock_.add_count(cut_, 1);
  struct Case {
    float charge;
    int row;
  };
  for (const Case& c : {Case{0, 20}, Case{0.5f, 10}, Case{0.26f, 15}, Case{0.99f, 0}}) {
    stock_.set_fraction(cut_, c.charge);
    auto control = bar();
    ASSERT_EQ(control->buttons().size(), 1u);
    SelectBonusControl::Button& button = *control->buttons()[0];
    EXPECT_EQ(button.charge_row(), c.row) << c.charge;
    // The canvas is 24 rows tall so the two-pixel line still fits when it lies at rows 20 and 21,
    // below the picture. The row above the line shows the picture.
    auto canvas = draw(button, 30, 24, 0xFF000000u);
    EXPECT_EQ(at(*canvas, 5, c.row), kSelectBonusControlRed) << c.charge;
    EXPECT_EQ(at(*canvas, 5, c.row + 1), kSelectBonusControlRed) << c.charge;
    // At row 0 there is no row above to check.
    if (c.row > 0) {
      EXPECT_EQ(at(*canvas, 5, c.row - 1), kPicture) << c.charge;
    }
  }
}

TEST_F(BonusBarTest, AWholeBoardBonusTakesItsUnitOnTheNextFrame) {
  stock_.add_count(cut_, 1);
  stock_.add_count(heal_, 2);
  auto control = bar();
  ASSERT_EQ(control->buttons().size(), 2u);
  SelectBonusControl::Button* button = control->buttons()[1].get();
  EXPECT_EQ(button->bonus_name(), "heal_all");
  // This is the centre of b1's target rectangle: 540 + 30 / 2 across and 500 + 20 / 2 down.
  EXPECT_EQ(control->bonus_target("heal_all"), (Point{555, 510}));

  // A busy cell: the click is handled and nothing happens.
  move_.view().lock({{1, 1}});
  // With cell (1, 1) locked the press is still reported handled, but after a frame the count has
  // not moved.
  EXPECT_TRUE(press(*button, {545, 505}));
  move_.level().controllers().update(0.01f);
  EXPECT_EQ(count("heal_all"), 2);
  move_.view().unlock({{1, 1}});

  // x 535 falls in the gap between b0's target, which ends at 529, and b1's target, which starts
  // at 540.
  EXPECT_FALSE(press(*button, {535, 505})) << "outside the target";
  EXPECT_TRUE(press(*button, {545, 505}));
  EXPECT_EQ(count("heal_all"), 2) << "not inside the click";
  EXPECT_EQ(button->count_text(), "2");
  // The unit is taken only when the level's controllers update, not by the press itself.
  move_.level().controllers().update(0.01f);
  EXPECT_EQ(count("heal_all"), 1);
  ASSERT_EQ(control->buttons().size(), 2u);
  // This reads through the control again rather than the earlier pointer, because taking the unit
  // rebuilt the buttons.
  EXPECT_EQ(control->buttons()[1]->count_text(), "1") << "the buttons were rebuilt";
}

TEST_F(BonusBarTest, ATargetedBonusIsArmedAndAnEmptyEntryTakesNoClick) {
  stock_.add_count(cut_, 1);
  stock_.add_count(heal_, 0);
  auto control = bar();
  SelectBonusControl::Button& cut = *control->buttons()[0];
  SelectBonusControl::Button& heal = *control->buttons()[1];
  EXPECT_TRUE(press(cut, {505, 505}));
  ASSERT_TRUE(board_.armed_bonus());
  EXPECT_EQ(board_.armed_bonus()->name(), "cut");
  EXPECT_EQ(count("cut"), 1) << "the board control takes it when it takes effect";

  // Counting the level's controllers shows that the press on the empty entry queued nothing.
  const size_t controllers = move_.level().controllers().size();
  EXPECT_FALSE(press(heal, {545, 505}));
  EXPECT_EQ(move_.level().controllers().size(), controllers);
  EXPECT_EQ(heal.count_text(), "0");
  auto canvas = draw(heal, 30, 20);
  EXPECT_EQ(at(*canvas, 5, 5), kDisabled);
  // An entry with no units still reacts to hover, though it refuses the click.
  hover(heal, {545, 505});
  EXPECT_TRUE(heal.hovered());
}

TEST_F(BonusBarTest, TheBarSlidesOutFrozenAndEndsPastTheScreen) {
  stock_.add_count(cut_, 3);
  auto control = bar();
  EXPECT_EQ(control->position(), (Point{500, 500}));
  SelectBonusControl::Button& cut = *control->buttons()[0];
  // After disable() the buttons are frozen, so the press below is refused and nothing is armed,
  // while updates move the bar out.
  control->disable();
  EXPECT_TRUE(cut.frozen());
  EXPECT_FALSE(press(cut, {505, 505}));
  EXPECT_FALSE(board_.armed_bonus());
  int updates = 0;
  // The check looks at each step's starting x. Every step that begins short of 800 leaves the bar
  // not done, and the one that begins at or past 800 ends it. The 1000 cap only stops a bar that
  // never finishes.
  while (!control->is_done() && updates < 1000) {
    const int before = control->position().x;
    control->update(0.05f);
    ++updates;
    if (control->is_done()) {
      EXPECT_GE(before, 800);
    } else {
      EXPECT_LT(before, 800);
    }
  }
  EXPECT_TRUE(control->is_done());
  EXPECT_EQ(updates, 61) << "5 pixels a step from 500 to 800, then the step that starts there";
  // The count stays in its target rectangle, which moved with the bar.
  draw(cut, 30, 20);
  // 61 steps of 5 pixels carry the bar 305 pixels, so b0's target, which has offset 0 from the
  // bar, goes from 500 to 805. The draw just above runs before the target is read.
  EXPECT_EQ(cut.target_position(), (Point{805, 500}));
}

}  // namespace
