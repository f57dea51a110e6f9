#pragma once
// What the session shows of its flow: the question whether to continue a saved game, the map of
// the game being played, the score of an ended game and the notes about the players' files. The
// game's screens answer for them; the game installs their maker at start-up. A session made over
// a bare screen stack has none, and plays without these screens.
#include <memory>
#include <string>

#include "vorna/math/Vector2.h"
#include "vorna/tindra/BasicScreen.h"

namespace vorna::screens {
class Screen;
class ScreenSystem;
}  // namespace vorna::screens

namespace vorna::petalis {

class App;
class GameSession;
class GlobalMapScreen;
class MessageScreen;
class NewOrContinueGameScreen;

class SessionScreens {
 public:
  virtual ~SessionScreens() = default;

  // The game's screen stack.
  virtual screens::ScreenSystem& screen_system() = 0;

  // Asks the player whether to continue the saved game of the kind; the answer goes to the
  // session's on_new_or_continue.
  virtual void ask_new_or_continue(bool survival) = 0;
  virtual NewOrContinueGameScreen* prompt_screen() const = 0;

  // The map of the game: made anew and pushed, or let go.
  virtual void open_map() = 0;
  virtual void close_map() = 0;
  virtual GlobalMapScreen* map_screen() const = 0;
  virtual void set_map_visible(bool visible) = 0;
  virtual math::Point2<int> map_position() const = 0;
  virtual void set_map_position(const math::Point2<int>& position) = 0;
  // The map walks to the location; announces a mode newly unlocked.
  virtual void go_to_location(const std::string& location, bool flag) = 0;
  virtual void announce_mode(const std::string& mode) = 0;

  // The score screen of an ended game: its mode, its place in the table (-1 when it did not make
  // it) and its score.
  virtual std::unique_ptr<tindra::BasicScreen> score_screen(const std::string& mode, int rank,
                                                            int score) = 0;

  // A message box with an OK button over the screens; the one shown before is let go.
  virtual void show_notice(const std::wstring& text) = 0;
  // The message box while it is on the stack (or about to be); let go once it has been closed.
  virtual MessageScreen* notice_screen() const = 0;
  virtual bool notice_open() = 0;
  // The text of a note about the players' files, from the skin.
  virtual std::wstring notice_text(const char* key, const std::string& file,
                                   const std::string& reason) = 0;
};

// The maker of the game's session screens.
class SessionScreensMaker {
 public:
  virtual ~SessionScreensMaker() = default;
  virtual std::unique_ptr<SessionScreens> make(GameSession& session, App& app) = 0;

  // The installed maker, or none; not owned.
  static SessionScreensMaker* installed();
  static void install(SessionScreensMaker* maker);
};

}  // namespace vorna::petalis
