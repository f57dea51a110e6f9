// The selection shapes: triangles and rings, the pointer, clicks and the candidates of the
// remaining-move check.
#include "petalis/view/CellSelector.h"

#include <gtest/gtest.h>

#include <limits>

#include "lark/graphics/MemoryImage.h"
#include "petalis/view/BoardControl.h"
#include "petalis/view/CellSkin.h"
#include "petalis/view/CellView.h"
#include "support/petalis/BoardMove.h"

namespace {

using namespace board_test;
using vorna::math::Point2;

// Cells of 40 x 36 pixels, spacing (4, -6), the board at (100, 50): column x, row y lies at
// (x * 44 + 20 on odd rows, y * 30).
struct Selection {
  // The images are declared before move, so they already exist when move is constructed with the
  // lambda that hands their addresses to the level's skin. rings sets the level's large_selection
  // flag.
  explicit Selection(const std::string& text, bool rings = false)
      : move(
            text, script({}), std::string(),
            [rings](LevelDescription& d) { d.large_selection = rings; },
            [this](testing_support::TestLevel& level) { dress(level.skin()); }) {
    control = std::make_unique<BoardControl>(move.manager());
    move.resident = 1;
    move.start(control.get());
  }
  void dress(CellSkin& skin) {
    skin = CellSkin("", "", {100, 50}, {0, 0});
    // The column step is 40 + 4 = 44 and the row step is 36 - 6 = 30, with odd rows shifted by 20.
    // This gives the anchors the tests below expect.
    skin.set_cell_geometry({40, 36}, {4, -6});
    // draw_position adds these offsets to the anchor minus the board position. The down triangle
    // anchored at (138, 89) is drawn at (138 - 100 + 1, 89 - 50 + 2) = (39, 41).
    skin.set_selection_image(CellSkin::kSelectionUp, "", &up, {-5, -7});
    skin.set_selection_image(CellSkin::kSelectionDown, "", &down, {1, 2});
    skin.set_selection_image(CellSkin::kSelectionRing, "", &ring, {3, 4});
    // A cut picture is set only for down triangles. heal_all has none and gets a null bonus image.
    skin.set_selection_image(CellSkin::kSelectionDown, "cut", &cut_down);
  }
  CellSelector& selector() { return *control->get_selector(); }
  // One character per cell, x when marked, row by row with a slash after each row, so a 3 x 2
  // board reads like xx./x../.
  std::string marks() {
    std::string text;
    const Board& board = move.level().board();
    for (int y = 0; y < board.height(); ++y) {
      for (int x = 0; x < board.width(); ++x) text += board.at(x, y).mark() ? 'x' : '.';
      text += '/';
    }
    return text;
  }

  Lark::MemoryImage up, down, ring, cut_down;
  Move move;
  std::unique_ptr<BoardControl> control;
};

TEST(CellSelector, TrianglesInListOrderWithTheirAnchors) {
  Selection s("0 1 2\n 3 4 5\n6 7 0");
  struct Row {
    int type;
    CellIndex a, b, c;
    Point2<int> anchor;
  };
  // In each pair of rows, the type 1 triangles (two cells on the upper row) come first, column by
  // column. Then come the type 0 ones, with two cells on the lower row. Anchors step 44 along a
  // row and 30 down.
  const std::vector<Row> expected{
      {1, {0, 0}, {1, 0}, {0, 1}, {138, 89}},  {1, {1, 0}, {2, 0}, {1, 1}, {182, 89}},
      {0, {1, 0}, {0, 1}, {1, 1}, {158, 80}},  {0, {2, 0}, {1, 1}, {2, 1}, {202, 80}},
      {1, {0, 1}, {1, 1}, {1, 2}, {158, 119}}, {1, {1, 1}, {2, 1}, {2, 2}, {202, 119}},
      {0, {0, 1}, {0, 2}, {1, 2}, {138, 110}}, {0, {1, 1}, {1, 2}, {2, 2}, {182, 110}}};
  const std::vector<SelectionTriangle>& triangles = s.selector().triangles();
  ASSERT_EQ(triangles.size(), expected.size()) << "2 x (W - 1) x (H - 1)";
  for (size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(triangles[i].type, expected[i].type) << i;
    EXPECT_EQ(triangles[i].a, expected[i].a) << i;
    EXPECT_EQ(triangles[i].b, expected[i].b) << i;
    EXPECT_EQ(triangles[i].c, expected[i].c) << i;
    EXPECT_EQ(triangles[i].anchor, expected[i].anchor) << i;
  }
}

TEST(CellSelector, ThePointerPicksTheNearestAnchorAndTiesGoToTheFirst) {
  Selection s("0 1 2 3\n 4 5 6 7\n0 1 2 3\n 4 5 6 7");
  const std::vector<SelectionTriangle>& triangles = s.selector().triangles();
  int ties = 0;
  for (int y = 40; y < 200; y += 3) {
    for (int x = 90; x < 300; x += 3) {
      // The reference pick uses the truncated whole-pixel distance and replaces the best only on a
      // strictly smaller one, so on a tie the lowest index stays. at_best counts how many
      // triangles share the best distance.
      int best = std::numeric_limits<int>::max(), first = -1, at_best = 0;
      for (size_t i = 0; i < triangles.size(); ++i) {
        const double dx = x - triangles[i].anchor.x, dy = y - triangles[i].anchor.y;
        const int d = int(std::sqrt(dx * dx + dy * dy));
        if (d < best)
          best = d, first = int(i), at_best = 1;
        else if (d == best)
          ++at_best;
      }
      ties += at_best > 1;
      s.selector().hover({x, y});
      ASSERT_EQ(s.selector().current(), first) << x << "," << y;
    }
  }
  // Without at least one tie, the first-wins rule would not have been checked.
  EXPECT_GT(ties, 0) << "the scan met ties";
}

TEST(CellSelector, ClicksTurnTheSelectionClockwiseAndBack) {
  Selection s("1 2 3\n 4 5 6");
  EXPECT_TRUE(s.selector().hover({138, 89}));  // the down triangle (0,0) (1,0) (0,1)
  // The down triangle's three cells are marked: two in row 0, one in row 1.
  EXPECT_EQ(s.marks(), "xx./x../");
  CellList cells;
  ASSERT_TRUE(s.selector().selected_cells(cells));
  EXPECT_EQ(cells, (CellList{{0, 0}, {1, 0}, {0, 1}}));
  // A left click moves a's value to b, b's to c and c's to a: 1 goes to (1,0), 2 to (0,1) and 4 to
  // (0,0). The right click turns it back.
  s.control->left_click();
  ASSERT_TRUE(s.move.settle());
  EXPECT_EQ(s.move.board(), board_to_text(board_from_text("4 1 3\n 2 5 6")));
  s.control->right_click();
  ASSERT_TRUE(s.move.settle());
  EXPECT_EQ(s.move.board(), board_to_text(board_from_text("1 2 3\n 4 5 6")));

  // An up triangle turns a, c, b.
  EXPECT_TRUE(s.selector().hover({158, 80}));
  ASSERT_TRUE(s.selector().selected_cells(cells));
  EXPECT_EQ(cells, (CellList{{1, 0}, {1, 1}, {0, 1}}));
}

// The 2s cell may not turn, so a click on a triangle holding it starts no rotation.
TEST(CellSelector, AClickOnACellThatMayNotTurnDoesNothing) {
  Selection s("1 2s 3\n 4 5 6");
  s.selector().hover({138, 89});
  s.control->left_click();
  EXPECT_EQ(s.move.manager().rotations_in_progress(), 0);
}

TEST(CellSelector, ATriangleWithAHoleKeepsThePreviousOneWithinEightyPixels) {
  // (2,0) is a hole: the triangles (1,0) (2,0) (1,1) and (2,0) (1,1) (2,1) are never selected.
  struct Case {
    int x;
    bool kept;
  };
  // The previous anchor is (138, 89). At x = 217 the pointer is 79 pixels away, so the selection
  // is kept with no redraw. At x = 218 it is 80 away, so the selection and its marks are cleared
  // and hover asks for a redraw.
  for (const Case& c : {Case{217, true}, Case{218, false}}) {
    Selection s("1 2 #\n 4 5 6");
    ASSERT_TRUE(s.selector().hover({138, 89}));
    const bool redraw = s.selector().hover({c.x, 89});
    EXPECT_EQ(s.selector().has_selection(), c.kept) << c.x;
    EXPECT_EQ(redraw, !c.kept) << c.x;
    EXPECT_EQ(s.marks(), c.kept ? "xx./x../" : ".../.../") << c.x;
  }
}

TEST(CellSelector, ImagesFollowTheSelectionAndTheArmedBonus) {
  Selection s("1 2 3\n 4 5 6");
  s.selector().hover({138, 89});
  EXPECT_EQ(s.selector().selection_image(), &s.down);
  EXPECT_EQ(s.selector().draw_position(), (Point2<int>(39, 41))) << "anchor - board + offset";
  EXPECT_EQ(s.selector().bonus_image(), nullptr);
  // Bonus images come from the skin by bonus name and by the current triangle's direction.
  s.selector().set_bonus_name("cut");
  EXPECT_EQ(s.selector().bonus_image(), &s.cut_down);
  s.selector().set_bonus_name("heal_all");
  EXPECT_EQ(s.selector().bonus_image(), nullptr) << "the skin has none for it";
  s.selector().hover({158, 80});
  EXPECT_EQ(s.selector().selection_image(), &s.up);
  s.selector().clear_selection();
  EXPECT_EQ(s.selector().selection_image(), nullptr);
}

TEST(CellSelector, ADisabledSelectorClearsItsMarksAndIgnoresThePointer) {
  Selection s("1 2 3\n 4 5 6");
  s.selector().hover({138, 89});
  // Disabling clears the marks at once. Afterwards hover still returns true but selects nothing
  // until enable.
  s.selector().disable();
  EXPECT_EQ(s.marks(), ".../.../");
  EXPECT_TRUE(s.selector().hover({158, 80}));
  EXPECT_FALSE(s.selector().has_selection());
  s.selector().enable();
  EXPECT_TRUE(s.selector().hover({158, 80}));
  EXPECT_TRUE(s.selector().has_selection());
}

TEST(CellSelector, ABoardWithoutTrianglesSelectsNothing) {
  // A single row has no triangles, so hover returns false and selected_cells fails.
  Selection s("1 2 3 4");
  EXPECT_TRUE(s.selector().triangles().empty());
  EXPECT_FALSE(s.selector().hover({120, 60}));
  EXPECT_FALSE(s.selector().has_selection());
  CellList cells;
  EXPECT_FALSE(s.selector().selected_cells(cells));
}

TEST(CellSelector, RingsRunClockwiseFromTheUpperLeftByRowParity) {
  // Centre (2,1) lies on an odd row and (2,2) on an even one, so their neighbours differ. Each
  // list starts at the upper left and runs clockwise.
  EXPECT_EQ(ring_cells({2, 1}), (CellList{{2, 0}, {3, 0}, {3, 1}, {3, 2}, {2, 2}, {1, 1}}));
  EXPECT_EQ(ring_cells({2, 2}), (CellList{{1, 1}, {2, 1}, {3, 2}, {2, 3}, {1, 3}, {1, 2}}));
}

TEST(CellSelector, RingCentresLieInsideAndAwayFromHoles) {
  // A 5 x 5 board with a hole at (2,2).
  Selection s("0 1 2 3 4\n 5 6 7 0 1\n2 3 # 5 6\n 7 0 1 2 3\n4 5 6 7 0", true);
  ASSERT_TRUE(s.selector().ring_mode());
  std::vector<CellList> candidates;
  s.selector().build_candidates(candidates);
  std::vector<CellIndex> centres;
  for (int y = 0; y < 5; ++y) {
    for (int x = 0; x < 5; ++x) {
      // Each place is tried as a centre and kept where is_valid_shape accepts its ring.
      if (is_valid_shape(s.move.level().board(), ring_cells({x, y}))) centres.push_back({x, y});
    }
  }
  // Inner places whose rings miss the hole; the hole itself may be a centre.
  EXPECT_EQ(centres, (std::vector<CellIndex>{{3, 1}, {2, 2}, {3, 3}}));
  // build_candidates yields one ring per valid centre, and the second of them is the ring around
  // the hole.
  ASSERT_EQ(candidates.size(), 3u);
  EXPECT_EQ(candidates[1], ring_cells({2, 2}));
}

TEST(CellSelector, HoveringRingsAndTheirImages) {
  Selection s("0 1 2 3\n 4 5 6 7\n0 1 2 3\n 4 5 6 7", true);
  // The centre of (1,1) lies at (100 + 64 + 20, 50 + 30 + 18).
  EXPECT_TRUE(s.selector().hover({184, 98}));
  EXPECT_EQ(s.selector().current(), 5);
  EXPECT_EQ(s.selector().selection_image(), &s.ring);
  // The draw position is the centre (184, 98) minus the board (100, 50) plus the ring offset (3,
  // 4).
  EXPECT_EQ(s.selector().draw_position(), (Point2<int>(64 + 20 + 3, 30 + 18 + 4)));
  EXPECT_EQ(s.marks(), "..../..../..../..../") << "rings mark nothing";
  CellList cells;
  ASSERT_TRUE(s.selector().selected_cells(cells));
  EXPECT_EQ(cells, ring_cells({1, 1}));
  // Hovering the same place again changes nothing and asks for no redraw.
  EXPECT_FALSE(s.selector().hover({184, 98}));
  // An outer place has no ring: nothing is selected, and no view is read for the image.
  EXPECT_TRUE(s.selector().hover({120, 68}));
  EXPECT_EQ(s.selector().current(), -1);
  EXPECT_EQ(s.selector().selection_image(), nullptr);
  s.selector().clear_selection();
  // With no selection, setting a bonus name leaves the selection image null.
  s.selector().set_bonus_name("whirl");
  EXPECT_EQ(s.selector().selection_image(), nullptr);
}

TEST(CellSelector, TriangleCandidatesLeaveHolesOut) {
  Selection s("1 2 #\n 4 5 6");
  std::vector<CellList> candidates;
  s.selector().build_candidates(candidates);
  // The two triangles through the hole at (2,0) are left out. The up triangle is listed as a, c,
  // b, the same order selected_cells gives.
  EXPECT_EQ(candidates,
            (std::vector<CellList>{{{0, 0}, {1, 0}, {0, 1}}, {{1, 0}, {1, 1}, {0, 1}}}));
}

TEST(CellSelector, CellsCentreIsTheMiddleOfTheirBox) {
  Selection s("1 2 3\n 4 5 6");
  struct Case {
    CellList cells;
    Point2<int> centre;
  };
  // (0,0) alone spans (100, 50) to (140, 86), so its centre is (120, 68). The three cells' box
  // gives ((100 + 184) / 2, (50 + 116) / 2) = (142, 83).
  const std::vector<Case> cases{
      {{{0, 0}}, {120, 68}},
      {{{0, 0}, {1, 0}, {0, 1}}, {142, 83}},  // box (100, 50) - (184, 116)
      {{}, {400, 300}},                       // the start values' middle
  };
  for (const Case& c : cases) EXPECT_EQ(cells_centre(s.move.manager(), c.cells), c.centre);
}

}  // namespace
