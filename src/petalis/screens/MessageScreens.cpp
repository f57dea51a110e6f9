/*
 * Three modal pop-ups share one pattern: buttons from their skin path in the normal style, an
 * arrival effect, and an answered_ flag that on_show clears and that lets only the first answer
 * through. MessageScreen shows centred text with OK or Yes/No and reports the button to a callback
 * before popping itself. MenuExitScreen offers exit, which pops every screen, plus log off and
 * cancel. NewOrContinueGameScreen pushes a yes/no MessageScreen to confirm a new game and acts on
 * its answer when it shows again. fit_text shortens the middle of one part of a message until the
 * message fits the message screen's text area.
 */
#include "petalis/screens/MessageScreens.h"

#include <stdexcept>

#include "lark/Color.h"
#include "petalis/App.h"
#include "vorna/tindra/gui/Control.h"
#include "vorna/tindra/gui/Skin.h"
#include "vorna/tindra/gui/StaticText.h"
#include "vorna/tindra/gui/StringButton.h"
#include "vorna/tindra/gui/TextSpot.h"

namespace vorna::petalis {
namespace {

constexpr const char* kMessageScreensButtonStyle = "root/button_styles/normal";
constexpr float kMessageScreensArrivalSeconds = 0.15f;

// Only ok_button and yes_no_buttons are known; any other set throws from the constructor,
// on_escape or on_enter.
[[noreturn]] void unknown_button_set() { throw std::runtime_error("unknown button set type"); }

std::unique_ptr<tindra::StringButton> message_screens_make_button(tindra::BasicScreen& screen,
                                                                  const std::string& name) {
  return std::make_unique<tindra::StringButton>(screen.control(), screen.skin_path() + name,
                                                kMessageScreensButtonStyle);
}

// The prompt in opaque white, fitted to its text and centred again on its old box.
void fit_prompt(tindra::StaticText& text) {
  const math::Point2<int> old_position = text.position();
  const int old_width = text.dimensions().width;
  text.set_color(Lark::Color(255, 255, 255, 255));
  text.fit_to_text();
  // Keeps the centre of the old box: a box at x 100 that is 300 wide, with text fitted to 120,
  // moves the text to x 190.
  text.set_position({old_position.x + (old_width - text.dimensions().width) / 2, old_position.y});
}

constexpr const char* kMessageScreenPath = "root/message_screen";

// The message box's text in its font and colour, in its area (returned) and of its size.
struct TextArea {
  math::Point2<int> position;
  math::Dimensions2<int> size;
};
TextArea set_up_message_text(tindra::TextSpot& text, const std::string& path) {
  tindra::Skin* main = tindra::skin();
  const TextArea area{main->get_position(path + "/text"), main->get_dimensions(path + "/text")};
  text.set_position(area.position);
  text.set_dimensions(area.size);
  // The font node names its resource ("id"); a resource of the key's own name serves too.
  Lark::Font* font = main->get_font(path + "/font");
  text.set_font(font != nullptr ? font : main->font(path + "/font"));
  text.set_color(main->get_color(path + "/text"));
  return area;
}

// The part cut in its middle to `keep` characters (of its start and its end) and "...".
std::wstring cut_middle(const std::wstring& part, size_t keep) {
  // Keeps keep/2 characters from the start and the rest from the end: keep 5 on "abcdefghij" gives
  // "ab...hij", and keep 0 gives "...".
  const size_t head = keep / 2;
  return part.substr(0, head) + L"..." + part.substr(part.size() - (keep - head));
}

}  // namespace

std::wstring MessageScreen::fit_text(const std::function<std::wstring(const std::wstring&)>& make,
                                     const std::wstring& part) {
  // Measures in a throwaway TextSpot set up exactly like the message screen's text.
  tindra::TextSpot spot;
  const TextArea area = set_up_message_text(spot, kMessageScreenPath);
  const auto fits = [&spot, &area](const std::wstring& text) {
    spot.set_text(text);
    const math::Dimensions2<int> size = spot.text_size();
    return size.width <= area.size.width && size.height <= area.size.height;
  };
  std::wstring whole = make(part);
  // An empty part, or a whole message that fits, comes back unchanged.
  if (part.empty() || fits(whole)) return whole;
  // The most characters kept that still fit (none when even that does not).
  size_t low = 0;
  size_t high = part.size() - 1;
  while (low < high) {
    // The upper midpoint makes low = keep always move forward: with 10 characters, low 0 and high
    // 9 try 5 first, then 7 or 2, and so on down to the largest keep that fits.
    const size_t keep = low + (high - low + 1) / 2;
    if (fits(make(cut_middle(part, keep))))
      low = keep;
    else
      high = keep - 1;
  }
  // When no keep fits, low ends at 0 and the message is built with "..." alone, whether or not it
  // fits.
  return make(cut_middle(part, low));
}

MessageScreen::MessageScreen(App& app, int button_set, const std::wstring& text, Callback callback)
    : BasicScreen(app.screen_system(), kMessageScreenPath),
      callback_(std::move(callback)),
      button_set_(button_set),
      text_(std::make_unique<tindra::TextSpot>()),
      ok_(message_screens_make_button(*this, "/ok")),
      yes_(message_screens_make_button(*this, "/yes")),
      no_(message_screens_make_button(*this, "/no")),
      arrival_(this, app, kMessageScreensArrivalSeconds, ArriveOutsidePushScreenEffect::random) {
  // All three start hidden, and the switch below shows the ones of the chosen set.
  ok_->hide();
  yes_->hide();
  no_->hide();
  tindra::Skin* main = tindra::skin();
  ok_->set_label(main->get_text("root/buttons/ok/@label"));
  yes_->set_label(main->get_text("root/buttons/yes/@label"));
  no_->set_label(main->get_text("root/buttons/no/@label"));
  ok_->set_on_click([this] { answer(ok); });
  yes_->set_on_click([this] { answer(yes); });
  no_->set_on_click([this] { answer(no); });

  const TextArea area = set_up_message_text(*text_, skin_path());
  text_->set_text(text);
  text_->fit_to_text();
  const math::Dimensions2<int> fitted = text_->dimensions();
  // Centred in the area both ways: an area of 400x200 at (200,150) and text of 300x40 put the text
  // at (250,230).
  text_->set_position({area.position.x + (area.size.width - fitted.width) / 2,
                       area.position.y + (area.size.height - fitted.height) / 2});

  switch (button_set_) {
    case ok_button: ok_->set_visible(true); break;
    case yes_no_buttons:
      yes_->set_visible(true);
      no_->set_visible(true);
      break;
    default: unknown_button_set();
  }
  // The text stands still and the buttons mark what they change.
  set_redrawn_each_update(false);
}

MessageScreen::~MessageScreen() = default;

void MessageScreen::on_show() {
  BasicScreen::on_show();
  answered_ = false;
}

void MessageScreen::on_escape() {
  // Escape gives ok or no; Enter below gives ok or yes.
  switch (button_set_) {
    case ok_button: answer(ok); return;
    case yes_no_buttons: answer(no); return;
    default: unknown_button_set();
  }
}

void MessageScreen::on_enter() {
  switch (button_set_) {
    case ok_button: answer(ok); return;
    case yes_no_buttons: answer(yes); return;
    default: unknown_button_set();
  }
}

void MessageScreen::draw(Lark::Graphics* g) { text_->draw(g); }

void MessageScreen::answer(ButtonType button) {
  // One answer per showing: the callback runs first, then the screen pops itself.
  if (answered_) return;
  answered_ = true;
  if (callback_) callback_(button);
  screen_system().pop_screen();
}

MenuExitScreen::MenuExitScreen(App& app, std::function<void()> log_off)
    : BasicScreen(app.screen_system(), "root/menu_exit"),
      exit_(message_screens_make_button(*this, "/exit")),
      logoff_(message_screens_make_button(*this, "/logoff")),
      cancel_(message_screens_make_button(*this, "/cancel")),
      text_(std::make_unique<tindra::StaticText>(control(), skin_path() + "/text")),
      log_off_(std::move(log_off)),
      arrival_(this, app, kMessageScreensArrivalSeconds, ArriveOutsidePushScreenEffect::random) {
  exit_->set_on_click([this] { on_exit(); });
  logoff_->set_on_click([this] { on_logoff(); });
  cancel_->set_on_click([this] { on_cancel(); });
  tindra::Skin* main = tindra::skin();
  exit_->set_label(main->get_text("root/buttons/exit_menu/@label"));
  logoff_->set_label(main->get_text("root/buttons/logoff/@label"));
  cancel_->set_label(main->get_text("root/buttons/cancel/@label"));
  fit_prompt(*text_);
  set_redrawn_each_update(false);
}

MenuExitScreen::~MenuExitScreen() = default;

void MenuExitScreen::on_show() {
  BasicScreen::on_show();
  answered_ = false;
}

bool MenuExitScreen::take_answer() {
  if (answered_) return false;
  answered_ = true;
  return true;
}

void MenuExitScreen::on_exit() {
  // Empties the whole screen stack, the menu below included.
  if (take_answer()) screen_system().pop_all_screens();
}

void MenuExitScreen::on_logoff() {
  if (!take_answer()) return;
  // Pops itself first and only then runs log_off_.
  screen_system().pop_screen();
  if (log_off_) log_off_();
}

void MenuExitScreen::on_cancel() {
  if (take_answer()) screen_system().pop_screen();
}

NewOrContinueGameScreen::NewOrContinueGameScreen(App& app, Callback callback)
    : BasicScreen(app.screen_system(), "root/new_or_continue_game"),
      app_(&app),
      callback_(std::move(callback)),
      new_game_(message_screens_make_button(*this, "/new_game")),
      continue_game_(message_screens_make_button(*this, "/continue_game")),
      return_(message_screens_make_button(*this, "/return")),
      text_(std::make_unique<tindra::StaticText>(control(), skin_path() + "/text")),
      arrival_(this, app, kMessageScreensArrivalSeconds, ArriveOutsidePushScreenEffect::random) {
  new_game_->set_on_click([this] { on_new_game(); });
  continue_game_->set_on_click([this] { on_continue_game(); });
  return_->set_on_click([this] { on_return(); });
  tindra::Skin* main = tindra::skin();
  new_game_->set_label(main->get_text("root/buttons/new_game/@label"));
  continue_game_->set_label(main->get_text("root/buttons/continue_game/@label"));
  return_->set_label(main->get_text("root/buttons/return/@label"));
  fit_prompt(*text_);
  set_redrawn_each_update(false);
}

NewOrContinueGameScreen::~NewOrContinueGameScreen() = default;

void NewOrContinueGameScreen::on_show() {
  BasicScreen::on_show();
  // Runs again when the confirmation has closed: the MessageScreen is destroyed, the flags are
  // read and cleared, and a yes finishes with new_game; after a no the screen waits for another
  // answer.
  confirmation_.reset();
  const bool confirmed = confirmed_;
  confirmed_ = false;
  answered_ = false;
  if (confirmed) finish(new_game);
}

void NewOrContinueGameScreen::on_new_game() {
  // One question at a time: a second click before it is shown asks nothing more.
  if (answered_) return;
  // Stays set while the question is open, so the other buttons do nothing until on_show clears it.
  answered_ = true;
  confirmation_ = std::make_unique<MessageScreen>(
      *app_, MessageScreen::yes_no_buttons, tindra::skin()->get_text(skin_path() + "/confirmation"),
      [this](MessageScreen::ButtonType button) { on_confirmation(button); });
  screen_system().push_modal_screen(confirmation_.get());
}

void NewOrContinueGameScreen::on_continue_game() { finish(continue_game); }

void NewOrContinueGameScreen::on_return() { finish(cancel); }

void NewOrContinueGameScreen::on_confirmation(MessageScreen::ButtonType button) {
  // Only records the answer; it is acted on in on_show, once the MessageScreen has popped.
  confirmed_ = button == MessageScreen::yes;
}

void NewOrContinueGameScreen::finish(Result result) {
  if (answered_) return;
  answered_ = true;
  // Pops itself before the callback runs, and answered_ keeps a second click from finishing twice.
  screen_system().pop_screen();
  if (callback_) callback_(result);
}

}  // namespace vorna::petalis
