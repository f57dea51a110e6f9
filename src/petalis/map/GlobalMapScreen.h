#pragma once
// The adventure map: the screen of a running game between levels and the base screen under
// every level screen. A large map picture scrolls under the screen; the open locations show
// (lit while the cursor is over them, with a fountain of stars and one icon per level still to
// win); the navigator bar lists them. A click on a location starts its next level on the level
// screen, or, for a location without levels, completes it and tells its story in the location
// pop-up. Each time the map becomes the top screen again it decides what comes next: a mode
// message, the end of the adventure, the main menu, the next level, or simply the map.
//
// Coordinates: a map point is a pixel of the map picture; the map position is the map point
// shown at the centre of the screen, so a map point p stands at p + (screen size / 2) - map
// position. Each location picture's "position" gives its map point (its top left corner).
//
// The level screen, the in-game menu and the adventure-complete screen belong to other parts of
// the game; the map asks for them through MapScreens, which the game installs.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <boost/shared_ptr.hpp>

#include "petalis/map/MapAnimations.h"
#include "petalis/map/StartLocationScreen.h"
#include "petalis/screens/PushEffects.h"
#include "vorna/math/Vector2.h"
#include "vorna/tindra/BasicScreen.h"
#include "vorna/tindra/gui/Control.h"
#include "vorna/tindra/gui/ImageSpot.h"

namespace Lark {
class Image;
}

namespace vorna::tindra {
class StaticImage;
class Tooltip;
}  // namespace vorna::tindra

namespace vorna::petalis {

class App;
class FadeImageControl;
class GameSession;
class LocationControl;
class MapNavigatorControl;
class MenuButton;
class MessageScreen;

// The screens the map opens that other parts of the game build. A missing maker (or none
// installed) means the map cannot open that screen; it says so in the log and goes on.
class MapScreens {
 public:
  virtual ~MapScreens() = default;
  // The level screen of the session's current level, pushed plainly over the map; null when
  // none can be made.
  virtual std::shared_ptr<tindra::BasicScreen> make_level_screen(GameSession& session) = 0;
  // The level screen's zoom from the map into the level, or null.
  virtual AdventureStartLevelPushScreenEffect* zoom_effect(tindra::BasicScreen& level) = 0;
  // The level screen's last picture, faded out over the map after it closed; may be empty.
  virtual boost::shared_ptr<Lark::Image> closing_image(tindra::BasicScreen& level) = 0;
  // The in-game menu without its restart button, pushed modally; null when none.
  virtual std::shared_ptr<tindra::BasicScreen> make_game_menu(GameSession& session) = 0;
  // Whether the menu was closed by its choice to leave the game.
  virtual bool exit_chosen(tindra::BasicScreen& menu) = 0;
  // The screen shown when the adventure is over, pushed modally; null when none.
  virtual std::shared_ptr<tindra::BasicScreen> make_adventure_complete(GameSession& session) = 0;
};

// The makers the map uses from now on (none: the map opens none of these screens); answers the
// previous ones.
std::shared_ptr<MapScreens> set_map_screens(std::shared_ptr<MapScreens> screens);
MapScreens* map_screens();

class GlobalMapScreen : public tindra::BasicScreen, public MapScroller::Map {
 public:
  static constexpr const char* kPath = "root/global_map";

  // The stars over the open locations, drawn above the map's locations.
  class DrawHighlightLocationsControl : public tindra::Control {
   public:
    void on_draw(Lark::Graphics* g) override { highlights.draw(g); }
    LocationHighlights highlights;
  };

  // The session must have the game's application; the session pushes the screen.
  explicit GlobalMapScreen(GameSession* session);
  ~GlobalMapScreen() override;

  // Clamps the position to the map and places everything; the scroller moves the map this way.
  void set_map_position(const math::Point2<int>& position) override;
  math::Point2<int> get_map_position() const override { return map_position_; }
  // x and y at least half the screen, then at most the map's size less half the screen (the
  // upper bound wins for a picture smaller than the screen).
  math::Point2<int> clamp_map_position(const math::Point2<int>& position) const override;
  // A newly enabled mode whose message shows when the map is shown next.
  void set_map_event(const std::string& mode) { map_event_ = mode; }
  const std::string& map_event() const { return map_event_; }
  // A location opened as soon as the map has been shown and has faded in; the flag is unused.
  void set_pending_location(const std::string& location, bool flag = false);
  const std::string& pending_location() const { return pending_location_; }

  // A location without levels is completed and its pop-up opens; otherwise its next level
  // starts on the level screen (a level that does not start leaves the map as it is).
  void select_location(const std::string& location);
  void open_game_menu();
  // The idle balloon pointing at the locations; from then on it comes after 10 seconds.
  boost::shared_ptr<tindra::Tooltip> make_locations_hint();

  // Each time the map becomes the top screen: decides what comes next (see the top).
  void on_show() override;
  // The idle balloon is taken down and the stars cleared.
  void on_hide() override;
  // Opens a pending location once faded in; advances the scroller, the balloon (while on top),
  // the stars and the fade of the closed level screen's picture.
  void on_calculate() override;
  // Rebuilds the map's content first.
  void start_push_effect() override;
  void on_escape() override { open_game_menu(); }
  void draw(Lark::Graphics* g) override;
  // No fade while a level is current: the map lies under the level screen at once.
  tindra::ScreenEffect* create_push_effect() override;

  const std::vector<std::shared_ptr<LocationControl>>& location_controls() const {
    return locations_;
  }
  const std::vector<std::shared_ptr<tindra::Control>>& closed_areas() const {
    return closed_areas_;
  }
  const std::map<LocationControl*, std::vector<std::shared_ptr<tindra::StaticImage>>>& level_icons()
      const {
    return level_icons_;
  }
  const std::map<LocationControl*, std::vector<std::shared_ptr<tindra::StaticImage>>>& talk_icons()
      const {
    return talk_icons_;
  }
  MapNavigatorControl* navigator() const { return navigator_.get(); }
  const MapScroller& scroller() const { return scroller_; }
  const tindra::ImageSpot& background() const { return background_; }
  DelayedBalloon& hint() const { return *hint_; }
  DrawHighlightLocationsControl& star_layer() const { return *star_layer_; }
  const std::string& chosen_location() const { return chosen_; }
  bool start_pending() const { return start_pending_; }
  tindra::BasicScreen* level_screen() const { return level_screen_.get(); }
  StartLocationScreen* start_location_screen() const { return start_location_.get(); }
  tindra::BasicScreen* game_menu() const { return menu_.get(); }
  tindra::BasicScreen* adventure_complete_screen() const { return adventure_complete_.get(); }
  MessageScreen* mode_message() const { return message_.get(); }
  FadeImageControl* closing_fade() const { return closing_fade_.get(); }
  const StartLocationScreen::PageMemory& page_memory() const { return page_memory_; }

 private:
  // The open locations, their icons and thumbnails, and the closed locations' tooltip areas,
  // from the game state.
  void rebuild();
  void clear_content();
  // The session's level on a new level screen; with `zoom`, the map zooms into the chosen
  // location as it opens.
  void push_level_screen(bool zoom);
  void set_up_zoom(AdventureStartLevelPushScreenEffect& effect);
  // The adventure is over: its screen, or without one the game ends at once.
  void complete_adventure();
  bool in_adventure() const;
  math::Point2<int> half_screen() const;

  App* app_;
  GameSession* session_;
  math::Point2<int> map_position_;
  std::string pending_location_;
  float step_seconds_;
  std::map<LocationControl*, std::vector<std::shared_ptr<tindra::StaticImage>>> talk_icons_;
  std::map<LocationControl*, std::vector<std::shared_ptr<tindra::StaticImage>>> level_icons_;
  std::vector<std::shared_ptr<LocationControl>> locations_;
  std::vector<std::shared_ptr<tindra::Control>> covers_;
  std::vector<math::Point2<int>> location_points_;
  std::vector<std::shared_ptr<tindra::Control>> closed_areas_;
  std::vector<math::Point2<int>> closed_points_;
  std::shared_ptr<tindra::BasicScreen> level_screen_;
  std::unique_ptr<StartLocationScreen> start_location_;
  std::shared_ptr<tindra::BasicScreen> menu_;
  std::shared_ptr<tindra::BasicScreen> adventure_complete_;
  std::unique_ptr<MessageScreen> message_;
  std::string map_event_;
  tindra::ImageSpot background_;
  MapScroller scroller_;
  std::shared_ptr<MapNavigatorControl> navigator_;
  NonModalFaderPushScreenEffect fader_;
  std::unique_ptr<MenuButton> menu_button_;
  std::unique_ptr<DelayedBalloon> hint_;
  StartLocationScreen::PageMemory page_memory_;
  std::unique_ptr<tindra::Control> map_layer_;
  std::string chosen_;
  std::unique_ptr<DrawHighlightLocationsControl> star_layer_;
  bool start_pending_ = false;
  boost::shared_ptr<Lark::Image> closing_image_;
  std::shared_ptr<FadeImageControl> closing_fade_;
};

}  // namespace vorna::petalis
