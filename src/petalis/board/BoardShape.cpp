/*
 * Reads the board shapes and puzzle maps of the level file into tables, parses the ";"-separated
 * "cells" text into shape flags and start bonuses, and derives gravity facts from a finished
 * shape. parse_board_shapes reads the frame attributes, then the cells through parse_board_cells,
 * and both paths end in fit_flags, so a shape leaves with exactly width x height flags, or with
 * none and no bonuses when its size is out of range. places_never_filled and CellMask rely on that
 * exact count: given fewer flags they report no places and no entries. fall_sources is the one
 * rule of which places feed which, shared by gravity and places_never_filled.
 */
#include "petalis/board/BoardShape.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdlib>
#include <stdexcept>

#include "platform/Text.h"
#include "vorna/Log.h"
#include "vorna/Path.h"

namespace vorna::petalis {
namespace {

// More places than any board can show; a larger shape is taken as having no cells, so that a
// damaged size cannot make the reader allocate without bound.
constexpr long long kMaxShapePlaces = 1 << 16;

// The product is taken in long long so that two large ints cannot overflow; for example 300 x 300
// = 90000 exceeds 65536, so such a shape has no places.
bool has_places(int width, int height) {
  return width >= 1 && height >= 1 && static_cast<long long>(width) * height <= kMaxShapePlaces;
}

// Gives the shape exactly width x height flags: missing places become holes (with one warning),
// extra ones are dropped with their bonuses.
void fit_flags(BoardShape& shape, const std::string& name) {
  // Only a shape whose sides are both at least 1 is reset to 0 x 0 and warned about; a side below
  // 1 is kept as read, with no warning, and only the lists are emptied.
  if (!has_places(shape.width, shape.height)) {
    if (shape.width >= 1 && shape.height >= 1) {
      channel::warning().line() << "Board shape '" << name << "' of " << shape.width << " x "
                                << shape.height << " is too large; it has no cells." << std::endl;
      shape.width = 0;
      shape.height = 0;
    }
    shape.flags.clear();
    shape.bonuses.clear();
    return;
  }
  const size_t places = size_t(shape.width) * size_t(shape.height);
  if (shape.flags.size() < places)
    channel::warning().line() << "Board shape '" << name << "' has " << shape.flags.size()
                              << " cells for " << shape.width << " x " << shape.height
                              << "; the missing places are holes." << std::endl;
  // Pads with holes or truncates, so that flag_at can index any place of the grid.
  shape.flags.resize(places, kShapeHole);
  // Bonus keys come from token positions below width x height, so after a truncation only those
  // past the grid are dropped.
  std::erase_if(shape.bonuses, [&](const auto& entry) {
    return entry.first.x >= shape.width || entry.first.y >= shape.height;
  });
}

// Reads a "position" or "dimensions" pair; anything but exactly two numbers changes nothing.
bool read_pair(const tindra::xml::Node& element, const char* name, int& first, int& second) {
  // On any failure first and second stay untouched, so the frame keeps the values it had; "1 2 3"
  // gives three numbers and is ignored.
  const tindra::xml::Attribute* a = element.find_attribute(name);
  if (!a) return false;
  std::vector<int> numbers;
  split_ints(numbers, narrow_text(*a).c_str());
  if (numbers.size() != 2) return false;
  first = numbers[0];
  second = numbers[1];
  return true;
}

// The attributes the two kinds of shape share, after width and height were set to 0.
template <class Shape>
void read_shape_frame(const tindra::xml::Node& element, Shape& shape) {
  // The entry may already hold an earlier element of the same name, so the sides are reset and a
  // missing attribute reads as 0.
  shape.width = 0;
  shape.height = 0;
  if (const tindra::xml::Attribute* a = element.find_attribute("width")) shape.width = a->as_int();
  if (const tindra::xml::Attribute* a = element.find_attribute("height"))
    shape.height = a->as_int();
  read_pair(element, "position", shape.position.x, shape.position.y);
  read_pair(element, "dimensions", shape.dimensions.width, shape.dimensions.height);
}

}  // namespace

std::string narrow_text(const tindra::xml::Attribute& attribute) {
  return platform::wide_to_utf8(attribute.value());
}

std::string trim(const std::string& text) {
  const auto space = [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; };
  size_t begin = 0, end = text.size();
  while (begin < end && space(text[begin])) ++begin;
  while (end > begin && space(text[end - 1])) --end;
  return text.substr(begin, end - begin);
}

std::vector<std::string> split_list(const std::string& text) {
  std::vector<std::string> pieces;
  size_t start = 0;
  // After each separator, every byte up to and including space (control bytes too) is skipped;
  // this lets a trailing "; " end the text without an empty piece. For example "1;;2" gives "1",
  // "", "2", while "1;2; " gives only "1" and "2".
  for (size_t semicolon; (semicolon = text.find(';', start)) != std::string::npos;) {
    pieces.push_back(trim(text.substr(start, semicolon - start)));
    start = semicolon + 1;
    while (start < text.size() && static_cast<unsigned char>(text[start]) <= 32) ++start;
  }
  if (start < text.size()) pieces.push_back(trim(text.substr(start)));
  return pieces;
}

std::optional<std::string> local_bonus_of_letter(const std::string& token) {
  if (token == "b") return std::string("bomb");
  if (token == "s") return std::string("sota");
  if (token == "l") return std::string("lightning_bolt");
  if (token == "x") return std::string("x2");
  return std::nullopt;
}

void parse_board_cells(BoardShape& shape, const std::string& text, const std::string& name) {
  shape.flags.clear();
  shape.bonuses.clear();
  // An out-of-range size skips the list entirely; fit_flags then clears it and warns when needed.
  if (!has_places(shape.width, shape.height)) return fit_flags(shape, name);
  const std::vector<std::string> pieces = split_list(text);
  const size_t places = size_t(shape.width) * size_t(shape.height);
  shape.flags.reserve(places);
  // Token i stands for column i % width and row i / width; with width 4, token 6 is (2, 1).
  for (size_t i = 0; i < pieces.size() && i < places; ++i) {
    if (std::optional<std::string> bonus = local_bonus_of_letter(pieces[i])) {
      shape.flags.push_back(kShapeCell);
      shape.bonuses[CellIndex(int(i) % shape.width, int(i) / shape.width)] = *bonus;
    } else {
      // A token that is no number, or an empty one, reads as 0 and becomes a hole; larger values
      // are clamped into int.
      const long value = std::strtol(pieces[i].c_str(), nullptr, 10);
      shape.flags.push_back(int(std::clamp<long>(value, INT_MIN, INT_MAX)));
    }
  }
  fit_flags(shape, name);
}

void parse_board_shapes(const tindra::xml::Node& list, BoardShapeTable& table) {
  table.clear();
  for (const tindra::xml::NodePtr& element : list.children) {
    BoardShape& shape = table[element->name];
    read_shape_frame(*element, shape);
    if (const tindra::xml::Attribute* a = element->find_attribute("cells"))
      parse_board_cells(shape, narrow_text(*a), element->name);
    else
      fit_flags(shape, element->name);
  }
}

void parse_puzzle_maps(const tindra::xml::Node& list, PuzzleMapTable& table) {
  table.clear();
  for (const tindra::xml::NodePtr& element : list.children) {
    PuzzleMap& map = table[element->name];
    read_shape_frame(*element, map);
    if (const tindra::xml::Attribute* a = element->find_attribute("cells"))
      split_ints(map.cells, narrow_text(*a).c_str());
  }
}

std::vector<CellIndex> fall_sources(int x, int y, int width) {
  std::vector<CellIndex> sources;
  if (y <= 0) return sources;
  sources.emplace_back(x, y - 1);
  // Rows are offset: on an odd row the other parent is to the right, on an even row to the left.
  // At (0, 2) it would be x = -1, so only (0, 1) is returned.
  const int other = y % 2 == 1 ? x + 1 : x - 1;
  if (other >= 0 && other < width) sources.emplace_back(other, y - 1);
  return sources;
}

std::vector<CellIndex> places_never_filled(const BoardShape& shape) {
  std::vector<CellIndex> never;
  if (!has_places(shape.width, shape.height) ||
      shape.flags.size() < size_t(shape.width) * size_t(shape.height))
    return never;
  const CellMask entries(shape);
  std::vector<bool> refilled(shape.flags.size(), false);
  const auto index = [&shape](const CellIndex& p) { return size_t(p.y * shape.width + p.x); };
  // A place's sources lie in the row above it: one pass from the top settles every place.
  for (int y = 0; y < shape.height; ++y)
    for (int x = 0; x < shape.width; ++x) {
      // Holes are never listed, and because their refilled bit stays false they feed nothing below
      // them.
      if (shape.flag_at(x, y) == kShapeHole) continue;
      // Only a hole is skipped, so bewitched, snowflake and ice places count as ordinary places
      // here.
      bool fed = entries.test(x, y);
      for (const CellIndex& from : fall_sources(x, y, shape.width))
        fed = fed || refilled[index(from)];
      refilled[index({x, y})] = fed;
      if (!fed) never.emplace_back(x, y);
    }
  return never;
}

CellMask::CellMask(const BoardShape& shape)
    : width_(std::max(shape.width, 0)), height_(std::max(shape.height, 0)) {
  bits_.assign(size_t(width_) * size_t(height_), false);
  if (shape.flags.size() < bits_.size()) return;  // a shape without cells has no entries
  // In the top row any nonzero flag (every place that is not a hole) is an entry; in lower rows
  // only the entry bit counts.
  for (int x = 0; x < width_; ++x) bits_[size_t(x)] = shape.flags[size_t(x)] != 0;
  for (int y = 1; y < height_; ++y)
    for (int x = 0; x < width_; ++x) {
      const size_t i = size_t(y) * size_t(width_) + size_t(x);
      bits_[i] = (shape.flags[i] & kShapeEntry) != 0;
    }
}

bool CellMask::test(int x, int y) const {
  // The unsigned casts also catch negative coordinates, since -1 turns into a huge value.
  if (unsigned(x) >= unsigned(width_) || unsigned(y) >= unsigned(height_))
    throw std::out_of_range("CellMask::test");
  return bits_[size_t(y) * size_t(width_) + size_t(x)];
}

}  // namespace vorna::petalis
