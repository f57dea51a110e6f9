#pragma once
// The board's data model: a cell, a position on the grid and the grid of cells.
//
// The grid is hexagonal with offset rows: row y lies y cells down and every odd row is shifted
// right by half a cell, so the neighbours above and below a cell depend on the parity of its
// row (hex_neighbours). A place whose shape flags are 0 is a hole and takes no part in play.
//
// Stream records (every int32 little-endian; a string is an int32 length and the bytes):
//
//     Cell    int32 version (written 1), kind, state, counter, cover, flags; then the text,
//             read only when the version read is above 0
//     Board   int32 version (written 0, ignored), int32 cell count (-2: the count follows in
//             the next int32), the cells row after row, int32 width, int32 height
//
// A record that could not be used safely fails the stream: a kind, state or cover outside its
// table, a negative size or a cell count other than width x height. The target is then left
// as it was.
#include <set>
#include <string>
#include <vector>

#include "vorna/stream.h"

namespace vorna::petalis {

// The kind of a cell: 0 to 7 are the flower kinds; 8 is never used.
using CellType = int;
inline constexpr CellType kFlowerKindCount = 8;
inline constexpr CellType kEmptyCell = 9;   // no flower in the place (also holes)
inline constexpr CellType kGrassCell = 10;  // a blocker: never in a run, never ill

// Whether a kind is one a cell may hold (0 to 7, empty or grass).
bool is_cell_type(int kind);

// Cell states.
inline constexpr int kStateNormal = 0;
inline constexpr int kStateIll = 1;
inline constexpr int kStateDead = 2;

// Cell covers.
inline constexpr int kCoverNone = 0;
inline constexpr int kCoverWeed = 1;
inline constexpr int kCoverWeb = 2;
inline constexpr int kCoverSnowflake = 3;
inline constexpr int kCoverIce = 4;
inline constexpr int kCoverButterfly = 5;

// Shape flags of a place (0 as a whole: a hole).
inline constexpr int kShapeHole = 0;
inline constexpr int kShapeCell = 0x01;         // a plain playable place
inline constexpr int kShapeBewitched = 0x02;    // fairy levels: one kind under weed; never falls
inline constexpr int kShapeEntry = 0x04;        // new cells arrive here (below the top row)
inline constexpr int kShapeSnowflake = 0x08;    // starts under a snowflake; never falls
inline constexpr int kShapeStartsEmpty = 0x10;  // starts without a flower
inline constexpr int kShapeIce = 0x20;          // starts under ice; never falls

class Cell {
 public:
  // An empty cell (kind 9), state 0, cover 0, flags 1, counter 0, empty text and a new id.
  Cell();
  // The same with the kind (and state).
  explicit Cell(CellType kind);
  Cell(CellType kind, int state);
  // Copies keep the id.
  Cell(const Cell&) = default;
  Cell& operator=(const Cell&) = default;

  // Copies every field, id, mark and text included.
  void assign(const Cell& other) { *this = other; }

  CellType kind() const { return kind_; }
  void set_kind(CellType kind) { kind_ = kind; }
  int state() const { return state_; }
  void set_state(int state) { state_ = state; }
  int cover() const { return cover_; }
  void set_cover(int cover) { cover_ = cover; }
  int flags() const { return flags_; }
  void set_flags(int flags) { flags_ = flags; }
  // Rotations counted towards illness.
  int counter() const { return counter_; }
  void set_counter(int counter) { counter_ = counter; }
  void inc_counter() { ++counter_; }
  // The creation number: cells made later have higher ids.
  int id() const { return id_; }
  // Set while the cell belongs to the player's current triangle selection.
  bool mark() const { return mark_ != 0; }
  void set_mark(bool mark) { mark_ = mark ? 1 : 0; }
  // The name of the bonus the cell carries; empty for none.
  const std::string& text() const { return text_; }
  void set_text(const std::string& text) { text_ = text; }

  bool is_empty() const { return kind_ == kEmptyCell; }
  bool is_hole() const { return flags_ == kShapeHole; }

  // The record above. The id and the mark are not stored: a cell read keeps the id it took
  // when it was made.
  void write(io::OStream& out) const;
  void read(io::IStream& in);

  // The version the record is written with.
  static constexpr int kVersion = 1;

 private:
  CellType kind_ = kEmptyCell;
  int state_ = kStateNormal;
  int cover_ = kCoverNone;
  int flags_ = kShapeCell;
  int counter_ = 0;
  int id_;
  unsigned char mark_ = 0;
  std::string text_;
};

// The id the next cell made will take. The counter starts at 0 and is never reset.
int next_cell_id();

// A position on the grid: column x (0 at the left), row y (0 at the top); (-1, -1) is no
// position. Positions order by row, then by column.
struct CellIndex {
  int x = -1;
  int y = -1;

  CellIndex() = default;
  CellIndex(int column, int row) : x(column), y(row) {}

  bool valid() const { return x >= 0 && y >= 0; }

  void write(io::OStream& out) const;
  void read(io::IStream& in);

  friend bool operator==(const CellIndex& a, const CellIndex& b) = default;
  friend bool operator<(const CellIndex& a, const CellIndex& b) {
    return a.y != b.y ? a.y < b.y : a.x < b.x;
  }
};

// Positions of a run, a combination or a removal, row by row from the top.
using CellSet = std::set<CellIndex>;
// Positions in a meaningful order (a selection in rotation order).
using CellList = std::vector<CellIndex>;

// The cells of a board, row after row (the cell of (x, y) at x + y * width). Views are bound to
// the cells by address, so the cells of a running board are only ever replaced by copying
// into them (set, Cell::assign), never by rebuilding the storage with another size.
class Board {
 public:
  Board() = default;

  // Drops all cells and makes width x height default cells.
  void resize(int width, int height);
  // Copies the cell into the place.
  void set(int x, int y, const Cell& cell) { at(x, y).assign(cell); }

  // The cell of a place inside the board.
  Cell& at(int x, int y) { return cells_[size_t(x + y * width_)]; }
  const Cell& at(int x, int y) const { return cells_[size_t(x + y * width_)]; }
  Cell& at(const CellIndex& p) { return at(p.x, p.y); }
  const Cell& at(const CellIndex& p) const { return at(p.x, p.y); }

  // Whether the place lies inside the board (-1 is outside).
  bool contains(int x, int y) const {
    return unsigned(x) < unsigned(width_) && unsigned(y) < unsigned(height_);
  }
  bool contains(const CellIndex& p) const { return contains(p.x, p.y); }

  int width() const { return width_; }
  int height() const { return height_; }

  // The record above. Reading replaces the cells in place when the record is sound (their
  // storage stays where it is when the new count does not exceed the old one) and leaves the
  // board unchanged when the stream fails.
  void write(io::OStream& out) const;
  void read(io::IStream& in);

  static constexpr int kVersion = 0;

 private:
  std::vector<Cell> cells_;
  int width_ = 0;
  int height_ = 0;
};

// Clears the list and appends the neighbours of the position that lie inside the board,
// clockwise from the upper left: upper left, upper right, right, lower right, lower left,
// left.
void hex_neighbours(const Board& board, const CellIndex& position, CellList& out);

// The tutorial's board file.
inline constexpr const char* kTutorialBoardPath = "data/tutorial/board.dat";

// Reads a board file (the archive first, then the disk) into a board of the same size: the
// record is read into a board of its own, and copied into `board` place by place only when it
// is sound and has the same width and height. Anything else leaves `board` unchanged, logs a
// warning and answers false.
bool read_board_file(const std::string& path, Board& board);
// The same from a stream positioned at a Board record (the stream's failures under its mask
// raise as usual).
bool read_board_over(io::IStream& in, Board& board);

// Fails the stream with a description of a damaged record, raising under its mask.
void fail_record(io::IStream& in, const std::string& text);
// Reads the count of a counted list (-2: the count follows in the next int32). A negative
// count, or more entries of at least `unit` bytes than the data can hold, fails the stream.
// False when the stream failed.
bool read_list_count(io::IStream& in, int& count, int unit, const char* what);

}  // namespace vorna::petalis
