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
//     *                                 the view is locked once more (repeat for more)
//     v                                 the view's falling flag
//     @name                             the bonus the cell carries (the rest of the token)
//
// The busy and falling marks belong to the views: apply them to a BoardView made over the
// board. A hole's own lock (the board view's) is not written.
#include <map>
#include <string>

#include "petalis/board/Cell.h"

namespace vorna::petalis {
class BoardView;
}

namespace testing_support {

struct ViewMarks {
  int busy = 0;
  bool falling = false;
};

struct BoardText {
  vorna::petalis::Board board;
  std::map<vorna::petalis::CellIndex, ViewMarks> marks;  // places with view marks only
};

// Reads a board text; a bad token or rows of different lengths raise std::invalid_argument.
BoardText parse_board_text(const std::string& text);
// The board of a text, without its view marks.
vorna::petalis::Board board_from_text(const std::string& text);
// Locks and marks the views of the places the text marked.
void apply_view_marks(const BoardText& text, vorna::petalis::BoardView& view);

// Writes the board (and the marks of its views, when given) in the form above, every token
// padded to the longest one.
std::string board_to_text(const vorna::petalis::Board& board,
                          const vorna::petalis::BoardView* view = nullptr);

}  // namespace testing_support
