#pragma once
// A level for tests of the board: the plain rules, a skin that draws nothing, and the
// generator given (or the description's own), over a game state without a level file.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "petalis/board/CellGenerator.h"
#include "petalis/board/CellRules.h"
#include "petalis/board/LevelData.h"
#include "petalis/session/GameState.h"
#include "petalis/session/Level.h"
#include "petalis/view/CellSkin.h"

namespace testing_support {

class TestLevel : public vorna::petalis::Level {
 public:
  TestLevel(vorna::petalis::GameState& game, const vorna::petalis::LevelDescription& description,
            vorna::petalis::CellGenerator& generator)
      : Level(game, description), generator_(&generator), skin_("", "", {0, 0}, {0, 0}) {
    // The board's tests tell the level and the butterflies by hand.
    game.listeners().remove(this);
    game.listeners().remove(&butterflies());
  }

  bool scores_minimum(const vorna::petalis::CellIndex& position) override {
    return minimum ? minimum(position) : false;
  }
  bool is_gathered_cell(vorna::petalis::BoardManager&,
                        const vorna::petalis::CellIndex& position) override {
    return gathered ? gathered(position) : false;
  }
  // The level alone hears the cells struck by local bonuses.
  void on_combination(vorna::petalis::BoardManager&,
                      const vorna::petalis::CellSet& cells) override {
    told.push_back(cells);
  }
  void init_board() override {}
  bool is_goal_reached() override { return false; }
  const vorna::petalis::CellSkin& cell_skin() const override { return skin_; }
  vorna::petalis::CellGenerator& cell_generator() override { return *generator_; }
  const vorna::petalis::CellOperationRules& cell_rules() const override { return rules_; }

  void create_mode_controls(vorna::petalis::GameControl&) override {}
  void release_mode_controls() override {}

  std::function<bool(const vorna::petalis::CellIndex&)> minimum;
  std::function<bool(const vorna::petalis::CellIndex&)> gathered;
  std::vector<vorna::petalis::CellSet> told;

 private:
  vorna::petalis::CellGenerator* generator_;
  vorna::petalis::CellSkin skin_;
  vorna::petalis::SimpleCellOperationRules rules_;
};

}  // namespace testing_support
