/*
 * Keeps the session's state behind an Impl: the user, that user's GameFileSlot, the optional
 * SessionScreens flow, the last result and a queue of player notices. start asks through the flow
 * when a saved file exists, and the answer comes back through on_new_or_continue; both paths lead
 * to start_game, which creates or loads the slot's state. Every screen step is skipped when there
 * is no flow, so a session over a bare stack runs the same game logic without screens. save and
 * end_game both insert into the high-score table named by the game.
 */
#include "petalis/session/GameSession.h"

#include <algorithm>
#include <deque>

#include "petalis/board/GameError.h"
#include "petalis/session/GameFileSlot.h"
#include "petalis/session/GameState.h"
#include "petalis/session/HighScoresData.h"
#include "petalis/session/Level.h"
#include "petalis/session/PlayerNotices.h"
#include "petalis/session/SessionScreens.h"
#include "petalis/session/UsersManager.h"
#include "vorna/screens/ScreenSystem.h"

namespace vorna::petalis {
namespace {

const char* const kAdventure = "adventure";
const char* const kSurvival = "survival";

// The answers of the question whether to continue a saved game.
constexpr int kNewGame = 0;
constexpr int kContinueGame = 1;
constexpr int kCancel = 2;

// Created on first use; it is set only through set_current and cleared by the destructor of the
// session it names.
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
  std::unique_ptr<SessionScreens> flow;
  boost::shared_ptr<User> user;
  std::shared_ptr<Result> last_result;
  GameScreen* game_screen = nullptr;
  bool return_to_menu = false;
  std::deque<PlayerNotice> notices;
};

GameSession::GameSession(screens::ScreenSystem* screens) : impl_(std::make_unique<Impl>()) {
  impl_->screens = screens;
}

GameSession::~GameSession() {
  // Clears the running pointer only when it names this session, so destroying another session
  // leaves the current one registered.
  if (running_session() == this) running_session() = nullptr;
  // save must run while the user, the slot and the flow still exist: it writes the user, copies
  // the map position and writes the game.
  save();
  impl_->last_result.reset();
  impl_->user.reset();
  impl_->flow.reset();
  impl_->slot.reset();
}

void GameSession::set_user(const boost::shared_ptr<User>& user) {
  impl_->user = user;
  // The old slot goes even for the same user; a null user leaves no slot, so start and start_game
  // do nothing and game_state answers null.
  impl_->slot.reset();
  if (user) impl_->slot = std::make_unique<GameFileSlot>(user->folder(), this);
}

const boost::shared_ptr<User>& GameSession::current_user() const { return impl_->user; }
UsersManager& GameSession::users() {
  // The users are created lazily on the first call.
  if (!impl_->users) impl_->users = std::make_unique<UsersManager>();
  return *impl_->users;
}
GameSession::GameSession(App& app) : GameSession(nullptr) {
  impl_->app = &app;
  SessionScreensMaker* maker = SessionScreensMaker::installed();
  if (maker == nullptr)
    raise_game_error("GameSession: no maker of the session's screens installed");
  impl_->flow = maker->make(*this, app);
  // Replaces the null screen system passed to the delegated constructor with the flow's own.
  impl_->screens = &impl_->flow->screen_system();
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

GlobalMapScreen* GameSession::map_screen() const {
  return impl_->flow ? impl_->flow->map_screen() : nullptr;
}
NewOrContinueGameScreen* GameSession::prompt_screen() const {
  return impl_->flow ? impl_->flow->prompt_screen() : nullptr;
}

void GameSession::start_adventure() { start(false); }
void GameSession::start_survival() { start(true); }

void GameSession::start(bool survival) {
  if (!impl_->slot) return;
  // Only the file's existence is checked here; whether it can be read is found out when the player
  // chooses to continue.
  if (impl_->slot->exists(survival ? kSurvival : kAdventure)) {
    // The player is asked on the game's screens; a session over a bare stack has none to ask
    // with and leaves the answer to on_new_or_continue.
    if (impl_->flow) impl_->flow->ask_new_or_continue(survival);
    return;
  }
  start_game(survival, false);
}

void GameSession::on_new_or_continue(int result, bool survival) {
  switch (result) {
    case kNewGame: start_game(survival, false); return;
    case kContinueGame: start_game(survival, true); return;
    // Cancel leaves the slot and any held game as they are.
    case kCancel: return;
    default: raise_game_error("Unknown new or continue game result");
  }
}

void GameSession::start_game(bool survival, bool continue_game) {
  if (!impl_->slot) return;
  const char* name = survival ? kSurvival : kAdventure;
  // The map is a screen of the game: a session over a bare stack plays without one.
  auto push_map = [this] {
    if (impl_->flow) impl_->flow->open_map();
  };
  if (!continue_game) {
    // A new game clears the user's current entry for that game name, the entry that save records.
    if (impl_->user) HighScoresData::get(name).clear_current(impl_->user->name());
    impl_->slot->reset(name);
    push_map();
    if (survival) {
      // Survival begins directly at level 0 of "survival"; adventure opens "prehistory" in the
      // state and moves the map there when there is one.
      impl_->slot->state()->start_level("survival", 0);
    } else {
      impl_->slot->state()->open_location("prehistory");
      go_to_location("prehistory", false);
    }
  } else if (impl_->slot->load(name)) {
    push_map();
    // Only adventure restores the stored map position, and it does so after the map is open.
    if (!survival && map_screen())
      impl_->flow->set_map_position(impl_->slot->state()->map_position());
  }
  if (map_screen()) impl_->flow->set_map_visible(!survival);
}

void GameSession::save() {
  if (!impl_->user) return;
  // The user is written even without a game. A user always comes with a slot (set_user), so the
  // slot is not null below.
  users().save_user(*impl_->user);
  GameState* game = game_state();
  if (map_screen() && game) game->set_map_position(impl_->flow->map_position());
  impl_->slot->save();
  if (!game) return;
  // Added after the file is written, so it enters the score recorded next but not the file just
  // saved.
  if (const Level* level = game->current_level()) game->stat().add_level_stat(level->stat());
  HighScoresData::get(game->name()).insert({impl_->user->name(), score_of(*game), true});
}

int GameSession::score_of(const GameState& game) {
  const GameStat& stat = game.stat();
  // Example: 1200 points and 30 gold with a factor of 5 give 1200 + 150 = 1350.
  return stat.total_points() + GameStat::gold_score_factor() * stat.total_gold();
}

void GameSession::end_game() {
  GameState* game = game_state();
  if (!game) return;
  const int score = score_of(*game);
  const std::string user = impl_->user ? impl_->user->name() : std::string();
  // The rank that insert answers is kept in the result; it is -1 when the score did not make the
  // table.
  const int rank = HighScoresData::get(game->name()).insert({user, score, false});
  impl_->last_result = std::make_shared<Result>(Result{game->name(), score, rank});
  // After this the slot holds no game, so the pointer taken above must not be used again.
  delete_game();
}

void GameSession::close_game() {
  if (impl_->flow) impl_->flow->close_map();
  if (impl_->slot) impl_->slot->clear();
}

void GameSession::delete_game() {
  if (impl_->slot) impl_->slot->remove();
}

void GameSession::go_to_location(const std::string& location, bool flag) {
  if (map_screen()) impl_->flow->go_to_location(location, flag);
}

void GameSession::enable_mode(const std::string& mode) {
  if (!impl_->user || !impl_->user->enable_mode(mode)) return;
  if (map_screen()) impl_->flow->announce_mode(mode);
}

std::unique_ptr<tindra::BasicScreen> GameSession::make_score_screen() {
  if (!impl_->last_result) return nullptr;
  // The result is copied and forgotten before the flow check, so a session without screens still
  // forgets it.
  const Result result = *impl_->last_result;
  impl_->last_result.reset();
  // A session over a bare screen stack has no screens to show it with.
  if (!impl_->flow) return nullptr;
  return impl_->flow->score_screen(result.mode, result.rank, result.score);
}

const std::shared_ptr<GameSession::Result>& GameSession::last_result() const {
  return impl_->last_result;
}

namespace {

// Maps each notice kind to its skin key; not_saved falls through to the default key.
const char* notice_key(const PlayerNotice& notice) {
  switch (notice.kind) {
    case PlayerNotice::Kind::unreadable_file: return "root/player_files/@unreadable";
    case PlayerNotice::Kind::game_set_aside: return "root/player_files/@game_set_aside";
    case PlayerNotice::Kind::not_saved: break;
  }
  return "root/player_files/@not_saved";
}

}  // namespace

void GameSession::show_player_notices() {
  SessionScreens* flow = impl_->flow.get();
  if (flow == nullptr) return;
  // Every pending notice is moved into the session's queue on each call, so notices gathered while
  // a box is open wait their turn.
  for (PlayerNotice& notice : player_notices().take()) impl_->notices.push_back(notice);
  // An open notice box holds back the next notice until it is answered.
  if (flow->notice_screen() && flow->notice_open()) return;
  if (impl_->notices.empty() || impl_->screens->stack_empty()) return;
  const PlayerNotice notice = impl_->notices.front();
  impl_->notices.pop_front();
  // One notice per call, oldest first.
  flow->show_notice(flow->notice_text(notice_key(notice), notice.file, notice.reason));
}

MessageScreen* GameSession::notice_screen() const {
  return impl_->flow ? impl_->flow->notice_screen() : nullptr;
}

void GameSession::set_return_to_menu(bool flag) { impl_->return_to_menu = flag; }
bool GameSession::return_to_menu() const { return impl_->return_to_menu; }
void GameSession::set_game_screen(GameScreen* screen) { impl_->game_screen = screen; }
GameScreen* GameSession::game_screen() const { return impl_->game_screen; }

}  // namespace vorna::petalis
