#pragma once
// The game's own screens, as the adventure map opens them: the level screen (with its zoom and
// its last picture), the in-game menu without restart and the adventure-complete screen. The
// game's start-up installs them with set_map_screens.
#include <memory>

#include "petalis/map/GlobalMapScreen.h"

namespace vorna::petalis {

class GameMapScreens : public MapScreens {
 public:
  std::shared_ptr<tindra::BasicScreen> make_level_screen(GameSession& session) override;
  AdventureStartLevelPushScreenEffect* zoom_effect(tindra::BasicScreen& level) override;
  boost::shared_ptr<Lark::Image> closing_image(tindra::BasicScreen& level) override;
  std::shared_ptr<tindra::BasicScreen> make_game_menu(GameSession& session) override;
  bool exit_chosen(tindra::BasicScreen& menu) override;
  std::shared_ptr<tindra::BasicScreen> make_adventure_complete(GameSession& session) override;
};

}  // namespace vorna::petalis
