/*
 * Reads one game's locations and levels from the XML level file. load first gathers the named
 * board shapes, puzzle maps and comb sets into temporary tables. It then reads the game element's
 * own attributes as level defaults and copies those into every level before that level's
 * attributes are read, so a level states only what differs. The read overloads and named leave a
 * field untouched when its attribute is absent or names nothing known; this is what lets defaults,
 * location backgrounds and earlier duplicate elements show through. The survival times are read
 * apart from the levels.
 */
#include "petalis/board/LevelData.h"

#include <algorithm>
#include <climits>
#include <cstdint>

#include "petalis/board/GameError.h"
#include "petalis/board/LevelFilePath.h"
#include "vorna/Log.h"
#include "vorna/Path.h"
#include "vorna/xml/Document.h"

namespace vorna::petalis {
namespace {

using tindra::xml::Attribute;
using tindra::xml::Node;

using CombSetTable = std::map<std::string, std::map<std::string, int>>;

// The tables the levels refer to by name; they live while the file is read.
struct NamedTables {
  BoardShapeTable boards;
  PuzzleMapTable puzzle_maps;
  CombSetTable comb_sets;
};

// Each reader leaves the field unchanged when the attribute is absent.
void read(const Node& e, const char* name, int& field) {
  if (const Attribute* a = e.find_attribute(name)) field = a->as_int();
}
void read(const Node& e, const char* name, float& field) {
  if (const Attribute* a = e.find_attribute(name)) field = a->as_float();
}
void read(const Node& e, const char* name, std::string& field) {
  if (const Attribute* a = e.find_attribute(name)) field = narrow_text(*a);
}
void read(const Node& e, const char* name, bool& field) {
  if (const Attribute* a = e.find_attribute(name)) field = a->as_bool();
}
void read(const Node& e, const char* name, std::vector<std::string>& field) {
  if (const Attribute* a = e.find_attribute(name)) field = split_list(narrow_text(*a));
}
void read(const Node& e, const char* name, std::set<std::string>& field) {
  if (const Attribute* a = e.find_attribute(name)) {
    const std::vector<std::string> pieces = split_list(narrow_text(*a));
    field = std::set<std::string>(pieces.begin(), pieces.end());
  }
}
void read(const Node& e, const char* name, math::Dimensions2<int>& field) {
  if (const Attribute* a = e.find_attribute(name)) {
    std::vector<int> numbers;
    split_ints(numbers, narrow_text(*a).c_str());
    // Any other count of numbers, such as "6" or "6,5,4", leaves the field as it was.
    if (numbers.size() == 2) field = {numbers[0], numbers[1]};
  }
}

// Copies the table entry the attribute names; an unknown name changes nothing.
template <class Table, class Value>
const typename Table::mapped_type* named(const Node& e, const char* name, const Table& table,
                                         Value& field) {
  // Answers the table entry that was copied, or null, so a caller can tell whether the field was
  // replaced.
  const Attribute* a = e.find_attribute(name);
  if (!a) return nullptr;
  const auto it = table.find(narrow_text(*a));
  if (it == table.end()) return nullptr;
  field = it->second;
  return &it->second;
}

void read_level(const Node& e, const NamedTables& tables, LevelDescription& level) {
  named(e, "board", tables.boards, level.board);
  named(e, "puzzle_map", tables.puzzle_maps, level.puzzle_map);
  read(e, "background", level.background);
  read(e, "flowers_count", level.flowers_count);
  read(e, "flowers_set", level.flowers_set);
  read(e, "skin_size_set", level.skin_size_set);
  read(e, "mode", level.mode);
  read(e, "count", level.count);
  read(e, "percent", level.percent);
  read(e, "turns_to_ill", level.turns_to_ill);
  read(e, "dec_turns", level.dec_turns);
  read(e, "dead_limit", level.dead_limit);
  read(e, "combs", level.combs);
  read(e, "butterfly", level.butterfly);
  read(e, "ill", level.ill);
  read(e, "grass", level.grass);
  read(e, "fairy_type", level.fairy_type);
  read(e, "shoot", level.shoot);
  read(e, "time", level.time);
  read(e, "deny_local_bonus", level.deny_local_bonus);
  read(e, "board_dim", level.board_dim);
  read(e, "large_selection", level.large_selection);
  // This runs after "combs" is read, so a named comb set always wins. The sum is taken in 64 bits
  // and clamped to the int range; a set {small 3, large 2} gives combs 5.
  if (named(e, "comb_set", tables.comb_sets, level.comb_set)) {
    int64_t total = 0;
    for (const auto& [kind, number] : level.comb_set) total += number;
    level.combs = int(std::clamp<int64_t>(total, INT_MIN, INT_MAX));
  }
}

void read_location(const Node& e, LocationDescription& location) {
  location.name = e.name;
  read(e, "disable", location.disable);
  read(e, "enable", location.enable);
  read(e, "enable_bonuses", location.enable_bonuses);
  read(e, "bonus_prize", location.bonus_prize);
  read(e, "enable_local_bonus", location.enable_local_bonus);
  read(e, "on_all_complete", location.on_all_complete);
  // map is reset to the name and money_prize to 0 before reading. For a repeated location, these
  // two fall back to their defaults unless the later element gives them, while the other
  // attributes keep their earlier values.
  location.map = e.name;
  read(e, "map", location.map);
  location.money_prize = 0;
  read(e, "money_prize", location.money_prize);
  read(e, "enable_mode", location.enable_mode);
}

void read_comb_sets(const Node& list, CombSetTable& table) {
  for (const tindra::xml::NodePtr& element : list.children) {
    // A repeated set name reads into the same map; later attributes overwrite the kinds they
    // repeat.
    std::map<std::string, int>& set = table[element->name];
    for (const Attribute& a : element->attributes) set[a.name()] = a.as_int();
  }
}

}  // namespace

LevelData::LevelData(const std::string& path) : LevelData(path, levels_xml_path()) {}

LevelData::LevelData(const std::string& path, const std::string& file) : path_(path) { load(file); }

void LevelData::load(const std::string& file) {
  tindra::xml::Document document;
  // A missing or incomplete file leaves no locations and the default survival times.
  if (!document.load(file) || !document.complete()) {
    channel::warning().line() << "Level file '" << file << "' cannot be read; no levels."
                              << std::endl;
    return;
  }
  // Without root/boards, no level is read, but the survival times below still are.
  if (const tindra::xml::NodePtr boards = document.find_node("root/boards")) {
    NamedTables tables;
    parse_board_shapes(*boards, tables.boards);
    if (const tindra::xml::NodePtr maps = document.find_node("root/puzzle_maps"))
      parse_puzzle_maps(*maps, tables.puzzle_maps);
    if (const tindra::xml::NodePtr sets = document.find_node("root/comb_sets"))
      read_comb_sets(*sets, tables.comb_sets);
    if (const tindra::xml::NodePtr game = document.find_node(path_)) {
      // The game element's own attributes become the defaults that every level starts from.
      LevelDescription defaults;
      read_level(*game, tables, defaults);
      for (const tindra::xml::NodePtr& element : game->children) {
        // Each location's background defaults to the game's and may be overridden by the location
        // element.
        std::string background = defaults.background;
        read(*element, "background", background);
        // Creates the location or reuses an earlier one of the same name, so duplicate elements
        // add to one level list.
        LocationDescription& location = locations_[element->name];
        read_location(*element, location);
        for (const tindra::xml::NodePtr& level_element : element->children) {
          LevelDescription& level = location.levels.emplace_back(defaults);
          level.location = location.name;
          // The index counts across duplicate location elements: two "forest" elements with 3 and
          // 2 levels give indices 0 to 4.
          level.index = int(location.levels.size()) - 1;
          // These are set before read_level, so the level element's own background still overrides
          // them.
          level.background = background;
          read_level(*level_element, tables, level);
        }
      }
    }
  }
  if (const tindra::xml::NodePtr survival = document.find_node("root/survival_time")) {
    read(*survival, "time", survival_time_);
    // Whole minutes become seconds: enable_min="50" gives 3000.
    if (const Attribute* a = survival->find_attribute("enable_min"))
      survival_enable_time_ = float(a->as_int()) * 60;
  }
}

const LocationDescription& LevelData::location(const std::string& name) const {
  const auto it = locations_.find(name);
  if (it == locations_.end()) raise_game_error("Location not exist");
  return it->second;
}

int LevelData::level_count(const std::string& name) const {
  return int(location(name).levels.size());
}

const LevelDescription& LevelData::level(const std::string& name, int index) const {
  const auto it = locations_.find(name);
  // The negative check comes first, so the size_t conversion cannot wrap a negative index into
  // range.
  if (it == locations_.end() || index < 0 || size_t(index) >= it->second.levels.size())
    raise_game_error("Level not exist");
  return it->second.levels[size_t(index)];
}

}  // namespace vorna::petalis
