// Reads any bytes as the tutorial's board file over a running 4 x 3 board. Whatever the
// input, the read must either copy a sound board of the same size into the cells, or leave
// the board exactly as it was: no crash, no other exception, no allocation beyond the input's
// size, and never a cell outside the tables.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include <sstream>
#include <string>

#include "FuzzLog.h"
#include "petalis/board/Cell.h"
#include "vorna/Log.h"

namespace {

using vorna::petalis::Board;
using vorna::petalis::Cell;

Board running_board() {
  Board board;
  board.resize(4, 3);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 4; ++x) board.at(x, y).set_kind((x + y) % 8);
  board.at(1, 1).set_flags(0);
  return board;
}

bool same(const Cell& a, const Cell& b) {
  return a.kind() == b.kind() && a.state() == b.state() && a.cover() == b.cover() &&
         a.flags() == b.flags() && a.counter() == b.counter() && a.text() == b.text() &&
         a.id() == b.id();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz_support::keep_log_closed();
  // The file's bytes as the tutorial screen's stream sees them, without the disk.
  std::stringbuf buffer(std::string(reinterpret_cast<const char*>(data), size), std::ios::in);
  vorna::io::IStream in(&buffer);
  in.read_header();

  const Board before = running_board();
  Board board = before;
  const Cell* storage = &board.at(0, 0);
  const bool copied = vorna::petalis::read_board_over(in, board);
  if (board.width() != 4 || board.height() != 3 || &board.at(0, 0) != storage) std::abort();
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 4; ++x) {
      const Cell& cell = board.at(x, y);
      if (copied ? !vorna::petalis::is_cell_type(cell.kind()) || cell.state() < 0 ||
                       cell.state() > 2 || cell.cover() < 0 || cell.cover() > 5
                 : !same(cell, before.at(x, y)))
        std::abort();
    }
  return 0;
}
