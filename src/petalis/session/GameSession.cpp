#include "petalis/session/GameSession.h"

#include <algorithm>
#include <deque>

#include "petalis/App.h"
#include "petalis/board/GameError.h"
#include "petalis/map/GlobalMapScreen.h"
#include "petalis/screens/HighScoresScreen.h"
#include "petalis/screens/MessageScreens.h"
#include "petalis/session/GameFileSlot.h"
#include "petalis/session/GameState.h"
#include "petalis/session/HighScoresData.h"
#include "petalis/session/Level.h"
#include "petalis/session/PlayerNotices.h"
#include "petalis/session/UsersManager.h"
#include "platform/Text.h"
#include "vorna/tindra/gui/Skin.h"

namespace vorna::petalis {
namespace {

const char* const kAdventure = "adventure";
const char* const kSurvival = "survival";

GameSession*& running_session() {
  static GameSession* session = nullptr;
  return session;
}

}  // namespace

GameSession* GameSession::current() { return running_session(); }

void GameSession::set_current(GameSession* session) { running_session() = session; }

struct GameSession::Impl {
  App* app = nullptr;
  screens::ScreenSystem* screens = nullptr;
  std::unique_ptr<UsersManager> users;
  std::unique_ptr<GameFileSlot> slot;
  std::unique_ptr<GlobalMapScreen> map;
  std::unique_ptr<NewOrContinueGameScreen> prompt;
  boost::shared_ptr<User> user;
  std::shared_ptr<Result> last_result;
  GameScreen* game_screen = nullptr;
  bool return_to_menu = false;
  std::deque<PlayerNotice> notices;
  std::unique_ptr<MessageScreen> notice_screen;
};

GameSession::GameSession(screens::ScreenSystem* screens) : impl_(std::make_unique<Impl>()) {
  impl_->screens = screens;
}

GameSession::~GameSession() {
  if (running_session() == this) running_session() = nullptr;
  save();
  impl_->last_result.reset();
  impl_->user.reset();
  impl_->prompt.reset();
  impl_->map.reset();
  impl_->slot.reset();
  impl_->notice_screen.reset();
}

void GameSession::set_user(const boost::shared_ptr<User>& user) {
  impl_->user = user;
  impl_->slot.reset();
  if (user) impl_->slot = std::make_unique<GameFileSlot>(user->folder(), this);
}

const boost::shared_ptr<User>& GameSession::current_user() const { return impl_->user; }
UsersManager& GameSession::users() {
  if (!impl_->users) impl_->users = std::make_unique<UsersManager>();
  return *impl_->users;
}
GameSession::GameSession(App& app) : GameSession(&app.screen_system()) {
  impl_->app = &app;
  player_notices().reset();
}

screens::ScreenSystem* GameSession::screen_system() const { return impl_->screens; }
App* GameSession::app() const { return impl_->app; }
GameFileSlot* GameSession::slot() const { return impl_->slot.get(); }

GameState* GameSession::game_state() const {
  return impl_->slot ? impl_->slot->state().get() : nullptr;
}

bool GameSession::has_game() const { return game_state() != nullptr; }

Level* GameSession::current_level() const {
  const GameState* game = game_state();
  return game ? game->current_level() : nullptr;
}

GlobalMapScreen* GameSession::map_screen() const { return impl_->map.get(); }
NewOrContinueGameScreen* GameSession::prompt_screen() const { return impl_->prompt.get(); }

void GameSession::start_adventure() { start(false); }
void GameSession::start_survival() { start(true); }

void GameSession::start(bool survival) {
  if (!impl_->slot) return;
  if (impl_->slot->exists(survival ? kSurvival : kAdventure)) {
    // The player is asked on the game's screens; a session over a bare stack has none to ask
    // with and leaves the answer to on_new_or_continue.
    if (impl_->app == nullptr) return;
    impl_->prompt = std::make_unique<NewOrContinueGameScreen>(
        *impl_->app, [this, survival](NewOrContinueGameScreen::Result result) {
          on_new_or_continue(int(result), survival);
        });
    impl_->screens->push_modal_screen(impl_->prompt.get());
    return;
  }
  start_game(survival, false);
}

void GameSession::on_new_or_continue(int result, bool survival) {
  switch (result) {
    case NewOrContinueGameScreen::new_game: start_game(survival, false); return;
    case NewOrContinueGameScreen::continue_game: start_game(survival, true); return;
    case NewOrContinueGameScreen::cancel: return;
    default: raise_game_error("Unknown new or continue game result");
  }
}

void GameSession::start_game(bool survival, bool continue_game) {
  if (!impl_->slot) return;
  const char* name = survival ? kSurvival : kAdventure;
  // The map is a screen of the game: a session over a bare stack plays without one.
  auto push_map = [this] {
    impl_->map.reset();
    if (impl_->app == nullptr) return;
    impl_->map = std::make_unique<GlobalMapScreen>(this);
    impl_->screens->push_screen(impl_->map.get());
  };
  if (!continue_game) {
    if (impl_->user) HighScoresData::get(name).clear_current(impl_->user->name());
    impl_->slot->reset(name);
    push_map();
    if (survival) {
      impl_->slot->state()->start_level("survival", 0);
    } else {
      impl_->slot->state()->open_location("prehistory");
      go_to_location("prehistory", false);
    }
  } else if (impl_->slot->load(name)) {
    push_map();
    if (!survival && impl_->map) impl_->map->set_map_position(impl_->slot->state()->map_position());
  }
  if (impl_->map) impl_->map->set_visible(!survival);
}

void GameSession::save() {
  if (!impl_->user) return;
  users().save_user(*impl_->user);
  GameState* game = game_state();
  if (impl_->map && game) game->set_map_position(impl_->map->get_map_position());
  impl_->slot->save();
  if (!game) return;
  if (const Level* level = game->current_level()) game->stat().add_level_stat(level->stat());
  HighScoresData::get(game->name()).insert({impl_->user->name(), score_of(*game), true});
}

int GameSession::score_of(const GameState& game) {
  const GameStat& stat = game.stat();
  return stat.total_points() + GameStat::gold_score_factor() * stat.total_gold();
}

void GameSession::end_game() {
  GameState* game = game_state();
  if (!game) return;
  const int score = score_of(*game);
  const std::string user = impl_->user ? impl_->user->name() : std::string();
  const int rank = HighScoresData::get(game->name()).insert({user, score, false});
  impl_->last_result = std::make_shared<Result>(Result{game->name(), score, rank});
  delete_game();
}

void GameSession::close_game() {
  impl_->map.reset();
  if (impl_->slot) impl_->slot->clear();
}

void GameSession::delete_game() {
  if (impl_->slot) impl_->slot->remove();
}

void GameSession::go_to_location(const std::string& location, bool flag) {
  if (impl_->map) impl_->map->set_pending_location(location, flag);
}

void GameSession::enable_mode(const std::string& mode) {
  if (!impl_->user || !impl_->user->enable_mode(mode)) return;
  if (impl_->map) impl_->map->set_map_event(mode);
}

std::unique_ptr<HighScoresScreen> GameSession::make_score_screen() {
  if (!impl_->last_result) return nullptr;
  const Result result = *impl_->last_result;
  impl_->last_result.reset();
  // A session over a bare screen stack has no screens to show it with.
  if (impl_->app == nullptr) return nullptr;
  return std::make_unique<HighScoresScreen>(*impl_->app, result.mode, result.rank, result.score);
}

const std::shared_ptr<GameSession::Result>& GameSession::last_result() const {
  return impl_->last_result;
}

namespace {

std::wstring notice_text(const PlayerNotice& notice) {
  const char* key = "root/player_files/@not_saved";
  switch (notice.kind) {
    case PlayerNotice::Kind::unreadable_file: key = "root/player_files/@unreadable"; break;
    case PlayerNotice::Kind::game_set_aside: key = "root/player_files/@game_set_aside"; break;
    case PlayerNotice::Kind::not_saved: break;
  }
  return tindra::skin()->get_text(key, {{L"%file%", platform::utf8_to_wide(notice.file)},
                                        {L"%reason%", platform::utf8_to_wide(notice.reason)}});
}

}  // namespace

void GameSession::show_player_notices() {
  if (impl_->app == nullptr) return;
  for (PlayerNotice& notice : player_notices().take()) impl_->notices.push_back(notice);
  if (impl_->notice_screen) {
    const std::vector<screens::Screen*> after = impl_->screens->stack_after_commands();
    if (std::find(after.begin(), after.end(), impl_->notice_screen.get()) != after.end()) return;
    impl_->notice_screen.reset();
  }
  if (impl_->notices.empty() || impl_->screens->stack_empty()) return;
  const PlayerNotice notice = impl_->notices.front();
  impl_->notices.pop_front();
  impl_->notice_screen = std::make_unique<MessageScreen>(*impl_->app, MessageScreen::ok_button,
                                                         notice_text(notice), nullptr);
  impl_->screens->push_modal_screen(impl_->notice_screen.get());
}

MessageScreen* GameSession::notice_screen() const { return impl_->notice_screen.get(); }

void GameSession::set_return_to_menu(bool flag) { impl_->return_to_menu = flag; }
bool GameSession::return_to_menu() const { return impl_->return_to_menu; }
void GameSession::set_game_screen(GameScreen* screen) { impl_->game_screen = screen; }
GameScreen* GameSession::game_screen() const { return impl_->game_screen; }

}  // namespace vorna::petalis
