#pragma once
// Turns that bring a board to a picture, for bots that solve puzzles: the fewest, by a
// breadth-first search over the arrangements that the board's turning groups reach, or, for
// boards too large to search, a placing of one flower after another. Only the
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

// Turns that bring a board of any size to the picture, not the fewest: the places are filled
// one by one (the upper rows, then the last two column by column), each by carrying a flower
// of its kind there through groups of places not yet filled; the last `search_at` places are
// finished by the breadth-first search over the groups among them. Nothing when a place can
// be reached by no flower of its kind, or the last places by no turns.
std::optional<std::vector<PuzzleTurn>> placing_turns(
    const vorna::petalis::Board& board, const std::vector<int>& wanted,
    const std::vector<vorna::petalis::CellList>& groups, size_t search_at = 8);

}  // namespace testing_support
