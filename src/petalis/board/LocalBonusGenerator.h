#pragma once
// The bonus an arriving flower carries, drawn by weight from the level file's table
// "root/bonuses": each attribute names a bonus ("none" for no bonus) and its weight. The
// language property file may override a weight at "root/bonuses/" + name, property
// "probability"; the weights follow later changes of those properties too.
//
// Only the entries the game allows (BoardGame::is_bonus_enabled) take part in a draw, plus
// "none" always: a bonus that is not allowed leaves its weight out of the total instead of
// turning into "none".
#include <set>
#include <string>
#include <vector>

#include <boost/shared_ptr.hpp>

namespace vorna::tindra {
class TindraPropertyHolder;
}

namespace vorna::petalis {

class BoardGame;

// The property path of a local bonus: "root/bonuses/" + name.
std::string local_bonus_path(const std::string& name);

class LocalBonusGenerator {
 public:
  struct BonusData {
    std::string name;  // empty for "none"
    float probability = 0;
    boost::shared_ptr<tindra::TindraPropertyHolder> holder;
  };

  // Reads the table of the level file (the game's level file by default). No file, a file
  // that does not parse completely, or no "root/bonuses" element gives an empty table.
  explicit LocalBonusGenerator(BoardGame& game);
  LocalBonusGenerator(BoardGame& game, const std::string& level_file);
  ~LocalBonusGenerator();

  // The chosen bonus name, or empty for none. One draw, r = total x rand_float(); the entry
  // whose interval [sum before, sum before + weight) holds r wins, in name order. r equal to
  // the total gives no bonus.
  std::string pick() const;

  const std::vector<boost::shared_ptr<BonusData>>& entries() const { return entries_; }
  const std::set<std::string>& names() const { return names_; }

 private:
  BoardGame* game_;
  std::vector<boost::shared_ptr<BonusData>> entries_;
  std::set<std::string> names_;
};

}  // namespace vorna::petalis
