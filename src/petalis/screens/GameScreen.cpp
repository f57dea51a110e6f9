/*
 * Runs one level on screen. The constructor builds the level's controls under level_parent_ and
 * hooks the bonus tips to the game's listeners. on_calculate advances the game each step and
 * watches for a win or a failure, and on_show acts on whichever pop-up has just closed. A win
 * passes through check_level_won (finish effect, leave, press-any-key prompt), then on_level_won
 * and a pop; a failure passes through check_level_failed into on_level_failed, which pushes the
 * game-over screen or a retry question. WarningBalloons keeps the balloon queue and timing and
 * leaves the drawing to a View from its maker, and restart_level clears the stage flags won_,
 * failed_, leaving_ and level_ended_.
 */
#include "petalis/screens/GameScreen.h"

#include <boost/make_shared.hpp>

#include "lark/Color.h"
#include "lark/Helpers.h"
#include "lark/graphics/Graphics.h"
#include "lark/graphics/MemoryImage.h"
#include "petalis/App.h"
#include "petalis/board/BoardManager.h"
#include "petalis/board/GameError.h"
#include "petalis/board/LevelData.h"
#include "petalis/common/CommonControls.h"
#include "petalis/effects/ArriveCellForShootController.h"
#include "petalis/effects/FloatStringForSubmitController.h"
#include "petalis/effects/PressAnyKeyToContinueControl.h"
#include "petalis/effects/TooltipWithDagger.h"
#include "petalis/findpairs/FindPairsControl.h"
#include "petalis/screens/InGameScreens.h"
#include "petalis/screens/MessageScreens.h"
#include "petalis/screens/TutorialScreens.h"
#include "petalis/session/GameFileSlot.h"
#include "petalis/session/GameSession.h"
#include "petalis/session/GameState.h"
#include "petalis/session/Level.h"
#include "petalis/view/BoardPresentation.h"
#include "petalis/view/CellSelector.h"
#include "vorna/properties/TindraPropertyHolder.h"
#include "vorna/tindra/Input.h"
#include "vorna/tindra/ScreenSystem.h"
#include "vorna/tindra/Utilities.h"
#include "vorna/tindra/gui/Control.h"
#include "vorna/tindra/gui/Skin.h"
#include "vorna/tindra/gui/StaticText.h"
#include "vorna/tindra/gui/TextSpot.h"
#include "vorna/tindra/gui/Tooltip.h"

namespace vorna::petalis {
namespace {

// The screen finds its skin, decor image, backgrounds and menu button under this path.
constexpr const char* kSkinPath = "root/game";
constexpr float kFaderSeconds = 0.75f;
// Handed to the board's set_arrival_limit the moment a level is seen won or failed.
constexpr int kArrivalLimit = 50;
// Pixels the menu button moves right on each update step of the exit animation.
constexpr int kMenuSlideStep = 10;
constexpr int kKeyControl = 17;
constexpr int kKeySpace = 32;
constexpr int kKeyG = 71;
constexpr int kKeyF11 = 122;
constexpr int kCheatGold = 100;
// The game name for which a failed level ends the game instead of offering a retry, and for which
// a restart resets points and time.
constexpr const char* kGameScreenSurvival = "survival";

// Raises a game error instead of returning a null reference. The constructor calls it for its base
// class and again for app_, so a session without an application fails before the base class is
// built.
App& game_screen_app_of(GameSession& session) {
  App* app = session.app();
  if (app == nullptr) raise_game_error("The game screen needs the game's application");
  return *app;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// The warning balloon's queue

WarningBalloons::WarningBalloons(Maker maker) : maker_(std::move(maker)) {}

WarningBalloons::~WarningBalloons() = default;

// While a text is shown, the new one waits at the back of the queue with no check for duplicates,
// and the shown one's time is cut: 40 s left becomes 15 s, while 10 s left stays 10 s.
void WarningBalloons::show(const std::string& text) {
  if (shown_) {
    queue_.push_back(text);
    if (remaining_ > kQueuedTime) remaining_ = kQueuedTime;
    return;
  }
  show_now(text);
}

// The old view is destroyed before the new one is made, so two balloons never hang together. The
// view's starting y seeds the slide. Without a maker or a view, y_ is 0, so update skips the slide
// and starts the countdown at once.
void WarningBalloons::show_now(const std::string& text) {
  view_.reset();
  shown_ = text;
  if (maker_) view_ = maker_(text);
  y_ = view_ ? view_->y() : 0;
  accumulator_ = 0;
  remaining_ = kShowTime;
}

// The queued text, if any, starts with the full show time, because show_now resets remaining_.
void WarningBalloons::close() {
  view_.reset();
  shown_.reset();
  if (queue_.empty()) return;
  const std::string next = queue_.front();
  queue_.pop_front();
  show_now(next);
}

// Used when a level ends or restarts, so no balloon outlives the attempt it warned about.
void WarningBalloons::clear() {
  view_.reset();
  shown_.reset();
  queue_.clear();
}

// The countdown does not run while the balloon slides. accumulator_ keeps the fraction of a pixel
// between steps: at 100 px/s a step of 0.016 s gives 1.6, so 1 pixel moves and 0.6 carries over;
// next step 2.2 moves 2. Once y_ + pixels reaches 1 or more, the balloon is pinned at 0 instead of
// overshooting.
void WarningBalloons::update(float step) {
  if (!shown_) return;
  if (y_ != 0) {
    accumulator_ += kSpeed * step;
    const int pixels = static_cast<int>(accumulator_);
    accumulator_ -= static_cast<float>(pixels);
    y_ = y_ + pixels >= 1 ? 0 : y_ + pixels;
    if (view_) view_->set_y(y_);
    return;
  }
  remaining_ -= step;
  if (remaining_ <= 0) close();
}

// ---------------------------------------------------------------------------------------------
// The screen's own small controls

// The warning balloon: the text in black centred lines of the tooltip font, framed by
// "root/tooltips/warning_baloon" (no dagger: it goes by its time), centred on
// "root/warning_baloon" "center_x" and sliding in from above the top edge.
class GameScreen::WarningBalloon : public WarningBalloons::View {
 public:
  // The text is laid out 800 wide, then shrunk to fit. The tooltip frame around it is centred on
  // center_x (400 when the property is missing) with its bottom at the top edge: a 300-wide frame
  // gets x = 250 and y = -height, which update then slides down to 0.
  WarningBalloon(tindra::Control* parent, const std::string& text) {
    tindra::TindraPropertyHolder holder("root/warning_baloon", false);
    const int center_x = holder.get_int("center_x", 400);
    auto content = boost::make_shared<tindra::StaticText>();
    content->spot().set_align(1);
    content->set_font(tindra::skin()->font("root/tooltips/tooltip/font"));
    content->set_color(Lark::Color(0, 0, 0, 255));
    content->set_text(Lark::WidenString(text));
    content->set_dimensions({800, 0});
    content->fit_to_text();
    balloon_ = boost::make_shared<TooltipWithDagger>("root/tooltips/warning_baloon", content,
                                                     std::string(), TooltipWithDagger::Callback(),
                                                     TooltipWithDagger::Callback());
    tindra::Tooltip& frame = balloon_->get_control();
    parent->add_child(&frame);
    const math::Dimensions2<int> size = frame.dimensions();
    frame.set_position({center_x - size.width / 2, -size.height});
  }
  // Detaching takes the frame off the parent control it was added to in the constructor.
  ~WarningBalloon() override { balloon_->get_control().detach(); }
  WarningBalloon(const WarningBalloon&) = delete;
  WarningBalloon& operator=(const WarningBalloon&) = delete;

  int y() const override { return balloon_->get_control().position().y; }
  void set_y(int y) override {
    tindra::Tooltip& frame = balloon_->get_control();
    frame.set_position({frame.position().x, y});
  }
  const tindra::Control* frame() const override { return &balloon_->get_control(); }
  const TooltipWithDagger& balloon() const { return *balloon_; }

 private:
  boost::shared_ptr<TooltipWithDagger> balloon_;
};

// The pulsing line "root/level_fin/@press_any_key" over the whole screen until a click or a key.
class GameScreen::PressAnyKeyText : public PressAnyKeyPrompt {
 public:
  explicit PressAnyKeyText(tindra::Control* parent) : line_(parent) {}
  void update(float step) override { line_.update(step); }
  bool is_pressed() const override { return line_.is_pressed(); }

 private:
  PressAnyKeyToContinueControl line_;
};

// Takes part in every key press and never claims one.
class GameScreen::InputHandler : public tindra::Control {
 public:
  InputHandler(tindra::Control* parent, GameScreen& screen)
      : Control(parent, "", ""), screen_(&screen) {}
  // Only key presses pass the filter, so on_process_event sees nothing else.
  tindra::events::AcceptResult on_filter_event(const tindra::events::Event& e) override {
    return tindra::events::AcceptResult().set(dynamic_cast<const tindra::KeyPressEvent*>(&e) !=
                                              nullptr);
  }
  tindra::events::HandleResult on_process_event(const tindra::events::Event& e) override {
    if (const auto* key = dynamic_cast<const tindra::KeyPressEvent*>(&e)) {
      // on_key learns whether Ctrl is held and whether another control already processed this key;
      // the latter keeps Space from pausing when it was used elsewhere.
      screen_->on_key(key->key(), key->is_key_down(kKeyControl), e.processed_by() != nullptr);
    }
    return {};
  }

 private:
  GameScreen* screen_;
};

// ---------------------------------------------------------------------------------------------
// The screen

GameScreen::GameScreen(GameSession& session)
    : BasicScreen(game_screen_app_of(session).screen_system(), kSkinPath),
      session_(&session),
      app_(&game_screen_app_of(session)),
      step_(static_cast<float>(app_->step_time_ms()) / 1000.0f),
      input_(std::make_unique<InputHandler>(control(), *this)),
      bonus_tips_(*control(), session),
      start_effect_(this, *app_),
      fader_(this, *app_, kFaderSeconds),
      level_parent_(kSkinPath) {
  // Without a skin (the levels' own tests) the screen has no pictures.
  if (tindra::Skin* main = tindra::skin()) {
    // The decor and the default balloon maker come only with a skin. Without one, the balloons
    // still queue and time out but draw nothing.
    decor_ = main->image(std::string(kSkinPath) + "/decor");
    tindra::Control* root = control();
    balloons_.set_maker(
        [root](const std::string& text) { return std::make_unique<WarningBalloon>(root, text); });
  }
  // Unlike the balloon maker, the prompt maker is installed even without a skin.
  prompt_maker_ = [](tindra::Control* parent) { return std::make_unique<PressAnyKeyText>(parent); };
  // The level's controls hang below the root control, above the screen's own pictures.
  control()->add_child(&level_parent_);
  level_parent_.set_size({Level::kScreenWidth, Level::kScreenHeight});
  // The tips join the current game's listeners before the level's controls exist. on_calculate
  // calls this again each step to follow a change of game.
  follow_game_events();
  create_level_controls();
}

GameScreen::~GameScreen() {
  // The tips leave the game's listeners before they go.
  if (const boost::shared_ptr<GameState> game = listened_game_.lock())
    game->listeners().remove(&bonus_tips_);
  listened_game_.reset();
  // The layers draw the level's effects: they go before the level can.
  strings_layer_.reset();
  fly_layer_.reset();
  if (session_->has_game()) {
    // The level's controls are released only while the session still has a game.
    if (Level* level = session_->current_level()) level->release_controls();
  }
  // Another screen may already be the session's game screen; only this screen's own registration
  // is cleared.
  if (session_->game_screen() == this) session_->set_game_screen(nullptr);
  // The lost-focus callback captures this, so it is cleared before the screen is gone.
  app_->set_lost_focus_callback(nullptr);
  balloons_.clear();
  prompt_.reset();
  menu_button_.reset();
  input_.reset();
}

// Compares the slot's current state with the game the tips listened to. On a change, the tips
// leave the old game's listeners and join the new one's; with no slot or no state they listen to
// nothing.
void GameScreen::follow_game_events() {
  GameFileSlot* slot = session_->slot();
  const boost::shared_ptr<GameState> now = slot != nullptr ? slot->state() : nullptr;
  const boost::shared_ptr<GameState> before = listened_game_.lock();
  if (now == before) return;
  if (before) before->listeners().remove(&bonus_tips_);
  if (now) now->listeners().add(&bonus_tips_);
  listened_game_ = now;
}

void GameScreen::set_warning_balloon_maker(WarningBalloons::Maker maker) {
  balloons_.set_maker(std::move(maker));
}

// Builds everything tied to the current level: the background named by the level's description,
// the level's controls under level_parent_, the menu button (only with a skin), the fly-flowers
// layer (kept only if the level put visualizers in it) and the floating strings layer (only with a
// board presentation). With no current level, only the lost-focus callback is set.
void GameScreen::create_level_controls() {
  if (Level* level = session_->current_level()) {
    tindra::Skin* main = tindra::skin();
    background_ =
        main != nullptr
            ? main->find_image(skin_path() + "/background/" + level->description().background)
            : nullptr;
    level->create_controls(level_parent_);
    if (main != nullptr) {
      menu_button_ = std::make_unique<MenuButton>(control(), skin_path() + "/menu_button");
      menu_button_->set_on_click([this] { open_game_menu(); });
    }
    fly_layer_ = std::make_unique<FlyFlowersEffectLayer>(&level_parent_);
    level->create_visualizers(*fly_layer_);
    if (fly_layer_->is_empty()) fly_layer_.reset();
    // The points, rating words and bonus effects of the board's moves float above it all.
    if (BoardPresentation* board = level->board_presentation())
      strings_layer_ =
          std::make_unique<FloatStringsControl>(&level_parent_, board->shared_submit_effects());
  }
  // Losing the window focus goes through pause, which ignores levels without a time limit.
  app_->set_lost_focus_callback([this] { pause(); });
}

void GameScreen::release_effect_layers() {
  fly_layer_.reset();
  strings_layer_.reset();
  // The menu button is hidden, not destroyed; it stays until restart_level or the destructor drops
  // it.
  if (menu_button_) menu_button_->set_visible(false);
}

void GameScreen::show_warning_balloon(const std::string& text) { balloons_.show(text); }

void GameScreen::set_menu_enabled(bool enabled) {
  if (menu_button_) menu_button_->set_enabled(enabled);
}

// -- showing again: the pop-ups end here

void GameScreen::on_show() {
  // Runs when a pop-up closes and this screen shows again: each held pop-up is dropped here and
  // its answer acted on.
  BasicScreen::on_show();
  tutorial_.reset();
  failed_message_.reset();
  if (extra_) {
    // extra_ is emptied before its callback runs, so on_calculate can ask the level for another
    // extra screen on a later step.
    const auto extra = std::move(extra_);
    if (extra->second) extra->second();
  }
  if (pause_) {
    pause_.reset();
    paused_ = false;
  }
  if (ill_confirm_) {
    // Updates come back on whatever the player answered.
    ill_confirm_.reset();
    updates_enabled_ = true;
  }
  if (game_menu_) {
    updates_enabled_ = true;
    const bool exit = game_menu_->exit_chosen();
    const bool restart = game_menu_->restart_chosen();
    game_menu_.reset();
    // Exit first drops the layers that draw the level's effects, tells the session to return to
    // the menu, and pops twice: this screen and the one under it.
    if (exit) {
      release_effect_layers();
      session_->set_return_to_menu(true);
      screen_system().pop_screen();
      screen_system().pop_screen();
      return;
    }
    if (restart) restart_level();
  }
  // The same two pops as an exit; then the session ends the game.
  if (game_over_) {
    game_over_.reset();
    screen_system().pop_screen();
    screen_system().pop_screen();
    session_->end_game();
  }
}

// -- every step

void GameScreen::on_calculate() {
  BasicScreen::on_calculate();
  follow_game_events();
  // A tip would take the board's selection from a tutorial that asks for moves: the tips wait
  // until it has closed.
  bonus_tips_.hold(dynamic_cast<const BoardMovesTutorial*>(tutorial_.get()) != nullptr);
  // The tips advance even while updates are off or the game is paused.
  bonus_tips_.update(step_);
  // Nothing below runs while a pop-up has turned updates off, the pause is up, the screen is
  // hidden or a tip is showing. The balloons' timing stops with it.
  if (!updates_enabled_ || paused_ || !control()->is_visible() || bonus_tips_.is_showing()) return;
  if (decor_fading_) {
    // The decor loses one step's time of alpha each step, so from full alpha it is gone after one
    // second of steps.
    decor_alpha_ -= step_;
    if (decor_alpha_ <= 0) {
      decor_alpha_ = 0;
      decor_fading_ = false;
    }
  }
  if (menu_sliding_ && menu_button_) {
    const math::Point2<int> at = menu_button_->position();
    menu_button_->set_position({at.x + kMenuSlideStep, at.y});
    // The slide ends once the button's left edge reaches the application's width.
    if (at.x + kMenuSlideStep >= app_->mWidth) menu_sliding_ = false;
  } else if (menu_sliding_) {
    // Without a menu button the slide ends at once, so a failure does not wait on it.
    menu_sliding_ = false;
  }
  // While the retry question is up the game stops, though the decor fade and menu slide above
  // still finish.
  if (failed_message_) return;
  if (GameState* game = session_->game_state()) game->update(step_);
  if (prompt_) {
    prompt_->update(step_);
    // A press takes the picture the map fades out, records the win and pops the screen; returning
    // skips the balloons on this last step.
    if (prompt_->is_pressed()) {
      take_screen_image();
      prompt_.reset();
      on_level_won();
      screen_system().pop_screen();
      return;
    }
  }
  // After the leave, the screen only waits on the prompt.
  if (level_ended_) return;
  // A tutorial that asks for moves on the board holds the level's end until it has closed.
  if (dynamic_cast<const BoardMovesTutorial*>(tutorial_.get()) == nullptr) {
    check_level_won();
    check_level_failed();
  }
  if (Level* level = session_->current_level()) {
    // board_arrive runs once per attempt; restart_level clears arrival_started_ so a replay
    // arrives again.
    if (!arrival_started_) {
      arrival_started_ = true;
      level->board_arrive();
    }
    const bool on_top = screen_system().top_screen() == this;
    // The level may push an extra screen only while this is the top screen with nothing else open.
    // A pair with no screen is discarded.
    if (on_top && !extra_ && !tutorial_) {
      extra_ = level->extra_screen(*session_);
      if (extra_ && extra_->first) {
        screen_system().push_modal_screen(extra_->first.get());
      } else {
        extra_.reset();
      }
    }
    // The intro tutorial comes after any extra screen, and never once the level is won.
    if (on_top && !extra_ && !tutorial_ && !won_) {
      tutorial_ = level->show_intro(*session_);
      if (tutorial_) screen_system().push_modal_screen(tutorial_.get());
    }
  }
  // Balloons advance last, so they freeze once the level has ended.
  balloons_.update(step_);
}

// Busy while the board has arrivals, falls or removals in progress or submit effects running.
// Without a board it is never busy.
bool GameScreen::board_busy() const {
  const Level* level = session_->current_level();
  BoardManager* board = level != nullptr ? level->board_manager() : nullptr;
  if (board == nullptr) return false;
  return board->arrivals_in_progress() != 0 || board->falls_in_progress() != 0 ||
         board->removals_in_progress() != 0 || board->submit_effects_running();
}

// on_calculate runs both parts of the exit animation: the decor fades and the menu button slides
// off to the right.
void GameScreen::start_exit_animation() {
  decor_fading_ = true;
  menu_sliding_ = true;
}

// Works in two passes. The first pass that sees the goal reached with no bouquets left, or a
// forced win, sets won_, clears the balloons, starts the exit animation, limits arrivals, clears
// the selection and starts the finish effect. Later passes wait for the board to settle and the
// effect to end, then call leave once, guarded by leaving_.
void GameScreen::check_level_won() {
  Level* level = session_->current_level();
  if (failed_ || leaving_ || level == nullptr) return;
  if (won_) {
    if (board_busy() || !win_effect_done_) return;
    leaving_ = true;
    level->leave([this] { on_level_left(); });
    return;
  }
  if (!((level->is_goal_reached() && level->has_no_bouquets()) || forced_win_)) return;
  balloons_.clear();
  start_exit_animation();
  won_ = true;
  if (BoardManager* board = level->board_manager()) board->set_arrival_limit(kArrivalLimit);
  if (LevelBoardControl* board = level->board_control()) {
    if (CellSelector* selector = board->get_selector()) selector->clear_selection();
  }
  // The last argument false marks a win; check_level_failed passes true.
  level->finish(
      level_parent_, [this] { win_effect_done_ = true; }, false);
}

void GameScreen::on_level_left() {
  level_ended_ = true;
  // level_ended_ stops the checks, and on_calculate waits on the prompt made here before popping.
  prompt_ = prompt_maker_ ? prompt_maker_(control()) : nullptr;
}

// The same two passes as a win, except that forced_fail_ is cleared at once and the second pass
// also waits for the decor fade and menu slide to end. failed_ goes back to false as
// on_level_failed runs, and level_ended_ keeps this from running again.
void GameScreen::check_level_failed() {
  Level* level = session_->current_level();
  if (won_ || level == nullptr) return;
  if (failed_) {
    if (board_busy() || !fail_effect_done_ || decor_fading_ || menu_sliding_) return;
    failed_ = false;
    level_ended_ = true;
    on_level_failed();
    return;
  }
  if (!(level->is_failed() || forced_fail_)) return;
  balloons_.clear();
  start_exit_animation();
  failed_ = true;
  forced_fail_ = false;
  if (BoardManager* board = level->board_manager()) board->set_arrival_limit(kArrivalLimit);
  if (LevelBoardControl* board = level->board_control()) {
    if (CellSelector* selector = board->get_selector()) selector->clear_selection();
  }
  level->finish(
      level_parent_, [this] { fail_effect_done_ = true; }, true);
}

// Drops the level's controls and turns updates off, then records the win. Location, index and stat
// are copied from the level before the game advances and drops it. The location is completed when
// this was its last level: with 10 levels, index 9 gives 9 + 1 == 10.
void GameScreen::on_level_won() {
  GameState* game = session_->game_state();
  Level* level = session_->current_level();
  release_effect_layers();
  if (level != nullptr) level->release_controls();
  forced_win_ = false;
  updates_enabled_ = false;
  if (game == nullptr || level == nullptr) return;
  const std::string location = level->location_name();
  const int index = level->index();
  const LevelStat stat = level->stat();
  game->advance_location(location);
  game->drop_level();
  if (index + 1 == game->level_data().level_count(location)) game->complete_location(location);
  game->stat().add_level_stat(stat);
}

// Records the attempt's stat, then either ends a survival game on the game-over screen, which
// on_show follows with two pops and end_game, or asks whether to play again. Without a skin, the
// question shows its text key itself.
void GameScreen::on_level_failed() {
  GameState* game = session_->game_state();
  Level* level = session_->current_level();
  release_effect_layers();
  if (level != nullptr) level->release_controls();
  forced_fail_ = false;
  if (game == nullptr) return;
  if (level != nullptr) game->stat().add_level_stat(level->stat());
  if (game->name() == kGameScreenSurvival) {
    game_over_ = std::make_unique<GameOverScreen>(*app_, game->stat());
    screen_system().push_modal_screen(game_over_.get());
    game->drop_level();
    return;
  }
  std::wstring text = L"root/level_fin/@level_failed";
  if (tindra::Skin* main = tindra::skin()) text = main->get_text("root/level_fin/@level_failed");
  failed_message_ = std::make_unique<MessageScreen>(
      *app_, MessageScreen::yes_no_buttons, text,
      [this](MessageScreen::ButtonType button) { on_failed_answer(button); });
  screen_system().push_modal_screen(failed_message_.get());
}

// No drops the level, keeps a picture for the map and pops. Yes restores the decor to full alpha
// and restarts. Any other button changes nothing.
void GameScreen::on_failed_answer(int button) {
  if (button == MessageScreen::no) {
    if (GameState* game = session_->game_state()) game->drop_level();
    take_screen_image();
    screen_system().pop_screen();
    return;
  }
  if (button == MessageScreen::yes) {
    decor_alpha_ = 1;
    restart_level();
  }
}

void GameScreen::restart_level() {
  // Every flag of the finished attempt goes, so a second finish plays its own effect.
  level_ended_ = false;
  won_ = false;
  failed_ = false;
  win_effect_done_ = false;
  fail_effect_done_ = false;
  leaving_ = false;
  forced_win_ = false;
  forced_fail_ = false;
  decor_fading_ = false;
  menu_sliding_ = false;
  balloons_.clear();
  prompt_.reset();
  release_effect_layers();
  // Destroyed so that create_level_controls builds a fresh button rather than reusing the one the
  // exit animation slid away.
  menu_button_.reset();
  if (Level* level = session_->current_level()) {
    const std::string location = level->location_name();
    const int index = level->index();
    // Location and index are read before the level's controls go; then the game starts the same
    // level again, and create_level_controls builds on it.
    level->release_controls();
    session_->game_state()->start_level(location, index);
  }
  create_level_controls();
  arrival_started_ = false;
  if (GameState* game = session_->game_state();
      game != nullptr && game->name() == kGameScreenSurvival) {
    // A survival replay starts again from zero points and time.
    game->stat().reset_points();
    game->stat().reset_time();
  }
}

// Counts the listed cells that are ill and picks the last-chance text when rotating them would use
// up the dead limit: limit 5, 3 dead and 2 ill gives 5 - (3 + 2) = 0, so the last text. The
// callback keeps the board pointer and its own copy of the cells and rotates them on yes. Updates
// stay off until on_show drops the question.
bool GameScreen::confirm_ill_rotation(BoardManager& board, const CellList& cells) {
  Level* level = session_->current_level();
  int ill = 0;
  if (level != nullptr) {
    for (const CellIndex& c : cells) {
      if (level->board().at(c).state() == kStateIll) ++ill;
    }
  }
  const bool last = level != nullptr && level->dead_limit() - (level->dead_count() + ill) <= 0;
  const char* key = last ? "root/rotate_ill_warning/@text_last" : "root/rotate_ill_warning/@text";
  tindra::Skin* main = tindra::skin();
  const std::wstring text = main != nullptr ? main->get_text(key) : Lark::WidenString(key);
  BoardManager* manager = &board;
  ill_confirm_ =
      std::make_unique<MessageScreen>(*app_, MessageScreen::yes_no_buttons, text,
                                      [manager, cells](MessageScreen::ButtonType button) {
                                        if (button == MessageScreen::yes)
                                          manager->rotate_cells(cells);
                                      });
  screen_system().push_modal_screen(ill_confirm_.get());
  updates_enabled_ = false;
  return false;
}

void GameScreen::open_game_menu() {
  // At most one menu, and only while this is the top screen.
  if (game_menu_ || screen_system().top_screen() != this) return;
  game_menu_ = std::make_unique<GameMenuScreen>(*session_);
  // Once the level has been won, failed or ended, the restart choice is taken out.
  if (won_ || failed_ || level_ended_) game_menu_->remove_restart();
  screen_system().push_modal_screen(game_menu_.get());
  updates_enabled_ = false;
}

void GameScreen::pause() {
  if (screen_system().top_screen() != this || paused_) return;
  Level* level = session_->current_level();
  if (level == nullptr || !level->has_time_limit()) return;
  pause_ = std::make_unique<PauseScreen>(screen_system());
  screen_system().push_modal_screen(pause_.get());
  // on_show drops pause_ and clears paused_ when the pause screen closes.
  paused_ = true;
}

void GameScreen::on_key(int key, bool control_down, bool handled) {
  if (cheats_enabled()) {
    // The forced flags are picked up on the next step by the level checks, if the level is still
    // running.
    if (key == kKeyF11) {
      if (control_down) {
        forced_fail_ = true;
      } else {
        forced_win_ = true;
      }
    } else if (key == kKeyG) {
      if (GameState* game = session_->game_state())
        game->stat().add_gold(control_down ? -kCheatGold : kCheatGold);
    }
  }
  // Space pauses only when no other control processed the key.
  if (key == kKeySpace && !handled) pause();
}

// Replaces any earlier picture.
void GameScreen::take_screen_image() { last_image_.reset(tindra::create_screen_image(this)); }

// -- drawing and the stack

void GameScreen::draw(Lark::Graphics* g) {
  if (background_ != nullptr) g->DrawImage(background_, 0, 0);
  // The shoot-flowers stream falls in front of the background and behind the decor.
  if (!failed_message_) {
    const Level* level = session_->current_level();
    const LevelBoardControl* board = level != nullptr ? level->board_control() : nullptr;
    if (ArriveCellForShootController* stream =
            board != nullptr ? board->get_arrival_controller() : nullptr)
      stream->draw(g);
  }
  // No decor, or one faded to zero, draws nothing more.
  if (decor_ == nullptr || decor_alpha_ <= 0) return;
  if (decor_alpha_ >= 1) {
    g->DrawImage(decor_, 0, 0);
    return;
  }
  // Partial alpha draws the decor tinted white at that alpha. The state is saved and restored so
  // the tint does not carry into later drawing.
  g->SaveState();
  g->SetTintImages(true);
  g->SetColor(tindra::white_with_alpha(decor_alpha_));
  g->DrawImage(decor_, 0, 0);
  g->RestoreState();
}

tindra::ScreenEffect* GameScreen::create_push_effect() {
  // disable_push_effect turns both effects off. While armed, the adventure start effect takes
  // precedence over the plain fader.
  if (no_push_effect_) return nullptr;
  if (start_effect_.is_armed()) return &start_effect_;
  return &fader_;
}

void GameScreen::start_push_effect() {
  BasicScreen::start_push_effect();
  // The screen becomes the session's game screen as soon as it starts being pushed.
  session_->set_game_screen(this);
}

void GameScreen::on_removed() {
  BasicScreen::on_removed();
  // Cleared only if the session still points at this screen.
  if (session_->game_screen() == this) session_->set_game_screen(nullptr);
}

}  // namespace vorna::petalis
