/*
 * Runs the puzzle level and scores it from a points table read lazily from the levels file. Moves
 * only set a flag, and is_goal_reached compares the board with the description's map once per
 * flag. On a match it adds the turn-based points to both the level's and the game's stats. Reading
 * a record sets the flag again, so a restored board is checked at the next goal test.
 */
#include "petalis/session/PuzzleLevel.h"

#include "petalis/board/BoardIniter.h"
#include "petalis/board/LevelData.h"
#include "petalis/session/GamePaths.h"
#include "petalis/session/GameState.h"
#include "vorna/xml/XmlConfig.h"

namespace vorna::petalis {
namespace {

std::vector<PuzzlePointsGroup>& points_table() {
  static std::vector<PuzzlePointsGroup> table;
  return table;
}

void load_points_table(std::vector<PuzzlePointsGroup>& table) {
  tindra::XmlConfig config;
  if (!config.load(levels_xml_path())) return;
  // Groups are read from group_1 upward until the first one lacking a points attribute. Each new
  // group's points become the previous group's next, so the last group keeps next 0.
  for (int n = 1;; ++n) {
    const std::string group = "puzzle_points/group_" + std::to_string(n);
    if (!config.has_key(group + "/@points")) break;
    PuzzlePointsGroup g;
    g.points = config.get_int(group + "/@points", 0);
    g.turns = config.get_int(group + "/@turns", 0);
    if (!table.empty()) table.back().next = g.points;
    table.push_back(g);
  }
}

}  // namespace

// Turns pass through whole groups until one is not used up, then points fall linearly from that
// group's points toward its next. With {100, next 60, turns 10} and {60, next 0, turns 20}, 15
// turns leave 5 in the second group: 60 - 60*5/20 + 0.5 = 45.5, truncated to 45.
int puzzle_points(const std::vector<PuzzlePointsGroup>& groups, int turns) {
  int a = turns;
  for (const PuzzlePointsGroup& g : groups) {
    if (a < g.turns) {
      const float share = float(a) / float(g.turns);
      return int(float(g.points) - float(g.points - g.next) * share + 0.5f);
    }
    a -= g.turns;
  }
  return 0;
}

int puzzle_points(int turns) {
  std::vector<PuzzlePointsGroup>& table = points_table();
  if (table.empty()) load_points_table(table);
  return puzzle_points(table, turns);
}

void reset_puzzle_points() { points_table().clear(); }

PuzzleLevel::PuzzleLevel(GameState& game, const LevelDescription& description)
    : BasicLevel(game, description) {}

PuzzleLevel::~PuzzleLevel() { drop_show(); }

std::unique_ptr<LevelShow> PuzzleLevel::make_show(LevelShows& shows) { return shows.make(*this); }

PuzzleSampleControl* PuzzleLevel::sample() const {
  auto* show = dynamic_cast<PuzzleShow*>(shown());
  return show ? show->sample() : nullptr;
}

RemoveSpecCellsProgressControl* PuzzleLevel::progress() const {
  auto* show = dynamic_cast<PuzzleShow*>(shown());
  return show ? show->progress() : nullptr;
}

void PuzzleLevel::init_board() { PuzzleBoardIniter(description(), generator()).init(board()); }

void PuzzleLevel::on_cell_moved(BoardManager& /*board*/, const CellIndex& /*position*/) {
  moved_ = true;
}

bool PuzzleLevel::is_goal_reached() {
  if (!moved_) return false;
  // Cleared before comparing, so an unsolved board is not compared again until the next move or
  // read.
  moved_ = false;
  const std::vector<int>& sample = description().puzzle_map.cells;
  const int width = board().width();
  for (int y = 0; y < board().height(); ++y)
    for (int x = 0; x < width; ++x) {
      const Cell& cell = board().at(x, y);
      // Places whose flags equal kShapeHole are skipped and never break the match.
      if (cell.flags() == kShapeHole) continue;
      // A sample shorter than the board never matches (such a level is refused when made).
      const size_t i = size_t(y) * size_t(width) + size_t(x);
      // Each map value is the cell kind plus one, so kind 0 must be stored as 1.
      if (i >= sample.size() || sample[i] != cell.kind() + 1) return false;
    }
  const int points = puzzle_points(stat().turns());
  stat().add_points(points);
  game_state().stat().add_points(points);
  return true;
}

void PuzzleLevel::write(io::OStream& out) const {
  write_framed(out);
  generator().write(out);
}

void PuzzleLevel::read(io::IStream& in) {
  read_framed(in);
  generator().read(in);
  moved_ = true;
}

}  // namespace vorna::petalis
