/*
 * Implements the game's screen hooks for a session. Each method builds, forwards to or drops one
 * screen that this object owns, and new screens are pushed onto the application's screen system.
 * The question screen, the map and the notice each sit in their own unique_ptr, so a new request
 * of one kind replaces the earlier one, and map calls do nothing while no map is open.
 * install_for_game registers a static maker that builds this class for a session.
 */
#include "petalis/screens/GameSessionScreens.h"

#include <algorithm>
#include <vector>

#include "petalis/App.h"
#include "petalis/map/GlobalMapScreen.h"
#include "petalis/screens/HighScoresScreen.h"
#include "petalis/screens/MessageScreens.h"
#include "petalis/session/GameSession.h"
#include "platform/Text.h"
#include "vorna/tindra/gui/Skin.h"

namespace vorna::petalis {

GameSessionScreens::GameSessionScreens(GameSession& session, App& app)
    : session_(&session), app_(&app) {}

// Releases the screens in declaration order, prompt first, which is the reverse of the order
// implicit member destruction would use.
GameSessionScreens::~GameSessionScreens() {
  prompt_.reset();
  map_.reset();
  notice_.reset();
}

screens::ScreenSystem& GameSessionScreens::screen_system() { return app_->screen_system(); }

void GameSessionScreens::ask_new_or_continue(bool survival) {
  // The callback captures the session pointer and the mode flag rather than this object, and it
  // passes the result enum on as an int.
  GameSession* session = session_;
  prompt_ = std::make_unique<NewOrContinueGameScreen>(
      *app_, [session, survival](NewOrContinueGameScreen::Result result) {
        session->on_new_or_continue(int(result), survival);
      });
  app_->screen_system().push_modal_screen(prompt_.get());
}

void GameSessionScreens::open_map() {
  // The old map is destroyed before its replacement is built, so two GlobalMapScreens never exist
  // at once.
  map_.reset();
  map_ = std::make_unique<GlobalMapScreen>(session_);
  app_->screen_system().push_screen(map_.get());
}

// Only destroys the map object; nothing here pops it from the screen system.
void GameSessionScreens::close_map() { map_.reset(); }

void GameSessionScreens::set_map_visible(bool visible) {
  if (map_) map_->set_visible(visible);
}

math::Point2<int> GameSessionScreens::map_position() const {
  // With no map open, the position reads as the origin (0, 0).
  return map_ ? map_->get_map_position() : math::Point2<int>{0, 0};
}

void GameSessionScreens::set_map_position(const math::Point2<int>& position) {
  if (map_) map_->set_map_position(position);
}

void GameSessionScreens::go_to_location(const std::string& location, bool flag) {
  if (map_) map_->set_pending_location(location, flag);
}

void GameSessionScreens::announce_mode(const std::string& mode) {
  if (map_) map_->set_map_event(mode);
}

std::unique_ptr<tindra::BasicScreen> GameSessionScreens::score_screen(const std::string& mode,
                                                                      int rank, int score) {
  return std::make_unique<HighScoresScreen>(*app_, mode, rank, score);
}

void GameSessionScreens::show_notice(const std::wstring& text) {
  // A notice with a single OK button and no callback; any earlier notice is destroyed when the
  // pointer is replaced.
  notice_ = std::make_unique<MessageScreen>(*app_, MessageScreen::ok_button, text, nullptr);
  app_->screen_system().push_modal_screen(notice_.get());
}

bool GameSessionScreens::notice_open() {
  if (!notice_) return false;
  // Looks at the stack as it will be once queued commands have run, so a notice whose pop is
  // already queued counts as closed and is dropped, and later calls return false without
  // searching.
  const std::vector<screens::Screen*> after = app_->screen_system().stack_after_commands();
  if (std::find(after.begin(), after.end(), notice_.get()) != after.end()) return true;
  notice_.reset();
  return false;
}

std::wstring GameSessionScreens::notice_text(const char* key, const std::string& file,
                                             const std::string& reason) {
  // A path too long for the box is cut in its middle, so that what the note says after it
  // stays in the box.
  const std::wstring reason_text = platform::utf8_to_wide(reason);
  // fit_text gets a builder that formats the skin text for a given path. The reason is converted
  // once and captured by reference, which holds because the call returns before reason_text goes
  // out of scope.
  return MessageScreen::fit_text(
      [key, &reason_text](const std::wstring& path) {
        return tindra::skin()->get_text(key, {{L"%file%", path}, {L"%reason%", reason_text}});
      },
      platform::utf8_to_wide(file));
}

namespace {

class GameSessionScreensMaker : public SessionScreensMaker {
 public:
  std::unique_ptr<SessionScreens> make(GameSession& session, App& app) override {
    return std::make_unique<GameSessionScreens>(session, app);
  }
};

}  // namespace

void GameSessionScreens::install_for_game() {
  // The function-local static lives until program exit, so every call installs the address of the
  // same maker.
  static GameSessionScreensMaker maker;
  SessionScreensMaker::install(&maker);
}

}  // namespace vorna::petalis
