#pragma once
// What the player is told about the players' files. The session notes here, while it reads and
// writes them, what the player must hear; the game shows every note once, as one of its message
// boxes (GameSession::show_player_notices). The notes:
//   - a file that exists but may not be opened (its permissions, ...): named once; the file is
//     left where it is, and nothing is written over it for the rest of the run;
//   - a saved game that could not be read when the player continued it, and was set aside;
//   - progress that could not be saved (a full disk, a folder that may not be written): once a
//     run, whatever failed after.
// Main thread only.
#include <set>
#include <string>
#include <vector>

namespace vorna::petalis {

struct PlayerNotice {
  enum class Kind { unreadable_file, game_set_aside, not_saved };
  Kind kind = Kind::not_saved;
  std::string file;    // the file concerned; for game_set_aside the copy set aside
  std::string reason;  // the system's words (unreadable_file, not_saved)
};

class PlayerNotices {
 public:
  // A file that exists but cannot be opened: from now on it is not written over.
  void note_unreadable(const std::string& path, const std::string& reason);
  bool is_unreadable(const std::string& path) const { return unreadable_.count(path) != 0; }
  void note_game_set_aside(const std::string& aside);
  void note_not_saved(const std::string& path, const std::string& reason);

  // The notes not taken yet, oldest first; they leave the list.
  std::vector<PlayerNotice> take();
  bool has_notes() const { return !pending_.empty(); }
  // A new run: nothing noted, no file held unreadable.
  void reset();

 private:
  std::vector<PlayerNotice> pending_;
  std::set<std::string> unreadable_;
  bool not_saved_told_ = false;
};

// The run's notes; they outlive every other static, so a file saved at exit still finds them.
PlayerNotices& player_notices();

}  // namespace vorna::petalis
