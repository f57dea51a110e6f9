/*
 * Holds the current user's saved game in memory and maps each game name to a file in the slot's
 * folder. reset builds a fresh state, and load resets and then fills it from the file through
 * read_player_file, keeping it only when the read fully succeeds. save writes and remove deletes
 * the file of the held name, and clear drops the game without touching any file.
 */
#include "petalis/session/GameFileSlot.h"

#include <boost/make_shared.hpp>

#include "petalis/session/GameState.h"
#include "petalis/session/PlayerFile.h"
#include "petalis/session/PlayerNotices.h"
#include "platform/File.h"
#include "vorna/Log.h"

namespace vorna::petalis {

GameFileSlot::GameFileSlot(const std::string& folder, GameSession* session)
    : folder_(folder), session_(session) {}

bool GameFileSlot::exists(const std::string& name) const {
  return platform::path_exists(path(folder_, name));
}

void GameFileSlot::reset(const std::string& name) {
  name_ = name;
  // The slot's share is released before the new state is built, so the old game goes first unless
  // a caller still shares it.
  game_.reset();
  game_ = boost::make_shared<GameState>("root", name, session_);
}

bool GameFileSlot::load(const std::string& name) {
  // load always starts from a fresh game of that name, so nothing of the previously held game
  // survives a failed read.
  reset(name);
  std::string aside;
  const PlayerFileRead result = read_player_file(
      path(folder_, name), "saved game", [this](io::IStream& in) { game_->read(in); }, &aside);
  if (result == PlayerFileRead::damaged && !aside.empty())
    player_notices().note_game_set_aside(aside);
  // Any result other than loaded drops both the game and the name, so has_state then answers
  // false.
  if (result != PlayerFileRead::loaded) clear();
  return has_state();
}

bool GameFileSlot::save() {
  // Having nothing to write counts as success.
  if (!game_ || !game_->savable()) return true;
  const GameState& game = *game_;
  return write_player_file(path(folder_, name_), [&game](io::OStream& out) { game.write(out); });
}

void GameFileSlot::clear() {
  name_.clear();
  game_.reset();
}

void GameFileSlot::remove() {
  if (!name_.empty()) {
    const std::string file = path(folder_, name_);
    if (platform::path_exists(file) && !platform::delete_file(file))
      channel::io_warning().line()
          << "The saved game '" << file << "' could not be deleted." << std::endl;
  }
  clear();
}

}  // namespace vorna::petalis
