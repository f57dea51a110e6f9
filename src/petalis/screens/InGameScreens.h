#pragma once
// The small pop-ups the game screen opens over a running level: the in-game menu (leave the
// game, restart the level, options, back), the pause screen (a text until any key or click) and
// the game-over screen of a survival game (its totals and an OK button). Each closes by queuing
// its own pop; the game screen reads the outcome when it is the foremost screen again.
//
// The pause text is placed by "root/pause_screen/text" "position" and sized to its text in the
// font "text_font" names.
//
// The three screens take the size of their root control from the property "dimensions" of their
// skin path in the language property manager; its default is the size of the root control's
// background picture, or 800 by 600 without one.
#include <memory>
#include <string>

#include "petalis/screens/PushEffects.h"
#include "petalis/screens/ScreenLayout.h"
#include "vorna/tindra/BasicScreen.h"

namespace vorna::tindra {
class Control;
class PropertySpotHolder;
class StringButton;
class StringSpot;
class StringTableSpot;
class TextSpot;
class TindraPropertyHolder;
}  // namespace vorna::tindra

namespace vorna::petalis {

class App;
class GameSession;
class GameStat;
class OptionsScreen;

// The time of the game-over table: "mm:ss", or "hh:mm:ss" from one hour on; every part is
// truncated, never rounded (75.9 s is "01:15"). Negative times count as 0.
std::string format_time(float seconds);

class GameMenuScreen : public tindra::BasicScreen {
 public:
  // Over the application of the session, which must have one.
  explicit GameMenuScreen(GameSession& session);
  ~GameMenuScreen() override;

  // Drops the options screen when it has just closed, and closes the menu with it.
  void on_show() override;
  // As cancel.
  void on_escape() override;
  tindra::ScreenEffect* create_push_effect() override { return &arrival_; }

  bool exit_chosen() const { return exit_chosen_; }
  bool restart_chosen() const { return restart_chosen_; }
  // The layout without the restart button (the level has already ended).
  void remove_restart();

  tindra::StringButton& exit_button() const { return *exit_; }
  // None in the layout without restart.
  tindra::StringButton* restart_button() const { return restart_.get(); }
  tindra::StringButton& options_button() const { return *options_; }
  tindra::StringButton& cancel_button() const { return *cancel_; }
  OptionsScreen* options_screen() const { return options_screen_.get(); }

 private:
  void build_buttons(bool with_restart);
  void open_options();

  GameSession* session_;
  std::unique_ptr<tindra::StringButton> exit_;
  std::unique_ptr<tindra::StringButton> restart_;
  std::unique_ptr<tindra::StringButton> options_;
  std::unique_ptr<tindra::StringButton> cancel_;
  ArriveOutsidePushScreenEffect arrival_;
  bool exit_chosen_ = false;
  bool restart_chosen_ = false;
  // One answer per opening: a second click before the pop has run does nothing.
  bool closing_ = false;
  std::unique_ptr<OptionsScreen> options_screen_;
  std::unique_ptr<tindra::TindraPropertyHolder> holder_;
};

class PauseScreen : public tindra::BasicScreen {
 public:
  explicit PauseScreen(tindra::ScreenSystem& screens);
  ~PauseScreen() override;

  void draw(Lark::Graphics* g) override;
  const tindra::TextSpot& text() const { return *text_; }
  bool closing() const { return closing_; }

 private:
  class InputHandler;
  void set_text_font(const std::string& name);

  std::unique_ptr<InputHandler> input_;
  std::unique_ptr<tindra::TextSpot> text_;
  std::unique_ptr<tindra::TindraPropertyHolder> holder_;
  std::unique_ptr<tindra::PropertySpotHolder> text_holder_;
  bool closing_ = false;
};

class GameOverScreen : public tindra::BasicScreen {
 public:
  static constexpr int kRows = 6;

  // The statistics are not owned and outlive the screen.
  GameOverScreen(App& app, const GameStat& stat);
  ~GameOverScreen() override;

  // Escape and Return close it, like the OK button.
  void on_escape() override { close_once(); }
  void on_enter() override { close_once(); }
  void draw(Lark::Graphics* g) override;
  tindra::ScreenEffect* create_push_effect() override { return &arrival_; }

  const tindra::StringTableSpot& table() const { return *table_; }
  const tindra::StringSpot& header() const { return *header_; }
  tindra::StringButton& ok_button() const { return *ok_; }

 private:
  void close_once();

  const GameStat* stat_;
  std::unique_ptr<tindra::StringButton> ok_;
  ArriveOutsidePushScreenEffect arrival_;
  std::unique_ptr<tindra::StringSpot> header_;
  std::unique_ptr<tindra::StringTableSpot> table_;
  std::unique_ptr<tindra::TindraPropertyHolder> holder_;
  bool closing_ = false;
};

}  // namespace vorna::petalis
