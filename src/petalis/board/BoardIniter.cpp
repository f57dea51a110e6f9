/*
 * Deals a level's starting board. Each place gets a cell made from the shape's flags and the
 * generator, with its kind re-rolled against runs. Then shares of the cells turn ill and grass,
 * and each initialiser kind adds its own pass over the filled board. Every random pick goes
 * through deal_share, the generator or the puzzle's bag, so the call order here fixes the board
 * dealt from a given random sequence.
 */
#include "petalis/board/BoardIniter.h"

#include <cmath>
#include <vector>

#include "petalis/board/CellGenerator.h"
#include "petalis/board/LevelData.h"
#include "petalis/board/MatchFinder.h"
#include "vorna/Random.h"

namespace vorna::petalis {

namespace {

// Re-rolls per place; after the last one the cell stays as it is, even if it still makes a run.
constexpr int kMaxRerolls = 20;

// Changes the share of the candidates picked at random, one draw per pick.
template <typename Change>
void deal_share(std::vector<CellIndex> candidates, float share, Change change) {
  const int count = int(std::floor(double(candidates.size()) * double(share) + 0.5));
  for (int i = 0; i < count && !candidates.empty(); ++i) {
    const size_t at = size_t(vorna::rand()) % candidates.size();
    change(candidates[at]);
    candidates.erase(candidates.begin() + std::ptrdiff_t(at));
  }
}

// Every place of the board for which `wanted` holds, row by row.
template <typename Wanted>
std::vector<CellIndex> places_where(const Board& board, Wanted wanted) {
  std::vector<CellIndex> out;
  for (int y = 0; y < board.height(); ++y) {
    for (int x = 0; x < board.width(); ++x) {
      if (wanted(board.at(x, y))) out.emplace_back(x, y);
    }
  }
  return out;
}

void place_all(Board& board, const LevelDescription& level, CellGenerator& generator) {
  const BoardShape& shape = level.board;
  // Places are filled row by row, so each run test sees the cells placed before it.
  board.resize(shape.width, shape.height);
  for (int y = 0; y < shape.height; ++y) {
    for (int x = 0; x < shape.width; ++x) {
      place_without_runs(
          x, y, board, make_initial_cell(generator, shape.flag_at(x, y), shape, {x, y}), generator);
    }
  }
}

}  // namespace

Cell make_initial_cell(CellGenerator& generator, int flags, const BoardShape& shape,
                       const CellIndex& position) {
  Cell cell = generator.generate();
  cell.set_flags(flags);
  // A hole is flags exactly equal to it, not a bit; snowflake is tested before ice, so a place
  // with both flags gets the snowflake.
  if (flags == kShapeHole) cell.set_kind(kEmptyCell);
  if (flags & kShapeSnowflake) {
    cell.set_cover(kCoverSnowflake);
  } else if (flags & kShapeIce) {
    cell.set_cover(kCoverIce);
  }
  if (flags & kShapeStartsEmpty) cell.set_kind(kEmptyCell);
  const auto bonus = shape.bonuses.find(position);
  if (bonus != shape.bonuses.end()) cell.set_text(bonus->second);
  return cell;
}

void place_without_runs(int x, int y, Board& board, const Cell& cell, CellGenerator& generator) {
  board.set(x, y, cell);
  // Holes and places that start empty hold no flower and cannot make a run, so they are not
  // re-rolled.
  if (cell.flags() == kShapeHole || (cell.flags() & kShapeStartsEmpty)) return;
  MatchFinder finder(board);
  CellSets runs;
  for (int i = 0; i < kMaxRerolls; ++i) {
    // The place is handed to the finder again before each test; only the kind is re-rolled, so the
    // flags, cover, state and bonus text stay.
    finder.add({x, y});
    if (!finder.find(runs)) return;
    board.at(x, y).set_kind(generator.generate().kind());
  }
}

void deal_ill_cells(Board& board, const LevelDescription& level) {
  // Curing first makes a second call deal the share anew instead of adding to the ill cells
  // already there.
  for (int y = 0; y < board.height(); ++y) {
    for (int x = 0; x < board.width(); ++x) {
      Cell& cell = board.at(x, y);
      if (cell.state() == kStateIll) {
        cell.set_state(kStateNormal);
        cell.set_counter(0);
      }
    }
  }
  const auto candidates = places_where(board, [](const Cell& c) {
    return (c.flags() & kShapeCell) && c.cover() == kCoverNone && c.kind() != kGrassCell;
  });
  deal_share(candidates, level.ill, [&](const CellIndex& p) {
    board.at(p).set_state(kStateIll);
    board.at(p).set_counter(level.turns_to_ill);
  });
}

void deal_grass_cells(Board& board, const LevelDescription& level) {
  if (level.grass == 0) return;
  // Only healthy cells qualify, so grass dealt after the ill cells never lands on one, and cells
  // carrying a bonus keep their flower.
  const auto candidates = places_where(board, [](const Cell& c) {
    return (c.flags() & kShapeCell) && c.cover() == kCoverNone && c.state() == kStateNormal &&
           c.text().empty();
  });
  deal_share(candidates, level.grass,
             [&](const CellIndex& p) { board.at(p).set_kind(kGrassCell); });
}

void SimpleBoardIniter::init(Board& board) {
  place_all(board, level(), generator());
  deal_ill_cells(board, level());
  deal_grass_cells(board, level());
}

void WeedBoardIniter::init(Board& board) {
  SimpleBoardIniter::init(board);
  // Grass is left uncovered; ice and snowflake places qualify too, and their cover is replaced.
  const auto candidates = places_where(
      board, [](const Cell& c) { return (c.flags() & kShapeCell) && c.kind() != kGrassCell; });
  deal_share(candidates, level().percent,
             [&](const CellIndex& p) { board.at(p).set_cover(cover()); });
  // Dealt again because the covers may have landed on ill cells; this dealing picks only uncovered
  // ones.
  deal_ill_cells(board, level());
}

void FairyBoardIniter::init(Board& board) {
  const BoardShape& shape = level().board;
  board.resize(shape.width, shape.height);
  // The fairy's kind is the generator's first draw, taken before any place is made.
  const CellType fairy = generator().generate().kind();
  std::vector<int> kinds;
  generator().kinds(kinds);
  // With fewer than two kinds the re-make loop below could never end, so it is skipped.
  const bool other_kinds = kinds.size() >= 2;
  for (int y = 0; y < shape.height; ++y) {
    for (int x = 0; x < shape.width; ++x) {
      const int flags = shape.flag_at(x, y);
      Cell cell = make_initial_cell(generator(), flags, shape, {x, y});
      // Bewitched places take the fairy kind and weed whatever the flags gave, even a place that
      // starts empty.
      if (flags & kShapeBewitched) {
        cell.set_kind(fairy);
        cell.set_cover(kCoverWeed);
      } else {
        while (other_kinds && cell.kind() == fairy) {
          cell = make_initial_cell(generator(), flags, shape, {x, y});
        }
      }
      place_without_runs(x, y, board, cell, generator());
    }
  }
  deal_ill_cells(board, level());
  deal_grass_cells(board, level());
}

void PuzzleBoardIniter::init(Board& board) {
  SimpleBoardIniter::init(board);
  const std::vector<int>& picture = level().puzzle_map.cells;
  // The picture is indexed like the shape's flags, by y * width + x.
  if (picture.size() != level().board.flags.size()) return;
  // A place the shape leaves out stays a hole, and its picture value stays out of the bag:
  // dealt there, a flower would be lost from the cells compared with the picture and the
  // puzzle might never be solved. The bag keeps its size, so the draws are those of a picture
  // with 0 at that place.
  const std::vector<int>& shape = level().board.flags;
  std::vector<int> bag = picture;
  for (size_t i = 0; i < bag.size(); ++i) {
    if (shape[i] == kShapeHole) bag[i] = 0;
  }
  for (int y = 0; y < board.height(); ++y) {
    for (int x = 0; x < board.width(); ++x) {
      Cell& cell = board.at(x, y);
      const size_t i = size_t(y * board.width() + x);
      // A picture value of 0 makes the place a hole; a value v > 0 deals flower kind v - 1.
      if (picture[i] == 0 || shape[i] == kShapeHole) {
        cell.set_flags(kShapeHole);
        cell.set_kind(kEmptyCell);
        continue;
      }
      CellType kind = kEmptyCell;
      // Drawn values leave the bag, and zeros are dropped and drawn again. Example: from bag {0,
      // 3, 1}, drawing 0 removes it and a draw of 3 then gives kind 2. If the bag runs out, the
      // place stays empty.
      while (!bag.empty()) {
        const size_t at = size_t(vorna::rand()) % bag.size();
        const int value = bag[at];
        bag.erase(bag.begin() + std::ptrdiff_t(at));
        if (value > 0) {
          kind = value - 1;
          break;
        }
      }
      cell.set_kind(kind);
    }
  }
}

}  // namespace vorna::petalis
