/*
 * Implements the three pop-ups the game screen opens during a level, plus format_time for the
 * game-over table. Each screen answers at most once: a closing_ flag stops any later click or key
 * once the first one has queued the screen's pop. The menu records which button ended it in flags
 * the game screen reads afterwards. Layout values come from a TindraPropertyHolder on each skin
 * path, and the updaters built by in_game_screens_setter pass the values the holder reports to the
 * matching spot or table.
 */
#include "petalis/screens/InGameScreens.h"

#include <boost/make_shared.hpp>

#include "lark/Color.h"
#include "lark/Helpers.h"
#include "lark/graphics/Image.h"
#include "petalis/App.h"
#include "petalis/board/GameError.h"
#include "petalis/screens/OptionsScreen.h"
#include "petalis/session/GameSession.h"
#include "petalis/session/GameStat.h"
#include "vorna/properties/TindraPropertyHolder.h"
#include "vorna/properties/ValueUpdater.h"
#include "vorna/tindra/Input.h"
#include "vorna/tindra/gui/Control.h"
#include "vorna/tindra/gui/PropertySpotHolder.h"
#include "vorna/tindra/gui/ScreenControl.h"
#include "vorna/tindra/gui/Skin.h"
#include "vorna/tindra/gui/StringButton.h"
#include "vorna/tindra/gui/StringSpot.h"
#include "vorna/tindra/gui/StringTableSpot.h"
#include "vorna/tindra/gui/TextSpot.h"

namespace vorna::petalis {
namespace {

constexpr const char* kButtonStyle = "root/button_styles/normal";
constexpr float kInGameScreensArrivalSeconds = 0.15f;
constexpr int kRightAligned = 2;
// Opaque white, used for the pause text default and the game-over header and table.
const Lark::Color kWhite(255, 255, 255, 255);

// Wraps a plain function as a property updater for the holders below.
template <class T>
properties::UpdaterPtr in_game_screens_setter(boost::function<void(T)> f) {
  return boost::make_shared<properties::PropertyValueUpdater<T>>(std::move(f));
}

// Pads one-digit values with a zero: 7 gives "07" and 12 stays "12".
std::string two_digits(int n) {
  std::string digits = std::to_string(n);
  return n < 10 ? std::string(1, '0').append(digits) : digits;
}

// The menu's initializer list calls this twice, for the screen system and for the arrival effect,
// so a session without an application fails before any member is built.
App& in_game_screens_app_of(GameSession& session) {
  App* app = session.app();
  if (app == nullptr) raise_game_error("The game menu needs the game's application");
  return *app;
}

std::unique_ptr<tindra::StringButton> make_button(tindra::BasicScreen& screen,
                                                  const std::string& key_path, const char* label) {
  auto button = std::make_unique<tindra::StringButton>(screen.control(), key_path, kButtonStyle);
  // Without a skin the button keeps no label text.
  if (tindra::Skin* main = tindra::skin()) button->set_label(main->get_text(label));
  return button;
}

}  // namespace

std::string format_time(float seconds) {
  // Written as !(seconds > 0), so NaN is cleared as well as negative values.
  if (!(seconds > 0)) seconds = 0;
  // Example: 3725.4 s gives 1 hour, then 125.4 s gives 2 minutes, then 5.4 s gives 5 seconds,
  // which is "01:02:05".
  const int hours = static_cast<int>(seconds / 3600);
  const int minutes = static_cast<int>((seconds - static_cast<float>(hours) * 3600) / 60);
  const int secs = static_cast<int>(seconds - static_cast<float>(hours) * 3600 -
                                    static_cast<float>(minutes) * 60);
  std::string text = two_digits(minutes) + ":" + two_digits(secs);
  if (hours > 0) text = two_digits(hours) + ":" + text;
  return text;
}

// ---------------------------------------------------------------------------------------------
// The in-game menu

GameMenuScreen::GameMenuScreen(GameSession& session)
    : BasicScreen(in_game_screens_app_of(session).screen_system(), "root/game_menu"),
      session_(&session),
      arrival_(this, in_game_screens_app_of(session), kInGameScreensArrivalSeconds,
               ArriveOutsidePushScreenEffect::random),
      holder_(std::make_unique<tindra::TindraPropertyHolder>(skin_path(), false)) {
  // A new menu always starts with the restart button; remove_restart rebuilds the buttons without
  // it.
  build_buttons(true);
  bind_screen_dimensions(*this, *holder_);
}

GameMenuScreen::~GameMenuScreen() = default;

void GameMenuScreen::build_buttons(bool with_restart) {
  // The layout without restart reads the positions of the other three buttons from
  // "/without_restart" sub-paths.
  const std::string suffix = with_restart ? "" : "/without_restart";
  exit_ = make_button(*this, skin_path() + suffix + "/exit_game", "root/buttons/exit_game/@label");
  // Dropped explicitly, because a rebuild without restart would otherwise keep the old button. The
  // other three are replaced by assignment.
  restart_.reset();
  if (with_restart)
    restart_ = make_button(*this, skin_path() + "/restart", "root/buttons/restart/@label");
  options_ =
      make_button(*this, skin_path() + suffix + "/options", "root/buttons/options_but/@label");
  cancel_ = make_button(*this, skin_path() + suffix + "/cancel", "root/buttons/return/@label");
  // The flag is set before the pop, so the game screen can read it when it is the foremost screen
  // again.
  exit_->set_on_click([this] {
    if (closing_) return;
    closing_ = true;
    exit_chosen_ = true;
    screen_system().pop_screen();
  });
  if (restart_) {
    restart_->set_on_click([this] {
      if (closing_) return;
      closing_ = true;
      restart_chosen_ = true;
      screen_system().pop_screen();
    });
  }
  // Choosing options does not close the menu; on_show does that when the options screen goes away.
  options_->set_on_click([this] { open_options(); });
  cancel_->set_on_click([this] { on_escape(); });
}

void GameMenuScreen::remove_restart() { build_buttons(false); }

void GameMenuScreen::open_options() {
  if (closing_) return;
  // Any earlier options screen is destroyed before the new one is built.
  options_screen_.reset();
  options_screen_ = std::make_unique<OptionsScreen>(*session_);
  screen_system().push_modal_screen(options_screen_.get());
}

void GameMenuScreen::on_show() {
  BasicScreen::on_show();
  // A live options_screen_ means the menu shows again because the options closed. The options
  // screen is then dropped and the menu pops too, so the player returns straight to the game. A
  // plain first show returns here.
  if (!options_screen_) return;
  options_screen_.reset();
  if (closing_) return;
  closing_ = true;
  screen_system().pop_screen();
}

// Cancel and Escape set neither choice flag, which the game screen reads as going back to the
// level.
void GameMenuScreen::on_escape() {
  if (closing_) return;
  closing_ = true;
  screen_system().pop_screen();
}

// ---------------------------------------------------------------------------------------------
// The pause screen

class PauseScreen::InputHandler : public tindra::Control {
 public:
  InputHandler(tindra::Control* parent, PauseScreen& screen)
      : Control(parent, "", ""), screen_(&screen) {}

  tindra::events::AcceptResult on_filter_event(const tindra::events::Event& e) override {
    // Only select presses and key presses reach on_process_event.
    const bool takes = dynamic_cast<const tindra::SelectPressEvent*>(&e) != nullptr ||
                       dynamic_cast<const tindra::KeyPressEvent*>(&e) != nullptr;
    return tindra::events::AcceptResult().set(takes);
  }

  tindra::events::HandleResult on_process_event(const tindra::events::Event& e) override {
    tindra::events::HandleResult result;
    const bool click = dynamic_cast<const tindra::SelectPressEvent*>(&e) != nullptr;
    // A key another control has already processed is ignored, while a click always closes. Either
    // way the first accepted event pops the screen only once.
    if (!click && e.processed_by() != nullptr) return result;
    if (!screen_->closing_) {
      screen_->closing_ = true;
      screen_->screen_system().pop_screen();
    }
    return result.set(true);
  }

 private:
  PauseScreen* screen_;
};

PauseScreen::PauseScreen(tindra::ScreenSystem& screens)
    : BasicScreen(screens, "root/pause_screen"),
      input_(std::make_unique<InputHandler>(control(), *this)),
      text_(std::make_unique<tindra::TextSpot>()),
      holder_(std::make_unique<tindra::TindraPropertyHolder>(skin_path(), false)),
      text_holder_(std::make_unique<tindra::PropertySpotHolder>(
          text_.get(), control(), skin_path() + "/text", true, false)) {
  // Starts from an 800 by 600 box with the skin text; set_text_font fits the box to the text once
  // a font is named.
  text_->set_dimensions({800, 600});
  if (tindra::Skin* main = tindra::skin()) text_->set_text(main->get_text(skin_path() + "/@text"));
  text_->set_align(1);
  bind_screen_dimensions(*this, *holder_);
  // The default is an empty name, which set_text_font ignores, so the text keeps its initial font
  // until the property names one.
  holder_->get_value("text_font", "",
                     in_game_screens_setter<const std::string&>(
                         [this](const std::string& name) { set_text_font(name); }));
  holder_->get_color("text_color", kWhite,
                     in_game_screens_setter<const Lark::Color&>(
                         [this](const Lark::Color& c) { text_->set_color(c); }));
}

PauseScreen::~PauseScreen() {
  // The holders unbind before the spot they point at goes.
  text_holder_.reset();
  holder_.reset();
}

void PauseScreen::set_text_font(const std::string& name) {
  tindra::Skin* main = tindra::skin();
  // With no skin, an empty name or a font the skin lacks, the font and the placement are left as
  // they were.
  Lark::Font* font = main != nullptr && !name.empty() ? main->find_font(name) : nullptr;
  if (font == nullptr) return;
  // The box is reset to full size before fitting, so each font change fits from the same starting
  // box.
  text_->set_dimensions({800, 600});
  text_->set_font(font);
  text_->fit_to_text();
  // The spot holder places the fitted spot again.
  text_holder_ = std::make_unique<tindra::PropertySpotHolder>(text_.get(), control(),
                                                              skin_path() + "/text", true, false);
}

// Only the text is drawn; the input handler has nothing to show.
void PauseScreen::draw(Lark::Graphics* g) { text_->draw(g); }

// ---------------------------------------------------------------------------------------------
// The game-over screen

GameOverScreen::GameOverScreen(App& app, const GameStat& stat)
    : BasicScreen(app.screen_system(), "root/game_over"),
      stat_(&stat),
      ok_(make_button(*this, skin_path() + "/ok", "root/buttons/ok/@label")),
      arrival_(this, app, kInGameScreensArrivalSeconds, ArriveOutsidePushScreenEffect::random),
      header_(std::make_unique<tindra::StringSpot>()),
      table_(std::make_unique<tindra::StringTableSpot>()),
      holder_(std::make_unique<tindra::TindraPropertyHolder>(skin_path(), false)) {
  // The OK button, Escape and Return all use close_once, so only the first of them pops the
  // screen.
  ok_->set_on_click([this] { close_once(); });
  bind_screen_dimensions(*this, *holder_);
  tindra::Skin* main = tindra::skin();
  // The OK button above already tolerates a missing skin, but the header and table below cannot be
  // built without one.
  if (main == nullptr) raise_game_error("The game-over screen needs the skin");

  const math::Point2<int> header_at = main->get_position(skin_path() + "/header");
  header_->set_position(header_at);
  header_->set_centered();
  header_->set_font(main->font("root/fonts/headers"));
  header_->set_color(kWhite);
  header_->set_text(main->get_text("root/headers/@game_over"));
  // The header is sized to its own text, so centring it depends on the font and text set just
  // before.
  header_->set_dimensions(header_->text_dimensions());
  holder_->get_position("header_pos", header_at,
                        in_game_screens_setter<const math::Point2<int>&>(
                            [this](const math::Point2<int>& p) { header_->set_position(p); }));

  const math::Point2<int> table_at = main->get_position(skin_path() + "/table");
  table_->set_position(table_at);
  table_->set_font(main->font(skin_path() + "/table/font"));
  table_->set_color(kWhite);
  // One row per statistic, with the label in column 0 and the value in column 1.
  table_->resize(kRows, 2);
  table_->set_cell_align(-1, 1, kRightAligned);
  // Row height and both column widths default to 10 pixels until the holder supplies values.
  holder_->get_int("row_height", 10,
                   in_game_screens_setter<int>([this](int h) { table_->set_row_height(-1, h); }));
  holder_->get_int("col_0_width", 10,
                   in_game_screens_setter<int>([this](int w) { table_->set_column_width(0, w); }));
  holder_->get_int("col_1_width", 10,
                   in_game_screens_setter<int>([this](int w) { table_->set_column_width(1, w); }));
  holder_->get_position("table_pos", table_at,
                        in_game_screens_setter<const math::Point2<int>&>(
                            [this](const math::Point2<int>& p) { table_->set_position(p); }));

  // Example: 75.9 s becomes "01:15" before it is widened for the table.
  const std::wstring time = Lark::WidenString(format_time(stat.time()));
  // The order of this array is the order of the rows on screen, and it must match kRows.
  const struct {
    const char* label;
    std::wstring value;
  } rows[kRows] = {
      {"root/level_stat/@points", std::to_wstring(stat.total_points())},
      {"root/level_stat/@turns", std::to_wstring(stat.total_turns())},
      {"root/level_stat/@max_avalanche", std::to_wstring(stat.max_avalanche())},
      {"root/level_stat/@combs", std::to_wstring(stat.total_combs())},
      {"root/level_stat/@butterflyes", std::to_wstring(stat.total_butterflies())},
      {"root/level_stat/@time_text", time},
  };
  // The labels are shown as the skin holds them; the values have their own column.
  for (int row = 0; row < kRows; ++row) {
    table_->set_cell_text(row, 0, main->get_text(rows[row].label));
    table_->set_cell_text(row, 1, rows[row].value);
  }
}

// The holder, whose setters capture this screen, is released before the header and table they
// touch.
GameOverScreen::~GameOverScreen() { holder_.reset(); }

void GameOverScreen::close_once() {
  if (closing_) return;
  closing_ = true;
  screen_system().pop_screen();
}

// Draws the header and then the table; the OK button is a child control of the screen.
void GameOverScreen::draw(Lark::Graphics* g) {
  header_->draw(g);
  table_->draw(g);
}

}  // namespace vorna::petalis
