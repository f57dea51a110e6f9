#pragma once
// The player and the games: the users, the current user with that user's saved games, and the
// map of the game being played. It starts new adventures and survival games or continues saved
// ones, saves, ends games and records their scores in the high-score tables.
//
// The game names "adventure" and "survival" name the game files, the game states and the
// high-score tables. A game's score is its total points + 5 x its total gold.
#include <memory>
#include <string>

#include <boost/shared_ptr.hpp>

#include "vorna/tindra/BasicScreen.h"

namespace vorna::screens {
class ScreenSystem;
class Screen;
}  // namespace vorna::screens

namespace vorna::petalis {

class App;
class GameFileSlot;
class GameScreen;
class GameState;
class GlobalMapScreen;
class HighScoresScreen;
class Level;
class MessageScreen;
class NewOrContinueGameScreen;
class User;
class UsersManager;

class GameSession {
 public:
  // The result of the last ended game, for the main menu's score screen.
  struct Result {
    std::string mode;
    int score = 0;
    int rank = -1;  // the place in the table, -1 when it did not make it
  };

  // The screens go to the screen system (none: they are made but not shown); the users are
  // read from the profiles folder when first asked for. The game's session starts a run of the
  // notes about the players' files.
  explicit GameSession(screens::ScreenSystem* screens = nullptr);
  // The game's session: its screens (SessionScreens.h, from the installed maker) go to the
  // application's screen stack. Raises a game error when no maker is installed.
  explicit GameSession(App& app);
  // Saves, then lets everything go.
  ~GameSession();
  GameSession(const GameSession&) = delete;
  GameSession& operator=(const GameSession&) = delete;

  // The current user (or none); the game slot follows the user's folder.
  void set_user(const boost::shared_ptr<User>& user);
  const boost::shared_ptr<User>& current_user() const;
  UsersManager& users();
  screens::ScreenSystem* screen_system() const;
  // The game's application; null for a session made over a bare screen stack.
  App* app() const;

  GameFileSlot* slot() const;
  // The held game, or none.
  GameState* game_state() const;
  bool has_game() const;
  Level* current_level() const;
  GlobalMapScreen* map_screen() const;
  NewOrContinueGameScreen* prompt_screen() const;

  // The main menu's play and survival buttons: with a saved game of that name the player is
  // asked whether to continue it; else a new game starts. Nothing without a user.
  void start_adventure();
  void start_survival();
  // The prompt's answer for a starter: 0 new game, 1 continue, 2 nothing; any other value
  // raises "Unknown new or continue game result".
  void on_new_or_continue(int result, bool survival);

  // Writes the user and the game, then records the running score as the user's current entry.
  void save();
  // Records the final score (last result) and deletes the game.
  void end_game();
  // Lets the map and the game go; the game file stays.
  void close_game();
  // Deletes the game's file and lets the game go.
  void delete_game();

  void go_to_location(const std::string& location, bool flag);
  // Unlocks a mode for the current user; a new one is announced by the map.
  void enable_mode(const std::string& mode);
  // The score screen of the last ended game (forgotten then), or none; a session without the
  // game's application forgets the result and answers none.
  std::unique_ptr<tindra::BasicScreen> make_score_screen();
  const std::shared_ptr<Result>& last_result() const;

  // Shows the next note about the players' files (PlayerNotices.h) as a message box over the
  // screens, once the one shown before has been answered; the application calls it in every
  // update. Nothing for a session without the game's application, or while no screen is shown
  // (the game is ending).
  void show_player_notices();
  // The message box showing a note, while it is shown.
  MessageScreen* notice_screen() const;

  void set_return_to_menu(bool flag);
  bool return_to_menu() const;
  void set_game_screen(GameScreen* screen);
  // The level screen playing the current level, once it has started showing; the map makes,
  // holds and pushes it (also for a survival game and a game continued inside a level).
  GameScreen* game_screen() const;

  // The running session (none before one is made, or in tests that make none).
  static GameSession* current();
  static void set_current(GameSession* session);

  // A game's score from its statistics.
  static int score_of(const GameState& game);

 private:
  void start_game(bool survival, bool continue_game);
  void start(bool survival);

  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace vorna::petalis
