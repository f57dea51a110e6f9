// tutorial_board: writes the first tutorial's board file for level 0 of "fairy_wood".
//
//   tutorial_board <levels.xml> <board.dat>
//
// The tutorial asks for two moves: turning the triangle (4,7) (5,7) (5,8) makes the run
// (3,8) (4,8) (5,8), and turning the triangle (0,6) (1,6) (0,7) the other way makes another run.
// The board is filled with kinds 0 to flowers_count - 1 by the game's seeded random stream so
// that no run stands at the start and both moves make their runs whichever way the triangle
// turns; the game's own run finder checks every candidate. A kind is a place in the level's own
// kinds: the tutorial shows kind N as the N-th of the kinds the level draws when it is made, so
// the board agrees with the goal and the flowers that arrive. The same level file gives the
// same bytes.
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "petalis/board/BoardShape.h"
#include "petalis/board/Cell.h"
#include "petalis/board/LevelData.h"
#include "petalis/board/MatchFinder.h"
#include "vorna/Random.h"
#include "vorna/stream.h"

namespace {

using vorna::petalis::Board;
using vorna::petalis::Cell;
using vorna::petalis::CellIndex;
using vorna::petalis::CellList;
using vorna::petalis::CellSet;
using vorna::petalis::CellSets;
using vorna::petalis::MatchFinder;

const CellList kFirstMove = {{4, 7}, {5, 7}, {5, 8}};
const CellSet kFirstRun = {{3, 8}, {4, 8}, {5, 8}};
const CellList kSecondMove = {{0, 6}, {1, 6}, {0, 7}};
constexpr int kAttempts = 20000;

// Every run of the board.
CellSet runs_of(const Board& board) {
  MatchFinder finder(board);
  for (int y = 0; y < board.height(); ++y)
    for (int x = 0; x < board.width(); ++x) finder.add({x, y});
  CellSets runs;
  finder.find(runs);
  CellSet cells;
  for (const CellSet& run : runs) cells.insert(run.begin(), run.end());
  return cells;
}

// Turns the cells one step: forward moves each cell's flower to the next place of the list
// and the last one's to the first, as the board does; backward the other way.
Board turned(const Board& board, const CellList& cells, bool forward) {
  Board out = board;
  const size_t n = cells.size();
  for (size_t k = 0; k < n; ++k) {
    const CellIndex& to = cells[k];
    const CellIndex& from = forward ? cells[(k + n - 1) % n] : cells[(k + 1) % n];
    out.set(to.x, to.y, board.at(from));
  }
  return out;
}

bool makes_run_in(const Board& board, const CellList& move, const CellSet& wanted, bool exact) {
  for (bool forward : {true, false}) {
    const CellSet run = runs_of(turned(board, move, forward));
    if (run.empty()) return false;
    if (exact && run != wanted) return false;
    if (!exact) {
      bool touches = false;
      for (const CellIndex& p : move) touches = touches || run.count(p) > 0;
      if (!touches) return false;
    }
  }
  return true;
}

// One candidate: the forced flowers first, every other place a kind that makes no run with
// the places filled before it.
bool fill(Board& board, const vorna::petalis::BoardShape& shape, int kinds) {
  board.resize(shape.width, shape.height);
  const int k = vorna::rand() % kinds;
  int other = vorna::rand() % kinds;
  if (other == k) other = (other + 1) % kinds;
  std::vector<bool> fixed(size_t(shape.width * shape.height), false);
  auto put = [&](int x, int y, int kind) {
    Cell cell(kind);
    cell.set_flags(shape.flags[size_t(x + y * shape.width)]);
    board.set(x, y, cell);
    fixed[size_t(x + y * shape.width)] = true;
  };
  put(3, 8, k);
  put(4, 8, k);
  put(4, 7, k);
  put(5, 7, k);
  put(5, 8, other);
  for (int y = 0; y < shape.height; ++y) {
    for (int x = 0; x < shape.width; ++x) {
      const size_t i = size_t(x + y * shape.width);
      if (fixed[i]) continue;
      Cell cell(vorna::petalis::kEmptyCell);
      cell.set_flags(shape.flags[i]);
      if (shape.flags[i] == vorna::petalis::kShapeHole) {
        board.set(x, y, cell);
        continue;
      }
      const int start = vorna::rand() % kinds;
      bool placed = false;
      for (int t = 0; t < kinds && !placed; ++t) {
        cell.set_kind((start + t) % kinds);
        board.set(x, y, cell);
        MatchFinder finder(board);
        finder.add({x, y});
        CellSets runs;
        placed = !finder.find(runs);
      }
      if (!placed) return false;
    }
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: tutorial_board <levels.xml> <board.dat>\n");
    return 2;
  }
  try {
    const vorna::petalis::LevelData data("root/adventure", argv[1]);
    const vorna::petalis::LevelDescription& level = data.level("fairy_wood", 0);
    const vorna::petalis::BoardShape& shape = level.board;
    if (shape.width < 6 || shape.height < 9 ||
        shape.flags.size() != size_t(shape.width * shape.height) || level.flowers_count < 3) {
      std::fprintf(stderr,
                   "tutorial_board: level 0 of fairy_wood needs a board of at least "
                   "6 x 9 places and three flower kinds\n");
      return 1;
    }
    vorna::srand(1);
    Board board;
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
      if (!fill(board, shape, level.flowers_count)) continue;
      if (!runs_of(board).empty()) continue;
      if (!makes_run_in(board, kFirstMove, kFirstRun, true)) continue;
      if (!makes_run_in(board, kSecondMove, {}, false)) continue;
      vorna::io::OFStream out(argv[2], 18, vorna::io::Stream::kSavedDataMask);
      board.write(out);
      out.close();
      return 0;
    }
    std::fprintf(stderr, "tutorial_board: no board after %d attempts\n", kAttempts);
    return 1;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "tutorial_board: %s\n", e.what());
  } catch (const char* text) {
    std::fprintf(stderr, "tutorial_board: %s\n", text);
  }
  return 1;
}
