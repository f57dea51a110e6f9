/*
 * Runs the start-up chain. When its logos finish, the logo screen pops itself and shows LS; LS
 * loads "Common" through the toolkit's loading screen, fades its own drawing in, and when loaded
 * pops itself and shows the main menu. Each screen lives in a function-local static holder. A
 * finished logo or loading screen moves from its holder into the retired list in its on_hide, and
 * is destroyed when LS's next calculation or a release call swaps that list out. The show
 * functions fill a holder and push its screen; the release functions empty the holders.
 */
#include "petalis/screens/StartScreens.h"

#include <algorithm>
#include <vector>

#include <boost/bind/bind.hpp>
#include <boost/make_shared.hpp>

#include "lark/Color.h"
#include "lark/Helpers.h"
#include "lark/graphics/Graphics.h"
#include "lark/graphics/MemoryImage.h"
#include "petalis/App.h"
#include "petalis/screens/MainMenuScreen.h"
#include "petalis/session/GameSession.h"
#include "vorna/tindra/gui/Control.h"
#include "vorna/tindra/gui/LogoFaderScreen.h"
#include "vorna/tindra/gui/Skin.h"

namespace vorna::petalis {
namespace {

// Items per calculation while a demo plays back, so the playback loads as the recording did.
constexpr int kPlaybackItemsPerStep = 4;
// Tried in this order; a key without a "path" string is skipped.
constexpr const char* kLogoKeys[] = {"root/logo/publisher_large", "root/logo/publisher2_large",
                                     "root/logo/developer_large"};

// A function-local static, so the setting is zero-initialised before any first use by the screens.
int& items_per_step_setting() {
  static int items = 0;
  return items;
}

std::vector<std::unique_ptr<tindra::BasicScreen>>& retired_screens() {
  static std::vector<std::unique_ptr<tindra::BasicScreen>> retired;
  return retired;
}

// Moves the screen out of its holder into the retired list (nothing when the holder holds
// another screen).
void retire(std::unique_ptr<tindra::BasicScreen>& holder, const tindra::BasicScreen* screen) {
  // Only the screen the holder owns moves; if a later show call has put a newer screen in the
  // holder, nothing is retired.
  if (holder.get() != screen) return;
  retired_screens().push_back(std::move(holder));
}

App& start_screens_app_of(GameSession& session) {
  // Both screens reach the screen system through the app, so a missing app throws while the base
  // class is still being initialised, before any dereference.
  if (session.app() == nullptr)
    throw std::runtime_error("The start screens need the game's application");
  return *session.app();
}

// Milliseconds to seconds: a step of 10 ms gives 0.01 s.
float step_seconds(const App& app) { return static_cast<float>(app.step_time_ms()) / 1000.0f; }

// Draws the whole picture at (0, 0) in white of that alpha.
void start_screens_draw_faded(Lark::Graphics* g, Lark::Image* image, float alpha) {
  if (image == nullptr) return;
  const Lark::Color color = g->GetColor();
  const bool tint = g->GetTintImages();
  // The alpha rounds to the nearest byte: 0.5 gives 128. Colour and tint are restored afterwards,
  // so the caller's graphics state is unchanged.
  g->SetColor(Lark::Color(255, 255, 255, static_cast<int>(alpha * 255.0f + 0.5f)));
  g->SetTintImages(true);
  g->DrawImage(image, 0, 0);
  g->SetTintImages(tint);
  g->SetColor(color);
}

}  // namespace

LogoScreen::LogoScreen(GameSession& session)
    : LogoFaderScreen(start_screens_app_of(session).screen_system()), session_(&session) {
  // The initializer's start_screens_app_of has already thrown if the app were missing.
  App& app = *session.app();
  set_time_step(step_seconds(app));
  set_completion([this] { on_logos_done(); });
  tindra::Skin* main = tindra::skin();
  for (const char* key : kLogoKeys) {
    std::string path;
    // "path" is only checked for presence; the picture path itself comes from get_path(key).
    if (!main->try_get_string(key, "path", path)) continue;
    if (boost::shared_ptr<tindra::LogoFaderObject> logo =
            make_logo_object(app, main->get_path(key)))
      add_logo(logo);
  }
}

LogoScreen::~LogoScreen() = default;

void LogoScreen::on_logos_done() {
  // Makes the completion act once: the pop and the loading screen happen only on the first call.
  if (done_) return;
  done_ = true;
  screen_system().pop_screen();
  show_loading_screen(*session_);
}

void LogoScreen::on_hide() {
  // A hide before the logos are done leaves the screen in its holder.
  LogoFaderScreen::on_hide();
  if (done_) retire(logo_screen_holder(), this);
}

LS::LS(GameSession& session)
    : LoadingScreen(
          start_screens_app_of(session).screen_system(), "Common",
          boost::bind(&LS::set_progress, this, boost::placeholders::_1, boost::placeholders::_2),
          [this] { on_loaded(); }, kBudgetMs),
      session_(&session),
      step_(step_seconds(*session.app())) {
  // During playback with no setting (0 or less), 4 items per calculation replace the time budget.
  // Outside playback the setting passes as it is.
  const int items = session.app()->mPlayingBack && items_per_step_setting() <= 0
                        ? kPlaybackItemsPerStep
                        : items_per_step_setting();
  set_items_per_step(items);
  tindra::Skin* main = tindra::skin();
  // The "Loading" group is loaded before the images, font and text below are looked up.
  main->load_resources("Loading");
  background_ = main->image("root/loading/background");
  animation_.set_image(main->image("root/loading/progress"));
  animation_.set_play_time(1.0f);
  animation_.play();
  animation_.set_position(main->get_position("root/loading/progress"));
  text_.set_font(main->font("root/loading/font"));
  text_.set_color(Lark::Color(255, 255, 255, 255));
  text_.set_text(main->get_text("root/loading/@text"));
  text_.set_position(main->get_position("root/loading/text"));
  text_.set_dimensions(text_.text_dimensions());
  text_.set_centered();
}

LS::~LS() = default;

void LS::set_progress(Lark::Graphics* g, float fraction) {
  (void)g;
  // g is unused; the fraction becomes the strip's time in draw.
  progress_ = fraction;
}

// With step_ of 0.01 s, each paced step adds 0.01 × 5 = 0.05 to fade_, so 20 drawn steps reach 1.
void LS::on_calculate() {
  // This frees the retired logo screen at the first calculation after it.
  release_retired_start_screens();
  // The fade runs on the update steps once the screen is drawn, so it lasts its 0.2 s however
  // slowly the window draws while the loading takes the processor.
  if (clock_.step() && fade_ < 1.0f) fade_ = std::min(fade_ + step_ * kFadeRate, 1.0f);
  // Marking the control dirty on each calculation keeps the window drawing, and the drawing is
  // what lets the fade advance.
  control()->mark_dirty();
  LoadingScreen::on_calculate();
}

void LS::on_hide() {
  LoadingScreen::on_hide();
  // As with the logo screen, only a screen that has finished loading retires.
  if (loaded_) retire(loading_screen_holder(), this);
}

void LS::draw(Lark::Graphics* g) {
  LoadingScreen::draw(g);
  // Records that a drawing happened, so the next calculation may step the fade.
  clock_.on_draw();
  // With the play time of 1 s, the fraction 0..1 maps straight onto the strip's time, so the
  // progress picks the frame.
  animation_.set_time(progress_);
  // Once fully faded in, everything draws directly without the black fill or the layer.
  if (fade_ >= 1.0f) {
    if (background_ != nullptr) g->DrawImage(background_, 0, 0);
    animation_.draw(g);
    text_.draw(g);
    return;
  }
  // The fade starts from black, whatever the screen before left.
  App& app = *session_->app();
  const Lark::Color colour = g->GetColor();
  g->SetColor(Lark::Color(0, 0, 0, 255));
  g->FillRect(0, 0, app.mWidth, app.mHeight);
  g->SetColor(colour);
  start_screens_draw_faded(g, background_, fade_);
  // The strip and text are drawn into a cleared, window-sized layer, so the same single tinted
  // DrawImage that fades the background can fade them.
  Lark::MemoryImage layer;
  layer.Create(app.mWidth, app.mHeight);
  layer.Clear();
  {
    Lark::Graphics layer_graphics(&layer);
    animation_.draw(&layer_graphics);
    text_.draw(&layer_graphics);
  }
  start_screens_draw_faded(g, &layer, fade_);
}

void LS::on_loaded() {
  // Guards against a second completion, which would pop again and push a second menu.
  if (loaded_) return;
  loaded_ = true;
  // The pop is queued before the menu's push, so the menu ends on top.
  screen_system().pop_screen();
  show_main_menu(*session_);
  session_->app()->setup_custom_cursors();
}

std::unique_ptr<tindra::BasicScreen>& logo_screen_holder() {
  static std::unique_ptr<tindra::BasicScreen> holder;
  return holder;
}

std::unique_ptr<tindra::BasicScreen>& loading_screen_holder() {
  static std::unique_ptr<tindra::BasicScreen> holder;
  return holder;
}

std::unique_ptr<tindra::BasicScreen>& main_menu_holder() {
  static std::unique_ptr<tindra::BasicScreen> holder;
  return holder;
}

void show_logo_screen(GameSession& session) {
  // Assigning destroys whatever screen the holder held before.
  logo_screen_holder() = std::make_unique<LogoScreen>(session);
  start_screens_app_of(session).screen_system().push_screen(logo_screen_holder().get());
}

void show_loading_screen(GameSession& session) {
  loading_screen_holder() = std::make_unique<LS>(session);
  start_screens_app_of(session).screen_system().push_screen(loading_screen_holder().get());
}

void show_main_menu(GameSession& session) {
  // Made once and kept, so later calls push the same menu object.
  if (!main_menu_holder()) main_menu_holder() = std::make_unique<MainMenuScreen>(session);
  start_screens_app_of(session).screen_system().push_screen(main_menu_holder().get());
}

void release_logo_screen() {
  // Retired screens are freed first, then the holder's own screen.
  release_retired_start_screens();
  logo_screen_holder().reset();
}

void release_loading_screen() {
  release_retired_start_screens();
  loading_screen_holder().reset();
}

// The main menu is never retired; only this call destroys it.
void release_main_menu() { main_menu_holder().reset(); }

void release_retired_start_screens() {
  // Moved out first: a screen's destructor may not come back here.
  std::vector<std::unique_ptr<tindra::BasicScreen>> retired;
  // The screens are destroyed by the local vector at return, after the static list is already
  // empty.
  retired.swap(retired_screens());
}

boost::shared_ptr<tindra::LogoFaderObject> make_logo_object(App& app, const std::string& path) {
  // The empty extension comes first, so a path that names the file fully wins.
  for (const char* extension : {"", ".png", ".jpg"}) {
    std::unique_ptr<Lark::MemoryImage> image(app.GetImage(path + extension, true));
    // A null image moves on to the next extension.
    if (image) {
      return boost::make_shared<tindra::ImageLogoFaderObject>(
          boost::shared_ptr<Lark::Image>(image.release()));
    }
  }
  // A movie is tried only after all three picture names have failed.
  if (Lark::FileExists(path + ".swf")) {
    auto movie = boost::make_shared<tindra::FlashLogoFaderObject>(path + ".swf");
    // A movie that cannot play (the log says why) is left out: the next logo follows.
    if (movie->is_playing()) return movie;
  }
  // The constructor adds no logo for a null result.
  return nullptr;
}

// Read by each LS when it is constructed, so a change affects only loading screens made
// afterwards.
void set_loading_items_per_step(int items) { items_per_step_setting() = items; }

}  // namespace vorna::petalis
