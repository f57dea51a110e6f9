#pragma once
// The screens the start-up opens and holds: the way in (logos and the loading screen, or the
// main menu at once) and the holders that keep them until the main loop has ended.
#include <memory>

namespace vorna::tindra {
class BasicScreen;
}

namespace vorna::petalis {

class App;

// The holders of the start-up's screens; empty until the screen is made.
std::unique_ptr<tindra::BasicScreen>& logo_screen_holder();
std::unique_ptr<tindra::BasicScreen>& loading_screen_holder();
std::unique_ptr<tindra::BasicScreen>& main_menu_holder();

// Queues the way in with load progress: the resource group "Common" is loaded on a loading
// screen, then the custom cursors are set up again and the main menu replaces it.
void show_logo_screen(App& app);
// Queues the push of the main menu (made when first asked for).
void show_main_menu(App& app);

void release_logo_screen();
void release_loading_screen();
void release_main_menu();

}  // namespace vorna::petalis
