#pragma once
// Boards written as text, for tests of the board and its rules. One token per place, row by
// row, tokens separated by blanks; odd rows are indented half a token so that the text looks
// like the board (the indentation is ignored when reading):
//
//     0  1  2 .        kinds 0 to 7, "." empty, "#" hole (flags 0), "G" grass
//      3i 4d# Gw
//     .* 5v 6:33 7@bomb
//
// A token is a base character followed by suffixes, in any order:
//     i ill, d dead                     the state (normal without)
//     w weed, e web, s snowflake,       the cover (none without)
//     c ice, f butterfly
//     :N                                the shape flags as a decimal number (1 without, 0 for #)
//     *                                 the place is held once more (repeat for more)
//     v                                 the place's falling flag
//     @name                             the bonus the cell carries (the rest of the token)
//
// The busy and falling marks belong to the board's locks: apply them to the CellLocks made over
// the board. A hole's own hold (made with the locks) is not written.
#include <map>
#include <string>

#include "petalis/board/Cell.h"

namespace vorna::petalis {
class CellLocks;
}

namespace testing_support {

struct ViewMarks {
  int busy = 0;
  bool falling = false;
};

struct BoardText {
  vorna::petalis::Board board;
  std::map<vorna::petalis::CellIndex, ViewMarks> marks;  // places with busy marks only
};

// Reads a board text; a bad token or rows of different lengths raise std::invalid_argument.
BoardText parse_board_text(const std::string& text);
// The board of a text, without its busy marks.
vorna::petalis::Board board_from_text(const std::string& text);
// Holds and marks falling the places the text marked.
void apply_busy_marks(const BoardText& text, vorna::petalis::CellLocks& places);

// Writes the board (and the busy marks of its places, when given) in the form above, every
// token padded to the longest one.
std::string board_to_text(const vorna::petalis::Board& board,
                          const vorna::petalis::CellLocks* places = nullptr);

}  // namespace testing_support
