/*
 * Reads and writes the board text. parse_board_text splits the text into rows of blank-separated
 * tokens and requires equal row lengths. parse_token turns each token into a Cell and gathers its
 * busy and falling marks, which are kept only for marked places. apply_busy_marks later puts those
 * marks on a CellLocks. board_to_text formats every cell with format_token, then pads the tokens
 * and indents the odd rows. Both directions share the kSuffixes table.
 */
#include "support/petalis/board/BoardText.h"

#include <algorithm>
#include <sstream>
#include <stdexcept>
#include <vector>

#include "petalis/board/CellLocks.h"

namespace testing_support {
namespace {

using vorna::petalis::Board;
using vorna::petalis::Cell;
using vorna::petalis::CellIndex;
using vorna::petalis::CellLocks;
namespace pb = vorna::petalis;

struct Suffix {
  char letter;
  bool state;  // else a cover
  int value;
};
// The order here is the order format_token writes suffixes; state letters compare with state(),
// cover letters with cover().
constexpr Suffix kSuffixes[] = {
    {'i', true, pb::kStateIll},        {'d', true, pb::kStateDead},
    {'w', false, pb::kCoverWeed},      {'e', false, pb::kCoverWeb},
    {'s', false, pb::kCoverSnowflake}, {'c', false, pb::kCoverIce},
    {'f', false, pb::kCoverButterfly},
};

[[noreturn]] void bad_token(const std::string& token, const std::string& why) {
  throw std::invalid_argument("board text: token '" + token + "': " + why);
}

Cell parse_token(const std::string& token, ViewMarks& marks) {
  Cell cell;
  // Tokens come from stream extraction, so they are never empty.
  const char base = token[0];
  // A digit sets kind 0 to 7; "." leaves a default Cell; "#" sets the flags to kShapeHole with no
  // kind.
  if (base >= '0' && base <= '7')
    cell.set_kind(base - '0');
  else if (base == 'G')
    cell.set_kind(pb::kGrassCell);
  else if (base == '#')
    cell.set_flags(pb::kShapeHole);
  else if (base != '.')
    bad_token(token, "unknown base");
  for (size_t i = 1; i < token.size(); ++i) {
    const char c = token[i];
    if (c == '@') {
      // Everything after "@" becomes the text, suffix letters included: "7@bomb" holds "bomb".
      cell.set_text(token.substr(i + 1));
      break;
    }
    if (c == '*') {
      ++marks.busy;
    } else if (c == 'v') {
      marks.falling = true;
    } else if (c == ':') {
      // `used` counts the digits stoi consumed, and the loop's ++i then lands past them. For
      // "6:33v", ':' is at 1, `used` is 2, i becomes 3, then 4 reads 'v'. Both invalid_argument
      // and out_of_range derive from logic_error.
      size_t used = 0;
      try {
        cell.set_flags(std::stoi(token.substr(i + 1), &used));
      } catch (const std::logic_error&) {
        bad_token(token, "no flags after ':'");
      }
      i += used;
    } else {
      const Suffix* s = std::find_if(std::begin(kSuffixes), std::end(kSuffixes),
                                     [c](const Suffix& x) { return x.letter == c; });
      if (s == std::end(kSuffixes)) bad_token(token, std::string("unknown suffix '") + c + "'");
      // A later letter of the same group overrides an earlier one: "3id" ends dead.
      if (s->state)
        cell.set_state(s->value);
      else
        cell.set_cover(s->value);
    }
  }
  return cell;
}

std::string format_token(const Cell& cell, int busy, bool falling) {
  std::string token;
  // "#" is written only for a hole with no kind; a hole holding a kind writes its kind and its
  // flags.
  if (cell.is_hole() && cell.kind() == pb::kEmptyCell)
    token = "#";
  else if (cell.kind() == pb::kEmptyCell)
    token = ".";
  else if (cell.kind() == pb::kGrassCell)
    token = "G";
  else if (cell.kind() >= 0 && cell.kind() < pb::kFlowerKindCount)
    token = std::string(1, char('0' + cell.kind()));
  else
    token = "?";
  for (const Suffix& s : kSuffixes)
    if ((s.state ? cell.state() : cell.cover()) == s.value) token += s.letter;
  // "#" never gets flags, since reading "#" sets them itself.
  if (cell.flags() != pb::kShapeCell && token != "#") token += ":" + std::to_string(cell.flags());
  // A negative count, as after the hole correction below, writes no "*".
  token.append(size_t(std::max(busy, 0)), '*');
  if (falling) token += 'v';
  if (!cell.text().empty()) token += "@" + cell.text();
  return token;
}

}  // namespace

BoardText parse_board_text(const std::string& text) {
  std::vector<std::vector<std::string>> rows;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    std::istringstream words(line);
    std::vector<std::string> row;
    for (std::string word; words >> word;) row.push_back(word);
    // Blank lines are skipped, and indentation is just more blanks, so neither affects the rows.
    if (row.empty()) continue;
    if (!rows.empty() && row.size() != rows.front().size())
      throw std::invalid_argument("board text: row " + std::to_string(rows.size()) + " has " +
                                  std::to_string(row.size()) + " places, the first has " +
                                  std::to_string(rows.front().size()));
    rows.push_back(std::move(row));
  }
  BoardText result;
  const int height = int(rows.size());
  // An empty text gives a 0 by 0 board.
  const int width = rows.empty() ? 0 : int(rows.front().size());
  result.board.resize(width, height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      ViewMarks marks;
      result.board.set(x, y, parse_token(rows[size_t(y)][size_t(x)], marks));
      if (marks.busy || marks.falling) result.marks[CellIndex(x, y)] = marks;
    }
  return result;
}

Board board_from_text(const std::string& text) { return parse_board_text(text).board; }

void apply_busy_marks(const BoardText& text, CellLocks& places) {
  for (const auto& [position, marks] : text.marks) {
    for (int i = 0; i < marks.busy; ++i) places.lock(position);
    places.set_falling(position, marks.falling);
  }
}

std::string board_to_text(const Board& board, const CellLocks* places) {
  std::vector<std::string> tokens;
  size_t longest = 1;
  for (int y = 0; y < board.height(); ++y)
    for (int x = 0; x < board.width(); ++x) {
      int busy = 0;
      bool falling = false;
      if (places) {
        // A hole's own hold is subtracted, so the written "*" count is only the extra holds.
        busy = places->hold_count({x, y}) - (board.at(x, y).is_hole() ? 1 : 0);
        falling = places->is_falling({x, y});
      }
      tokens.push_back(format_token(board.at(x, y), busy, falling));
      longest = std::max(longest, tokens.back().size());
    }
  std::string out;
  size_t i = 0;
  for (int y = 0; y < board.height(); ++y) {
    // The indent is half a padded token: longest 2 gives a width of 3 and an indent of 1.
    if (y % 2 != 0) out.append((longest + 1) / 2, ' ');
    for (int x = 0; x < board.width(); ++x, ++i) {
      std::string token = tokens[i];
      // Every token but a row's last is padded to longest + 1, so the columns align and no line
      // ends in blanks.
      if (x + 1 < board.width()) token.resize(longest + 1, ' ');
      out += token;
    }
    out += '\n';
  }
  return out;
}

}  // namespace testing_support
