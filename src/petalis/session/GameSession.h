#pragma once
// The game session: the user's games and the screens it opens. So far only what the board
// needs: the level screen while a level runs, and the process's running session.
namespace vorna::petalis {

class GameScreen;

class GameSession {
 public:
  // The running session (none before one is made, or in tests that make none).
  static GameSession* current();
  static void set_current(GameSession* session);

  // The level screen while a level runs; none otherwise.
  GameScreen* game_screen() const { return game_screen_; }
  void set_game_screen(GameScreen* screen) { game_screen_ = screen; }

 private:
  GameScreen* game_screen_ = nullptr;
};

}  // namespace vorna::petalis
