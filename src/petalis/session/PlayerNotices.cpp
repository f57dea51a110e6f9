/*
 * Collects the notes for the player in arrival order and limits repeats. An unreadable path is
 * noted once per path, a failed save once per run, and a set-aside game every time.
 */
#include "petalis/session/PlayerNotices.h"

#include <utility>

namespace vorna::petalis {

void PlayerNotices::note_unreadable(const std::string& path, const std::string& reason) {
  // insert's second is false for a path already held, so the same file is named only once.
  if (!unreadable_.insert(path).second) return;
  pending_.push_back({PlayerNotice::Kind::unreadable_file, path, reason});
}

void PlayerNotices::note_game_set_aside(const std::string& aside) {
  pending_.push_back({PlayerNotice::Kind::game_set_aside, aside, std::string()});
}

void PlayerNotices::note_not_saved(const std::string& path, const std::string& reason) {
  if (not_saved_told_) return;
  not_saved_told_ = true;
  pending_.push_back({PlayerNotice::Kind::not_saved, path, reason});
}

std::vector<PlayerNotice> PlayerNotices::take() { return std::exchange(pending_, {}); }

void PlayerNotices::reset() {
  pending_.clear();
  unreadable_.clear();
  not_saved_told_ = false;
}

PlayerNotices& player_notices() {
  // Never destroyed: the high-score tables save when the statics are destroyed at exit.
  static auto* notices = new PlayerNotices;
  return *notices;
}

}  // namespace vorna::petalis
