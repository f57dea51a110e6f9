#pragma once
// The screen of a running level (skin path "root/game"). It hosts the level's controls, runs the
// level every step through the game session, opens the in-game pop-ups (the game menu, the
// pause, the level's tutorials and extra screens, the warning before rotating ill cells), shows
// the warning balloon, and carries a level from its end to the next screen: a won level plays
// its finish effect, slides out and waits for a key, then the screen pops; a failed adventure
// level asks whether to play it again; a failed survival level ends the game on the game-over
// screen, then the screen and the map below it pop and the score is recorded.
//
// While a level runs the screen is the session's game screen (set when its push effect starts,
// cleared when it leaves the stack). Pop-ups are held by the screen and dropped when it shows
// again; what a pop-up answered is acted on then. While a tutorial that asks for moves on the
// board is open (BoardMovesTutorial) the level does not end: a goal reached or a failure under
// it counts once the tutorial has closed.
//
// The bonus tips (LocalBonusTutorial) hang over the screen's root control and follow the board's
// events of the game being played. While a tip is up the game does not advance and the menu
// button is disabled. While a tutorial that asks for moves on the board is open the tips wait
// (a tip would take the board's selection the tutorial waits on); they are looked for again
// once it has closed.
//
// Developer keys (with "debug/@cheats_enable" only): F11 wins the level, Ctrl+F11 fails it, G
// gives 100 gold and Ctrl+G takes 100. Space, and the window losing the focus, pause a level
// with a time limit. Escape opens the game menu.
//
// The warning balloon: a text slides in from above the top edge at 100 pixels per second and
// stays 45 s; a text that arrives while one is shown waits in a queue and cuts the shown one's
// remaining time to at most 15 s. Its timing runs on the toolkit's update step, so a demo plays
// the same balloons at the same frames. The balloon's look is made by a maker that can be
// replaced (set_warning_balloon_maker); the default is the text in a warning balloon frame.
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <boost/function.hpp>
#include <boost/shared_ptr.hpp>
#include <boost/weak_ptr.hpp>

#include "petalis/board/Cell.h"
#include "petalis/controls/GameControls.h"
#include "petalis/screens/LocalBonusTutorial.h"
#include "petalis/screens/PushEffects.h"
#include "vorna/tindra/BasicScreen.h"

namespace Lark {
class Image;
class MemoryImage;
}  // namespace Lark

namespace vorna::tindra {
class Control;
}

namespace vorna::petalis {

class App;
class BoardManager;
class GameMenuScreen;
class GameOverScreen;
class GameSession;
class GameState;
class MenuButton;
class MessageScreen;
class PauseScreen;

// The queue and the timing of the warning balloon, apart from what it looks like.
class WarningBalloons {
 public:
  static constexpr float kSpeed = 100.0f;      // pixels per second while sliding in
  static constexpr float kShowTime = 45.0f;    // seconds at its place
  static constexpr float kQueuedTime = 15.0f;  // at most this much more once a text waits

  // One balloon on screen: its vertical place (it starts above the top edge and slides to 0).
  class View {
   public:
    virtual ~View() = default;
    virtual int y() const = 0;
    virtual void set_y(int y) = 0;
    // The balloon's frame on the screen; none for a view that draws nothing.
    virtual const tindra::Control* frame() const { return nullptr; }
  };
  using Maker = std::function<std::unique_ptr<View>(const std::string& text)>;

  // Without a maker the balloons keep their texts and timing and show nothing.
  explicit WarningBalloons(Maker maker = nullptr);
  ~WarningBalloons();
  WarningBalloons(const WarningBalloons&) = delete;
  WarningBalloons& operator=(const WarningBalloons&) = delete;

  void set_maker(Maker maker) { maker_ = std::move(maker); }
  // Shows the text, or queues it while one is shown (the shown one then stays at most 15 s).
  void show(const std::string& text);
  bool shown() const { return shown_.has_value(); }
  // The shown text; empty when none is.
  std::string shown_text() const { return shown_ ? *shown_ : std::string(); }
  // The shown balloon vanishes; the next queued text shows.
  void close();
  // No balloon and an empty queue.
  void clear();
  // One step: the shown balloon slides in, then its time runs down.
  void update(float step);

  View* view() const { return view_.get(); }
  float remaining() const { return remaining_; }
  const std::deque<std::string>& queued() const { return queue_; }

 private:
  void show_now(const std::string& text);

  Maker maker_;
  std::optional<std::string> shown_;
  std::unique_ptr<View> view_;
  float accumulator_ = 0;
  float remaining_ = kShowTime;
  int y_ = 0;
  std::deque<std::string> queue_;
};

// What the screen needs of the line that waits for a key at the end of a won level.
class PressAnyKeyPrompt {
 public:
  virtual ~PressAnyKeyPrompt() = default;
  virtual void update(float step) = 0;
  virtual bool is_pressed() const = 0;
};

class GameScreen : public tindra::BasicScreen {
 public:
  using PromptMaker = std::function<std::unique_ptr<PressAnyKeyPrompt>(tindra::Control* parent)>;

  // Over the session's application, which must have one.
  explicit GameScreen(GameSession& session);
  ~GameScreen() override;

  // -- for the levels and the board
  // Narrow text; see the warning balloon above.
  void show_warning_balloon(const std::string& text);
  bool has_warning_balloon() const { return balloons_.shown(); }
  bool is_warning_balloon_shown() const { return balloons_.shown(); }
  std::string shown_warning() const { return balloons_.shown_text(); }
  // The shown balloon vanishes at once; the next queued text shows.
  void close_warning_balloon() { balloons_.close(); }
  void clear_warning_balloons() { balloons_.clear(); }
  const WarningBalloons& warning_balloons() const { return balloons_; }
  void set_warning_balloon_maker(WarningBalloons::Maker maker);
  void set_press_any_key_maker(PromptMaker maker) { prompt_maker_ = std::move(maker); }
  // Enables or disables the menu button when there is one.
  void set_menu_enabled(bool enabled);
  // Called by the board instead of rotating cells that include ill ones: asks the player and
  // answers false (the rotation runs on a yes).
  bool confirm_ill_rotation(BoardManager& board, const CellList& cells);

  // -- for the map
  void disable_push_effect() { no_push_effect_ = true; }
  AdventureStartLevelPushScreenEffect& adventure_start_effect() { return start_effect_; }
  // The picture taken when the screen closed after a level; none before.
  Lark::MemoryImage* last_screen_image() const { return last_image_.get(); }
  // The same picture, shared with the map that fades it out after the screen has gone.
  boost::shared_ptr<Lark::MemoryImage> last_screen_picture() const { return last_image_; }

  // -- the screen
  void on_show() override;
  void on_calculate() override;
  void start_push_effect() override;
  void on_removed() override;
  // Opens the game menu.
  void on_escape() override { open_game_menu(); }
  void draw(Lark::Graphics* g) override;
  tindra::ScreenEffect* create_push_effect() override;

  // The menu button and Escape.
  void open_game_menu();
  // Space and the lost focus: the pause screen over a level with a time limit, while this is
  // the top screen and not paused.
  void pause();
  // The developer keys' effect.
  void force_win() { forced_win_ = true; }
  void force_fail() { forced_fail_ = true; }

  // -- state, for the tests and the map
  bool won() const { return won_; }
  bool failed() const { return failed_; }
  bool level_ended() const { return level_ended_; }
  bool leaving() const { return leaving_; }
  bool paused() const { return paused_; }
  bool updates_enabled() const { return updates_enabled_; }
  bool win_effect_done() const { return win_effect_done_; }
  bool fail_effect_done() const { return fail_effect_done_; }
  float decor_alpha() const { return decor_alpha_; }
  GameMenuScreen* game_menu() const { return game_menu_.get(); }
  PauseScreen* pause_screen() const { return pause_.get(); }
  GameOverScreen* game_over_screen() const { return game_over_.get(); }
  MessageScreen* level_failed_message() const { return failed_message_.get(); }
  MessageScreen* ill_rotation_confirmation() const { return ill_confirm_.get(); }
  screens::Screen* tutorial_screen() const { return tutorial_.get(); }
  PressAnyKeyPrompt* press_any_key() const { return prompt_.get(); }
  MenuButton* menu_button() const { return menu_button_.get(); }
  FlyFlowersEffectLayer* fly_flowers_layer() const { return fly_layer_.get(); }
  FloatStringsControl* float_strings_layer() const { return strings_layer_.get(); }
  GameControl& level_parent() { return level_parent_; }
  LocalBonusTutorial& bonus_tips() { return bonus_tips_; }

 private:
  class InputHandler;
  class WarningBalloon;
  class PressAnyKeyText;
  friend class InputHandler;

  void create_level_controls();
  void release_effect_layers();
  void check_level_won();
  void check_level_failed();
  void start_exit_animation();
  void on_level_left();
  void on_level_won();
  void on_level_failed();
  void on_failed_answer(int button);
  void restart_level();
  bool board_busy() const;
  void take_screen_image();
  void on_key(int key, bool control, bool handled);
  // The bonus tips listen to the game the session holds now, and to no game it let go.
  void follow_game_events();

  GameSession* session_;
  App* app_;
  Lark::Image* background_ = nullptr;
  Lark::Image* decor_ = nullptr;
  float step_;
  bool no_push_effect_ = false;
  bool forced_win_ = false;
  bool forced_fail_ = false;
  std::unique_ptr<InputHandler> input_;
  std::unique_ptr<GameOverScreen> game_over_;
  std::unique_ptr<GameMenuScreen> game_menu_;
  std::unique_ptr<MessageScreen> ill_confirm_;
  std::unique_ptr<screens::Screen> tutorial_;
  boost::shared_ptr<std::pair<boost::shared_ptr<screens::Screen>, boost::function<void()>>> extra_;
  LocalBonusTutorial bonus_tips_;
  // The game whose listeners hold the bonus tips.
  boost::weak_ptr<GameState> listened_game_;
  std::unique_ptr<PauseScreen> pause_;
  std::unique_ptr<MessageScreen> failed_message_;
  bool updates_enabled_ = true;
  bool arrival_started_ = false;
  bool level_ended_ = false;
  bool won_ = false;
  bool failed_ = false;
  bool win_effect_done_ = false;
  bool fail_effect_done_ = false;
  bool leaving_ = false;
  bool paused_ = false;
  AdventureStartLevelPushScreenEffect start_effect_;
  NonModalFaderPushScreenEffect fader_;
  WarningBalloons balloons_;
  std::unique_ptr<MenuButton> menu_button_;
  std::unique_ptr<FlyFlowersEffectLayer> fly_layer_;
  std::unique_ptr<FloatStringsControl> strings_layer_;
  std::unique_ptr<PressAnyKeyPrompt> prompt_;
  PromptMaker prompt_maker_;
  bool menu_sliding_ = false;
  bool decor_fading_ = false;
  float decor_alpha_ = 1.0f;
  boost::shared_ptr<Lark::MemoryImage> last_image_;
  // The parent the level's controls hang below, over the whole screen.
  GameControl level_parent_;
};

}  // namespace vorna::petalis
