#pragma once
// The find-pairs memory game: a grid of face-down spots, each hiding one of the eight flower
// kinds, every kind on an even number of spots. The player opens two spots; a pair of one kind
// is found and stays open, any other pair closes again after a short look. The level is won
// when every spot is found.
//
// The rules object does not draw: the control gives it clicks and the frame step, starts the
// opening and closing animations that the callbacks ask for, and reports their ends back
// (open_done, close_done). A spot goes through these states within a try:
//
//     closed (0) --click--> opening --open_done--> open (1)
//     open, alone, clicked again ---------------> closing --close_done--> closed (0)
//     open, the later of a matching pair opened -> found (1, for good)
//     open, the later of another pair opened ---> shown (wrong) --0.5 s--> closing
//
// Clicks are ignored on found, opening and closing spots, while a mismatched pair is shown or
// closing, on a second spot while the first is still opening, and while a callback is missing.
//
// Records (int32 little-endian each; the level writes the grid, then the game):
//
//     Spot          version (0, ignored), kind (0-7, 8 for none), state (0 closed, 1 open)
//     Grid          version (0, ignored), width, height, count (= width x height), count spots
//                   in index order (x + y x width)
//     Game          version (0, ignored), streak, sets version (0, ignored), the open set,
//                   the found set
//     Position set  count, then count entries of 0 (ignored), x, y, by row, then column
//
// The open set holds the spots that are open, or still closing, without being found; they
// come back closed. A record that cannot be used (a count that is not width x height or more
// than the data holds, a kind or state outside its range, a position outside the grid) fails
// the stream, and the grid or game keeps what it had.
#include <set>
#include <utility>
#include <vector>

#include <boost/function.hpp>
#include <boost/shared_ptr.hpp>

#include "vorna/stream.h"

namespace vorna::petalis {

struct FindPairsSpot {
  static constexpr int kNoKind = 8;
  static constexpr int kClosed = 0;
  static constexpr int kOpen = 1;

  int kind = kNoKind;
  int state = kClosed;

  void write(io::OStream& out) const;
  // Leaves the spot as it was when the stream fails or the record is out of range.
  void read(io::IStream& in);
};

using FindPairsSpotPtr = boost::shared_ptr<FindPairsSpot>;

class FindPairsSpotGrid {
 public:
  // The size, and width x height new spots (no kind, closed).
  void init(int width, int height);
  // The spot at index x + y x width; std::out_of_range when the index lies outside the spots
  // (x and y are not checked one by one).
  FindPairsSpot& at(int x, int y) const;
  int width() const { return width_; }
  int height() const { return height_; }
  const std::vector<FindPairsSpotPtr>& spots() const { return spots_; }
  // The index of a spot of this grid, or -1.
  int index_of(const FindPairsSpot* spot) const;

  void write(io::OStream& out) const;
  // Replaces every spot by a new one read from the record; the grid is unchanged when the
  // stream fails.
  void read(io::IStream& in);

 private:
  std::vector<FindPairsSpotPtr> spots_;
  int width_ = 0;
  int height_ = 0;
};

class FindPairsGame {
 public:
  using SpotCallback = boost::function<void(FindPairsSpot*)>;
  using SpotSet = std::set<FindPairsSpot*>;

  // Works on the grid's spots; the grid is not owned.
  explicit FindPairsGame(FindPairsSpotGrid* grid);

  // The control starts a spot's opening or closing animation; a found pair is scored (first
  // spot, then second, while `streak` still counts the pairs before this one).
  void set_close_callback(SpotCallback callback) { on_close_ = std::move(callback); }
  void set_open_callback(SpotCallback callback) { on_open_ = std::move(callback); }
  void set_submit_callback(SpotCallback callback) { on_submit_ = std::move(callback); }

  // The player clicked the spot.
  void click(FindPairsSpot* spot);
  // Advances the look at a mismatched pair; once it ends both spots close.
  void update(float dt);
  // A spot's opening or closing animation has ended.
  void open_done(FindPairsSpot* spot);
  void close_done(FindPairsSpot* spot);

  // Every spot of the grid is found (never on a grid with an odd number of spots).
  bool all_found() const;
  int streak() const { return streak_; }

  FindPairsSpot* first() const { return first_; }
  FindPairsSpot* second() const { return second_; }
  float timer() const { return timer_; }
  const SpotSet& found() const { return found_; }
  const SpotSet& opening() const { return opening_; }
  const SpotSet& closing() const { return closing_; }
  const SpotSet& wrong() const { return wrong_; }

  void write(io::OStream& out) const;
  // Reads the record against the grid as it is now (read the grid first): found spots are
  // found again, open ones closed; no try is under way afterwards. Unchanged when the stream
  // fails.
  void read(io::IStream& in);

  // Seconds a mismatched pair stays open once both have opened.
  static constexpr float kShowTime = 0.5f;

 private:
  void open(FindPairsSpot* spot);
  void close(FindPairsSpot* spot);
  void submit(FindPairsSpot* a, FindPairsSpot* b);

  FindPairsSpotGrid* grid_;
  FindPairsSpot* first_ = nullptr;
  FindPairsSpot* second_ = nullptr;
  float show_time_ = kShowTime;
  float timer_ = 0;
  SpotSet found_;
  SpotSet opening_;
  SpotSet closing_;
  SpotSet wrong_;
  SpotCallback on_close_;
  SpotCallback on_open_;
  SpotCallback on_submit_;
  int streak_ = 0;
};

}  // namespace vorna::petalis
