/*
 * Finds the fewest turns by a breadth-first search over arrangements, each kept as a string of one
 * kind byte per place. The board and the groups are first turned into that string and into lists
 * of place indices. `seen` maps every arrangement reached to the arrangement and turn it came
 * from, and `queue` holds them in the order found. When a dequeued arrangement matches the
 * picture, the turns are rebuilt by walking `seen` back to the start.
 */
#include "support/petalis/PuzzleSearch.h"

#include <deque>
#include <string>
#include <unordered_map>
#include <utility>

namespace testing_support {

using vorna::petalis::Board;
using vorna::petalis::CellList;

namespace {

// An arrangement: one character per place, row by row.
using Arrangement = std::string;

struct Step {
  Arrangement from;
  PuzzleTurn turn;
};

// A negative wanted kind leaves its place free. Bytes are read as unsigned char so kinds above 127
// compare as the same numbers. The sizes are checked equal before any call.
bool matches(const Arrangement& a, const std::vector<int>& wanted) {
  for (size_t i = 0; i < a.size(); ++i) {
    if (wanted[i] >= 0 && int(static_cast<unsigned char>(a[i])) != wanted[i]) return false;
  }
  return true;
}

// Forwards, the flower at places[k] goes to places[k+1] and the last goes to the first; backwards
// is the reverse. For example, places {2, 5, 7} forwards gives 2→5, 5→7 and 7→2. Reads come from
// `a`, so moved flowers never chain.
Arrangement turned(const Arrangement& a, const std::vector<size_t>& places, bool forwards) {
  Arrangement out = a;
  const size_t n = places.size();
  for (size_t k = 0; k < n; ++k) {
    const size_t from = places[forwards ? k : (k + 1) % n];
    const size_t to = places[forwards ? (k + 1) % n : k];
    out[to] = a[from];
  }
  return out;
}

}  // namespace

std::optional<std::vector<PuzzleTurn>> shortest_turns(const Board& board,
                                                      const std::vector<int>& wanted,
                                                      const std::vector<CellList>& groups,
                                                      size_t max_states) {
  const int width = board.width();
  Arrangement start;
  for (int y = 0; y < board.height(); ++y) {
    for (int x = 0; x < width; ++x) start += char(board.at(x, y).kind());
  }
  if (wanted.size() != start.size()) return std::nullopt;
  std::vector<std::vector<size_t>> places;
  for (const CellList& group : groups) {
    std::vector<size_t>& list = places.emplace_back();
    for (const vorna::petalis::CellIndex& p : group) list.push_back(size_t(p.y * width + p.x));
  }

  // The start's Step is never read, because the walk back stops at the start.
  std::unordered_map<Arrangement, Step> seen{{start, Step{}}};
  std::deque<Arrangement> queue{start};
  // The limit counts arrangements seen, queued ones included, not only those expanded.
  while (!queue.empty() && seen.size() <= max_states) {
    const Arrangement a = std::move(queue.front());
    queue.pop_front();
    // Testing at dequeue time keeps the first match the shortest; a start that already matches
    // yields an empty list.
    if (matches(a, wanted)) {
      std::vector<PuzzleTurn> turns;
      for (Arrangement at = a; at != start;) {
        const Step& step = seen.at(at);
        turns.insert(turns.begin(), step.turn);
        at = step.from;
      }
      return turns;
    }
    for (size_t g = 0; g < places.size(); ++g) {
      for (const bool forwards : {true, false}) {
        Arrangement next = turned(a, places[g], forwards);
        // Skipping seen arrangements keeps the search finite and the first path to each
        // arrangement the shortest.
        if (seen.count(next) != 0) continue;
        seen.emplace(next, Step{a, PuzzleTurn{g, forwards}});
        queue.push_back(std::move(next));
      }
    }
  }
  return std::nullopt;
}

}  // namespace testing_support
