/*
 * Builds the options pop-up over the session's application: two volume slide bars, three check
 * boxes, OK and Cancel, and six text labels placed from the skin's layout properties. The
 * constructor records the values at opening in `opening_`, sets the controls to them and wires
 * their callbacks; `lay_out` then hangs setters on `holder_` that place and size each part and
 * mark the root dirty, since the screen is not redrawn on every update. Each calculation compares
 * the controls with `opening_` to enable OK. OK and Cancel both leave through `close_once`, whose
 * flag makes any later answer a no-op. Moving a volume bar sets that volume at once and plays a
 * test sound or tune.
 */
#include "petalis/screens/OptionsScreen.h"

#include <boost/make_shared.hpp>

#include "lark/Color.h"
#include "petalis/App.h"
#include "petalis/board/GameError.h"
#include "petalis/screens/InGameScreens.h"
#include "petalis/session/GameSession.h"
#include "vorna/Log.h"
#include "vorna/properties/TindraPropertyHolder.h"
#include "vorna/properties/ValueUpdater.h"
#include "vorna/tindra/SoundRegistry.h"
#include "vorna/tindra/gui/Control.h"
#include "vorna/tindra/gui/ImageCheckButton.h"
#include "vorna/tindra/gui/Skin.h"
#include "vorna/tindra/gui/SlideBar.h"
#include "vorna/tindra/gui/StringButton.h"
#include "vorna/tindra/gui/StringSpot.h"
#include "vorna/tindra/gui/TextSpot.h"

namespace vorna::petalis {
namespace {

constexpr const char* kOptionsScreenButtonStyle = "root/button_styles/normal";
constexpr const char* kLabelFont = "root/options/labels/font";
// Seconds the arrival effect takes to slide the pop-up in.
constexpr float kOptionsScreenArrivalSeconds = 0.15f;
const Lark::Color kOptionsScreenWhite(255, 255, 255, 255);

// A layout setter that draws the screen again after it: the screen draws only what changes.
template <class T>
properties::UpdaterPtr options_screen_setter(tindra::Control* root, boost::function<void(T)> f) {
  // The control pointer is captured raw, so an updater must not outlive `root`; the destructor
  // drops `holder_` first for this reason.
  return boost::make_shared<properties::PropertyValueUpdater<T>>([root, f](T value) {
    f(value);
    root->mark_dirty();
  });
}

// Called twice by the constructor: once to give the base class its screen system and once for
// `app_`, because no member exists yet when the base class is built.
App& options_screen_app_of(GameSession& session) {
  App* app = session.app();
  if (app == nullptr) raise_game_error("The options screen needs the game's application");
  return *app;
}

// The slide bars hang on the screen's underlying widget, while the buttons and boxes hang on its
// control; the base class is built first, so `control()` is ready when the member initializers
// run.
Lark::WidgetContainer* widget_of(tindra::BasicScreen& screen) { return screen.control()->widget(); }

// Single-line labels take exactly their text's size, so they need no wrap width; the three wrapped
// labels get their size in `lay_out` instead.
void set_up_label(tindra::StringSpot& spot, tindra::Skin& main, const char* font,
                  const char* text) {
  spot.set_font(main.font(font));
  spot.set_text(main.get_text(text));
  spot.set_color(kOptionsScreenWhite);
  spot.set_dimensions(spot.text_dimensions());
}

}  // namespace

// Members are initialized in declaration order: `arrival_` reads `app_`, which comes earlier, and
// `holder_` comes last, ready for `lay_out` in the body.
OptionsScreen::OptionsScreen(GameSession& session)
    : BasicScreen(options_screen_app_of(session).screen_system(), "root/options"),
      session_(&session),
      app_(&options_screen_app_of(session)),
      music_(std::make_unique<tindra::Slidebar>(widget_of(*this), skin_path() + "/music_volume")),
      sound_(std::make_unique<tindra::Slidebar>(widget_of(*this), skin_path() + "/sound_volume")),
      full_screen_(
          std::make_unique<tindra::ImageCheckButton>(control(), skin_path() + "/fullscreen")),
      acceleration_(
          std::make_unique<tindra::ImageCheckButton>(control(), skin_path() + "/acceleration")),
      custom_cursor_(
          std::make_unique<tindra::ImageCheckButton>(control(), skin_path() + "/custom_cursor")),
      ok_(std::make_unique<tindra::StringButton>(control(), skin_path() + "/ok",
                                                 kOptionsScreenButtonStyle)),
      cancel_(std::make_unique<tindra::StringButton>(control(), skin_path() + "/cancel",
                                                     kOptionsScreenButtonStyle)),
      title_(std::make_unique<tindra::StringSpot>()),
      music_label_(std::make_unique<tindra::StringSpot>()),
      sound_label_(std::make_unique<tindra::StringSpot>()),
      full_screen_label_(std::make_unique<tindra::TextSpot>()),
      acceleration_label_(std::make_unique<tindra::TextSpot>()),
      custom_cursor_label_(std::make_unique<tindra::TextSpot>()),
      arrival_(this, *app_, kOptionsScreenArrivalSeconds, ArriveOutsidePushScreenEffect::random),
      holder_(std::make_unique<tindra::TindraPropertyHolder>(skin_path(), false)) {
  // `lay_out` and the test sounds call `tindra::skin()` again without a check and rely on this
  // one.
  tindra::Skin* main = tindra::skin();
  if (main == nullptr) raise_game_error("The options screen needs the skin");
  ok_->set_label(main->get_text("root/buttons/ok/@label"));
  cancel_->set_label(main->get_text("root/buttons/cancel/@label"));

  // A display mode switched elsewhere (Alt+Enter) is what the screen shows and stores.
  set_config_full_screen(!app_->mIsWindowed);
  // Taken after the full-screen sync, so the display mode in use counts as unchanged;
  // `update_ok_button` and `on_cancel` compare against this snapshot.
  opening_ = {config_music_volume(), config_sound_volume(), config_full_screen(),
              config_acceleration(), config_custom_cursor()};
  music_->set_percent(opening_.music);
  sound_->set_percent(opening_.sound);
  full_screen_->set_checked(opening_.full_screen);
  acceleration_->set_checked(opening_.acceleration);
  custom_cursor_->set_checked(opening_.custom_cursor);

  // The lambdas capture `this`; the buttons and bars are owned by the screen, so they go with it.
  ok_->set_on_click([this] { on_ok(); });
  cancel_->set_on_click([this] { on_cancel(); });
  music_->set_value_callback([this](int percent) { on_music_volume_changed(percent); });
  sound_->set_value_callback([this](int percent) { on_sound_volume_changed(percent); });

  set_up_label(*title_, *main, "root/fonts/headers", "root/options/@title");
  set_up_label(*music_label_, *main, kLabelFont, "root/options/music_volume/@text");
  set_up_label(*sound_label_, *main, kLabelFont, "root/options/sound_volume/@text");
  // At this point every control equals `opening_`, so OK starts disabled.
  lay_out();
  update_ok_button();
  // The bars, the boxes and the buttons mark what they change: a still screen draws nothing new.
  set_redrawn_each_update(false);
}

OptionsScreen::~OptionsScreen() {
  // The layout's updaters point into the members: they go first.
  holder_.reset();
  // `test_music_` stays negative until a load succeeds, so a screen whose bar never moved, or
  // whose load failed, has nothing to stop or unload.
  if (test_music_ >= 0) {
    tindra::music_stop(test_music_);
    tindra::unload_music(test_music_);
  }
}

void OptionsScreen::lay_out() {
  tindra::Skin* main = tindra::skin();
  bind_screen_dimensions(*this, *holder_);

  // The wrapped labels take their wrap width from the layout (default 50 wide); text and font are
  // captured by value, so every later layout change sets them again before `fit_to_text` resizes
  // the spot.
  const struct {
    tindra::TextSpot* spot;
    const char* dimensions;
    const char* text;
  } wrapped[] = {
      {full_screen_label_.get(), "full_screen_text_dim", "root/options/fullscreen/@text"},
      {acceleration_label_.get(), "text_3d_acc_dim", "root/options/acc/@text"},
      {custom_cursor_label_.get(), "custom_cursor_text_dim", "root/options/custom_cursor/@text"},
  };
  for (const auto& w : wrapped) {
    tindra::TextSpot* spot = w.spot;
    const std::wstring text = main->get_text(w.text);
    Lark::Font* font = main->font(kLabelFont);
    // The width is the one the text wraps within; the spot then takes the laid-out size.
    holder_->get_dimensions(w.dimensions, {50, 0},
                            options_screen_setter<const math::Dimensions2<int>&>(
                                control(), [spot, text, font](const math::Dimensions2<int>& d) {
                                  spot->set_dimensions(d);
                                  spot->set_font(font);
                                  spot->set_text(text);
                                  spot->set_color(kOptionsScreenWhite);
                                  spot->fit_to_text();
                                }));
  }

  // Positions default to the top-left corner when the layout names none.
  const struct {
    tindra::BasicSpot* spot;
    const char* name;
  } placed[] = {
      {title_.get(), "title_pos"},
      {music_label_.get(), "music_volume_text_pos"},
      {sound_label_.get(), "sound_volume_text_pos"},
      {full_screen_label_.get(), "full_screen_text_pos"},
      {acceleration_label_.get(), "text_3d_acc_pos"},
      {custom_cursor_label_.get(), "custom_cursor_text_pos"},
  };
  for (const auto& p : placed) {
    tindra::BasicSpot* spot = p.spot;
    holder_->get_position(
        p.name, {0, 0},
        options_screen_setter<const math::Point2<int>&>(
            control(), [spot](const math::Point2<int>& at) { spot->set_position(at); }));
  }

  // Each bar's rectangle comes from four integers defaulting to 0; the check below reads the
  // fields the setters have just written, so a missing "music_slider_width" leaves width 0 and
  // logs a warning naming "music_slider_".
  const struct {
    tindra::Slidebar* bar;
    const char* prefix;
  } bars[] = {{music_.get(), "music_slider_"}, {sound_.get(), "sound_slider_"}};
  for (const auto& b : bars) {
    tindra::Slidebar* bar = b.bar;
    const std::string prefix = b.prefix;
    holder_->get_int(prefix + "x", 0,
                     options_screen_setter<int>(control(), [bar](int v) { bar->mX = v; }));
    holder_->get_int(prefix + "y", 0,
                     options_screen_setter<int>(control(), [bar](int v) { bar->mY = v; }));
    holder_->get_int(prefix + "width", 0,
                     options_screen_setter<int>(control(), [bar](int v) { bar->mWidth = v; }));
    holder_->get_int(prefix + "height", 0,
                     options_screen_setter<int>(control(), [bar](int v) { bar->mHeight = v; }));
    if (bar->mWidth <= 0 || bar->mHeight <= 0) {
      channel::warning().line() << "Options screen: the layout gives the slide bar \"" << prefix
                                << "\" no area; the data set lacks its rectangle" << std::endl;
    }
  }

  // Check boxes default to 50 by 50 when the layout gives no size.
  const struct {
    tindra::ImageCheckButton* box;
    const char* position;
    const char* dimensions;
  } boxes[] = {
      {full_screen_.get(), "check_fullscreen_pos", "check_fullscreen_dim"},
      {acceleration_.get(), "check_3d_pos", "check_3d_dim"},
      {custom_cursor_.get(), "check_custom_cursor_pos", "check_custom_cursor_dim"},
  };
  for (const auto& b : boxes) {
    tindra::ImageCheckButton* box = b.box;
    holder_->get_position(
        b.position, {0, 0},
        options_screen_setter<const math::Point2<int>&>(
            control(), [box](const math::Point2<int>& at) { box->set_position(at); }));
    holder_->get_dimensions(
        b.dimensions, {50, 50},
        options_screen_setter<const math::Dimensions2<int>&>(
            control(), [box](const math::Dimensions2<int>& d) { box->set_dimensions(d); }));
  }
}

// The check boxes have no change callback here, so OK is recomputed on every calculation; this
// also catches slide-bar drags.
void OptionsScreen::on_calculate() {
  BasicScreen::on_calculate();
  update_ok_button();
}

// Only the six labels are drawn here; the bars, boxes and buttons are not.
void OptionsScreen::draw(Lark::Graphics* g) {
  for (tindra::BasicSpot* spot : {static_cast<tindra::BasicSpot*>(title_.get()),
                                  static_cast<tindra::BasicSpot*>(music_label_.get()),
                                  static_cast<tindra::BasicSpot*>(sound_label_.get()),
                                  static_cast<tindra::BasicSpot*>(full_screen_label_.get()),
                                  static_cast<tindra::BasicSpot*>(acceleration_label_.get()),
                                  static_cast<tindra::BasicSpot*>(custom_cursor_label_.get())}) {
    if (spot->is_visible()) spot->draw(g);
  }
}

// Exact comparison: music opened at 70, moved to 75 and back to 70 disables OK again.
void OptionsScreen::update_ok_button() {
  const bool changed = music_->percent() != opening_.music || sound_->percent() != opening_.sound ||
                       full_screen_->is_checked() != opening_.full_screen ||
                       acceleration_->is_checked() != opening_.acceleration ||
                       custom_cursor_->is_checked() != opening_.custom_cursor;
  ok_->set_enabled(changed);
}

void OptionsScreen::on_ok() {
  // Return reaches here through `on_enter` even while OK is disabled; the enabled check keeps it
  // from applying unchanged values, and `closing_` stops a second apply before the pop takes
  // effect.
  if (!ok_->is_enabled() || closing_) return;
  apply();
  close_once();
}

// The bars changed both volumes live, so they are put back; the check boxes were never applied, so
// nothing else needs undoing.
void OptionsScreen::on_cancel() {
  if (closing_) return;
  tindra::set_music_volume(opening_.music);
  tindra::set_sound_volume(opening_.sound);
  close_once();
}

void OptionsScreen::close_once() {
  // Set before the pop so that any OK, Cancel, Return or Escape arriving before the screen leaves
  // the stack is ignored.
  closing_ = true;
  screen_system().pop_screen();
}

// All five values are written before `apply_user_config` is called, once.
void OptionsScreen::apply() {
  set_config_music_volume(music_->percent());
  set_config_sound_volume(sound_->percent());
  set_config_full_screen(full_screen_->is_checked());
  set_config_acceleration(acceleration_->is_checked());
  set_config_custom_cursor(custom_cursor_->is_checked());
  apply_user_config(*app_);
}

void OptionsScreen::on_music_volume_changed(int percent) {
  tindra::set_music_volume(percent);
  // While the game's music plays, the new volume is heard on it, so no test tune is started.
  if (app_->music_player().is_playing()) return;
  // Loaded only once per screen; if the load fails `test_music_` stays negative and the next move
  // tries again.
  if (test_music_ < 0) {
    tindra::Skin* main = tindra::skin();
    test_music_ = tindra::load_music(main->get_path(kTestSoundKey) + ".ogg");
  }
  if (test_music_ >= 0 && !tindra::music_is_playing(test_music_))
    tindra::play_music(test_music_, 0, true);
}

void OptionsScreen::on_sound_volume_changed(int percent) {
  tindra::set_sound_volume(percent);
  // A test sound still playing is left alone, so dragging the bar does not stack copies; otherwise
  // a new one starts and its handle replaces the old.
  if (test_sound_ > 0 && tindra::is_sound_playing(test_sound_)) return;
  tindra::Skin* main = tindra::skin();
  test_sound_ = tindra::play_sound(main->get_path(kTestSoundKey), false, true);
}

}  // namespace vorna::petalis
