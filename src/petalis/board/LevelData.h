#pragma once
// One game's levels, read from the level file.
//
// The file's tree (elements not listed are ignored):
//
//     root/boards/<name>        board shapes ("width", "height", "cells", "position",
//                               "dimensions"); without this element no level is read
//     root/puzzle_maps/<name>   puzzle maps, the same attributes
//     root/comb_sets/<name>     comb sets: every attribute is a comb kind and its number
//     root/<game>               the level defaults (every level attribute)
//     root/<game>/<location>    a location: its attributes, and "background" for its levels
//     root/<game>/<location>/*  the levels in document order, whatever the element's name
//     root/survival_time        "time" (seconds) and "enable_min" (minutes)
//
// Elements are keys: two locations of one name are one location whose levels follow each
// other; a later board, puzzle map or comb set of a known name is read into the same entry.
//
// Values: int and float are the text's leading number (0 when there is none); text is the
// value as UTF-8; bool is true only for "true"; a list is split at ";" with each piece
// trimmed; a pair needs exactly two numbers, each followed by one separator ("6,5").
#include <map>
#include <set>
#include <string>
#include <vector>

#include "petalis/board/BoardShape.h"
#include "vorna/math/Vector2.h"

namespace vorna::petalis {

// The settings of one level.
struct LevelDescription {
  std::string location;    // the location the level belongs to
  std::string background;  // key of the level screen's background
  int index = -1;          // position among the location's levels
  BoardShape board;
  PuzzleMap puzzle_map;
  int flowers_count = 0;  // how many of the eight flower kinds are in play
  std::string flowers_set;
  std::string skin_size_set;
  std::string mode;  // the level kind
  int count = 0;
  float percent = 0;  // share of plain flower cells starting under weed or web
  float ill = 0;      // share of plain cells starting ill
  float grass = 0;    // share of plain healthy cells starting as grass
  int turns_to_ill = 0;
  int dec_turns = 0;
  int dead_limit = 0;
  int combs = 0;  // replaced by the comb set's total when the level names one
  int butterfly = 0;
  std::string fairy_type = "red";
  float time = 300;  // seconds
  int shoot = 1;
  std::set<std::string> deny_local_bonus;
  math::Dimensions2<int> board_dim{4, 4};  // the find-pairs grid: columns, rows
  bool large_selection = false;            // rings of six instead of triangles
  std::map<std::string, int> comb_set;     // comb kind -> number
};

// The settings of one location.
struct LocationDescription {
  std::string name;
  std::string map;  // the global map's spot for the location; its name by default
  std::vector<LevelDescription> levels;
  std::vector<std::string> disable;
  std::vector<std::string> enable;
  std::vector<std::string> enable_bonuses;
  std::vector<std::string> bonus_prize;
  int money_prize = 0;
  std::string enable_mode;
  std::vector<std::string> enable_local_bonus;
  std::vector<std::string> on_all_complete;
};

class LevelData {
 public:
  // Reads the game element at `path` ("root/adventure" or "root/survival") of the level file.
  // Never fails: a file that is missing or does not parse completely gives no locations and
  // the default survival times.
  explicit LevelData(const std::string& path);
  // The same from another level file.
  LevelData(const std::string& path, const std::string& file);

  // The location of the name; raises GameError "Location not exist" for an unknown one.
  const LocationDescription& location(const std::string& name) const;
  // The number of levels of the location; "Location not exist" for an unknown one.
  int level_count(const std::string& name) const;
  // The level at the index of the location; "Level not exist" for an unknown location or an
  // index outside its levels.
  const LevelDescription& level(const std::string& name, int index) const;

  const std::map<std::string, LocationDescription>& locations() const { return locations_; }
  const std::string& path() const { return path_; }
  // The survival level's starting clock, in seconds.
  float survival_time() const { return survival_time_; }
  // The play time after which an adventure enables the survival mode, in seconds.
  float survival_enable_time() const { return survival_enable_time_; }

 private:
  void load(const std::string& file);

  std::map<std::string, LocationDescription> locations_;
  std::string path_;
  float survival_time_ = 60;
  float survival_enable_time_ = 3000;
};

}  // namespace vorna::petalis
