#pragma once
// A running level for the board benchmarks: plain cells from the level's own generator, the
// simple rules, no illness, no goal and no controls. The skin places the board; a geometry of
// (0, 0) keeps the skin's default cell geometry.
#include "GameShows.h"
#include "petalis/board/CellGenerator.h"
#include "petalis/board/CellRules.h"
#include "petalis/board/LevelData.h"
#include "petalis/session/GameState.h"
#include "petalis/session/Level.h"
#include "petalis/view/CellSkin.h"
#include "vorna/math/Vector2.h"

namespace bench_support {

struct BenchSkin {
  vorna::math::Point2<int> board_position{0, 0};
  vorna::math::Dimensions2<int> board_size{0, 0};
  vorna::math::Dimensions2<int> cell_size{0, 0};
  vorna::math::Vector2<int> cell_offset{0, 0};
  // False: no cell of a run scores the minimum (the level's own rule otherwise).
  bool minimum_scoring = true;
};

class BenchLevel : public vorna::petalis::Level {
 public:
  BenchLevel(vorna::petalis::GameState& game, const vorna::petalis::LevelDescription& description,
             const BenchSkin& skin = {})
      : Level(game, description),
        generator_(description),
        skin_("", "", skin.board_position, skin.board_size),
        minimum_scoring_(skin.minimum_scoring) {
    if (skin.cell_size.width != 0) skin_.set_cell_geometry(skin.cell_size, skin.cell_offset);
  }
  bool scores_minimum(const vorna::petalis::CellIndex& position) override {
    return minimum_scoring_ && Level::scores_minimum(position);
  }
  const vorna::petalis::CellSkin& cell_skin() const override { return skin_; }
  const vorna::petalis::CellPictures& cell_pictures() const override { return skin_; }
  // The skin's pictures are given by hand (no main skin in the benchmarks).
  vorna::petalis::CellSkin& skin() { return skin_; }
  vorna::petalis::CellGenerator& cell_generator() override { return generator_; }
  const vorna::petalis::CellOperationRules& cell_rules() const override { return rules_; }
  void init_board() override {}
  bool is_goal_reached() override { return false; }
  // No illness on these boards.
  void on_cell_moved(vorna::petalis::BoardManager& /*board*/,
                     const vorna::petalis::CellIndex& /*position*/) override {}

 private:
  vorna::petalis::SimpleCellGenerator generator_;
  vorna::petalis::CellSkin skin_;
  vorna::petalis::SimpleCellOperationRules rules_;
  bool minimum_scoring_;
};

}  // namespace bench_support
