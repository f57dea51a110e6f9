/*
 * Implements the find-pairs spots, their grid and the game rules, plus the readers that check
 * counts and positions before touching any state. The control drives the game by calling click,
 * then reporting the animations' ends through open_done and close_done, and by stepping update
 * each frame. A try is held in first_ and second_, with the sets opening_, closing_, wrong_ and
 * found_ tracking where each spot is. Both the grid and the game are read into locals and
 * committed only after the whole record has been read, so a failure leaves them as they were.
 */
#include "petalis/session/FindPairsGame.h"

#include <cstdint>
#include <stdexcept>
#include <string>

#include <boost/make_shared.hpp>

#include "petalis/board/Cell.h"
#include "petalis/board/GameSound.h"
#include "vorna/stream_operators.h"

namespace vorna::petalis {
namespace {

constexpr int kFindPairsGameVersion = 0;
// Bytes of one spot record and of one position-set entry.
constexpr int kSpotRecordBytes = 12;
// Both records are three int32s: a spot is version, kind and state, and a position entry is 0, x
// and y. check_count uses these sizes to reject counts larger than the remaining data.
constexpr int kPositionBytes = 12;

constexpr const char* kOpenSound = "/board/find_pairs/open_spot";
constexpr const char* kCloseSound = "/board/find_pairs/close_spot";
constexpr const char* kSubmitSound = "/board/find_pairs/submit_spots";

void write_positions(io::OStream& out, const std::vector<CellIndex>& positions) {
  out << int(positions.size());
  // Each entry begins with a 0 that the reader ignores.
  for (const CellIndex& p : positions) out << 0 << p.x << p.y;
}

// Reads a position set of spots of the grid; fails the stream on a count beyond the data or a
// position outside the grid.
std::vector<FindPairsSpot*> read_positions(io::IStream& in, const FindPairsSpotGrid& grid,
                                           const char* which) {
  std::vector<FindPairsSpot*> spots;
  int count = 0;
  in >> count;
  if (!in.ok()) return spots;
  // A negative count cannot be a set size, so it fails the stream.
  if (count < 0) {
    fail_record(in,
                std::string("Find pairs: ") + which + " set count " + std::to_string(count) + ".");
    return spots;
  }
  if (!in.check_count(count, kPositionBytes)) return spots;
  for (int i = 0; i < count; ++i) {
    int ignored = 0, x = 0, y = 0;
    in >> ignored >> x >> y;
    if (!in.ok()) return spots;
    // Each coordinate is checked here because at() checks only the combined index. For example, on
    // a 4 x 3 grid, (5, 0) gives index 5, which at() would accept as the spot at (1, 1).
    if (x < 0 || y < 0 || x >= grid.width() || y >= grid.height()) {
      fail_record(in, std::string("Find pairs: ") + which + " spot (" + std::to_string(x) + ", " +
                          std::to_string(y) + ") outside the " + std::to_string(grid.width()) +
                          " x " + std::to_string(grid.height()) + " grid.");
      return spots;
    }
    spots.push_back(&grid.at(x, y));
  }
  return spots;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Spot

void FindPairsSpot::write(io::OStream& out) const { out << kFindPairsGameVersion << kind << state; }

void FindPairsSpot::read(io::IStream& in) {
  int version = 0, read_kind = 0, read_state = 0;
  in >> version >> read_kind >> read_state;
  if (!in.ok()) return;
  // A kind may be 0 to 8, where 8 means no kind, and a state must be exactly closed or open.
  if (read_kind < 0 || read_kind > kNoKind || (read_state != kClosed && read_state != kOpen)) {
    fail_record(in, "Find pairs spot: kind " + std::to_string(read_kind) + ", state " +
                        std::to_string(read_state) + " out of range.");
    return;
  }
  kind = read_kind;
  state = read_state;
}

// ---------------------------------------------------------------------------------------------
// Grid

void FindPairsSpotGrid::init(int width, int height) {
  width_ = width;
  height_ = height;
  spots_.clear();
  // The product is taken in 64 bits so that large sizes cannot overflow an int.
  const int64_t count = int64_t(width) * height;
  for (int64_t i = 0; i < count; ++i) spots_.push_back(boost::make_shared<FindPairsSpot>());
}

FindPairsSpot& FindPairsSpotGrid::at(int x, int y) const {
  const int64_t index = int64_t(x) + int64_t(y) * width_;
  if (index < 0 || index >= int64_t(spots_.size()))
    throw std::out_of_range("FindPairsSpotGrid::at: no spot at index " + std::to_string(index));
  return *spots_[size_t(index)];
}

// Linear search by address; a spot from another grid gives -1.
int FindPairsSpotGrid::index_of(const FindPairsSpot* spot) const {
  for (size_t i = 0; i < spots_.size(); ++i)
    if (spots_[i].get() == spot) return int(i);
  return -1;
}

void FindPairsSpotGrid::write(io::OStream& out) const {
  out << kFindPairsGameVersion << width_ << height_ << int(spots_.size());
  for (const FindPairsSpotPtr& spot : spots_) {
    spot->write(out);
    if (!out.ok()) return;
  }
}

void FindPairsSpotGrid::read(io::IStream& in) {
  int version = 0, width = 0, height = 0, count = 0;
  in >> version >> width >> height >> count;
  if (!in.ok()) return;
  // The count must equal width x height, taken in 64 bits; for example, 4 x 3 needs 12.
  if (width < 0 || height < 0 || int64_t(width) * height != count) {
    fail_record(in, "Find pairs grid: " + std::to_string(count) + " spots for " +
                        std::to_string(width) + " x " + std::to_string(height) + ".");
    return;
  }
  if (!in.check_count(count, kSpotRecordBytes)) return;
  // Spots are built in a local vector, so a failure partway through leaves the old spots in place.
  std::vector<FindPairsSpotPtr> spots;
  for (int i = 0; i < count; ++i) {
    auto spot = boost::make_shared<FindPairsSpot>();
    spot->read(in);
    if (!in.ok()) return;
    spots.push_back(spot);
  }
  spots_ = std::move(spots);
  width_ = width;
  height_ = height;
}

// ---------------------------------------------------------------------------------------------
// Game

FindPairsGame::FindPairsGame(FindPairsSpotGrid* grid) : grid_(grid) {}

void FindPairsGame::click(FindPairsSpot* spot) {
  if (!spot || !on_open_ || !on_close_ || !on_submit_) return;
  // Spots that are found or still animating take no clicks.
  if (found_.count(spot) || opening_.count(spot) || closing_.count(spot)) return;
  // No clicks while a mismatched pair is shown or closing.
  if (!wrong_.empty()) return;
  if (first_) {
    // A second spot cannot be chosen while the first is still opening. Clicking an open first spot
    // again closes it and ends the try.
    if (!opening_.empty()) return;
    if (spot == first_) {
      first_ = nullptr;
      close(spot);
      return;
    }
    second_ = spot;
  } else {
    first_ = spot;
  }
  open(spot);
}

void FindPairsGame::open(FindPairsSpot* spot) {
  if (!on_open_) return;
  opening_.insert(spot);
  on_open_(spot);
  play_game_sound(kOpenSound);
}

void FindPairsGame::close(FindPairsSpot* spot) {
  if (!on_close_ || !spot) return;
  closing_.insert(spot);
  on_close_(spot);
  play_game_sound(kCloseSound);
}

// The streak is raised only after both callbacks, in open_done.
void FindPairsGame::submit(FindPairsSpot* a, FindPairsSpot* b) {
  if (!on_submit_) return;
  found_.insert(a);
  found_.insert(b);
  on_submit_(a);
  on_submit_(b);
  play_game_sound(kSubmitSound);
}

void FindPairsGame::open_done(FindPairsSpot* spot) {
  if (!spot) return;
  opening_.erase(spot);
  spot->state = FindPairsSpot::kOpen;
  // The pair is judged only after both spots are set and neither is still opening.
  if (!first_ || !second_ || !opening_.empty()) return;
  if (first_->kind == second_->kind) {
    submit(first_, second_);
    ++streak_;
    first_ = nullptr;
    second_ = nullptr;
    return;
  }
  // A mismatch resets the streak, marks both spots wrong and starts the look, which is kShowTime
  // (0.5 s) by default.
  streak_ = 0;
  wrong_.insert(first_);
  wrong_.insert(second_);
  timer_ = show_time_;
}

// Counts the look down and closes both spots when it crosses 0. For example, 0.5 with two steps of
// 0.3 goes to 0.2 and then to -0.1, which is clamped to 0 before both spots close.
void FindPairsGame::update(float dt) {
  if (timer_ <= 0) return;
  timer_ -= dt;
  if (timer_ > 0) return;
  timer_ = 0;
  close(first_);
  close(second_);
}

void FindPairsGame::close_done(FindPairsSpot* spot) {
  if (!spot) return;
  closing_.erase(spot);
  // Taking the spot out of wrong_ and the try allows clicks again once both spots of a mismatch
  // have closed.
  wrong_.erase(spot);
  if (first_ == spot) first_ = nullptr;
  if (second_ == spot) second_ = nullptr;
  spot->state = FindPairsSpot::kClosed;
}

// Compared in 64 bits against the grid size; an odd grid size can never match.
bool FindPairsGame::all_found() const {
  return int64_t(found_.size()) == int64_t(grid_->width()) * grid_->height();
}

void FindPairsGame::write(io::OStream& out) const {
  std::vector<CellIndex> open_set;
  std::vector<CellIndex> found_set;
  for (int y = 0; y < grid_->height(); ++y)
    for (int x = 0; x < grid_->width(); ++x) {
      FindPairsSpot* spot = &grid_->at(x, y);
      // A spot still opening has not yet become open, so it is left out of the open set.
      if (found_.count(spot))
        found_set.emplace_back(x, y);
      else if (wrong_.count(spot) || closing_.count(spot) ||
               (spot == first_ && spot->state == FindPairsSpot::kOpen))
        open_set.emplace_back(x, y);
    }
  // The first version is the game's and the second is the sets' version.
  out << kFindPairsGameVersion << streak_ << kFindPairsGameVersion;
  write_positions(out, open_set);
  write_positions(out, found_set);
}

void FindPairsGame::read(io::IStream& in) {
  int version = 0, streak = 0, sets_version = 0;
  in >> version >> streak >> sets_version;
  if (!in.ok()) return;
  // Both sets are read and checked before any state changes.
  const std::vector<FindPairsSpot*> open_spots = read_positions(in, *grid_, "open");
  if (!in.ok()) return;
  const std::vector<FindPairsSpot*> found_spots = read_positions(in, *grid_, "found");
  if (!in.ok()) return;
  streak_ = streak;
  first_ = nullptr;
  second_ = nullptr;
  timer_ = 0;
  // No try survives a load: the animation sets are emptied and the open spots are set back to
  // closed.
  opening_.clear();
  closing_.clear();
  wrong_.clear();
  found_ = SpotSet(found_spots.begin(), found_spots.end());
  for (FindPairsSpot* spot : open_spots) spot->state = FindPairsSpot::kClosed;
}

}  // namespace vorna::petalis
