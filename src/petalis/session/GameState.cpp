#include "petalis/session/GameState.h"

#include <boost/make_shared.hpp>
#include "petalis/GamePaths.h"

#include "petalis/board/LevelData.h"
#include "petalis/session/GameHolder.h"
#include "petalis/session/Level.h"

namespace vorna::petalis {

GameState::GameState(const std::string& name) : GameState(name, levels_xml_path()) {}

GameState::GameState(const std::string& name, const std::string& level_file)
    : name_(name),
      stat_(std::make_unique<GameStat>(*this)),
      holder_(boost::make_shared<GameHolder>(this)),
      local_bonuses_(std::make_unique<LocalBonusGenerator>(*this, level_file)) {}

GameState::~GameState() = default;

bool GameState::is_bonus_enabled(const std::string& name) const {
  if (registry_.has(name)) return registry_.is_enabled(name);
  if (name_ == "survival") return true;
  if (!level_) return false;
  return enabled_local_bonuses_.count(name) != 0 &&
         level_->description().deny_local_bonus.count(name) == 0;
}

}  // namespace vorna::petalis
