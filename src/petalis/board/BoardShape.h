#pragma once
// Board shapes and puzzle maps of the level file, the text lists of the level file and the
// mask of entry places that a running level derives from its board shape.
//
// "cells" of a board shape is a ";"-separated list, one token per place, row by row: a decimal
// sum of shape flags (0 a hole, 1 a plain cell, +2 bewitched, +4 entry, +8 snowflake, +16 starts
// empty, +32 ice) or one of the bonus letters "b", "s", "l", "x" (a plain cell carrying the
// local bonus "bomb", "sota", "lightning_bolt", "x2"). A list shorter than width x height is
// completed with holes (with one warning naming the shape); extra tokens are ignored, so every
// shape holds exactly width x height flags.
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "petalis/board/Cell.h"
#include "vorna/math/Vector2.h"
#include "vorna/xml/Node.h"

namespace vorna::petalis {

struct BoardShape {
  int width = 0;                             // columns
  int height = 0;                            // rows
  math::Point2<int> position;                // the drawn board's top-left corner on screen
  math::Dimensions2<int> dimensions;         // the drawn board's size in pixels
  std::vector<int> flags;                    // shape flags, row by row (row * width + column)
  std::map<CellIndex, std::string> bonuses;  // local bonuses carried from the start

  // The flags of a place inside the shape.
  int flag_at(int x, int y) const { return flags[size_t(y * width + x)]; }
};

// A puzzle's target picture: per place 0 for no flower, else the flower kind plus one.
struct PuzzleMap {
  int width = 0;
  int height = 0;
  math::Point2<int> position;
  math::Dimensions2<int> dimensions;
  std::vector<int> cells;
};

using BoardShapeTable = std::map<std::string, BoardShape>;
using PuzzleMapTable = std::map<std::string, PuzzleMap>;

// Empties the table and reads every child element of the list element into the entry of the
// child's name (a later element of a name already read is read into the same entry).
void parse_board_shapes(const tindra::xml::Node& list, BoardShapeTable& table);
void parse_puzzle_maps(const tindra::xml::Node& list, PuzzleMapTable& table);

// Fills the flags and bonuses of a shape from a "cells" text; a shape of width or height below
// 1 has none. `name` names the shape in the warning about a short list.
void parse_board_cells(BoardShape& shape, const std::string& text,
                       const std::string& name = std::string());

// The local bonus of a bonus letter ("b" bomb, "s" sota, "l" lightning_bolt, "x" x2); the
// token must be exactly the letter.
std::optional<std::string> local_bonus_of_letter(const std::string& token);

// The list rule of the level file: the text split at every ";", each piece trimmed of white
// space. Empty pieces between separators stay; a trailing ";" (with blanks after it) adds no
// piece; an empty text gives none.
std::vector<std::string> split_list(const std::string& text);

// An attribute's value as narrow (UTF-8) text.
std::string narrow_text(const tindra::xml::Attribute& attribute);

// Trims white space (C locale) at both ends.
std::string trim(const std::string& text);

// The places a cell may fall from into the place (x, y) of a board `width` places wide, in the
// order gravity tries them: the upper neighbour in the same column, then the other upper
// neighbour (upper right on odd rows, upper left on even ones). None in the top row, one where
// the other upper neighbour lies past the board's edge.
std::vector<CellIndex> fall_sources(int x, int y, int width);

// The playable places of the shape that no flower can ever reach after their first one leaves:
// places that are not entry places (CellMask) and that no place gravity pulls from
// (fall_sources) can refill. The flags that hold a flower in place (bewitched, snowflake, ice)
// count as lifted, as they are once the player clears them. Row by row.
std::vector<CellIndex> places_never_filled(const BoardShape& shape);

// The entry places of a board shape: every existing place of the top row, and below it the
// places with the entry flag.
class CellMask {
 public:
  explicit CellMask(const BoardShape& shape);

  // The mask bit of a place; a place outside the grid raises std::out_of_range.
  bool test(int x, int y) const;

  int width() const { return width_; }
  int height() const { return height_; }

 private:
  int width_;
  int height_;
  std::vector<bool> bits_;
};

}  // namespace vorna::petalis
