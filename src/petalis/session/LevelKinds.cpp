/*
 * Builds the level for a description whose mode is neither gathering nor survival, picking the
 * class by comparing the mode string. Before building, it checks the two kinds whose data can make
 * them unplayable. A puzzle needs exactly one map value per board place. A find-pairs grid needs
 * an even count of at least two spots, and its level also fails when the constructor raises
 * std::runtime_error. Each refusal logs one warning through refuse and yields null.
 */
#include "petalis/session/LevelKinds.h"

#include <stdexcept>

#include "petalis/board/LevelData.h"
#include "petalis/session/ClearingLevels.h"
#include "petalis/session/FindPairsLevel.h"
#include "petalis/session/PuzzleLevel.h"
#include "petalis/session/ShootFlowersLevel.h"
#include "vorna/Log.h"

namespace vorna::petalis {
namespace {

void refuse(const LevelDescription& description, const std::string& why) {
  channel::warning().line() << "Level " << description.location << " " << description.index
                            << " cannot be played: " << why << std::endl;
}

}  // namespace

std::unique_ptr<Level> create_other_kind(GameState& game, const LevelDescription& description) {
  const std::string& mode = description.mode;
  if (mode == "clear_web") return std::make_unique<ClearWebLevel>(game, description);
  if (mode == "clear_weed") return std::make_unique<ClearWeedLevel>(game, description);
  if (mode == "fairy") return std::make_unique<FairyLevel>(game, description);
  if (mode == "puzzle") {
    // Both sides are widened to size_t before multiplying, so a large board cannot overflow int; a
    // 7 x 9 board needs 63 map values.
    const size_t places = size_t(description.board.width) * size_t(description.board.height);
    if (description.puzzle_map.cells.size() != places) {
      refuse(description, "its puzzle map holds " +
                              std::to_string(description.puzzle_map.cells.size()) + " values for " +
                              std::to_string(places) + " board places.");
      return nullptr;
    }
    return std::make_unique<PuzzleLevel>(game, description);
  }
  if (mode == "shoot_flowers") return std::make_unique<ShootFlowersLevel>(game, description);
  if (mode == "find_pairs") {
    const math::Dimensions2<int> size = description.board_dim;
    // A side below one counts as zero spots, so a 0 x 4 or -2 x 3 grid is refused instead of
    // giving a zero or negative product. A 3 x 5 grid gives 15, which is odd and refused; 4 x 4
    // gives 16 and is accepted.
    const long long spots =
        size.width < 1 || size.height < 1 ? 0 : static_cast<long long>(size.width) * size.height;
    if (spots < 2 || spots % 2 != 0) {
      refuse(description, "its find-pairs grid of " + std::to_string(size.width) + " x " +
                              std::to_string(size.height) + " spots cannot hold pairs only.");
      return nullptr;
    }
    // The spots' pictures come from the skin; without them the level cannot be shown.
    try {
      return std::make_unique<FindPairsLevel>(game, description);
    } catch (const std::runtime_error& error) {
      refuse(description, error.what());
      return nullptr;
    }
  }
  // Any other mode yields null without a log line.
  return nullptr;
}

}  // namespace vorna::petalis
