/*
 * Builds the main menu and runs it each time it shows. The constructor makes the five string
 * buttons from kButtonNames, a log-off push button, a publisher image button and six finger-cursor
 * zones, and binds the log-off button's y and style to language properties. on_show saves and
 * closes a game that asked to return, lets go of finished pop-ups, and either opens player
 * selection or shows the log-off button and the score pop-up. On the first showing with known
 * users, the menu hides behind a MenuFaderControl that on_calculate advances until it ends.
 * Pop-ups are kept in popup_ and pushed as modal screens.
 */
#include "petalis/screens/MainMenuScreen.h"

#include <algorithm>
#include <stdexcept>
#include <vector>

#include <boost/make_shared.hpp>

#include "lark/Color.h"
#include "lark/graphics/Graphics.h"
#include "lark/widgets/WidgetManager.h"
#include "petalis/App.h"
#include "petalis/InternetShortcut.h"
#include "petalis/screens/HighScoresScreen.h"
#include "petalis/screens/MessageScreens.h"
#include "petalis/screens/OptionsScreen.h"
#include "petalis/screens/PushEffects.h"
#include "petalis/screens/ScreenLayout.h"
#include "petalis/screens/StartScreens.h"
#include "petalis/screens/UserScreens.h"
#include "petalis/session/GameSession.h"
#include "petalis/session/User.h"
#include "petalis/session/UsersManager.h"
#include "platform/Text.h"
#include "vorna/properties/PropertyNames.h"
#include "vorna/properties/TindraPropertyHolder.h"
#include "vorna/properties/ValueUpdater.h"
#include "vorna/tindra/gui/ImagePushButton.h"
#include "vorna/tindra/gui/Skin.h"
#include "vorna/tindra/gui/StringButton.h"
#include "vorna/tindra/gui/StringPushButton.h"

namespace vorna::petalis {
namespace {

constexpr const char* kMenuButtonStyle = "root/button_styles/menu";
// The index ties together the skin node, the label key, the on_* handler bound to buttons_[i] and
// zone i; zone 5 belongs to the log-off button.
constexpr const char* kButtonNames[] = {"play", "survival", "highscores", "options", "exit"};
constexpr float kFadeSeconds = 1.0f;
// The publisher's address: an internet shortcut in the working folder.
constexpr const char* kWebsiteFile = "website.url";

// Runs in the initializer list before the base is built, because the base's constructor needs the
// application's screen system.
App& main_menu_screen_app_of(GameSession& session) {
  if (session.app() == nullptr)
    throw std::runtime_error("The main menu needs the game's application");
  return *session.app();
}

// Wraps a setter as the updater the property holders take.
template <class T>
properties::UpdaterPtr main_menu_screen_setter(boost::function<void(T)> apply) {
  return boost::make_shared<properties::PropertyValueUpdater<T>>(std::move(apply));
}

}  // namespace

std::unique_ptr<tindra::BasicScreen> make_options_screen(GameSession& session) {
  return std::make_unique<OptionsScreen>(session);
}

MenuFaderControl::MenuFaderControl(const boost::shared_ptr<tindra::ScreenEffect>& effect, int width,
                                   int height)
    : effect_(effect) {
  // Covers the window from the origin; the effect starts here, so the first update already steps a
  // running effect.
  set_position({0, 0});
  set_dimensions({width, height});
  effect_->start();
}

MenuFaderControl::~MenuFaderControl() = default;

bool MenuFaderControl::update(float dt) {
  // Marking dirty on every update redraws the black fill and the effect each frame; the effect's
  // step result is what the menu reads as still running.
  mark_dirty();
  effect_->update(dt);
  return effect_->step();
}

void MenuFaderControl::on_draw(Lark::Graphics* g) {
  // The colour is restored so the black fill does not carry over into the effect's drawing.
  const Lark::Color saved = g->GetColor();
  g->SetColor(Lark::Color(0, 0, 0, 255));
  g->FillRect(0, 0, dimensions().width, dimensions().height);
  g->SetColor(saved);
  effect_->draw(g);
}

MainMenuScreen::MainMenuScreen(GameSession& session)
    : BasicScreen(main_menu_screen_app_of(session).screen_system(), "root/main_menu"),
      app_(session.app()),
      session_(&session),
      step_(static_cast<float>(app_->step_time_ms()) / 1000.0f) {
  tindra::Skin* main = tindra::skin();
  for (size_t i = 0; i < buttons_.size(); ++i) {
    buttons_[i] = std::make_unique<tindra::StringButton>(
        control(), skin_path() + "/" + kButtonNames[i], kMenuButtonStyle);
    buttons_[i]->set_label(
        main->get_text(std::string("root/buttons/") + kButtonNames[i] + "/@label"));
  }
  logoff_ = std::make_unique<tindra::StringPushButton>(control());
  publisher_ = std::make_unique<tindra::ImagePushButton>(control(), skin_path() + "/publisher");
  // attach_cursor adds the zones again after the cursor on every showing.
  for (std::unique_ptr<tindra::Control>& zone : zones_) {
    zone = std::make_unique<tindra::Control>();
    control()->add_child(zone.get());
    zone->set_finger_cursor(true);
  }
  logoff_properties_ = std::make_unique<tindra::TindraPropertyHolder>(
      tindra::kLangPropertyManagerId, skin_path() + "/logoff");
  screen_properties_ =
      std::make_unique<tindra::TindraPropertyHolder>(tindra::kLangPropertyManagerId, skin_path());
  bind_screen_dimensions(*this, *screen_properties_);

  buttons_[0]->set_on_click([this] { on_play(); });
  buttons_[1]->set_on_click([this] { on_survival(); });
  buttons_[2]->set_on_click([this] { on_highscores(); });
  buttons_[3]->set_on_click([this] { on_options(); });
  buttons_[4]->set_on_click([this] { on_exit(); });
  logoff_->set_on_click([this] { on_logoff(); });
  bind_logoff_style();

  // The title is drawn when the skin has one.
  if (Lark::Image* title = main->find_image(skin_path() + "/title")) {
    title_.set_image(title);
    title_.set_position(main->get_position(skin_path() + "/title"));
    title_.set_dimensions(title_.image_dimensions());
  }
  // Zones 0 to 4 copy their buttons once here; zone 5 is fitted only in on_show, because the
  // log-off label and x change with the player's name.
  for (size_t i = 0; i < buttons_.size(); ++i) fit_zone(*zones_[i], *buttons_[i]);
  cursor_.set_dimensions(control()->dimensions());
  publisher_->set_on_click([this] { open_website(); });
  // The log-off button and its zone stay hidden until on_show finds a user.
  logoff_->hide();
  zones_[5]->hide();
}

MainMenuScreen::~MainMenuScreen() {
  // The fader was added to the widget manager in on_show, so it is removed before being destroyed.
  if (fader_ && app_->mWidgetManager != nullptr)
    app_->mWidgetManager->RemoveWidget(fader_->widget());
  fader_.reset();
  popup_.reset();
}

void MainMenuScreen::bind_logoff_style() {
  tindra::StringPushButton* button = logoff_.get();
  // Only y is bound (default 550); x is set in on_show from the label's width.
  logoff_properties_->get_int("y", 550, main_menu_screen_setter<int>([button](int y) {
                                button->set_position({button->position().x, y});
                              }));
  logoff_style_ = tindra::make_property_holder(*logoff_properties_, "button_style",
                                               "root/button_styles/logoff");
  // Without a style holder, the fonts, colours and scale stay as the button's own defaults.
  if (!logoff_style_) return;
  using Font = void (tindra::StringPushButton::*)(Lark::Font*);
  // Member-function pointers let one loop bind each font key to its setter; each value is a font
  // id looked up with find_font when applied.
  const std::pair<const char*, Font> fonts[] = {
      {"normal_font", &tindra::StringPushButton::set_font},
      {"active_font", &tindra::StringPushButton::set_active_font},
      {"disabled_font", &tindra::StringPushButton::set_disabled_font},
  };
  for (const auto& font : fonts) {
    const Font apply = font.second;
    logoff_style_->get_value(
        font.first, std::string(),
        main_menu_screen_setter<const std::string&>([button, apply](const std::string& id) {
          (button->*apply)(tindra::skin()->find_font(id));
        }));
  }
  using Colour = void (tindra::StringPushButton::*)(const Lark::Color&);
  const std::pair<const char*, Colour> colours[] = {
      {"normal_color", &tindra::StringPushButton::set_color},
      {"active_color", &tindra::StringPushButton::set_active_color},
      {"disabled_color", &tindra::StringPushButton::set_disabled_color},
  };
  for (const auto& colour : colours) {
    const Colour apply = colour.second;
    // Colours default to opaque white.
    logoff_style_->get_color(colour.first, Lark::Color(255, 255, 255, 255),
                             main_menu_screen_setter<const Lark::Color&>(
                                 [button, apply](const Lark::Color& c) { (button->*apply)(c); }));
  }
  logoff_style_->get_float(
      "on_select_scale", 0.95f,
      main_menu_screen_setter<float>([button](float scale) { button->set_select_scale(scale); }));
}

void MainMenuScreen::fit_zone(tindra::Control& zone, const tindra::Control& target) {
  zone.set_position(target.position());
  zone.set_dimensions(target.dimensions());
}

void MainMenuScreen::attach_cursor() {
  cursor_.reset_trail();
  control()->add_child(&cursor_);
  for (std::unique_ptr<tindra::Control>& zone : zones_) control()->add_child(zone.get());
}

void MainMenuScreen::open_popup(std::unique_ptr<tindra::BasicScreen> popup) {
  // Replacing popup_ destroys the pop-up opened before; a null pop-up clears it and pushes
  // nothing.
  popup_ = std::move(popup);
  if (popup_) screen_system().push_modal_screen(popup_.get());
}

void MainMenuScreen::open_select_user(bool first_start) {
  open_popup(std::make_unique<SelectUserScreen>(*session_, first_start));
  // Cleared so that a later showing without a user counts as a first start again.
  logged_off_ = false;
  logoff_->hide();
  zones_[5]->hide();
}

void MainMenuScreen::on_show() {
  BasicScreen::on_show();
  release_retired_start_screens();
  if (!app_->music_player().is_playing()) app_->music_player().play();
  // The flag is cleared before the save and the close.
  if (session_->return_to_menu()) {
    session_->set_return_to_menu(false);
    session_->save();
    session_->close_game();
  }
  attach_cursor();
  // The closed pop-up is let go; one still waiting to be pushed (the menu came back on top in
  // the same batch of screen changes) stays.
  if (popup_) {
    // The pop-up is released only when it will not be on the stack once the pending commands run:
    // one already popped is let go, one pushed in the same batch stays.
    const std::vector<vorna::screens::Screen*> after = screen_system().stack_after_commands();
    if (std::find(after.begin(), after.end(), popup_.get()) == after.end()) popup_.reset();
  }
  const boost::shared_ptr<User>& user = session_->current_user();
  if (!user) {
    // first_start is true unless log_off ran since the last selection.
    open_select_user(!logged_off_);
  } else {
    std::unique_ptr<tindra::BasicScreen> scores = session_->make_score_screen();
    // make_score_screen may give nothing, and then no pop-up opens.
    if (scores) open_popup(std::move(scores));
    logoff_->set_visible(true);
    logoff_->set_label(tindra::skin()->get_text(
        "root/buttons/menu_logoff/@label", {{L"%name%", platform::utf8_to_wide(user->name())}}));
    // Centres the log-off button on x 400 for its new width: a 200-wide button goes to x 300, and
    // y stays as bound.
    logoff_->set_position({400 - logoff_->dimensions().width / 2, logoff_->position().y});
    zones_[5]->set_visible(true);
    fit_zone(*zones_[5], *logoff_);
  }
  if (!first_show_) return;
  first_show_ = false;
  // Without any known user there is no fade, and the menu stays visible.
  if (session_->users().users().empty()) return;
  hide();
  fader_ = std::make_unique<MenuFaderControl>(
      boost::make_shared<NonModalFaderPushScreenEffect>(this, *app_, kFadeSeconds), app_->mWidth,
      app_->mHeight);
  if (app_->mWidgetManager != nullptr) app_->mWidgetManager->AddWidget(fader_->widget());
}

void MainMenuScreen::on_hide() {
  BasicScreen::on_hide();
  cursor_.reset_trail();
  cursor_.detach();
}

void MainMenuScreen::on_calculate() {
  BasicScreen::on_calculate();
  // Alone on top, every control of the menu marks what it changes, so a still menu draws
  // nothing new; under a pop-up that is redrawn in every update (whose shade darkens it in every
  // frame) it is redrawn with it; under one that draws only its changes (the name entry), each
  // change draws the menu again below it.
  const auto* top = dynamic_cast<const tindra::BasicScreen*>(screen_system().top_screen());
  // Redrawn each update only when another screen is on top and that screen is either not a
  // BasicScreen or is redrawn each update itself; alone, or under a message screen that is not
  // redrawn each update, the menu draws only its changes.
  set_redrawn_each_update(top != this && (top == nullptr || top->redrawn_each_update()));
  release_retired_start_screens();
  if (fader_) {
    // While the fader runs, the cursor trail is not advanced.
    if (fader_->update(step_)) return;
    if (app_->mWidgetManager != nullptr) app_->mWidgetManager->RemoveWidget(fader_->widget());
    fader_.reset();
    // The menu, hidden in on_show, becomes visible only once the fade has finished and its widget
    // is gone.
    set_visible(true);
    return;
  }
  cursor_.update(step_);
}

void MainMenuScreen::draw(Lark::Graphics* g) { title_.draw(g); }

void MainMenuScreen::on_play() { session_->start_adventure(); }

void MainMenuScreen::on_survival() {
  const boost::shared_ptr<User>& user = session_->current_user();
  // Survival needs a logged-in user with survival enabled; otherwise an OK message with no
  // callback opens.
  if (user && user->is_survival_enabled()) {
    session_->start_survival();
    return;
  }
  open_popup(std::make_unique<MessageScreen>(
      *app_, MessageScreen::ok_button, tindra::skin()->get_text("root/survival_disabled/@text"),
      MessageScreen::Callback()));
}

void MainMenuScreen::on_highscores() {
  open_popup(std::make_unique<HighScoresScreen>(*app_, std::string(), -1, -1));
}

void MainMenuScreen::on_options() { open_popup(make_options_screen(*session_)); }

void MainMenuScreen::on_exit() {
  // A log-off answer only logs off; the next on_show finds no user and opens the selection with
  // first_start false.
  open_popup(std::make_unique<MenuExitScreen>(*app_, [this] { log_off(); }));
}

void MainMenuScreen::on_logoff() {
  log_off();
  // Here the selection opens at once, and open_select_user clears logged_off_ again.
  open_select_user(false);
}

void MainMenuScreen::log_off() {
  logged_off_ = true;
  // The session is saved while the user is still set, and the user is cleared after.
  session_->save();
  session_->set_user(boost::shared_ptr<User>());
}

std::string MainMenuScreen::website_url() { return internet_shortcut_url(kWebsiteFile); }

void MainMenuScreen::open_website() { open_internet_shortcut(kWebsiteFile); }

}  // namespace vorna::petalis
