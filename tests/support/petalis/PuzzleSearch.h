#pragma once
// The fewest turns that bring a board to a picture, for bots that solve puzzles: a
// breadth-first search over the arrangements that the board's turning groups reach. Only the
// flower kinds move; a turn along a group moves each place's flower to the next place of the
// group and the last one to the first, as the board manager turns them.
#include <cstddef>
#include <optional>
#include <vector>

#include "petalis/board/Cell.h"

namespace testing_support {

struct PuzzleTurn {
  size_t group = 0;       // index into the groups searched
  bool clockwise = true;  // along the group's list, or back
};

// Every place whose wanted kind is not negative must hold that kind (one wanted kind per place,
// row by row). The turns are tried group by group, each forwards before backwards, so the
// answer is the same for the same board. Nothing when no arrangement within `max_states`
// matches.
std::optional<std::vector<PuzzleTurn>> shortest_turns(
    const vorna::petalis::Board& board, const std::vector<int>& wanted,
    const std::vector<vorna::petalis::CellList>& groups, size_t max_states = 1000000);

}  // namespace testing_support
