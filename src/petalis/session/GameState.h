#pragma once
// One game of one player: adventure or survival. It owns what outlives a level (the listener
// list, statistics as the first listener, bonus registry, local bonus generator, the open
// locations and the progress in each, the map position, the enabled local bonuses) and the
// running level, and it is what a game file holds.
//
// Record: int32 version (written 0, ignored); the game's holder (an object reference: the
// combs of the level refer to it); string root; string name; string path; set of open
// locations; the statistics; the player's bonus stock (Bonuses); the bonus registry (its set of
// enabled bonuses); map of location progress; map position (int32 x, y); bool new bonus; set of
// enabled local bonuses; vector of pending opens; the level reference (int32 version, bool
// present, and when present: string location, int32 index, the level's record). Not stored:
// what the game is given or rebuilds from the level file (the level file's name, the
// session, the listener list, the local bonus generator, the level data), paused and savable.
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <boost/shared_ptr.hpp>

#include "petalis/board/BoardGame.h"
#include "petalis/board/Bonus.h"
#include "petalis/board/BonusRegistry.h"
#include "petalis/board/GameEvents.h"
#include "petalis/board/LocalBonusGenerator.h"
#include "petalis/session/GameStat.h"
#include "vorna/math/Vector2.h"
#include "vorna/stream.h"

namespace vorna::petalis {

class GameHolder;
class GameSession;
class Level;
class LevelData;

class GameState : public BoardGame {
 public:
  // A game of the name ("adventure" or "survival") under the property root ("root"); its path
  // root + "/" + name is the game's element of the level file (the game's level file unless
  // another is given).
  GameState(const std::string& root, const std::string& name, GameSession* session,
            const std::string& level_file);
  GameState(const std::string& root, const std::string& name, GameSession* session);
  // A game under "root" without a session.
  explicit GameState(const std::string& name);
  GameState(const std::string& name, const std::string& level_file);
  ~GameState() override;
  GameState(const GameState&) = delete;
  GameState& operator=(const GameState&) = delete;

  const std::string& root() const { return root_; }
  const std::string& name() const { return name_; }
  const std::string& path() const { return path_; }
  GameSession* session() const { return session_; }
  GameEventsListenerList& listeners() override { return listeners_; }
  GameStat& stat() { return *stat_; }
  const GameStat& stat() const { return *stat_; }
  BonusRegistry& bonus_registry() { return registry_; }
  // The player's stock of bonuses.
  Bonuses& bonuses() { return bonuses_; }
  // The game's holder, pointing back at this game state.
  const boost::shared_ptr<GameHolder>& holder() const { return holder_; }
  LocalBonusGenerator& local_bonus_generator() { return *local_bonuses_; }
  // The level data of this game, read from the level file on first use.
  LevelData& level_data();

  // The running level; none between levels.
  Level* current_level() const { return level_; }
  // Runs a level that the caller owns (tests of the board); the game's own level is dropped.
  void set_current_level(Level* level);
  // Runs a level made elsewhere that the game then owns, as its own.
  void set_current_level(std::unique_ptr<Level> level);
  // Replaces the level by the one of that location and index (initialised); false, with no
  // level, when they give none. An unknown location raises "Location not exist".
  bool start_level(const std::string& location, int index);
  // Destroys the running level.
  void drop_level();

  // Nothing while paused; else the level's update, then the play time.
  void update(float seconds);
  void set_paused(bool paused) { paused_ = paused; }
  void resume() { paused_ = false; }
  bool paused() const { return paused_; }
  void set_savable(bool savable) { savable_ = savable; }
  bool savable() const { return savable_; }
  void set_new_bonus() { new_bonus_ = true; }
  bool new_bonus() const { return new_bonus_; }

  bool is_location_open(const std::string& name) const { return open_.count(name) != 0; }
  void open_location(const std::string& name) { open_.insert(name); }
  // "all" closes every location.
  void close_location(const std::string& name);
  const std::set<std::string>& open_locations() const { return open_; }
  // Levels won in the location; 0 for one never played.
  int location_progress(const std::string& name) const;
  void advance_location(const std::string& name) { ++progress_[name]; }
  // Closes the location, applies its lists and prizes, and has the session save.
  void complete_location(const std::string& name);
  // Opens the locations that completed locations left pending; false when none were.
  bool open_pending_locations();
  const std::vector<std::string>& pending_opens() const { return pending_; }

  void set_map_position(const math::Point2<int>& position) { map_position_ = position; }
  const math::Point2<int>& map_position() const { return map_position_; }

  void enable_local_bonus(const std::string& name) { enabled_local_bonuses_.insert(name); }
  std::set<std::string>& enabled_local_bonuses() { return enabled_local_bonuses_; }

  // A player bonus the registry knows follows the registry's enabled flag; any other name is
  // allowed in the survival game, refused without a running level, and otherwise allowed when
  // the game enabled it and the running level does not deny it.
  bool is_bonus_enabled(const std::string& name) const override;
  bool butterfly_gathered(int points) override;
  // The running level's cell skin.
  const CellPictures* level_pictures() const override;

  void write(io::OStream& out) const;
  // Reads a game record over this game; a failure raises or fails the stream, and what was
  // read before it may have changed the game (the slot then drops the game).
  void read(io::IStream& in);

 private:
  void write_level_ref(io::OStream& out) const;
  void read_level_ref(io::IStream& in);

  std::string root_;
  std::string name_;
  std::string path_;
  std::string level_file_;
  GameSession* session_ = nullptr;
  GameEventsListenerList listeners_;
  std::unique_ptr<GameStat> stat_;
  boost::shared_ptr<GameHolder> holder_;
  BonusRegistry registry_;
  Bonuses bonuses_;
  std::unique_ptr<LocalBonusGenerator> local_bonuses_;
  std::unique_ptr<LevelData> level_data_;
  std::unique_ptr<Level> own_level_;
  Level* level_ = nullptr;
  math::Point2<int> map_position_{0, 0};
  bool paused_ = false;
  bool savable_ = true;
  bool new_bonus_ = false;
  std::vector<std::string> pending_;
  std::set<std::string> open_;
  std::map<std::string, int> progress_;
  std::set<std::string> enabled_local_bonuses_;
};

}  // namespace vorna::petalis
