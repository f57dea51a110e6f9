/*
 * Implements the map's screen factory with the game's own screens. Each maker returns null when
 * the session lacks what its screen needs. Each query on an opened screen casts it to its game
 * type and answers empty, null or false when the cast fails.
 */
#include "petalis/screens/GameMapScreens.h"

#include "lark/graphics/MemoryImage.h"
#include "petalis/screens/AdventureCompleteScreen.h"
#include "petalis/screens/GameScreen.h"
#include "petalis/screens/InGameScreens.h"
#include "petalis/session/GameSession.h"

namespace vorna::petalis {

std::shared_ptr<tindra::BasicScreen> GameMapScreens::make_level_screen(GameSession& session) {
  // A level screen needs both the application and a current level.
  if (session.app() == nullptr || session.current_level() == nullptr) return nullptr;
  return std::make_shared<GameScreen>(session);
}

AdventureStartLevelPushScreenEffect* GameMapScreens::zoom_effect(tindra::BasicScreen& level) {
  auto* screen = dynamic_cast<GameScreen*>(&level);
  return screen != nullptr ? &screen->adventure_start_effect() : nullptr;
}

boost::shared_ptr<Lark::Image> GameMapScreens::closing_image(tindra::BasicScreen& level) {
  auto* screen = dynamic_cast<GameScreen*>(&level);
  if (screen == nullptr) return {};
  return screen->last_screen_picture();
}

std::shared_ptr<tindra::BasicScreen> GameMapScreens::make_game_menu(GameSession& session) {
  if (session.app() == nullptr) return nullptr;
  auto menu = std::make_shared<GameMenuScreen>(session);
  // The menu opened from the map offers no restart.
  menu->remove_restart();
  return menu;
}

bool GameMapScreens::exit_chosen(tindra::BasicScreen& menu) {
  auto* game_menu = dynamic_cast<GameMenuScreen*>(&menu);
  return game_menu != nullptr && game_menu->exit_chosen();
}

std::shared_ptr<tindra::BasicScreen> GameMapScreens::make_adventure_complete(GameSession& session) {
  // The complete screen needs a game, because its constructor reads the game's statistics.
  if (session.app() == nullptr || !session.has_game()) return nullptr;
  return std::make_shared<AdventureCompleteScreen>(session);
}

}  // namespace vorna::petalis
