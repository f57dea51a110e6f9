/*
 * Holds the cell, index and board records, their validated reading, the hex neighbour rule and the
 * loading of a board file over an existing board. Each reader parses into locals or a scratch
 * object and commits only after the stream and the range checks pass; a range failure goes through
 * fail_record, which logs and fails the stream so callers stop at their next ok() check.
 * read_list_count gives a shared form of counted lists, where a -2 marker means the real count
 * follows.
 */
#include "petalis/board/Cell.h"

#include <algorithm>
#include <cstdint>

#include "vorna/ErrorInfo.h"
#include "vorna/Log.h"
#include "vorna/stream_operators.h"
#include "vorna/xml/PakIFStream.h"

namespace vorna::petalis {
namespace {

// Each constructed cell takes the next id from this counter.
int g_next_cell_id = 0;

// The fewest bytes a cell record takes: six int32 values.
constexpr int kCellRecordMin = 24;

// Inclusive at both ends.
bool in_range(int value, int low, int high) { return value >= low && value <= high; }

}  // namespace

bool is_cell_type(int kind) {
  // Flower kinds 0 to kFlowerKindCount - 1, plus the empty and grass kinds.
  return in_range(kind, 0, kFlowerKindCount - 1) || kind == kEmptyCell || kind == kGrassCell;
}

void fail_record(io::IStream& in, const std::string& text) {
  channel::io_error().line() << text << std::endl;
  const TextualErrorInfo info(text.c_str());
  // The failure carries the text as error info, besides the log line.
  in.add_state(io::Stream::fail, &info);
}

bool read_list_count(io::IStream& in, int& count, int unit, const char* what) {
  count = 0;
  in >> count;
  // -2 is a marker, not a count: the real count follows it.
  if (in.ok() && count == -2) in >> count;
  if (!in.ok()) return false;
  if (count < 0) {
    fail_record(in, std::string(what) + ": count " + std::to_string(count) + ".");
    return false;
  }
  // The per-entry size lets the stream's check_count reject counts the data cannot hold.
  return in.check_count(count, unit);
}

// ---------------------------------------------------------------------------------------------
// Cell

Cell::Cell() : id_(g_next_cell_id++) {}
Cell::Cell(CellType kind) : kind_(kind), id_(g_next_cell_id++) {}
Cell::Cell(CellType kind, int state) : kind_(kind), state_(state), id_(g_next_cell_id++) {}

// The id the next cell will get; reading it does not advance the counter.
int next_cell_id() { return g_next_cell_id; }

void Cell::write(io::OStream& out) const {
  out << kVersion << kind_ << state_ << counter_ << cover_ << flags_ << text_;
}

void Cell::read(io::IStream& in) {
  int version = 0, kind = 0, state = 0, counter = 0, cover = 0, flags = 0;
  std::string text;
  in >> version >> kind >> state >> counter >> cover >> flags;
  // A version 0 record has no text, and the cell's text becomes empty.
  if (version > 0) in >> text;
  if (!in.ok()) return;
  // The counter and the flags are not range-checked.
  if (!is_cell_type(kind) || !in_range(state, kStateNormal, kStateDead) ||
      !in_range(cover, kCoverNone, kCoverButterfly)) {
    fail_record(in, "Cell: kind " + std::to_string(kind) + ", state " + std::to_string(state) +
                        ", cover " + std::to_string(cover) + " out of range.");
    return;
  }
  // Committed only after validation, so a failed record leaves the cell unchanged.
  kind_ = kind;
  state_ = state;
  counter_ = counter;
  cover_ = cover;
  flags_ = flags;
  text_ = std::move(text);
}

// ---------------------------------------------------------------------------------------------
// CellIndex

void CellIndex::write(io::OStream& out) const { out << x << y; }

void CellIndex::read(io::IStream& in) {
  int column = 0, row = 0;
  in >> column >> row;
  if (!in.ok()) return;
  x = column;
  y = row;
}

// ---------------------------------------------------------------------------------------------
// Board

void Board::resize(int width, int height) {
  // Cleared first so every cell after the resize is freshly default-made, with a new id.
  cells_.clear();
  // Negative sizes clamp to 0, so resize(-3, 4) gives an empty 0 x 4 board.
  width_ = std::max(width, 0);
  height_ = std::max(height, 0);
  cells_.resize(size_t(width_) * size_t(height_));
}

void Board::write(io::OStream& out) const {
  // The size follows the cells, so a reader checks width times height against the count only at
  // the end.
  out << kVersion << int(cells_.size());
  for (const Cell& cell : cells_) {
    cell.write(out);
    // Stops at a failed write, leaving the record without its size.
    if (!out.ok()) return;
  }
  out << width_ << height_;
}

void Board::read(io::IStream& in) {
  int version = 0, count = 0;
  in >> version >> count;
  if (in.ok() && count == -2) in >> count;
  if (!in.ok()) return;
  if (count < 0) {
    fail_record(in, "Board: cell count " + std::to_string(count) + ".");
    return;
  }
  // At least 24 bytes per cell, the six int32 values.
  if (!in.check_count(count, kCellRecordMin)) return;
  std::vector<Cell> cells;
  // Without a known end the count is not bounded by the data; the reading then stops at the
  // first failure instead.
  cells.reserve(size_t(in.remaining() >= 0 ? count : std::min(count, 4096)));
  for (int i = 0; i < count; ++i) {
    // Each cell is read into a new default cell, which takes a fresh id.
    cells.emplace_back();
    cells.back().read(in);
    if (!in.ok()) return;
  }
  int width = 0, height = 0;
  in >> width >> height;
  if (!in.ok()) return;
  // The product is taken in 64 bits so large sizes cannot overflow; e.g. 3 x 4 needs exactly 12
  // cells.
  if (width < 0 || height < 0 || int64_t(width) * height != count) {
    fail_record(in, "Board: " + std::to_string(count) + " cells for " + std::to_string(width) +
                        " x " + std::to_string(height) + ".");
    return;
  }
  // Copied into the existing storage, which stays in place when it is large enough.
  cells_.assign(cells.begin(), cells.end());
  width_ = width;
  height_ = height;
}

void hex_neighbours(const Board& board, const CellIndex& p, CellList& out) {
  out.clear();
  // Column shifts of the rows above and below: even rows lean left, odd rows right.
  const int odd = p.y % 2 != 0 ? 1 : 0;
  // Clockwise from upper left. For (2,1), an odd row: (2,0), (3,0), (3,1), (3,2), (2,2), (1,1);
  // for (2,2), an even row: (1,1), (2,1), (3,2), (2,3), (1,3), (1,2).
  const CellIndex around[6] = {
      {p.x - 1 + odd, p.y - 1}, {p.x + odd, p.y - 1},     {p.x + 1, p.y},
      {p.x + odd, p.y + 1},     {p.x - 1 + odd, p.y + 1}, {p.x - 1, p.y},
  };
  // Places off the board are dropped, so edge and corner cells get fewer than six.
  for (const CellIndex& n : around)
    if (board.contains(n)) out.push_back(n);
}

// ---------------------------------------------------------------------------------------------
// Board files

bool read_board_over(io::IStream& in, Board& board) {
  // Read into a scratch board, so a damaged record never touches the target.
  Board read;
  read.read(in);
  if (!in.ok()) {
    channel::warning().line() << "Board record damaged; the board is left as it was." << std::endl;
    return false;
  }
  // Only a record of exactly the target's size is applied.
  if (read.width() != board.width() || read.height() != board.height()) {
    channel::warning().line() << "Board record of " << read.width() << " x " << read.height()
                              << " does not fit a board of " << board.width() << " x "
                              << board.height() << "; the board is left as it was." << std::endl;
    return false;
  }
  for (int y = 0; y < board.height(); ++y)
    for (int x = 0; x < board.width(); ++x) board.set(x, y, read.at(x, y));
  return true;
}

bool read_board_file(const std::string& path, Board& board) {
  tindra::PakIFStream in(path.c_str());
  // An unopenable file is logged and leaves the board as it was.
  if (!in.is_open()) {
    channel::warning().line() << "Board file '" << path << "' cannot be opened." << std::endl;
    return false;
  }
  return read_board_over(in, board);
}

}  // namespace vorna::petalis
