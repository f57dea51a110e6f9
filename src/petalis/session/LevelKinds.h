#pragma once
// The level kinds beyond gathering and survival, made by the mode their description names.
#include <memory>

#include "petalis/board/CellRules.h"

namespace vorna::petalis {

// The rules of a level that plays beside its flower board (shooting, find pairs): no flower
// ever arrives on the board, so it never fills, matches or scores.
class EmptyBoardRules : public SimpleCellOperationRules {
 public:
  bool can_arrive(const CellLocks& /*places*/, const CellIndex& /*position*/) const override {
    return false;
  }
};

class GameState;
class Level;
struct LevelDescription;

// The level of a clearing ("clear_web", "clear_weed", "fairy"), "puzzle", "shoot_flowers" or
// "find_pairs" description; none for another mode, or (with a log line) for a description that
// cannot be played: a puzzle whose map does not hold one value per board place, a find-pairs
// grid of odd size or of fewer than two spots, a find-pairs level whose skin lacks one of its
// pictures (the skin's error is the log line).
std::unique_ptr<Level> create_other_kind(GameState& game, const LevelDescription& description);

}  // namespace vorna::petalis
