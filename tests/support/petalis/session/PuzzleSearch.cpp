#include "support/petalis/session/PuzzleSearch.h"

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

bool matches(const Arrangement& a, const std::vector<int>& wanted) {
  for (size_t i = 0; i < a.size(); ++i) {
    if (wanted[i] >= 0 && int(static_cast<unsigned char>(a[i])) != wanted[i]) return false;
  }
  return true;
}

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

// Each group's places as indices into the arrangement.
std::vector<std::vector<size_t>> group_places(const Board& board,
                                              const std::vector<CellList>& groups) {
  std::vector<std::vector<size_t>> places;
  for (const CellList& group : groups) {
    std::vector<size_t>& list = places.emplace_back();
    for (const vorna::petalis::CellIndex& p : group)
      list.push_back(size_t(p.y * board.width() + p.x));
  }
  return places;
}

Arrangement arrangement_of(const Board& board) {
  Arrangement out;
  for (int y = 0; y < board.height(); ++y) {
    for (int x = 0; x < board.width(); ++x) out += char(board.at(x, y).kind());
  }
  return out;
}

// The breadth-first search from `start` over the groups' places.
std::optional<std::vector<PuzzleTurn>> search(const Arrangement& start,
                                              const std::vector<int>& wanted,
                                              const std::vector<std::vector<size_t>>& places,
                                              size_t max_states) {
  std::unordered_map<Arrangement, Step> seen{{start, Step{}}};
  std::deque<Arrangement> queue{start};
  while (!queue.empty() && seen.size() <= max_states) {
    const Arrangement a = std::move(queue.front());
    queue.pop_front();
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
        if (seen.count(next) != 0) continue;
        seen.emplace(next, Step{a, PuzzleTurn{g, forwards}});
        queue.push_back(std::move(next));
      }
    }
  }
  return std::nullopt;
}

// The turns that carry one flower of the kind wanted at `target` there, through groups whose
// places are all free (`target` is free): a breadth-first search over where that flower is,
// from every free place that holds the kind. Nothing when no such flower can get there.
std::optional<std::vector<PuzzleTurn>> carry(const Arrangement& a, size_t target, char kind,
                                             const std::vector<std::vector<size_t>>& places,
                                             const std::vector<bool>& free) {
  struct From {
    size_t at;
    PuzzleTurn turn;
  };
  std::vector<std::optional<From>> came(a.size());
  std::vector<bool> seen(a.size(), false);
  std::deque<size_t> queue;
  for (size_t i = 0; i < a.size(); ++i) {
    if (i != target && free[i] && a[i] == kind) {
      seen[i] = true;
      queue.push_back(i);
    }
  }
  while (!queue.empty()) {
    const size_t at = queue.front();
    queue.pop_front();
    if (at == target) {
      std::vector<PuzzleTurn> turns;
      for (size_t i = at; came[i]; i = came[i]->at) turns.insert(turns.begin(), came[i]->turn);
      return turns;
    }
    for (size_t g = 0; g < places.size(); ++g) {
      const std::vector<size_t>& group = places[g];
      bool usable = true;
      size_t k = group.size();
      for (size_t j = 0; j < group.size(); ++j) {
        usable = usable && free[group[j]];
        if (group[j] == at) k = j;
      }
      if (!usable || k == group.size()) continue;
      const size_t n = group.size();
      for (const bool forwards : {true, false}) {
        const size_t next = group[forwards ? (k + 1) % n : (k + n - 1) % n];
        if (seen[next]) continue;
        seen[next] = true;
        came[next] = From{at, PuzzleTurn{g, forwards}};
        queue.push_back(next);
      }
    }
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::vector<PuzzleTurn>> shortest_turns(const Board& board,
                                                      const std::vector<int>& wanted,
                                                      const std::vector<CellList>& groups,
                                                      size_t max_states) {
  const Arrangement start = arrangement_of(board);
  if (wanted.size() != start.size()) return std::nullopt;
  return search(start, wanted, group_places(board, groups), max_states);
}

std::optional<std::vector<PuzzleTurn>> placing_turns(const Board& board,
                                                     const std::vector<int>& wanted,
                                                     const std::vector<CellList>& groups,
                                                     size_t search_at) {
  Arrangement a = arrangement_of(board);
  if (wanted.size() != a.size()) return std::nullopt;
  const std::vector<std::vector<size_t>> places = group_places(board, groups);
  const size_t width = size_t(board.width());
  const size_t height = size_t(board.height());

  // The order of the places: each upper row from its last place, then from its first (the
  // last place of a row is reached only while its left neighbour is free); the last two rows
  // column by column, each column from the row whose triangle reaches the next column.
  std::vector<size_t> order;
  for (size_t y = 0; y + 2 < height; ++y) {
    order.push_back(y * width + width - 1);
    for (size_t x = 0; x + 1 < width; ++x) order.push_back(y * width + x);
  }
  if (height >= 2) {
    const size_t upper = height - 2;
    for (size_t x = 0; x < width; ++x) {
      const size_t top = upper * width + x;
      const size_t bottom = top + width;
      if (upper % 2 == 0) {
        order.insert(order.end(), {top, bottom});
      } else {
        order.insert(order.end(), {bottom, top});
      }
    }
  } else {
    for (size_t x = 0; x < width; ++x) order.push_back(x);
  }

  std::vector<bool> free(a.size(), false);
  size_t left = 0;
  for (size_t i = 0; i < a.size(); ++i) {
    if (wanted[i] >= 0) {
      free[i] = true;
      ++left;
    }
  }
  std::vector<PuzzleTurn> turns;
  auto apply = [&](const PuzzleTurn& turn) {
    a = turned(a, places[turn.group], turn.clockwise);
    turns.push_back(turn);
  };
  while (left > search_at) {
    // The first free place in the order that a flower can be carried to.
    bool placed = false;
    for (const size_t target : order) {
      if (!free[target]) continue;
      const char kind = char(wanted[target]);
      if (a[target] != kind) {
        const std::optional<std::vector<PuzzleTurn>> path = carry(a, target, kind, places, free);
        if (!path) continue;
        for (const PuzzleTurn& turn : *path) apply(turn);
      }
      free[target] = false;
      --left;
      placed = true;
      break;
    }
    if (!placed) return std::nullopt;
  }

  // The last places by a search over the groups among them.
  std::vector<size_t> among;
  for (size_t g = 0; g < places.size(); ++g) {
    bool inside = true;
    for (const size_t i : places[g]) inside = inside && free[i];
    if (inside) among.push_back(g);
  }
  std::vector<std::vector<size_t>> last;
  for (const size_t g : among) last.push_back(places[g]);
  const std::optional<std::vector<PuzzleTurn>> rest = search(a, wanted, last, 1000000);
  if (!rest) return std::nullopt;
  for (const PuzzleTurn& turn : *rest) apply(PuzzleTurn{among[turn.group], turn.clockwise});
  return turns;
}

}  // namespace testing_support
