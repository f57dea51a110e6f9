#include "petalis/screens/StartScreens.h"

#include "petalis/App.h"
#include "vorna/tindra/BasicScreen.h"
#include "vorna/tindra/gui/LoadingScreen.h"

namespace vorna::petalis {
namespace {

// The loading screen's time budget per frame, milliseconds.
constexpr unsigned int kLoadingBudgetMs = 20;

// The main menu as far as it is built: an empty screen that queues nothing of its own; Escape
// leaves the game by emptying the stack.
class StartMenuScreen : public tindra::BasicScreen {
 public:
  explicit StartMenuScreen(tindra::ScreenSystem& system) : BasicScreen(system, std::string()) {}
  void on_escape() override { screen_system().pop_all_screens(); }
};

}  // namespace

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

void show_logo_screen(App& app) {
  App* game = &app;
  loading_screen_holder() = std::make_unique<tindra::LoadingScreen>(
      app.screen_system(), "Common", tindra::LoadingScreen::ProgressFunction(),
      [game] {
        // The completion comes on every calculation once loaded: the menu is opened once.
        if (main_menu_holder() && game->screen_system().contains(main_menu_holder().get())) return;
        if (!game->screen_system().commands_empty()) return;
        game->setup_custom_cursors();
        game->screen_system().pop_screen();
        show_main_menu(*game);
      },
      kLoadingBudgetMs);
  app.screen_system().push_screen(loading_screen_holder().get());
}

void show_main_menu(App& app) {
  if (!main_menu_holder())
    main_menu_holder() = std::make_unique<StartMenuScreen>(app.screen_system());
  app.screen_system().push_screen(main_menu_holder().get());
}

void release_logo_screen() { logo_screen_holder().reset(); }
void release_loading_screen() { loading_screen_holder().reset(); }
void release_main_menu() { main_menu_holder().reset(); }

}  // namespace vorna::petalis
