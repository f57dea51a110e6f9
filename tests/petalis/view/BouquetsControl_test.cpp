// How a buyer orders its comb: names from the level's comb set, no equal comb twice, never a
// comb whose pattern lies on the board already.
#include "petalis/view/BouquetsControl.h"

#include <gtest/gtest.h>

#include "petalis/board/CombsManager.h"
#include "support/petalis/BoardMove.h"
#include "vorna/Random.h"

namespace {

using namespace board_test;

// An order as a buyer places it: the comb, and the comb set's name it was made from.
struct Buyer {
  // Set from pick_order's result and left null when the order is rejected; order() reports success
  // by comparing it with nullptr.
  boost::shared_ptr<Comb> comb_;
  // pick_order fills this with the name of the comb set entry the comb was made from. It stays
  // empty when the kind was picked by weight.
  std::string wished_;
  const boost::shared_ptr<Comb>& comb() const { return comb_; }
  const std::string& wished() const { return wished_; }
};

// The level may hold ten combs. levels.xml gives small and quadro combs equal weight, so a pick by
// weight may fall on either.
struct Shop {
  explicit Shop(const std::string& board = "0 1 2 3\n 4 5 6 7\n0 1 2 3")
      : move(board, script({}), std::string(), [](LevelDescription& d) { d.combs = 10; }),
        table(nullptr,
              dir.write("levels.xml", "<root><comb_prob small=\"1\" quadro=\"1\"/></root>")) {
    // A fixed seed makes the random picks repeat from run to run.
    vorna::srand(3);
  }
  bool order(Buyer& buyer) {
    buyer.comb_ =
        BouquetsControl::pick_order(table, kinds, comb_set, described, move.level().combs(),
                                    move.manager().places(), buyer.wished_);
    return buyer.comb_ != nullptr;
  }
  testing_support::TempDir dir;
  Move move;
  CombKindTable table;
  std::vector<CellType> kinds{0, 1, 2, 3};
  std::map<std::string, int> comb_set;
  bool described = true;
};

// Three orders use up small twice and quadro once. The fourth order falls back to weights, and the
// level then holds all four combs made.
TEST(BouquetsBuyer, NamesComeFromTheCombSetUntilItIsEmpty) {
  Shop shop;
  shop.comb_set = {{"small", 2}, {"quadro", 1}};
  std::map<std::string, int> ordered;
  for (int i = 0; i < 3; ++i) {
    Buyer buyer;
    ASSERT_TRUE(shop.order(buyer)) << i;
    ++ordered[buyer.wished()];
  }
  EXPECT_EQ(ordered, (std::map<std::string, int>{{"quadro", 1}, {"small", 2}}));
  EXPECT_TRUE(shop.comb_set.empty());
  Buyer picked;
  ASSERT_TRUE(shop.order(picked));
  EXPECT_EQ(picked.wished(), "") << "then kinds are picked by weight";
  EXPECT_EQ(shop.move.level().combs().combs().size(), 4u);
}

// With kind 0 alone there is only one small comb, so the second order finds none and the small
// count stays at 1.
TEST(BouquetsBuyer, ARejectedOrderLowersNoCount) {
  Shop shop;
  shop.kinds = {0};
  shop.comb_set = {{"small", 2}};
  Buyer first, second;
  ASSERT_TRUE(shop.order(first));
  EXPECT_EQ(shop.comb_set.at("small"), 1);
  EXPECT_FALSE(shop.order(second)) << "the only small comb is active already";
  EXPECT_EQ(shop.comb_set.at("small"), 1);
  EXPECT_EQ(second.comb(), nullptr);
}

// Cells (0,0), (1,0) and (0,1) all hold kind 1, so the only small comb of kind 1 already lies on
// the board. With only small weighted, nothing can be ordered.
TEST(BouquetsBuyer, ACombAlreadyOnTheBoardIsNeverOrdered) {
  Shop shop("1 1 2 3\n 1 5 6 7\n0 1 2 3");
  shop.kinds = {1};
  shop.described = false;
  shop.table =
      CombKindTable(nullptr, shop.dir.write("small.xml", "<root><comb_prob small=\"1\"/></root>"));
  Buyer buyer;
  EXPECT_FALSE(shop.order(buyer));
  EXPECT_TRUE(shop.move.level().combs().empty());
}

}  // namespace
