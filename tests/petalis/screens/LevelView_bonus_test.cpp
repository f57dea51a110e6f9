// Player bonuses: the stock's charges and penalties, applying bonuses to the board, the heal
// handlers, the registry, the icon that flies to the bar, and the records.
#include "petalis/board/Bonus.h"

#include <gtest/gtest.h>

#include <cstring>

#include <boost/make_shared.hpp>

#include "petalis/board/BonusRegistry.h"
#include "petalis/view/BoardControl.h"
#include "petalis/view/CellSelector.h"
#include "petalis/view/CellView.h"
#include "support/petalis/BoardMove.h"
#include "vorna/stream_bytes_fixture.h"
#include "vorna/stream_operators.h"

namespace {

using namespace board_test;
using stream_test::Bytes;

// The bytes of a float32.
std::string f32(float value) {
  // Copies the float's bytes in host order, so the expected records below match what the stream
  // writes for a float on the same machine.
  std::string bytes(4, '\0');
  std::memcpy(bytes.data(), &value, 4);
  return bytes;
}

// One shared prototype per kind, passed wherever the stock needs a bonus to key and size its
// record.
const CutBonus kCut;
const WhirlBonus kWhirl;
const HealAllBonus kHealAll;

// Pieces add fractions of a charge: without a record the piece is a whole charge, with one it is
// 1/needed. The need then rises above a held threshold.
TEST(Bonuses, PiecesMakeChargesWithThePenaltyAboveTheThreshold) {
  Bonuses stock;
  // A name the stock has no record for asks for one piece.
  EXPECT_EQ(stock.needed("cut"), 1) << "no record yet";
  // A piece without a record makes one whole charge at once.
  stock.add_charge(kHealAll);
  EXPECT_EQ(stock.stock().at("heal_all").count, 1);
  EXPECT_EQ(stock.progress("heal_all"), 0);

  // A share of 0 makes a cut record with a need of 5, so each piece below adds 0.2.
  stock.set_fraction(kCut, 0);  // enabling makes the record
  EXPECT_EQ(stock.needed("cut"), 5);
  for (int i = 0; i < 4; ++i) stock.add_charge(kCut);
  // Four pieces give 4 × 0.2 = 0.8, still short of a charge.
  EXPECT_FLOAT_EQ(stock.stock().at("cut").fraction, 0.8f);
  EXPECT_EQ(stock.stock().at("cut").count, 0);
  // The fifth piece reaches 1.0: the count goes up and both the share and the progress return to
  // zero.
  stock.add_charge(kCut);
  EXPECT_EQ(stock.stock().at("cut").count, 1);
  EXPECT_FLOAT_EQ(stock.stock().at("cut").fraction, 0);
  EXPECT_EQ(stock.progress("cut"), 0);

  struct Case {
    int count;
    int needed;
  };
  // Whirl needs 20 while nine or fewer are held, then one more per charge from the tenth: 10 held
  // needs 21, 12 held needs 23.
  for (const Case& c : {Case{0, 20}, Case{9, 20}, Case{10, 21}, Case{11, 22}, Case{12, 23}}) {
    Bonuses held;
    held.add_count(kWhirl, c.count);
    EXPECT_EQ(held.needed("whirl"), c.needed) << c.count;
  }
}

// Re-enabling clears only the shown share. The count and the piece progress stay.
TEST(Bonuses, EnablingAgainResetsTheShownShareOnly) {
  Bonuses stock;
  stock.set_fraction(kCut, 0);
  stock.add_count(kCut, 2);
  stock.add_charge(kCut);
  stock.add_charge(kCut);
  // Two charges and two pieces (share 0.4, progress 2) come in. After this call the share is 0 but
  // progress stays 2.
  stock.set_fraction(kCut, 0);
  EXPECT_EQ(stock.stock().at("cut").count, 2);
  EXPECT_FLOAT_EQ(stock.stock().at("cut").fraction, 0);
  EXPECT_EQ(stock.progress("cut"), 2);
  // A prize adds a whole charge and leaves the progress.
  stock.add_count(kCut, 1);
  EXPECT_EQ(stock.stock().at("cut").count, 3);
  EXPECT_EQ(stock.progress("cut"), 2);
  // A share above one carries into the count.
  stock.set_fraction(kCut, 2.25f);
  EXPECT_EQ(stock.stock().at("cut").count, 5);
  EXPECT_FLOAT_EQ(stock.stock().at("cut").fraction, 0.25f);
}

// Using charges lowers the need, and the progress is cut down to fit it without making a charge.
TEST(Bonuses, UsingTrimsTheProgressToTheLowerNeed) {
  Bonuses stock;
  stock.add_count(kCut, 12);  // needs 5 + 3
  for (int i = 0; i < 7; ++i) stock.add_charge(kCut);
  EXPECT_EQ(stock.progress("cut"), 7);
  // 12 held needs 8, so seven pieces stay as progress. With 9 held the need is 5, and progress 7
  // becomes 2 while the count stays 9.
  stock.use(kCut, 3);  // now 9 held: needs 5
  EXPECT_EQ(stock.stock().at("cut").count, 9);
  EXPECT_EQ(stock.progress("cut"), 2);
}

// The registry lists its bonuses in a fixed order. Nothing starts enabled, and unknown names give
// false or a null prototype.
TEST(BonusRegistry, KnowsThreeBonusesInOrder) {
  BonusRegistry registry;
  EXPECT_EQ(registry.names(), (std::vector<std::string>{"cut", "whirl", "heal_all"}));
  EXPECT_FALSE(registry.has("heal_all_ill"));
  // An unknown name gives no prototype, not an error.
  EXPECT_EQ(registry.prototype("bomb"), nullptr);
  EXPECT_FALSE(registry.any_enabled());
  registry.enable("whirl");
  EXPECT_TRUE(registry.is_enabled("whirl"));
  EXPECT_TRUE(registry.any_enabled());
}

// A board with a bonus bar, its selection and the player's stock.
struct Play {
  // The control is made on the move's manager before start() gets a pointer to it, so the move has
  // its control from the first step.
  explicit Play(const std::string& text) : move(text, script({}, 7)) {
    control = std::make_unique<BoardControl>(move.manager());
    move.resident = 1;
    move.start(control.get());
  }
  Move move;
  std::unique_ptr<BoardControl> control;
};

// Each board has a blocked cell at (1,0), busy in one and a hole in the other. The whole set is
// refused, so (0,0) and (0,1) are not removed either and no sound plays.
TEST(Bonus, ApplyingToABusyCellOrAHoleIsRefusedWhole) {
  for (const char* text : {"1 2* 3\n 4 5 6", "1 # 3\n 4 5 6"}) {
    Play play(text);
    CutBonus cut;
    // The first cell is fine and the second is not. A false result with no removals shows the
    // check runs over all cells before any change.
    EXPECT_FALSE(cut.apply_to(play.move.manager(), {{0, 0}, {1, 0}, {0, 1}})) << text;
    EXPECT_EQ(play.move.manager().removals_in_progress(), 0) << text;
    EXPECT_TRUE(play.move.sounds.empty()) << text;
  }
}

// Each cut cell becomes its own one-cell combination, with one cut sound for the whole bonus.
TEST(Bonus, CutRemovesEachCellAsItsOwnCombination) {
  Play play("1 2 3\n 4 5 6");
  CutBonus cut;
  ASSERT_TRUE(cut.apply_to(play.move.manager(), {{0, 0}, {1, 0}, {0, 1}}));
  EXPECT_EQ(play.move.events, (Log{"combination 0,0", "combination 1,0", "combination 0,1"}));
  EXPECT_EQ(play.move.sounds, (Log{"data/sounds/bonuses/cut"}));
  EXPECT_EQ(play.move.manager().removals_in_progress(), 3);
  // The combinations don't count as a chain.
  EXPECT_EQ(play.move.manager().chain_count(), 0) << "the chain is left alone";
}

// Whirl records one whirl at the centre that cells_centre gives for the chosen cells.
TEST(Bonus, WhirlStartsAtTheCentreOfTheCells) {
  Play play("1 2 3\n 4 5 6");
  WhirlBonus whirl;
  const CellList cells{{0, 0}, {1, 0}, {0, 1}};
  ASSERT_TRUE(whirl.apply_to(play.move.manager(), cells));
  EXPECT_EQ(play.move.level().whirls,
            (std::vector<vorna::math::Point2<int>>{cells_centre(play.move.manager(), cells)}));
}

// Heal bonuses take no cells and act on the whole board. Each row's shake starts later than the
// one above, and a cell is healed only when its own row's shake ends.
TEST(Bonus, HealingShakesRowByRowAndHealsAsEachShakeEnds) {
  // (1,1) was dead when removed: its place is empty now and keeps the state until a new cell
  // arrives; it is neither healed nor counted.
  struct Case {
    boost::shared_ptr<Bonus> bonus;
    const char* after;
    int healed_dead;
    int dead_counter;  // the dead cell's counter afterwards: the ill-only heal leaves it whole
  };
  const Case cases[] = {
      {boost::make_shared<HealAllBonus>(), "1 2 3\n 4 .d 6\n1 2 G", 1, 0},
      {boost::make_shared<HealAllIllBonus>(), "1 2d 3\n 4 .d 6\n1 2 G", 0, 4},
  };
  for (const Case& c : cases) {
    Play play("1i 2d 3\n 4 5 6i\n1 2 G");
    Board& board = play.move.level().board();
    // Counters are set so the test can see whether healing resets them: ill (0,0) goes to 0 in
    // both cases.
    board.at(0, 0).set_counter(3);
    board.at(1, 0).set_counter(4);
    // An empty place in a dead state: healing must skip it, so it stays ".d" in both expected
    // boards.
    board.at(1, 1) = Cell(kEmptyCell, kStateDead);
    ASSERT_TRUE(c.bonus->apply_to(play.move.manager(), {}));
    EXPECT_TRUE(play.move.view().at(0, 0).is_busy()) << "every cell is locked";
    // A place's shake takes 46 steps of 0.01 s; row 1 ends 4 steps after row 0, row 2 10.
    for (int i = 0; i < 46; ++i) play.move.step();
    EXPECT_EQ(board.at(0, 0).state(), kStateNormal);
    EXPECT_EQ(board.at(0, 0).counter(), 0);
    EXPECT_EQ(board.at(2, 1).state(), kStateIll) << "row 1 still shakes";
    // 57 steps in all pass the end of row 2 at step 56 (46 + 10), so every row has healed and the
    // cells are unlocked.
    for (int i = 0; i < 11; ++i) play.move.step();
    // Both heals cure the ill cells. Only HealAll also turns the dead "2d" normal and counts it.
    // HealAllIll leaves that cell and its counter of 4.
    EXPECT_EQ(board_to_text(board), board_to_text(board_from_text(c.after)));
    EXPECT_FALSE(play.move.view().at(2, 2).is_busy());
    EXPECT_EQ(play.move.level().healed_dead_cells, c.healed_dead);
    EXPECT_EQ(board.at(1, 0).counter(), c.dead_counter);
  }
}

// Arming puts the bonus name on the selector, and a click spends a charge only when apply_to
// succeeds. A refused click keeps both the charge and the armed bonus.
TEST(Bonus, AnArmedBonusIsSpentOnlyWhenItTookEffect) {
  Play play("1 2 3\n 4 5* 6");
  GameState& game = play.move.game();
  Bonuses& stock = game.bonuses();
  stock.add_count(kCut, 2);
  play.control->arm_bonus(game.bonus_registry().prototype("cut"), &stock);
  EXPECT_EQ(play.control->get_selector()->bonus_name(), "cut");
  // The skin has no cell size: every anchor lies at (0, 0) and the first triangle is picked.
  play.control->get_selector()->hover({1, 1});
  // Hovering away and back makes a fresh selection that includes (0,0).
  play.control->get_selector()->hover({0, 0});
  play.move.view().at(0, 0).lock();
  // The lock on (0,0) makes apply_to refuse, so the stock is left alone.
  play.control->left_click();
  EXPECT_EQ(stock.stock().at("cut").count, 2) << "refused: the charge stays";
  EXPECT_NE(play.control->armed_bonus(), nullptr);
  play.move.view().at(0, 0).unlock();
  // With the cell unlocked the cut applies and exactly one charge is used.
  play.control->left_click();
  EXPECT_EQ(stock.stock().at("cut").count, 1);
  // A right click disarms and clears the selector's bonus name.
  play.control->right_click();
  EXPECT_EQ(play.control->armed_bonus(), nullptr);
  EXPECT_EQ(play.control->get_selector()->bonus_name(), "");
}

// A removed cell carrying a player bonus sends its icon to the bar. The charge is added only if
// the level has a button for that bonus.
TEST(Bonus, ARemovedBonusCellSendsItsIconToTheBar) {
  for (const bool bar : {true, false}) {
    Play play("1@cut 2@bomb 3\n 4 5 6");
    // Only in this pass does the level have a place on the bar for "cut".
    if (bar) play.move.level().bonus_buttons["cut"] = {700, 40};
    Bonuses& stock = play.move.game().bonuses();
    play.move.manager().remove_cell(0, 0, 0);
    play.move.manager().remove_cell(1, 0, 0);
    // The cells must settle and the icon's flight must end before the charge shows in the stock.
    ASSERT_TRUE(play.move.settle());
    ASSERT_TRUE(play.move.finish_effects());
    EXPECT_EQ(stock.stock().count("cut"), bar ? 1u : 0u) << bar;
    EXPECT_EQ(stock.stock().count("bomb"), 0u) << "not a player bonus";
  }
}

// The stock and registry written one after the other must match the expected bytes. Reading them
// back must rebuild a real CutBonus, and writing again must give the same bytes.
TEST(BonusRecords, TheStockAndTheRegistryReadBackByteForByte) {
  Bonuses stock;
  stock.set_fraction(kCut, 0.5f);
  stock.add_count(kCut, 2);
  stock.add_charge(kCut);
  BonusRegistry registry;
  registry.enable("cut");
  registry.enable("whirl");

  const std::string cut_name = CutBonus::kTypeName;
  // The bonus object's own body, written after its type name with its length first.
  const Bytes cut_body = Bytes().i32(0).i32(0).text("cut");
  const std::string expected = Bytes()
                                   .header()
                                   .i32(0)
                                   .i32(1)
                                   .text("cut")
                                   .i32(0)
                                   .i32(2)
                                   .raw(f32(0.2f))  // one piece of five
                                   .head(2)
                                   .new_factory(cut_name)
                                   .i32(int64_t(cut_body.size()))
                                   .append(cut_body)
                                   .head(3)
                                   .new_factory("long")
                                   .i32(4)
                                   .i32(0)
                                   .i32(1)
                                   .text("cut")
                                   .i32(1)
                                   .i32(0)
                                   .i32(2)
                                   .text("cut")
                                   .text("whirl")
                                   .str();
  // Both records go into one stream after a single header, stock first, so reading must follow the
  // same order.
  stream_test::MemoryOut out;
  out.stream.write_header();
  stock.write(out.stream);
  registry.write(out.stream);
  EXPECT_EQ(out.bytes(), expected);

  stream_test::MemoryIn in(expected, vorna::io::Stream::kSavedDataMask);
  in.stream.read_header();
  Bonuses stock_back;
  BonusRegistry registry_back;
  stock_back.read(in.stream);
  registry_back.read(in.stream);
  // The bonus is rebuilt from its type name as a CutBonus, not just as some bonus.
  ASSERT_NE(stock_back.stock().at("cut").bonus, nullptr);
  EXPECT_NE(dynamic_cast<CutBonus*>(stock_back.stock().at("cut").bonus.get()), nullptr);
  stream_test::MemoryOut again;
  again.stream.write_header();
  stock_back.write(again.stream);
  registry_back.write(again.stream);
  // A second write of the read objects gives the same bytes, so nothing is lost on the way back.
  EXPECT_EQ(again.bytes(), expected);
}

// Reading keeps two names on one object, and writing keeps it as a reference.
TEST(BonusRecords, AStockSharingOneBonusObjectKeepsItsSharing) {
  // Two entries naming one stored object: the second is a reference to the first.
  const std::string heal_name = HealAllIllBonus::kTypeName;
  const Bytes body = Bytes().i32(0).i32(0).text("heal_all_ill");
  const std::string bytes = Bytes()
                                .header()
                                .i32(0)
                                .i32(2)
                                .text("heal_all")
                                .i32(0)
                                .i32(1)
                                .raw(f32(0))
                                .head(2)
                                .new_factory(heal_name)
                                .i32(int64_t(body.size()))
                                .append(body)
                                .head(3)
                                .new_factory("long")
                                .i32(4)
                                .i32(0)
                                .text("heal_all_ill")
                                .i32(0)
                                .i32(3)
                                .raw(f32(0.5f))
                                .head(2)
                                .head(3)
                                .i32(0)
                                .str();
  stream_test::MemoryIn in(bytes, vorna::io::Stream::kSavedDataMask);
  in.stream.read_header();
  Bonuses stock;
  stock.read(in.stream);
  ASSERT_TRUE(in.stream.ok());
  // Both entries hold the same pointer, a HealAllIll object, even under the name heal_all.
  EXPECT_EQ(stock.stock().at("heal_all").bonus, stock.stock().at("heal_all_ill").bonus);
  EXPECT_EQ(stock.stock().at("heal_all_ill").bonus->name(), "heal_all_ill");
  EXPECT_TRUE(stock.stock().at("heal_all").bonus->is_whole_board());
  stream_test::MemoryOut out;
  out.stream.write_header();
  stock.write(out.stream);
  // The writer sees that the object is shared and writes the reference again, not a second copy.
  EXPECT_EQ(out.bytes(), bytes);
}

// Each damaged record must fail the stream and leave the stock as it was before the read.
TEST(BonusRecords, AStockWithoutItsBonusOrWithAnotherClassFails) {
  struct Case {
    Bytes bytes;
    const char* why;
  };
  const Case cases[] = {
      {Bytes().header().i32(0).i32(1).text("cut").i32(0).i32(1).i32(0).head(0).head(0).i32(0),
       "no bonus"},
      {Bytes().header().i32(0).i32(-3), "a negative count"},
      {Bytes()
           .header()
           .i32(0)
           .i32(1)
           .text("cut")
           .i32(0)
           .i32(1)
           .i32(0)
           .head(2)
           .new_factory("class vorna::petalis::GameHolder")
           .i32(4)
           .i32(0)
           .head(3)
           .new_factory("long")
           .i32(4)
           .i32(0)
           .i32(0),
       "a holder where a bonus belongs"},
      {Bytes().header().i32(0).i32(1000), "a count beyond the bytes"},
  };
  for (const Case& c : cases) {
    Bonuses stock;
    // A whirl charge is present before reading so the test can see it survive a failed read.
    stock.add_count(kWhirl, 4);
    stream_test::MemoryIn in(c.bytes.str());
    in.stream.read_header();
    stock.read(in.stream);
    EXPECT_FALSE(in.stream.ok()) << c.why;
    // A failed read changes nothing: the whirl count from before the read remains.
    EXPECT_EQ(stock.stock().at("whirl").count, 4) << c.why;
  }
}

}  // namespace
