/*
 * Builds the two player-profile pop-ups: the player list with ok, new and delete, and the name
 * entry. Each constructor creates its buttons and controls under the screen's skin path. It then
 * binds their layout to language properties through updaters that resize or recolour a control
 * when its value changes. SelectUserScreen holds its pop-up (NewUserScreen or a yes/no
 * MessageScreen) in popup_ and pushes it as modal. On each showing, on_show drops the finished
 * pop-up and then either closes, when a player is logged in, or refills and reselects the list.
 * Both screens pop themselves once a player is chosen or created, and a flag stops a second click
 * from popping twice.
 */
#include "petalis/screens/UserScreens.h"

#include <algorithm>
#include <vector>

#include <boost/make_shared.hpp>

#include "lark/Color.h"
#include "petalis/App.h"
#include "petalis/common/CommonControls.h"
#include "petalis/screens/MessageScreens.h"
#include "petalis/screens/ScreenLayout.h"
#include "petalis/session/GameSession.h"
#include "petalis/session/UsersManager.h"
#include "platform/Text.h"
#include "vorna/properties/PropertyNames.h"
#include "vorna/properties/TindraPropertyHolder.h"
#include "vorna/properties/ValueUpdater.h"
#include "vorna/tindra/gui/EditBox.h"
#include "vorna/tindra/gui/Skin.h"
#include "vorna/tindra/gui/StringButton.h"

namespace vorna::petalis {
namespace {

// The one style every button on both screens is built with.
constexpr const char* kUserScreensButtonStyle = "root/button_styles/normal";
// Passed as the arrival effect's duration to ArriveOutsidePushScreenEffect.
constexpr float kUserScreensArrivalSeconds = 0.15f;

// The button's skin path is the screen's skin path plus the name (for example
// "root/select_user/ok"), and its label is the language text at the key; the caller owns the
// button.
std::unique_ptr<tindra::StringButton> user_screens_make_button(tindra::BasicScreen& screen,
                                                               const std::string& name,
                                                               const std::string& label_key) {
  auto button = std::make_unique<tindra::StringButton>(screen.control(), screen.skin_path() + name,
                                                       kUserScreensButtonStyle);
  button->set_label(tindra::skin()->get_text(label_key));
  return button;
}

// Wraps a callable into a property updater for values of type T, so the property holder can hand
// it each changed value.
template <class T>
properties::UpdaterPtr user_screens_setter(boost::function<void(T)> apply) {
  return boost::make_shared<properties::PropertyValueUpdater<T>>(std::move(apply));
}

// The list's place and size as one of its four values changes.
void resize_list(ListBoxControl* list, int x, int y, int width, int height) {
  // Each setter passes the one value that changed and the list's other three current fields; for
  // example list_box_x becoming 40 calls Resize(40, mY, mWidth, mHeight).
  list->Resize(x, y, width, height);
}

// Used in both constructors' initializer lists, so a session without an application fails before
// the base screen is built.
App& user_screens_app_of(GameSession& session) {
  if (session.app() == nullptr)
    throw std::runtime_error("The player screens need the game's application");
  return *session.app();
}

}  // namespace

SelectUserScreen::SelectUserScreen(GameSession& session, bool first_start)
    : BasicScreen(user_screens_app_of(session).screen_system(), "root/select_user"),
      session_(&session),
      first_start_(first_start) {
  // The accessors depend on this order: index 0 is ok, 1 is new and 2 is delete.
  buttons_[0] = user_screens_make_button(*this, "/ok", "root/buttons/ok/@label");
  buttons_[1] = user_screens_make_button(*this, "/new", "root/buttons/new_user/@label");
  buttons_[2] = user_screens_make_button(*this, "/delete", "root/buttons/delete/@label");
  list_ = std::make_unique<ListBoxControl>(control()->widget(), skin_path() + "/list_box");
  properties_ =
      std::make_unique<tindra::TindraPropertyHolder>(tindra::kLangPropertyManagerId, skin_path());
  // The list and the buttons mark what they change: a still list draws nothing new.
  set_redrawn_each_update(false);

  buttons_[0]->set_on_click([this] { on_ok(); });
  buttons_[1]->set_on_click([this] { on_new(); });
  buttons_[2]->set_on_click([this] { on_delete(); });
  // The clicked index is ignored, because on_ok reads the list's selection.
  list_->set_double_click_callback([this](int) { on_ok(); });

  bind_screen_dimensions(*this, *properties_);
  make_header(header_, "root/title/font", tindra::skin()->get_text("root/headers/@select_user"),
              skin_path() + "/header", *properties_, "header_pos");

  // The setters capture this raw pointer; properties_ is declared after list_, so it is destroyed
  // before the list.
  ListBoxControl* list = list_.get();
  properties_->get_int("list_box_x", list->mX, user_screens_setter<int>([list](int x) {
                         resize_list(list, x, list->mY, list->mWidth, list->mHeight);
                       }));
  properties_->get_int("list_box_y", list->mY, user_screens_setter<int>([list](int y) {
                         resize_list(list, list->mX, y, list->mWidth, list->mHeight);
                       }));
  properties_->get_int("list_box_width", list->mWidth, user_screens_setter<int>([list](int width) {
                         resize_list(list, list->mX, list->mY, width, list->mHeight);
                       }));
  properties_->get_int("list_box_height", list->mHeight,
                       user_screens_setter<int>([list](int height) {
                         resize_list(list, list->mX, list->mY, list->mWidth, height);
                       }));
  // An unknown font id leaves the list's current font in place.
  properties_->get_value("list_box_font", list->skin_path() + "/font",
                         user_screens_setter<const std::string&>([list](const std::string& id) {
                           if (Lark::Font* font = tindra::skin()->find_font(id)) list->mFont = font;
                         }));
  // The position in this array is the colour slot passed to SetColor, so the order must match the
  // list's colour indices.
  const char* const colours[] = {"background_color", "border_color", "text_color",
                                 "highlight_color",  "select_color", "select_text_color"};
  for (int i = 0; i < 6; ++i) {
    // When the list holds fewer colours than the slot index, the starting value is opaque black.
    const Lark::Color current =
        size_t(i) < list->mColors.size() ? list->mColors[size_t(i)] : Lark::Color(0, 0, 0, 255);
    properties_->get_color(colours[i], current,
                           user_screens_setter<const Lark::Color&>(
                               [list, i](const Lark::Color& c) { list->SetColor(i, c); }));
  }
}

SelectUserScreen::~SelectUserScreen() = default;

void SelectUserScreen::on_show() {
  BasicScreen::on_show();
  // This destroys the pop-up that has just closed.
  popup_.reset();
  // The name entry logged a player in, so that player becomes the last user and the list screen
  // closes as well.
  if (session_->current_user()) {
    // A player was just created and logged in by the name entry.
    session_->users().set_last_user(session_->current_user()->name());
    screen_system().pop_screen();
    deleted_ = false;
    return;
  }
  // After a delete answer, whether yes or no, the list is not rebuilt; a removed line is already
  // gone from it.
  if (!deleted_) refill_list();
  // On the first showing: with no players, the name entry opens as the first player's. At program
  // start, a single player is selected, otherwise the last user is, and on_ok then logs that
  // player in. If the last user is not in the list, nothing is selected, on_ok returns and the
  // list stays up.
  if (first_show_) {
    first_show_ = false;
    if (list_->line_count() == 0) {
      open_new_user(true);
    } else if (first_start_) {
      if (list_->line_count() == 1)
        list_->set_selected_index(0);
      else
        select_last_user();
      on_ok();
    } else {
      select_last_user();
    }
  } else {
    select_last_user();
  }
  deleted_ = false;
}

void SelectUserScreen::on_calculate() {
  BasicScreen::on_calculate();
  const bool selected = list_->selected_index() >= 0;
  ok_button().set_enabled(selected);
  delete_button().set_enabled(selected);
}

void SelectUserScreen::draw(Lark::Graphics* g) { header_.draw(g); }

// std::sort compares UTF-8 bytes, so uppercase letters come before lowercase; for example "Zed" is
// listed before "ann".
void SelectUserScreen::refill_list() {
  std::vector<std::string> names;
  for (const UserEntry& entry : session_->users().users()) names.push_back(entry.name);
  std::sort(names.begin(), names.end());
  list_->remove_all();
  for (const std::string& name : names) list_->add_item(platform::utf8_to_wide(name));
}

// If no line matches the stored last user, the current selection is left unchanged.
void SelectUserScreen::select_last_user() {
  const std::string last = session_->users().last_user();
  for (int i = 0; i < list_->line_count(); ++i) {
    if (platform::wide_to_utf8(list_->item(unsigned(i))) == last) {
      list_->set_selected_index(i);
      return;
    }
  }
}

// Returns an empty string when no line is selected.
std::string SelectUserScreen::selected_name() const {
  const int index = list_->selected_index();
  return index < 0 ? std::string() : platform::wide_to_utf8(list_->item(unsigned(index)));
}

void SelectUserScreen::on_ok() {
  // chosen_ is never reset, so after one successful ok this screen ignores every further ok or
  // double click.
  if (chosen_ || list_->selected_index() < 0) return;
  chosen_ = true;
  const std::string name = selected_name();
  UsersManager& users = session_->users();
  users.set_last_user(name);
  session_->set_user(users.get_user(name));
  screen_system().pop_screen();
}

void SelectUserScreen::on_new() { open_new_user(false); }

// Assigning popup_ destroys any earlier pop-up; the screen owns the pop-up and the screen system
// only receives a pointer to it.
void SelectUserScreen::open_new_user(bool first_player) {
  popup_ = std::make_unique<NewUserScreen>(screen_system(), *session_, first_player);
  screen_system().push_modal_screen(popup_.get());
}

void SelectUserScreen::on_delete() {
  if (list_->selected_index() < 0) return;
  // The confirmation text has "%name%" replaced by the selected line's wide text, and the chosen
  // button is passed on to on_delete_answer.
  popup_ = std::make_unique<MessageScreen>(
      *session_->app(), MessageScreen::yes_no_buttons,
      tindra::skin()->get_text("root/delete_confirmation/@text",
                               {{L"%name%", list_->item(unsigned(list_->selected_index()))}}),
      [this](MessageScreen::ButtonType button) { on_delete_answer(button); });
  screen_system().push_modal_screen(popup_.get());
}

void SelectUserScreen::on_delete_answer(int button) {
  // Set for every answer, so that the on_show following the message keeps the list as it stands.
  deleted_ = true;
  if (button != MessageScreen::yes || list_->selected_index() < 0) return;
  // The name is read before remove_item because removing the line changes the selection.
  const std::string name = selected_name();
  list_->remove_item(list_->selected_index());
  session_->users().remove_user(name);
}

NewUserScreen::NewUserScreen(tindra::ScreenSystem& system, GameSession& session, bool first_player)
    : BasicScreen(system, "root/new_user"),
      session_(&session),
      first_player_(first_player),
      arrival_(this, user_screens_app_of(session), kUserScreensArrivalSeconds,
               ArriveOutsidePushScreenEffect::random) {
  edit_ = std::make_unique<tindra::EditBox>(control()->widget(), skin_path() + "/edit");
  ok_ = user_screens_make_button(*this, "/ok", "root/buttons/ok/@label");
  cancel_ = user_screens_make_button(*this, "/cancel", "root/buttons/cancel/@label");
  properties_ =
      std::make_unique<tindra::TindraPropertyHolder>(tindra::kLangPropertyManagerId, skin_path());
  ok_->set_on_click([this] { on_ok(); });
  cancel_->set_on_click([this] { on_cancel(); });
  // Limits the typed name to kMaxNameLength (8) characters.
  edit_->set_max_chars(kMaxNameLength);
  // The field's caret and text, the buttons' hover and the ok button's state mark what they
  // change: a still entry draws only when its caret blinks.
  set_redrawn_each_update(false);
  // Return in the field confirms like the button.
  edit_->set_enter_callback([this](const std::wstring&) { on_ok(); });

  bind_screen_dimensions(*this, *properties_);
  tindra::EditBox* edit = edit_.get();
  properties_->get_int("edit_x", edit->mX, user_screens_setter<int>([edit](int x) {
                         edit->Resize(x, edit->mY, edit->mWidth, edit->mHeight);
                       }));
  properties_->get_int("edit_y", edit->mY, user_screens_setter<int>([edit](int y) {
                         edit->Resize(edit->mX, y, edit->mWidth, edit->mHeight);
                       }));
  // The property named "width" sets the edit field's width.
  properties_->get_int("width", edit->mWidth, user_screens_setter<int>([edit](int width) {
                         edit->Resize(edit->mX, edit->mY, width, edit->mHeight);
                       }));
  make_header(header_, "root/header/font",
              tindra::skin()->get_text("root/headers/@enter_new_user_name"),
              skin_path() + "/header", *properties_, "header_pos");
}

NewUserScreen::~NewUserScreen() = default;

void NewUserScreen::on_show() {
  BasicScreen::on_show();
  // Reset so that a screen shown again accepts ok or cancel again.
  closed_ = false;
  edit_->focus();
}

void NewUserScreen::on_calculate() {
  BasicScreen::on_calculate();
  // Evaluated on every calculate, so the button follows each keystroke and any change to the
  // player list.
  ok_->set_enabled(name_acceptable());
}

void NewUserScreen::draw(Lark::Graphics* g) { header_.draw(g); }

tindra::ScreenEffect* NewUserScreen::create_push_effect() {
  // The first player's entry opens without the arrival effect.
  return first_player_ ? nullptr : &arrival_;
}

std::string NewUserScreen::name() const { return platform::wide_to_utf8(edit_->text()); }

// Comparison is exact on bytes, so "Ann" is accepted while "ann" exists.
bool NewUserScreen::name_acceptable() const {
  const std::string typed = name();
  if (typed.empty()) return false;
  for (const UserEntry& entry : session_->users().users())
    if (entry.name == typed) return false;
  return true;
}

// The new player is saved and logged in before the pop. SelectUserScreen's on_show then finds a
// current user and closes too.
void NewUserScreen::on_ok() {
  if (closed_ || !name_acceptable()) return;
  closed_ = true;
  UsersManager& users = session_->users();
  boost::shared_ptr<User> user = users.create_user(name());
  users.save_user(*user);
  session_->set_user(user);
  screen_system().pop_screen();
}

void NewUserScreen::on_cancel() {
  if (closed_) return;
  closed_ = true;
  screen_system().pop_screen();
}

}  // namespace vorna::petalis
