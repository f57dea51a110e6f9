#pragma once
// The main menu, the hub of the game: it stays at the bottom of the screen stack for the whole
// run; every game starts from it and returns to it. Buttons: play (the adventure), survival,
// high scores, options, exit, and while a player is logged in a log-off button carrying the
// player's name; a publisher button that opens the publisher's web address; the title picture
// and the star trail that follows the mouse.
//
// Each time it becomes the foremost screen it makes sure music plays, saves and closes a game
// that asked to return to the menu, opens the player selection when nobody is logged in, and
// shows the high-score table of a game that has just ended. On its first showing with at least
// one known player it fades in over black for a second.
//
// Layout keys (language properties and skin, below "root/main_menu"): the buttons "/play",
// "/survival", "/highscores", "/options", "/exit" (style "root/button_styles/menu"), the
// publisher button "/publisher" with its four faces and its web address "/publisher/@url", the
// picture "/title" (position and image), "dimensions" of the screen, and "/logoff" with "y"
// (default 550) and "button_style" (default "root/button_styles/logoff": fonts, colours,
// "on_select_scale"). Texts: "root/buttons/<name>/@label", "root/buttons/menu_logoff/@label"
// ("%name%" is the player), "root/survival_disabled/@text".
#include <array>
#include <memory>
#include <string>

#include <boost/shared_ptr.hpp>

#include "petalis/common/CommonControls.h"
#include "vorna/tindra/BasicScreen.h"
#include "vorna/tindra/gui/Control.h"
#include "vorna/tindra/gui/ImageSpot.h"

namespace vorna::tindra {
class ImagePushButton;
class ScreenEffect;
class StringButton;
class StringPushButton;
class TindraPropertyHolder;
}  // namespace vorna::tindra

namespace vorna::petalis {

class App;
class GameSession;

// The options pop-up the menu opens: the options screen over the session.
std::unique_ptr<tindra::BasicScreen> make_options_screen(GameSession& session);

// A full-window black control that plays a screen effect over it; the menu's first fade.
class MenuFaderControl : public tindra::Control {
 public:
  MenuFaderControl(const boost::shared_ptr<tindra::ScreenEffect>& effect, int width, int height);
  ~MenuFaderControl() override;

  // Advances the effect; true while it runs.
  bool update(float dt);
  void on_draw(Lark::Graphics* g) override;

 private:
  boost::shared_ptr<tindra::ScreenEffect> effect_;
};

class MainMenuScreen : public tindra::BasicScreen {
 public:
  // The session must belong to the game's application; the screen lives on its stack.
  explicit MainMenuScreen(GameSession& session);
  ~MainMenuScreen() override;

  void on_show() override;
  void on_hide() override;
  void on_calculate() override;
  // Escape opens the exit choice; Return does nothing.
  void on_escape() override { on_exit(); }
  void draw(Lark::Graphics* g) override;

  void on_play();
  void on_survival();
  void on_highscores();
  void on_options();
  void on_exit();
  void on_logoff();
  // Opens the address of the internet shortcut "website.url" of the working folder with the
  // desktop's browser, when the file exists and names an http or https address; nothing else.
  void open_website();
  // Logs the player off (after a save); the next showing opens the player selection.
  void log_off();

  // The address the publisher button opens; empty without the file or when it names none that
  // may be opened.
  static std::string website_url();

  tindra::StringButton& play_button() const { return *buttons_[0]; }
  tindra::StringButton& survival_button() const { return *buttons_[1]; }
  tindra::StringButton& highscores_button() const { return *buttons_[2]; }
  tindra::StringButton& options_button() const { return *buttons_[3]; }
  tindra::StringButton& exit_button() const { return *buttons_[4]; }
  tindra::StringPushButton& logoff_button() const { return *logoff_; }
  tindra::ImagePushButton& publisher_button() const { return *publisher_; }
  // The screen last opened from the menu (none after the menu showed again).
  tindra::BasicScreen* popup() const { return popup_.get(); }
  MenuFaderControl* fader() const { return fader_.get(); }
  CursorControl& cursor() { return cursor_; }
  // Zones 0 to 4 lie over the five buttons, zone 5 over the log-off button.
  const tindra::Control& zone(int index) const { return *zones_[size_t(index)]; }

 private:
  void open_popup(std::unique_ptr<tindra::BasicScreen> popup);
  void open_select_user(bool first_start);
  void attach_cursor();
  void bind_logoff_style();
  static void fit_zone(tindra::Control& zone, const tindra::Control& target);

  App* app_;
  GameSession* session_;
  std::array<std::unique_ptr<tindra::StringButton>, 5> buttons_;
  std::unique_ptr<tindra::StringPushButton> logoff_;
  std::unique_ptr<tindra::ImagePushButton> publisher_;
  tindra::ImageSpot title_;
  std::array<std::unique_ptr<tindra::Control>, 6> zones_;
  bool logged_off_ = false;
  std::unique_ptr<tindra::BasicScreen> popup_;
  std::unique_ptr<MenuFaderControl> fader_;
  float step_;
  CursorControl cursor_;
  bool first_show_ = true;
  // The screen's own layout ("dimensions": its background picture's size by default).
  std::unique_ptr<tindra::TindraPropertyHolder> screen_properties_;
  std::unique_ptr<tindra::TindraPropertyHolder> logoff_properties_;
  boost::shared_ptr<tindra::TindraPropertyHolder> logoff_style_;
};

}  // namespace vorna::petalis
