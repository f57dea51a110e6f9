// Combs: their places on the board, equality, prices, previews, the makers and the manager.
#include "petalis/board/Comb.h"

#include <gtest/gtest.h>

#include <boost/make_shared.hpp>

#include "lark/graphics/MemoryImage.h"
#include "petalis/board/CombsManager.h"
#include "petalis/board/GameHolder.h"
#include "petalis/view/CellSkin.h"
#include "petalis/view/CellView.h"
#include "support/petalis/BoardMove.h"
#include "vorna/Random.h"

namespace {

using namespace board_test;
using boost::make_shared;

// The places of a comb on a board text, each as its cells "x,y" joined by blanks.
std::vector<std::string> places_of(const Comb& comb, const std::string& text) {
  Move move(text, script({}));
  std::vector<CellList> places;
  comb.find_places(move.manager().places(), places);
  std::vector<std::string> out;
  for (const CellList& cells : places) {
    std::string line;
    for (const CellIndex& p : cells) line += (line.empty() ? "" : " ") + at(p);
    out.push_back(line);
  }
  return out;
}

using Places = std::vector<std::string>;

TEST(Comb, SmallPlacesByRowParity) {
  const SmallComb comb(1, nullptr);
  // Row 0 is even: its anchors start at column 1, the up triangle first, then the down one
  // reaching back one column.
  EXPECT_EQ(places_of(comb, "1 1 1\n 1 1 1"),
            (Places{"1,0 0,1 1,1", "0,0 1,0 0,1", "2,0 1,1 2,1", "1,0 2,0 1,1"}));
  // Row 1 is odd: the up triangle of its last column is missing.
  EXPECT_EQ(places_of(comb, "2 2 2\n 1 1 1\n1 1 1"),
            (Places{"0,1 0,2 1,2", "0,1 1,1 1,2", "1,1 1,2 2,2", "1,1 2,1 2,2"}));
  EXPECT_EQ(places_of(comb, "1 1 1"), Places{}) << "a board of height 1";
  // Illness and covers count; a dead cell and a busy view break the pattern.
  EXPECT_EQ(places_of(comb, "1i 1w\n 1e 2"), (Places{"0,0 1,0 0,1"}));
  EXPECT_EQ(places_of(comb, "1d 1\n 1 2"), Places{});
  EXPECT_EQ(places_of(comb, "1* 1\n 1 2"), Places{});
}

TEST(Comb, QuadroPentaAndLargePlaces) {
  EXPECT_EQ(places_of(QuadroComb(1, 2, nullptr), "3 1 3\n 2 2 3\n3 1 3"),
            (Places{"1,0 0,1 1,1 1,2"}));
  EXPECT_EQ(places_of(QuadroComb(1, 2, nullptr), "1 3 3\n 2 2 3\n1 3 3"), Places{})
      << "an even row's first cell is never a top";
  EXPECT_EQ(places_of(QuadroComb(1, 2, nullptr), "3 1 3\n 2 2 3\n3 3 1\n 3 3 3"), Places{})
      << "never mirrored";
  EXPECT_EQ(places_of(QuadroComb(1, 2, nullptr), "3 3 3\n 3 1 3\n3 2 2\n 3 1 3"),
            (Places{"1,1 1,2 2,2 1,3"}));
  // The penta comb's centre lies one row down; its left and right neighbours do not matter.
  EXPECT_EQ(places_of(PentaComb(1, 2, nullptr), "1 1 3\n 2 4 5\n1 1 3"),
            (Places{"0,0 1,0 0,1 0,2 1,2"}));
  EXPECT_EQ(places_of(PentaComb(1, 2, nullptr), "3 1 1\n 4 2 5\n3 1 1"),
            (Places{"1,0 2,0 1,1 1,2 2,2"}));
  EXPECT_EQ(places_of(PentaComb(1, 2, nullptr), "3 3 3\n 1 1 3\n3 2 4\n 1 1 3"),
            (Places{"0,1 1,1 1,2 0,3 1,3"}));
  EXPECT_EQ(places_of(PentaComb(1, 2, nullptr), "1 1 3\n 4 2 5\n1 1 3"), Places{})
      << "the centre one place off";
  // The large comb: first at upper left, right and lower left, second at the other three.
  const LargeComb large(1, 2, 5, nullptr);
  EXPECT_EQ(places_of(large, "3 1 2 3\n 2 5 1 3\n3 1 2 3"),
            (Places{"1,0 2,0 2,1 2,2 1,2 0,1 1,1"}));
  EXPECT_EQ(places_of(large, "3 2 1 3\n 1 5 2 3\n3 2 1 3"), Places{}) << "kinds exchanged";
  EXPECT_EQ(places_of(LargeComb(1, 1, 5, nullptr), "3 1 1 3\n 1 5 1 3\n3 1 1 3").size(), 1u)
      << "a ring of one kind";
}

TEST(Comb, OverlappingPlacesComeInScanOrder) {
  EXPECT_EQ(places_of(SmallComb(4, nullptr), "4 4\n 4 4"), (Places{"1,0 0,1 1,1", "0,0 1,0 0,1"}))
      << "two triangles sharing two cells";
}

TEST(Comb, EqualityNeedsTheClassAndTheKindsInOrder) {
  struct Case {
    boost::shared_ptr<Comb> a, b;
    bool equal;
  };
  const Case cases[] = {
      {make_shared<SmallComb>(1, nullptr), make_shared<SmallComb>(1, nullptr), true},
      {make_shared<SmallComb>(1, nullptr), make_shared<SmallComb>(2, nullptr), false},
      {make_shared<QuadroComb>(1, 2, nullptr), make_shared<QuadroComb>(2, 1, nullptr), false},
      {make_shared<QuadroComb>(1, 2, nullptr), make_shared<PentaComb>(1, 2, nullptr), false},
      {make_shared<LargeComb>(1, 2, 3, nullptr), make_shared<LargeComb>(2, 1, 3, nullptr), false},
      {make_shared<LargeComb>(1, 2, 3, nullptr), make_shared<LargeComb>(1, 2, 3, nullptr), true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.a->equals(*c.b), c.equal);
    EXPECT_EQ(c.b->equals(*c.a), c.equal);
  }
}

TEST(Comb, PricesComeFromTheLevelFileOnce) {
  testing_support::TempDir dir;
  load_comb_prices(dir.write("levels.xml",
                             "<root><comb_price small=\"10\" quadro=\"20\" large=\"70\"/></root>"));
  EXPECT_EQ(SmallComb(1, nullptr).price(), 10);
  EXPECT_EQ(QuadroComb(1, 2, nullptr).price(), 20);
  EXPECT_EQ(PentaComb(1, 2, nullptr).price(), 0) << "a missing attribute";
  EXPECT_EQ(LargeComb(1, 2, 3, nullptr).price(), 70);
  load_comb_prices(dir.file("missing.xml"));
  EXPECT_EQ(SmallComb(1, nullptr).price(), 0);
}

TEST(Comb, PreviewsAreTheBoardPictureScaled) {
  Move move("1 2\n 3 4", script({}));
  Lark::MemoryImage flower;
  flower.Create(40, 36);
  CellSkin& skin = move.level().skin();
  skin.set_cell_geometry({40, 36}, {4, -6});
  for (CellType kind = 0; kind < kFlowerKindCount; ++kind)
    skin.set_image(kind, kStateNormal, &flower);
  set_comb_preview_scale(0.5f);
  const boost::shared_ptr<GameHolder>& holder = move.game().holder();
  struct Case {
    boost::shared_ptr<Comb> comb;
    int width, height;
  };
  const Case cases[] = {
      {make_shared<SmallComb>(1, holder), 42, 33},       // 84 x 66
      {make_shared<QuadroComb>(1, 2, holder), 42, 48},   // 84 x 96
      {make_shared<PentaComb>(1, 2, holder), 42, 48},    // unshifted: 84 x 96
      {make_shared<LargeComb>(1, 2, 3, holder), 64, 48}  // 128 x 96
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.comb->width(), 0);
    c.comb->make_preview();
    EXPECT_EQ(c.comb->width(), c.width);
    EXPECT_EQ(c.comb->height(), c.height);
  }
  // Without a running level, or without a holder, nothing is made.
  SmallComb orphan(1, nullptr);
  orphan.make_preview();
  EXPECT_EQ(orphan.preview(), nullptr);
  move.game().set_current_level(nullptr);
  SmallComb idle(1, holder);
  idle.make_preview();
  EXPECT_EQ(idle.preview(), nullptr);
}

TEST(CombMakers, KindsAreDrawnFromTheLevelsKinds) {
  EXPECT_EQ(make_small_comb({}, nullptr), nullptr);
  EXPECT_EQ(make_large_comb({}, nullptr), nullptr);
  vorna::srand(7);
  // One kind: the second draw never differs.
  EXPECT_EQ(make_quadro_comb({3}, nullptr)->kinds(), (std::vector<CellType>{3, 3}));
  EXPECT_EQ(make_penta_comb({3}, nullptr)->kinds(), (std::vector<CellType>{3, 3}));
  EXPECT_EQ(make_large_comb({3}, nullptr)->kinds(), (std::vector<CellType>{3, 3, 3}));
  // With two kinds, the quadro's second kind differs from the first.
  for (int i = 0; i < 20; ++i) {
    const std::vector<CellType> kinds = make_quadro_comb({0, 5}, nullptr)->kinds();
    EXPECT_NE(kinds[0], kinds[1]);
  }
  // The large comb's draws: first, second, the 0.75 test, then the centre.
  vorna::srand(11);
  const int first = vorna::rand() % 3, second = vorna::rand() % 3;
  const bool same = rand_float() < 0.75f;
  vorna::srand(11);
  const std::vector<CellType> large = make_large_comb({0, 1, 2}, nullptr)->kinds();
  EXPECT_EQ(large[0], first);
  EXPECT_EQ(large[1], same ? first : second);
  EXPECT_NE(large[2], large[0]);
}

TEST(CombKindTable, PicksByWeightAndNeverAtTheTotal) {
  testing_support::TempDir dir;
  const std::string file =
      dir.write("levels.xml", "<root><comb_prob small=\"1\" large=\"3\"/></root>");
  const CombKindTable table(nullptr, file);
  ASSERT_EQ(table.entries().size(), 2u);
  EXPECT_FLOAT_EQ(table.total(), 4);
  vorna::srand(5);
  int small = 0, large = 0;
  for (int i = 0; i < 400; ++i) {
    const boost::shared_ptr<Comb> comb = table.pick({0, 1, 2});
    small += dynamic_cast<SmallComb*>(comb.get()) != nullptr;
    large += dynamic_cast<LargeComb*>(comb.get()) != nullptr;
  }
  EXPECT_EQ(small + large, 400);
  EXPECT_NEAR(small, 100, 30);
  // This seed's first draw is 32767: rand_float() is exactly 1.0.
  vorna::srand(1106900357u);
  EXPECT_EQ(table.pick({0, 1, 2}), nullptr);
  EXPECT_NE(table.create("quadro", {1}), nullptr);
  EXPECT_EQ(table.create("huge", {1}), nullptr);
  EXPECT_TRUE(CombKindTable(nullptr, dir.file("missing.xml")).entries().empty());
}

TEST(CombsManager, AddRemoveAndTheRemainingCount) {
  GameEventsListenerList listeners;
  {
    CombsManager none(listeners, 0);
    EXPECT_FALSE(none.can_add());
    none.add(make_shared<SmallComb>(1, nullptr));
    EXPECT_TRUE(none.empty());
  }
  CombsManager manager(listeners, 2);
  EXPECT_TRUE(listeners.contains(&manager));
  const auto a = make_shared<SmallComb>(1, nullptr);
  const auto b = make_shared<QuadroComb>(1, 1, nullptr);
  manager.add(a);
  manager.add(b);
  EXPECT_FALSE(manager.can_add());
  manager.add(make_shared<SmallComb>(2, nullptr));
  EXPECT_EQ(manager.combs(), (std::vector<boost::shared_ptr<Comb>>{a, b})) << "beyond remaining";
  EXPECT_TRUE(manager.contains_equal(SmallComb(1, nullptr)));
  EXPECT_FALSE(manager.contains_equal(PentaComb(1, 1, nullptr)));
  EXPECT_FALSE(manager.remove(make_shared<SmallComb>(1, nullptr))) << "identity, not equality";
  EXPECT_TRUE(manager.remove(a));
  manager.add(b);
  manager.add(a);
  EXPECT_EQ(manager.combs(), (std::vector<boost::shared_ptr<Comb>>{b, a}));
  manager.add(b);
  EXPECT_EQ(manager.combs(), (std::vector<boost::shared_ptr<Comb>>{b, a})) << "full: nothing moves";
}

TEST(CombsManager, TheBoardManagerSubmitsCombsBeforeRuns) {
  // Two small combs of 1 lie on the same place; the run of 1s in row 0 crosses it.
  Move move("1 1 1 3\n 1 2 5 6\n4 7 0 2", script({}, 7), std::string(),
            [](LevelDescription& d) { d.combs = 3; });
  const auto first = make_shared<SmallComb>(1, nullptr);
  const auto second = make_shared<SmallComb>(1, nullptr);
  CombsManager& combs = move.level().combs();
  combs.add(first);
  combs.add(second);
  move.manager().finder().add({0, 0});
  move.step();
  // The first comb takes its first place; the second comb's places all touch it.
  EXPECT_EQ(move.events, (Log{"comb 0,0 1,0 0,1"}));
  EXPECT_EQ(combs.remaining(), 2);
  EXPECT_EQ(move.level().stat().combs(), 1);
  EXPECT_EQ(std::count(move.sounds.begin(), move.sounds.end(), "data/sounds/board/comb_submit"), 1);
  EXPECT_EQ(std::count(move.sounds.begin(), move.sounds.end(), "data/sounds/board/chain_submit"), 0)
      << "the run over the comb is not submitted";
  EXPECT_EQ(move.manager().removals_in_progress(), 3);
  EXPECT_EQ(move.game().stat().points(), 3 * comb_cell_points(3)) << "each cell scores";
}

}  // namespace
