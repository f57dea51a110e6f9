#pragma once
// The first screens of a run and the holders that keep them: the logo screen fades the
// publisher and developer logos in and out, then the loading screen (LS) loads the resource
// group "Common" in slices of its time budget while it shows its background, a progress strip
// and a text, and then the main menu takes over. With "debug/@show_load_progress" off the
// start-up opens the main menu at once.
//
// A finished logo or loading screen leaves the stack and is retired: its holder lets it go at
// the next calculation of the screen after it (or at the latest when the start-up releases the
// holders), never while the stack is still hiding it.
//
// Keys: "root/logo/publisher_large", "root/logo/publisher2_large", "root/logo/developer_large"
// (attribute "path": a picture, tried as it is, then with ".png", then ".jpg"; a logo without a
// picture is skipped); the resource group "Loading" with "root/loading/background",
// "root/loading/progress" (a strip whose frames show the progress; its position), the font
// "root/loading/font", the text "root/loading/@text" and its position "root/loading/text" (the
// top centre of the text).
#include <memory>
#include <string>

#include <boost/shared_ptr.hpp>

#include "vorna/tindra/gui/AnimationSpot.h"
#include "vorna/tindra/gui/DrawPacedSteps.h"
#include "vorna/tindra/gui/LoadingScreen.h"
#include "vorna/tindra/gui/LogoFaderScreen.h"
#include "vorna/tindra/gui/StringSpot.h"

namespace Lark {
class Image;
}

namespace vorna::tindra {
class BasicScreen;
}

namespace vorna::petalis {

class App;
class GameSession;

class LogoScreen : public tindra::LogoFaderScreen {
 public:
  explicit LogoScreen(GameSession& session);
  ~LogoScreen() override;

  // Retires the screen once its logos are done.
  void on_hide() override;
  // Queues the screen's pop and opens the loading screen.
  void on_logos_done();

 private:
  GameSession* session_;
  bool done_ = false;
};

class LS : public tindra::LoadingScreen {
 public:
  static constexpr unsigned int kBudgetMs = 5;
  // The fade-in's rate per second of update steps while the screen is drawn.
  static constexpr float kFadeRate = 5.0f;

  explicit LS(GameSession& session);
  ~LS() override;

  void on_calculate() override;
  void on_hide() override;
  void draw(Lark::Graphics* g) override;

  void set_progress(Lark::Graphics* g, float fraction);
  // Queues the screen's pop, opens the main menu and sets up the custom cursors; once.
  void on_loaded();

  float progress_fraction() const { return progress_; }
  float fade() const { return fade_; }
  const tindra::AnimationSpot& animation() const { return animation_; }
  const tindra::StringSpot& text() const { return text_; }

 private:
  GameSession* session_;
  Lark::Image* background_ = nullptr;
  float step_;
  float progress_ = 0;
  float fade_ = 0;
  tindra::DrawPacedSteps clock_;
  bool loaded_ = false;
  tindra::AnimationSpot animation_;
  tindra::StringSpot text_;
};

// The holders of the start-up's screens; empty until the screen is made.
std::unique_ptr<tindra::BasicScreen>& logo_screen_holder();
std::unique_ptr<tindra::BasicScreen>& loading_screen_holder();
std::unique_ptr<tindra::BasicScreen>& main_menu_holder();

// Each makes its screen, keeps it in its holder and queues its push.
void show_logo_screen(GameSession& session);
void show_loading_screen(GameSession& session);
// The main menu is made when first asked for.
void show_main_menu(GameSession& session);

void release_logo_screen();
void release_loading_screen();
void release_main_menu();
// Lets go of the logo and loading screens that have left the stack.
void release_retired_start_screens();

// The logo of a picture path: the picture itself, else path + ".png", else path + ".jpg", else
// the movie path + ".swf" when that file exists and its movie plays; none otherwise.
boost::shared_ptr<tindra::LogoFaderObject> make_logo_object(App& app, const std::string& path);

// Loading items per calculation instead of the time budget, for runs that must repeat exactly
// (tests, demo playback); 0 goes back to the time budget.
void set_loading_items_per_step(int items);

}  // namespace vorna::petalis
