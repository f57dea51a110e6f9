#pragma once
// A level for tests of the board: the plain rules, a skin that draws nothing, and the
// generator given (or the description's own), over a game state without a level file.
#include <functional>
#include <map>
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
    // The board's tests tell the butterflies and the born ice by hand.
    game.listeners().remove(&butterflies());
    game.listeners().remove(&born_ice());
  }

  // No illness and no dead count on the board's test boards.
  void on_cell_moved(vorna::petalis::BoardManager&, const vorna::petalis::CellIndex&) override {}
  void on_cell_removed(vorna::petalis::BoardManager&, const vorna::petalis::CellIndex&) override {}

  bool scores_minimum(const vorna::petalis::CellIndex& position) override {
    return minimum ? minimum(position) : false;
  }
  bool is_gathered_cell(vorna::petalis::BoardManager&,
                        const vorna::petalis::CellIndex& position) override {
    return gathered ? gathered(position) : false;
  }
  // Every combination the level hears: those of the game's events, and, told to the level
  // alone, each cell struck by a local bonus.
  void on_combination(vorna::petalis::BoardManager&,
                      const vorna::petalis::CellSet& cells) override {
    told.push_back(cells);
  }
  void init_board() override {}
  bool is_goal_reached() override { return false; }
  const vorna::petalis::CellSkin& cell_skin() const override { return skin_; }
  const vorna::petalis::CellPictures& cell_pictures() const override { return skin_; }
  vorna::petalis::CellSkin& skin() { return skin_; }
  bool bonus_target(const std::string& name, vorna::math::Point2<int>& point) const override {
    const auto it = bonus_buttons.find(name);
    if (it == bonus_buttons.end()) return false;
    point = it->second;
    return true;
  }
  void start_whirl(const vorna::math::Point2<int>& point) override { whirls.push_back(point); }
  void dead_cell_healed() override { ++healed_dead_cells; }
  vorna::petalis::CellGenerator& cell_generator() override { return *generator_; }
  const vorna::petalis::CellOperationRules& cell_rules() const override { return rules_; }

  std::function<bool(const vorna::petalis::CellIndex&)> minimum;
  std::function<bool(const vorna::petalis::CellIndex&)> gathered;
  std::vector<vorna::petalis::CellSet> told;
  // The screen points of the bonus bar's buttons; no bar without any.
  std::map<std::string, vorna::math::Point2<int>> bonus_buttons;
  std::vector<vorna::math::Point2<int>> whirls;
  int healed_dead_cells = 0;

 private:
  vorna::petalis::CellGenerator* generator_;
  vorna::petalis::CellSkin skin_;
  vorna::petalis::SimpleCellOperationRules rules_;
};

}  // namespace testing_support
