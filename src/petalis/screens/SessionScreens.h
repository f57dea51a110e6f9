#pragma once
// The screens the game session opens: the global map of a game (the new-or-continue prompt is
// in MessageScreens.h, the high-score tables in HighScoresScreen.h). The map holds what the
// session gives it; its drawing and input come with the game's screens.
#include <functional>
#include <string>
#include <vector>

#include "vorna/math/Vector2.h"
#include "vorna/screens/ScreenSystem.h"

namespace vorna::petalis {

class GameSession;

class GlobalMapScreen : public screens::Screen {
 public:
  explicit GlobalMapScreen(GameSession& session) : session_(&session) {}

  GameSession& session() const { return *session_; }
  void set_map_position(const math::Point2<int>& position) { position_ = position; }
  const math::Point2<int>& get_map_position() const { return position_; }
  // A location to open when the map next shows.
  void open_location_on_show(const std::string& location, bool flag) {
    open_on_show_ = location;
    open_flag_ = flag;
  }
  const std::string& location_to_open() const { return open_on_show_; }
  bool open_flag() const { return open_flag_; }
  // A mode whose enabling the map announces when it shows.
  void announce_mode(const std::string& mode) { announced_.push_back(mode); }
  const std::vector<std::string>& announced_modes() const { return announced_; }
  void set_visible(bool visible) { visible_ = visible; }
  bool visible() const { return visible_; }

 private:
  GameSession* session_;
  math::Point2<int> position_{0, 0};
  std::string open_on_show_;
  bool open_flag_ = false;
  std::vector<std::string> announced_;
  bool visible_ = true;
};

}  // namespace vorna::petalis
