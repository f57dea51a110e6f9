#include "petalis/session/Level.h"

#include "petalis/board/CombsManager.h"
#include "petalis/board/LevelData.h"
#include "petalis/session/GameState.h"

namespace vorna::petalis {

Level::Level(GameState& game, const LevelDescription& description)
    : game_(&game), description_(&description), mask_(description.board) {
  board_.resize(description.board.width, description.board.height);
  // The level hears the game's events first among its objects; its combs manager next.
  game.listeners().add(this);
  combs_ = std::make_unique<CombsManager>(game.listeners(), description.combs);
}

Level::~Level() {
  combs_.reset();
  game_->listeners().remove(this);
}

void Level::start_whirl(const math::Point2<int>& /*point*/) {}

void Level::dead_cell_healed() {}

bool Level::scores_minimum(const CellIndex& /*position*/) { return true; }

bool Level::is_gathered_cell(BoardManager& /*board*/, const CellIndex& /*position*/) {
  return false;
}

bool Level::bonus_target(const std::string& /*name*/, math::Point2<int>& /*point*/) const {
  return false;
}

}  // namespace vorna::petalis
