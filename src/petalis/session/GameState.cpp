/*
 * Holds one game of one player across its levels: the statistics, the bonus stock and registry,
 * the open locations and their progress, the map position and the running level. The four
 * constructors all end in the first one. Level ownership is split: own_level_ owns the level the
 * game made or adopted, while level_ names whatever level runs, which may belong to the caller.
 * Completing a location applies the lists and prizes in its level data entry. write() and read()
 * walk the same field order and end with the level reference, whose presence flag decides whether
 * a level record follows.
 */
#include "petalis/session/GameState.h"

#include <boost/make_shared.hpp>
#include "petalis/session/GamePaths.h"

#include "petalis/board/Cell.h"
#include "petalis/board/GameHolder.h"
#include "petalis/board/LevelData.h"
#include "petalis/session/GamePaths.h"
#include "petalis/session/GameSession.h"
#include "petalis/session/Level.h"
#include "vorna/stream_operators.h"
#include "vorna/stream_ptr.h"

namespace vorna::petalis {
namespace {

// Heads both the game record and the level reference; reading never checks it.
constexpr int kGameStateVersion = 0;

}  // namespace

// Members start in their declaration order, so listeners_ exists before the statistics register
// themselves in it.
GameState::GameState(const std::string& root, const std::string& name, GameSession* session,
                     const std::string& level_file)
    : root_(root),
      name_(name),
      path_(root + "/" + name),
      level_file_(level_file),
      session_(session),
      stat_(std::make_unique<GameStat>(*this)),
      holder_(boost::make_shared<GameHolder>(this)),
      local_bonuses_(std::make_unique<LocalBonusGenerator>(*this, level_file)) {}

// Without a named level file, the game uses the one levels_xml_path() gives.
GameState::GameState(const std::string& root, const std::string& name, GameSession* session)
    : GameState(root, name, session, levels_xml_path()) {}

GameState::GameState(const std::string& name) : GameState("root", name, nullptr) {}

GameState::GameState(const std::string& name, const std::string& level_file)
    : GameState("root", name, nullptr, level_file) {}

GameState::~GameState() {
  // The level's listeners leave the list before the statistics do.
  own_level_.reset();
  level_ = nullptr;
}

// The data is rebuilt whenever path_ no longer matches it, for instance after read() has replaced
// path_.
LevelData& GameState::level_data() {
  if (!level_data_ || level_data_->path() != path_)
    level_data_ = std::make_unique<LevelData>(path_, level_file_);
  return *level_data_;
}

void GameState::set_current_level(Level* level) {
  // The owned level goes first; a level the caller passes in is never deleted here.
  own_level_.reset();
  level_ = level;
}

void GameState::set_current_level(std::unique_ptr<Level> level) {
  own_level_ = std::move(level);
  level_ = own_level_.get();
}

bool GameState::start_level(const std::string& location, int index) {
  // The old level is dropped before creation, so on a false return the game has no level at all.
  drop_level();
  own_level_ = Level::create(*this, location, index);
  level_ = own_level_.get();
  if (level_) level_->init();
  return level_ != nullptr;
}

void GameState::drop_level() {
  // The level leaves the game before it is destroyed, so nothing it calls on the way out finds
  // it half gone.
  level_ = nullptr;
  own_level_.reset();
}

void GameState::update(float seconds) {
  // While paused, neither the level nor the play clock advances.
  if (paused_) return;
  if (level_) level_->update(seconds);
  stat_->add_time(seconds);
}

void GameState::close_location(const std::string& name) {
  if (name == "all")
    open_.clear();
  else
    open_.erase(name);
}

int GameState::location_progress(const std::string& name) const {
  const auto it = progress_.find(name);
  // Looks up without inserting, unlike advance_location, so asking never adds a location to the
  // progress map.
  return it == progress_.end() ? 0 : it->second;
}

// The order matters: the location and its disable list close before the enable list opens, so a
// name in both lists ends open. Pending opens wait for open_pending_locations. Bonus names the
// registry lacks are still enabled but get no fraction or prize. Without a session, no mode is
// enabled and nothing is saved.
void GameState::complete_location(const std::string& name) {
  const LocationDescription& location = level_data().location(name);
  close_location(name);
  for (const std::string& n : location.disable) close_location(n);
  for (const std::string& n : location.enable) open_location(n);
  pending_.insert(pending_.end(), location.on_all_complete.begin(), location.on_all_complete.end());
  for (const std::string& n : location.enable_bonuses) {
    registry_.enable(n);
    if (const boost::shared_ptr<Bonus> bonus = registry_.prototype(n))
      bonuses_.set_fraction(*bonus, 0);
  }
  if (!location.enable_bonuses.empty()) new_bonus_ = true;
  // The prize adds to the gold already held rather than replacing it.
  if (location.money_prize != 0) stat_->set_gold(stat_->gold() + location.money_prize);
  for (const std::string& n : location.bonus_prize)
    if (const boost::shared_ptr<Bonus> bonus = registry_.prototype(n))
      bonuses_.add_count(*bonus, 1);
  if (!location.enable_mode.empty() && session_) session_->enable_mode(location.enable_mode);
  for (const std::string& n : location.enable_local_bonus) enable_local_bonus(n);
  if (session_) session_->save();
}

bool GameState::open_pending_locations() {
  if (pending_.empty()) return false;
  // Opening goes into a set, so a location pending twice is opened once.
  for (const std::string& n : pending_) open_location(n);
  pending_.clear();
  return true;
}

bool GameState::butterfly_gathered(int points) {
  // Without a running level nothing is counted, and the caller gets false.
  if (!level_) return false;
  level_->stat().add_points(points);
  stat_->add_points(points);
  level_->stat().inc_butterflies();
  return true;
}

const CellPictures* GameState::level_pictures() const {
  return level_ ? &level_->cell_pictures() : nullptr;
}

bool GameState::is_bonus_enabled(const std::string& name) const {
  // The registry wins: a registry bonus that is disabled stays refused even in survival.
  if (registry_.has(name)) return registry_.is_enabled(name);
  if (name_ == "survival") return true;
  if (!level_) return false;
  return enabled_local_bonuses_.count(name) != 0 &&
         level_->description().deny_local_bonus.count(name) == 0;
}

void GameState::write(io::OStream& out) const {
  // The order here is the record layout, and read() takes the fields in the same order.
  out << kGameStateVersion << holder_ << root_ << name_ << path_ << open_;
  stat_->write(out);
  bonuses_.write(out);
  registry_.write(out);
  out << progress_ << map_position_ << new_bonus_ << enabled_local_bonuses_ << pending_;
  write_level_ref(out);
}

void GameState::read(io::IStream& in) {
  int version = 0;
  boost::shared_ptr<GameHolder> holder;
  in >> version >> holder;
  // Up to here nothing has changed; a failed start leaves the game untouched.
  if (!in.ok()) return;
  if (!holder) {
    fail_record(in, "Game: no holder.");
    return;
  }
  // The combs read later refer to this holder; it points at this game from now on.
  holder->set_state(this);
  holder_ = holder;
  in >> root_ >> name_ >> path_ >> open_;
  stat_->read(in);
  bonuses_.read(in);
  registry_.read(in);
  in >> progress_ >> map_position_ >> new_bonus_ >> enabled_local_bonuses_ >> pending_;
  read_level_ref(in);
}

void GameState::write_level_ref(io::OStream& out) const {
  // The level reference has its own version and presence flag, so a game between levels stores no
  // level record.
  out << kGameStateVersion << (level_ != nullptr);
  if (!level_) return;
  out << level_->location_name() << level_->index();
  level_->write(out);
}

void GameState::read_level_ref(io::IStream& in) {
  int version = 0;
  bool present = false;
  in >> version >> present;
  if (!in.ok()) return;
  // The old level is dropped once the flag is read, so any later failure leaves the game with no
  // level.
  drop_level();
  if (!present) return;
  std::string location;
  int index = 0;
  in >> location >> index;
  if (!in.ok()) return;
  std::unique_ptr<Level> level;
  // The location is checked against the level data first, so an unknown name fails the record
  // instead of raising from Level::create.
  if (level_data().locations().count(location) != 0) level = Level::create(*this, location, index);
  if (!level) {
    fail_record(in, "Game: no level " + std::to_string(index) + " of the location '" + location +
                        "' in this game.");
    return;
  }
  // The level is adopted only after its own record reads whole.
  level->read(in);
  if (!in.ok()) return;
  own_level_ = std::move(level);
  level_ = own_level_.get();
}

}  // namespace vorna::petalis
