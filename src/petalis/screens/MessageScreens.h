#pragma once
// The game's small pop-ups, each pushed modally over the screen that opened it and arriving
// from a random side: the message box with an OK or a Yes and a No button, the exit choice
// (leave, log off, cancel) and the new-or-continue choice of a game with a saved game.
//
// The opener owns the pop-up and keeps it until its own next on_show (or its next pop-up); the
// pop-up answers through the function given to it and queues its own pop. A pop-up takes its
// first answer only: a second click, Return or Escape before it has left the stack does nothing.
#include <functional>
#include <memory>
#include <string>

#include "petalis/screens/PushEffects.h"
#include "vorna/tindra/BasicScreen.h"

namespace vorna::tindra {
class StaticText;
class StringButton;
class TextSpot;
}  // namespace vorna::tindra

namespace vorna::petalis {

class App;

class MessageScreen : public tindra::BasicScreen {
 public:
  enum ButtonSet : int { ok_button = 0, yes_no_buttons = 1 };
  enum ButtonType : int { ok = 0, yes = 1, no = 2 };
  using Callback = std::function<void(ButtonType)>;

  // Throws "unknown button set type" for a set other than 0 or 1. The callback may be empty.
  MessageScreen(App& app, int button_set, const std::wstring& text, Callback callback);
  ~MessageScreen() override;

  // A text for the box that `make` builds around a part that may be over-long (a file's path):
  // with the whole part when the text then fits the box's text area; else with the part cut in
  // its middle, "..." in place of what was cut, keeping as much of both ends as lets the text
  // fit, so the rest of the text (the reason after a path) stays in the box.
  static std::wstring fit_text(const std::function<std::wstring(const std::wstring&)>& make,
                               const std::wstring& part);

  void on_show() override;
  // Escape answers ok (OK set) or no (Yes/No set); Return answers ok or yes.
  void on_escape() override;
  void on_enter() override;
  void draw(Lark::Graphics* g) override;
  tindra::ScreenEffect* create_push_effect() override { return &arrival_; }

  // Calls the callback with the answer, then queues the pop; only the first answer counts.
  void answer(ButtonType button);

  tindra::StringButton& ok_button_control() const { return *ok_; }
  tindra::StringButton& yes_button_control() const { return *yes_; }
  tindra::StringButton& no_button_control() const { return *no_; }
  const tindra::TextSpot& text_spot() const { return *text_; }

 private:
  Callback callback_;
  int button_set_;
  std::unique_ptr<tindra::TextSpot> text_;
  std::unique_ptr<tindra::StringButton> ok_;
  std::unique_ptr<tindra::StringButton> yes_;
  std::unique_ptr<tindra::StringButton> no_;
  ArriveOutsidePushScreenEffect arrival_;
  bool answered_ = false;
};

class MenuExitScreen : public tindra::BasicScreen {
 public:
  MenuExitScreen(App& app, std::function<void()> log_off);
  ~MenuExitScreen() override;

  void on_show() override;
  void on_escape() override { on_cancel(); }
  tindra::ScreenEffect* create_push_effect() override { return &arrival_; }

  // Empties the stack, which ends the program.
  void on_exit();
  // Closes the pop-up, then logs the player off through the callback.
  void on_logoff();
  void on_cancel();

  tindra::StaticText& prompt() const { return *text_; }
  tindra::StringButton& cancel_button() const { return *cancel_; }

 private:
  bool take_answer();

  std::unique_ptr<tindra::StringButton> exit_;
  std::unique_ptr<tindra::StringButton> logoff_;
  std::unique_ptr<tindra::StringButton> cancel_;
  std::unique_ptr<tindra::StaticText> text_;
  std::function<void()> log_off_;
  ArriveOutsidePushScreenEffect arrival_;
  bool answered_ = false;
};

class NewOrContinueGameScreen : public tindra::BasicScreen {
 public:
  enum Result : int { new_game = 0, continue_game = 1, cancel = 2 };
  using Callback = std::function<void(Result)>;

  NewOrContinueGameScreen(App& app, Callback callback);
  ~NewOrContinueGameScreen() override;

  // Drops the confirmation; after a Yes in it, closes and reports a new game.
  void on_show() override;
  void on_escape() override { on_return(); }
  tindra::ScreenEffect* create_push_effect() override { return &arrival_; }

  // Asks for confirmation before a new game replaces the saved one.
  void on_new_game();
  void on_continue_game();
  void on_return();
  void on_confirmation(MessageScreen::ButtonType button);

  MessageScreen* confirmation() const { return confirmation_.get(); }
  tindra::StringButton& continue_button() const { return *continue_game_; }

 private:
  // Queues the pop and reports the result, once.
  void finish(Result result);

  App* app_;
  Callback callback_;
  std::unique_ptr<tindra::StringButton> new_game_;
  std::unique_ptr<tindra::StringButton> continue_game_;
  std::unique_ptr<tindra::StringButton> return_;
  std::unique_ptr<tindra::StaticText> text_;
  ArriveOutsidePushScreenEffect arrival_;
  std::unique_ptr<MessageScreen> confirmation_;
  bool confirmed_ = false;
  bool answered_ = false;
};

}  // namespace vorna::petalis
