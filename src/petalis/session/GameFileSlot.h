#pragma once
// The current user's saved games: one file per game name ("adventure", "survival") in the
// user's folder, folder + "/" + name + ".game", holding one game record. The slot holds the
// game being played, shared so that callers still working with it keep it after the slot
// lets it go.
//
// Writing goes through a temporary file renamed over the old one: a failed write is logged,
// noted for the player and keeps both the old file and the game. A file that was read and is
// damaged is renamed aside (".bad"), which the player is told, and the slot holds no game; one
// that cannot be opened stays as it is (PlayerFile.h).
#include <string>

#include <boost/shared_ptr.hpp>

namespace vorna::petalis {

class GameSession;
class GameState;

class GameFileSlot {
 public:
  GameFileSlot(const std::string& folder, GameSession* session);

  static std::string path(const std::string& folder, const std::string& name) {
    return folder + "/" + name + ".game";
  }
  bool exists(const std::string& name) const;
  const std::string& folder() const { return folder_; }
  const std::string& name() const { return name_; }

  const boost::shared_ptr<GameState>& state() const { return game_; }
  bool has_state() const { return game_ != nullptr; }

  // Holds a new game of that name under "root".
  void reset(const std::string& name);
  // Holds the game read from the file of that name; false, without a game, when the file is
  // missing or cannot be read.
  bool load(const std::string& name);
  // Writes the held game unless there is none or it is not savable; false when the write
  // failed.
  bool save();
  // Lets the game go; the file stays.
  void clear();
  // Deletes the file of the held game's name, then clear.
  void remove();

 private:
  std::string folder_;
  GameSession* session_;
  boost::shared_ptr<GameState> game_;
  std::string name_;
};

}  // namespace vorna::petalis
