// The buyers: when they come, what they order, how they pay, and their stored state.
#include "petalis/controls/BouquetsControl.h"

#include <gtest/gtest.h>

#include "../session/session_fixture.h"
#include "petalis/board/Comb.h"
#include "petalis/board/CombsManager.h"
#include "petalis/session/GameState.h"
#include "petalis/session/Level.h"
#include "petalis/session/PlayerFile.h"
#include "vorna/stream_bytes_fixture.h"

namespace {

using namespace vorna::petalis;
using Phase = BouquetsControl::Phase;

// Starts a market level of the adventure game with its controls created under parent_, and reads
// the phases of the first three buyers.
class BuyersTest : public session_test::SessionTest {
 protected:
  BouquetsControl& start(int index) {
    // Comb prices come from the same level file, and the preview scale is set before the controls
    // are built.
    load_comb_prices(levels_xml_path());
    set_comb_preview_scale(0.5f);
    EXPECT_TRUE(game_.start_level("market", index));
    Level& level = *game_.current_level();
    level.create_controls(parent_);
    EXPECT_TRUE(level.bouquets_control());
    return *level.bouquets_control();
  }
  Level& level() { return *game_.current_level(); }
  std::vector<int> phases(const BouquetsControl& c) const {
    return {c.buyer(0).phase, c.buyer(1).phase, c.buyer(2).phase};
  }

  GameState game_{"adventure"};
  GameControl parent_;
};

// After two updates only the first buyer waits; clicking buyer 1, who is still away, fails.
TEST_F(BuyersTest, BuyersComeOneAtATimeWhileCombsCanBeAdded) {
  BouquetsControl& buyers = start(0);  // two combs wanted
  EXPECT_EQ(phases(buyers), (std::vector<int>{Phase::away, Phase::away, Phase::away}));
  buyers.update(0.01f);
  buyers.update(0.01f);
  EXPECT_EQ(phases(buyers), (std::vector<int>{Phase::waiting, Phase::away, Phase::away}));
  EXPECT_FALSE(buyers.click(1));
  // Clicking a waiting buyer puts their comb into the level's comb manager, as the same object
  // that the buyer holds.
  ASSERT_TRUE(buyers.click(0));
  EXPECT_EQ(level().combs().combs().size(), 1u);
  EXPECT_EQ(level().combs().combs()[0], buyers.buyer(0).comb);
  EXPECT_TRUE(buyers.has_busy_buyer());
  buyers.update(0.01f);
  ASSERT_TRUE(buyers.click(1));
  // The second order gets a comb of its own, one that does not equal the first.
  EXPECT_FALSE(level().combs().combs()[0]->equals(*level().combs().combs()[1]));
  buyers.update(0.01f);
  // The manager takes no third comb: nobody else comes.
  EXPECT_EQ(phases(buyers), (std::vector<int>{Phase::ordered, Phase::ordered, Phase::away}));
}

TEST_F(BuyersTest, OrdersFromTheCombSetUseItUp) {
  BouquetsControl& buyers = start(1);  // the comb set "two": two small combs
  ASSERT_EQ(level().comb_set().at("small"), 2);
  buyers.update(0.01f);
  ASSERT_TRUE(buyers.click(0));
  EXPECT_TRUE(dynamic_cast<SmallComb*>(buyers.buyer(0).comb.get()));
  // Each order taken from the set lowers its count, and the entry is removed once it reaches zero
  // instead of being kept at 0.
  EXPECT_EQ(level().comb_set().at("small"), 1);
  buyers.update(0.01f);
  ASSERT_TRUE(buyers.click(1));
  EXPECT_EQ(level().comb_set().count("small"), 0u);
}

TEST_F(BuyersTest, ADeliveredCombIsPaidThenTheBuyerLeaves) {
  BouquetsControl& buyers = start(0);
  buyers.update(0.01f);
  ASSERT_TRUE(buyers.click(0));
  const boost::shared_ptr<Comb> comb = buyers.buyer(0).comb;
  BouquetsControl::BuyerView view;
  ASSERT_TRUE(buyers.buyer_with_comb(view));
  ASSERT_TRUE(buyers.buyer_of_comb(*comb, view));
  EXPECT_FALSE(buyers.buyer_paying_gold(view));
  // Handing the comb back turns the buyer to paying and credits 10 gold at once.
  buyers.take_comb(comb);
  EXPECT_EQ(buyers.buyer(0).phase, Phase::paying);
  EXPECT_EQ(game_.stat().gold(), 10);
  EXPECT_TRUE(buyers.buyer_paying_gold(view));
  // 110 steps of 0.01 s, 1.1 s in all, are enough for the payment to end and for the buyer to drop
  // the comb.
  for (int i = 0; i < 110; ++i) buyers.update(0.01f);
  EXPECT_NE(buyers.buyer(0).phase, Phase::paying);
  EXPECT_FALSE(buyers.buyer(0).comb);
}

TEST_F(BuyersTest, StoppingFinishesAfterTheBuyersLeft) {
  BouquetsControl& buyers = start(0);
  // Stopping only starts the departure; the control reports finished once 101 steps of 0.01 s have
  // passed, and after that it refuses clicks.
  buyers.stop();
  EXPECT_FALSE(buyers.is_finished());
  for (int i = 0; i < 101; ++i) buyers.update(0.01f);
  EXPECT_TRUE(buyers.is_finished());
  EXPECT_FALSE(buyers.click(0));
}

TEST_F(BuyersTest, BuyerStateRecord) {
  BouquetsControl::BuyerState state{nullptr, "small", Phase::waiting, "root/bouquets/buyer_2",
                                    7,       0.5f};
  const std::string bytes =
      player_file_bytes([&state](vorna::io::OStream& out) { state.write(out); });
  // After the header come an i32 0, the missing comb as two empty blocks, the kind text, the phase
  // (waiting is written as 1), the path, the 7 and the raw bytes of the last float.
  const std::string golden = stream_test::Bytes()
                                 .header()
                                 .i32(0)
                                 // no comb: an empty reference and an empty count block
                                 .head(0)
                                 .head(0)
                                 .text("small")
                                 .i32(1)
                                 .text("root/bouquets/buyer_2")
                                 .i32(7)
                                 .raw(std::string("\0\0\0\x3f", 4))
                                 .str();
  EXPECT_EQ(bytes, golden);
  // 4 lies past paying and -1 lies below the first phase; 2 is ordered, which needs a comb that
  // this record lacks.
  const struct {
    const char* why;
    int phase;
  } damage[] = {
      {"a phase past paying", 4}, {"a negative phase", -1}, {"ordered without a comb", 2}};
  for (const auto& d : damage) {
    SCOPED_TRACE(d.why);
    std::string bad = golden;
    // Counting back from the end over the 4 float bytes, the i32 7, and the 21-character path with
    // its 4-byte length, the next 4 bytes back are the phase, and they are replaced.
    bad.replace(golden.size() - 4 - 4 - (4 + 21) - 4, 4, stream_test::Bytes().i32(d.phase).str());
    stream_test::MemoryIn in(bad, vorna::io::Stream::kSavedDataMask);
    in.stream.read_header();
    BouquetsControl::BuyerState read;
    EXPECT_THROW(read.read(in.stream), vorna::io::Failure);
    // A failed read leaves the state's phase at away.
    EXPECT_EQ(read.phase, Phase::away);
  }
}

}  // namespace
