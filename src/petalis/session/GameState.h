#pragma once
// One game: adventure or survival. It owns the game's listener list, statistics (the first
// listener of the game), bonus registry, local bonus generator and enabled local bonuses, and
// knows its running level.
#include <memory>
#include <set>
#include <string>

#include <boost/shared_ptr.hpp>

#include "petalis/board/Bonus.h"
#include "petalis/board/BonusRegistry.h"
#include "petalis/board/GameEvents.h"
#include "petalis/board/LocalBonusGenerator.h"
#include "petalis/session/GameStat.h"

namespace vorna::petalis {

class GameHolder;
class Level;

class GameState {
 public:
  // A game of the name ("adventure" or "survival"); its local bonus table is read from the
  // level file given (the game's level file by default).
  explicit GameState(const std::string& name);
  GameState(const std::string& name, const std::string& level_file);
  virtual ~GameState();

  const std::string& name() const { return name_; }
  GameEventsListenerList& listeners() { return listeners_; }
  GameStat& stat() { return *stat_; }
  BonusRegistry& bonus_registry() { return registry_; }
  // The player's stock of bonuses.
  Bonuses& bonuses() { return bonuses_; }
  // The game's holder, pointing back at this game state.
  const boost::shared_ptr<GameHolder>& holder() const { return holder_; }
  LocalBonusGenerator& local_bonus_generator() { return *local_bonuses_; }

  // The running level (not owned); none between levels.
  Level* current_level() const { return level_; }
  void set_current_level(Level* level) { level_ = level; }

  // The local bonuses the completed locations enabled.
  std::set<std::string>& enabled_local_bonuses() { return enabled_local_bonuses_; }

  // A player bonus the registry knows follows the registry's enabled flag; any other name is
  // allowed in the survival game, refused without a running level, and otherwise allowed when
  // the game enabled it and the running level does not deny it.
  bool is_bonus_enabled(const std::string& name) const;

 private:
  std::string name_;
  GameEventsListenerList listeners_;
  std::unique_ptr<GameStat> stat_;
  boost::shared_ptr<GameHolder> holder_;
  BonusRegistry registry_;
  Bonuses bonuses_;
  std::unique_ptr<LocalBonusGenerator> local_bonuses_;
  std::set<std::string> enabled_local_bonuses_;
  Level* level_ = nullptr;
};

}  // namespace vorna::petalis
