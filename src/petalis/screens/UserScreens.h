#pragma once
// The player profile pop-ups. SelectUserScreen lists the known players (ascending by name) with
// ok, new and delete; the main menu opens it whenever nobody is logged in. At program start it
// logs the last player in by itself (the only player when there is one), so the list is seen
// only after a log-off, or when the last player is not among the players. NewUserScreen asks
// for a new player's name (at most 8 characters; empty and taken names cannot be confirmed).
//
// Names are UTF-8 in the players' files and wide text on screen; the duplicate check compares
// the UTF-8 bytes, so letter case counts.
//
// Layout keys (language properties and skin): "root/select_user" with "/ok", "/new",
// "/delete", "/list_box" (its font, colours and scroll bar), "/header", and the properties
// "dimensions", "header_pos", "list_box_x", "list_box_y", "list_box_width", "list_box_height",
// "list_box_font", "background_color", "border_color", "text_color", "highlight_color",
// "select_color", "select_text_color"; "root/new_user" with "/edit", "/ok", "/cancel",
// "/header" and the properties "dimensions", "edit_x", "edit_y", "width", "header_pos". Fonts
// "root/title/font" and "root/header/font"; texts "root/headers/@select_user",
// "root/headers/@enter_new_user_name", "root/delete_confirmation/@text" ("%name%").
#include <array>
#include <memory>
#include <string>

#include "petalis/screens/PushEffects.h"
#include "vorna/tindra/BasicScreen.h"
#include "vorna/tindra/gui/StringSpot.h"

namespace vorna::tindra {
class EditBox;
class StringButton;
class TindraPropertyHolder;
}  // namespace vorna::tindra

namespace vorna::petalis {

class GameSession;
class ListBoxControl;

class SelectUserScreen : public tindra::BasicScreen {
 public:
  // first_start: the program has just started (the last player is logged in at once).
  SelectUserScreen(GameSession& session, bool first_start);
  ~SelectUserScreen() override;

  void on_show() override;
  // Ok and delete are enabled exactly while a line is selected.
  void on_calculate() override;
  void draw(Lark::Graphics* g) override;

  void on_ok();
  void on_new();
  void on_delete();
  void on_delete_answer(int button);

  ListBoxControl& list() const { return *list_; }
  tindra::StringButton& ok_button() const { return *buttons_[0]; }
  tindra::StringButton& new_button() const { return *buttons_[1]; }
  tindra::StringButton& delete_button() const { return *buttons_[2]; }
  tindra::BasicScreen* popup() const { return popup_.get(); }
  const tindra::StringSpot& header() const { return header_; }

 private:
  void refill_list();
  void select_last_user();
  void open_new_user(bool first_player);
  std::string selected_name() const;

  GameSession* session_;
  std::array<std::unique_ptr<tindra::StringButton>, 3> buttons_;
  std::unique_ptr<ListBoxControl> list_;
  std::unique_ptr<tindra::BasicScreen> popup_;
  bool first_show_ = true;
  bool chosen_ = false;
  bool first_start_;
  bool deleted_ = false;
  tindra::StringSpot header_;
  std::unique_ptr<tindra::TindraPropertyHolder> properties_;
};

class NewUserScreen : public tindra::BasicScreen {
 public:
  static constexpr int kMaxNameLength = 8;

  // first_player: no player exists yet (the pop-up then shows without its arrival effect).
  NewUserScreen(tindra::ScreenSystem& system, GameSession& session, bool first_player);
  ~NewUserScreen() override;

  // The name field takes the keyboard.
  void on_show() override;
  void on_calculate() override;
  void on_escape() override { on_cancel(); }
  void on_enter() override { on_ok(); }
  void draw(Lark::Graphics* g) override;
  tindra::ScreenEffect* create_push_effect() override;

  // Creates and logs in the player when the name may be taken; then closes.
  void on_ok();
  void on_cancel();

  // The name typed, UTF-8.
  std::string name() const;
  // Not empty and no player has exactly this name.
  bool name_acceptable() const;

  tindra::EditBox& edit() const { return *edit_; }
  tindra::StringButton& ok_button() const { return *ok_; }
  tindra::StringButton& cancel_button() const { return *cancel_; }

 private:
  GameSession* session_;
  std::unique_ptr<tindra::EditBox> edit_;
  std::unique_ptr<tindra::StringButton> ok_;
  std::unique_ptr<tindra::StringButton> cancel_;
  tindra::StringSpot header_;
  bool first_player_;
  bool closed_ = false;
  std::unique_ptr<tindra::TindraPropertyHolder> properties_;
  ArriveOutsidePushScreenEffect arrival_;
};

}  // namespace vorna::petalis
