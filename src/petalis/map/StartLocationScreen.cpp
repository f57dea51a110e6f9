/*
 * Builds and runs the location pop-up. The constructor creates the picture, the text and three
 * buttons, binds layout properties to them and shows page 0. next_page and previous_page move
 * page_ and redraw through show_page, which also decides when OK appears and records finished page
 * sets in the map's page memory. Two DelayedBalloon hints point at the next and then the previous
 * button, and on_calculate advances them by the fixed step. accept pops the screen once.
 */
#include "petalis/map/StartLocationScreen.h"

#include <stdexcept>

#include <boost/make_shared.hpp>

#include "lark/graphics/Image.h"
#include "petalis/App.h"
#include "petalis/map/MapAnimations.h"
#include "petalis/session/GameConstants.h"
#include "petalis/session/GameSession.h"
#include "petalis/session/User.h"
#include "vorna/Path.h"
#include "vorna/properties/PropertyNames.h"
#include "vorna/properties/TindraPropertyHolder.h"
#include "vorna/properties/ValueUpdater.h"
#include "vorna/tindra/gui/ControlPropertyHolder.h"
#include "vorna/tindra/gui/ImagePushButton.h"
#include "vorna/tindra/gui/ImageSpot.h"
#include "vorna/tindra/gui/ScreenControl.h"
#include "vorna/tindra/gui/Skin.h"
#include "vorna/tindra/gui/StringButton.h"
#include "vorna/tindra/gui/TextSpot.h"
#include "vorna/tindra/gui/Tooltip.h"

namespace vorna::petalis {
namespace {

// Length of the arrival push effect, in seconds.
constexpr float kStartLocationScreenArrivalSeconds = 0.15f;
constexpr float kStartLocationScreenHintDelay = 2.0f;
// For a player who has turned pages before.
constexpr float kLateHintDelay = 60.0f;
constexpr int kStartLocationScreenBalloonWidth = 300;
constexpr const char* kStartLocationScreenBalloonStyle = "root/tooltips/baloon";

// Converts a wide skin text to a narrow string through to_narrow, so it can become part of a
// picture key.
std::string narrow(const std::wstring& text) {
  std::string out;
  to_narrow(text.c_str(), out);
  return out;
}

// Runs inside the base-class initializer, before app_ is set, so a session without its application
// throws before any member is built.
App& start_location_screen_app_of(GameSession& session) {
  if (session.app() == nullptr) throw std::logic_error("the location pop-up needs the game");
  return *session.app();
}

}  // namespace

// The application is checked before BasicScreen is built. step_seconds_ turns the app's step from
// milliseconds to seconds, so a 20 ms step gives 0.02 s per on_calculate.
StartLocationScreen::StartLocationScreen(GameSession& session, const std::string& location,
                                         int progress, PageMemory* memory)
    : BasicScreen(start_location_screen_app_of(session).screen_system(), kPath),
      app_(session.app()),
      session_(&session),
      memory_(memory),
      location_(location),
      progress_(progress),
      step_seconds_(static_cast<float>(app_->step_time_ms()) / 1000.0f),
      picture_(std::make_unique<tindra::ImageSpot>()),
      text_(std::make_unique<tindra::TextSpot>()),
      ok_(std::make_unique<tindra::StringButton>(control(), std::string(kPath) + "/ok",
                                                 "root/button_styles/normal")),
      previous_(std::make_unique<tindra::ImagePushButton>(control(),
                                                          std::string(kPath) + "/dialog_prev")),
      next_(std::make_unique<tindra::ImagePushButton>(control(),
                                                      std::string(kPath) + "/dialog_next")),
      arrival_(this, *app_, kStartLocationScreenArrivalSeconds,
               ArriveOutsidePushScreenEffect::random),
      holder_(
          std::make_unique<tindra::TindraPropertyHolder>(tindra::kLangPropertyManagerId, kPath)),
      previous_holder_(std::make_unique<tindra::PropertyControlHolder>(
          previous_.get(), std::string(kPath) + "/prev", false)),
      next_holder_(std::make_unique<tindra::PropertyControlHolder>(
          next_.get(), std::string(kPath) + "/next", false)) {
  tindra::Skin* main = tindra::skin();
  ok_->set_label(main->get_text("root/buttons/ok/@label"));
  ok_->set_on_click([this] { accept(); });
  previous_->set_on_click([this] { previous_page(); });
  next_->set_on_click([this] { next_page(); });

  // OK starts hidden. It shows at once only when the memory already lists this location with this
  // progress, that is, when the same page set was read to its end before.
  ok_->hide();
  if (memory_ != nullptr) {
    auto read = memory_->find(location_);
    if (read != memory_->end() && read->second.count(progress_) != 0) ok_->set_visible(true);
  }

  tindra::Control* root = control();
  // The size defaults to 800×600, or to the background picture's size when the root is a
  // ScreenControl that has one. A "dimensions" property overrides it, and its updater resizes the
  // root.
  math::Dimensions2<int> size{800, 600};
  if (auto* screen = dynamic_cast<tindra::ScreenControl*>(root)) {
    if (Lark::Image* back = screen->background_image())
      size = {back->GetWidth(), back->GetHeight()};
  }
  holder_->get_dimensions(
      "dimensions", size,
      boost::make_shared<properties::PropertyValueUpdater<const math::Dimensions2<int>&>>(
          [root](const math::Dimensions2<int>& d) { root->set_dimensions(d); }));
  tindra::ImageSpot* picture = picture_.get();
  // Each updater applies its property's value to its spot. The spots are captured as raw pointers
  // into members the screen owns.
  holder_->get_position(
      "image_pos", {0, 0},
      boost::make_shared<properties::PropertyValueUpdater<const math::Point2<int>&>>(
          [picture](const math::Point2<int>& p) { picture->set_position(p); }));
  tindra::TextSpot* text = text_.get();
  holder_->get_position(
      "text_pos", {0, 0},
      boost::make_shared<properties::PropertyValueUpdater<const math::Point2<int>&>>(
          [text](const math::Point2<int>& p) { text->set_position(p); }));
  holder_->get_color("text_color", Lark::Color(255, 255, 255, 255),
                     boost::make_shared<properties::PropertyValueUpdater<const Lark::Color&>>(
                         [text](const Lark::Color& c) { text->set_color(c); }));
  const std::string font_path = std::string(kPath) + "/font";
  // The default font name is the "id" attribute of the skin entry "root/start_location/font",
  // falling back to that path itself.
  holder_->get_value("text_font", main->get_string(font_path, "id", font_path),
                     boost::make_shared<properties::PropertyValueUpdater<Lark::Font*>>(
                         [text](Lark::Font* font) { text->set_font(font); }));

  // The first page must be shown before the hint is set up, because show_page decides whether the
  // next button is visible.
  show_page();

  if (next_->is_visible()) {
    const boost::shared_ptr<User>& user = session_->current_user();
    const bool seen = user && user->has_shown(tutorial::kDialogPage);
    // A player who was already shown the page hint gets it only after 60 s instead of 2 s.
    next_hint_ = std::make_unique<DelayedBalloon>(
        *app_, seen ? kLateHintDelay : kStartLocationScreenHintDelay,
        [this] { return make_next_hint(); });
  }
}

StartLocationScreen::~StartLocationScreen() {
  // Both balloons are released in the body, before any member is destroyed, including the holders
  // and the buttons.
  next_hint_.reset();
  previous_hint_.reset();
}

std::string StartLocationScreen::page_set() const {
  return std::string(kPath) + "/" + location_ + "/p" + std::to_string(progress_);
}

void StartLocationScreen::show_page() {
  tindra::Skin* main = tindra::skin();
  const std::string set = page_set();
  const std::string page = std::to_string(page_);

  // Picture key: for location "prehistory" on page 1, it is the text of "@image1" in the set, else
  // the text of "@image", each read as a name below "root/start_location/". If neither exists, it
  // is "root/start_location/prehistory".
  std::string picture_key = std::string(kPath) + "/" + location_;
  for (const std::string& key : {set + "/@image" + page, set + "/@image"}) {
    if (main->text_exists(key)) {
      picture_key = std::string(kPath) + "/" + narrow(main->get_text(key));
      break;
    }
  }
  Lark::Image* image = main->find_image(picture_key);
  picture_->set_image(image);
  picture_->set_dimensions(picture_->image_dimensions());

  // A set with "@ph<page>" texts gets page buttons. Previous is enabled past page 0, and next only
  // while "@ph<page+1>" exists.
  const std::string page_text = set + "/@ph" + page;
  if (main->text_exists(page_text)) {
    text_->set_text(main->get_text(page_text));
    previous_->set_visible(true);
    next_->set_visible(true);
    previous_->set_enabled(page_ > 0);
    const bool more = main->text_exists(set + "/@ph" + std::to_string(page_ + 1));
    next_->set_enabled(more);
    // On the last page the set is recorded in the memory. OK is shown here only when this insert
    // is new; otherwise it keeps the visibility the constructor gave it.
    if (!more && memory_ != nullptr && (*memory_)[location_].insert(progress_).second)
      ok_->set_visible(true);
  } else {
    // Without pages, the single "@text" shows together with OK and no page buttons.
    text_->set_text(main->get_text(set + "/@text"));
    previous_->hide();
    next_->hide();
    ok_->set_visible(true);
  }

  // The text width comes from "text_dim" (400 wide by default) on every page, then the spot is
  // fitted to its text.
  text_dim_ = holder_->get_dimensions("text_dim", {400, 0});
  text_->set_dimensions(text_dim_);
  text_->fit_to_text();
  control()->mark_dirty();
}

// The next hint is dropped after the first page turn.
void StartLocationScreen::next_page() {
  ++page_;
  show_page();
  // Only that first turn, while the next hint still exists, can set up the previous hint. It does
  // so for a player not yet shown the page hint, after 2 s.
  if (!next_hint_) return;
  const boost::shared_ptr<User>& user = session_->current_user();
  if (!(user && user->has_shown(tutorial::kDialogPage))) {
    previous_hint_ = std::make_unique<DelayedBalloon>(*app_, kStartLocationScreenHintDelay,
                                                      [this] { return make_previous_hint(); });
  }
  next_hint_.reset();
}

void StartLocationScreen::previous_page() {
  // At page 0 the page stays 0 and is simply shown again.
  if (page_ > 0) --page_;
  show_page();
  // Using the previous button removes its hint.
  previous_hint_.reset();
}

void StartLocationScreen::accept() {
  // closing_ keeps a second OK, Return or Escape from popping another screen while this one
  // leaves.
  if (closing_ || !ok_->is_visible()) return;
  closing_ = true;
  screen_system().pop_screen();
}

void StartLocationScreen::on_calculate() {
  BasicScreen::on_calculate();
  // Both balloons advance by the same fixed step on each calculation.
  if (next_hint_) next_hint_->update(step_seconds_);
  if (previous_hint_) previous_hint_->update(step_seconds_);
}

void StartLocationScreen::draw(Lark::Graphics* g) {
  // The text is drawn after the picture, so it lies over the picture where they overlap.
  picture_->draw(g);
  text_->draw(g);
}

boost::shared_ptr<tindra::Tooltip> StartLocationScreen::make_next_hint() {
  // Showing the next hint marks the dialog-page tutorial as shown for the current user. This is
  // what lengthens later hint delays to 60 s.
  if (const boost::shared_ptr<User>& user = session_->current_user())
    user->add_shown(tutorial::kDialogPage);
  return make_hint("root/tooltips/@dialog_next_hint", *next_);
}

boost::shared_ptr<tindra::Tooltip> StartLocationScreen::make_previous_hint() {
  return make_hint("root/tooltips/@dialog_prev_hint", *previous_);
}

boost::shared_ptr<tindra::Tooltip> StartLocationScreen::make_hint(const char* text_key,
                                                                  const tindra::Control& button) {
  boost::shared_ptr<tindra::TextTooltip> balloon =
      tindra::create_text_tooltip(kStartLocationScreenBalloonStyle, L"");
  balloon->set_max_width(kStartLocationScreenBalloonWidth);
  balloon->set_text(tindra::skin()->get_text(text_key));
  // Worked example: root at (100,50), button at (300,400) and 40 wide, balloon 200×80 with a left
  // padding of 10. Then x = 100+300-200+10+20 = 230 and y = 50+400-80 = 370, so the balloon ends
  // just above the button.
  const math::Point2<int> r = control()->position();
  const math::Point2<int> b = button.position();
  const math::Dimensions2<int> bd = button.dimensions();
  const math::Dimensions2<int> t = balloon->dimensions();
  balloon->set_position(
      {r.x + b.x - t.width + balloon->padding_left() + bd.width / 2, r.y + b.y - t.height});
  return balloon;
}

}  // namespace vorna::petalis
