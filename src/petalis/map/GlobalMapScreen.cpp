/*
 * Builds the global map from the game's level data and keeps it scrolled around one map centre.
 * Open locations become clickable pictures with covers, highlights and talk or level icons, and
 * closed ones become captioned areas. From this map the player opens the level, start-location,
 * game-menu and adventure-complete screens, which come from the process-wide MapScreens makers.
 * on_show acts on whichever screen just closed, rebuilds the content and then pushes the current
 * level or marks a pending location that on_calculate starts once the fade ends. Each rebuild must
 * be followed by set_map_position, because rebuilt controls still sit at unshifted map points.
 */
#include "petalis/map/GlobalMapScreen.h"

#include <stdexcept>

#include <boost/make_shared.hpp>

#include "lark/graphics/Image.h"
#include "petalis/App.h"
#include "petalis/board/LevelData.h"
#include "petalis/common/CommonControls.h"
#include "petalis/map/MapControls.h"
#include "petalis/screens/MessageScreens.h"
#include "petalis/session/GameConstants.h"
#include "petalis/session/GameSession.h"
#include "petalis/session/GameState.h"
#include "petalis/session/User.h"
#include "vorna/Log.h"
#include "vorna/properties/PropertyNames.h"
#include "vorna/tindra/ScreenSystem.h"
#include "vorna/tindra/gui/Skin.h"
#include "vorna/tindra/gui/StaticImage.h"
#include "vorna/tindra/gui/Tooltip.h"

namespace vorna::petalis {
namespace {

constexpr float kGlobalMapScreenFadeSeconds = 0.75f;
// The first locations hint waits 2 seconds; make_locations_hint then sets every later wait to
// kHintDelay.
constexpr float kFirstHintDelay = 2.0f;
constexpr float kHintDelay = 10.0f;
constexpr int kBalloonWidth = 300;
constexpr float kZoomFactor = 2.5f;
// The picture whose centre the map shows first.
constexpr const char* kFirstLocation = "root/global_map/locations/fairy_wood";

// A function-local static holds the installed makers, shared by set_map_screens and map_screens.
std::shared_ptr<MapScreens>& installed_screens() {
  static std::shared_ptr<MapScreens> screens;
  return screens;
}

// Runs in the constructor's initializer list, before app_ is set, so a null session or app throws
// logic_error before any member touches them.
App& global_map_screen_app_of(GameSession* session) {
  if (session == nullptr || session->app() == nullptr)
    throw std::logic_error("the map needs the game");
  return *session->app();
}

// The centre of the control's rectangle when placed at corner, for example corner (100, 40) and
// size 60x30 give (130, 55).
math::Point2<int> centre_of(const math::Point2<int>& corner, const tindra::Control& control) {
  const math::Dimensions2<int> d = control.dimensions();
  return {corner.x + d.width / 2, corner.y + d.height / 2};
}

void warn(const std::string& text) { channel::warning().line() << text << std::endl; }

}  // namespace

// Swaps in the new makers and returns the ones installed before, which may be empty.
std::shared_ptr<MapScreens> set_map_screens(std::shared_ptr<MapScreens> screens) {
  std::shared_ptr<MapScreens> previous = std::move(installed_screens());
  installed_screens() = std::move(screens);
  return previous;
}

// Null while no makers are installed, and every caller checks for that.
MapScreens* map_screens() { return installed_screens().get(); }

// step_seconds_ turns the app's step into seconds, for example 20 ms gives 0.02, and this is what
// each on_calculate advances by.
GlobalMapScreen::GlobalMapScreen(GameSession* session)
    : BasicScreen(global_map_screen_app_of(session).screen_system(), kPath),
      app_(session->app()),
      session_(session),
      step_seconds_(static_cast<float>(app_->step_time_ms()) / 1000.0f),
      scroller_(this),
      fader_(this, *app_, kGlobalMapScreenFadeSeconds) {
  // A starting centre at the middle of the screen, replaced below by the first location's centre.
  const math::Dimensions2<int> root = control()->dimensions();
  map_position_ = {root.width / 2, root.height / 2};
  menu_button_ = std::make_unique<MenuButton>(control(), std::string(kPath) + "/menu_button");
  hint_ = std::make_unique<DelayedBalloon>(*app_, kFirstHintDelay,
                                           [this] { return make_locations_hint(); });
  map_layer_ = std::make_unique<tindra::Control>();
  star_layer_ = std::make_unique<DrawHighlightLocationsControl>();
  menu_button_->set_on_click([this] { open_game_menu(); });

  tindra::Skin* main = tindra::skin();
  Lark::Image* map = main->image(std::string(kPath) + "/bkg");
  background_.set_image(map);
  background_.set_dimensions(background_.image_dimensions());

  // Both layers cover the whole root control; the location pictures and closed areas are made as
  // children of map_layer_.
  for (tindra::Control* layer :
       {map_layer_.get(), static_cast<tindra::Control*>(star_layer_.get())}) {
    layer->set_position({0, 0});
    layer->set_dimensions(root);
    control()->add_child(layer);
  }

  // At this point locations_ is still empty, so set_map_position moves only the background, and
  // the centre is clamped to the map.
  Lark::Image* first = main->image(kFirstLocation);
  const math::Point2<int> corner = main->get_position(kFirstLocation);
  set_map_position({corner.x + first->GetWidth() / 2, corner.y + first->GetHeight() / 2});
}

// The hint goes first because its callback captures this. The content is cleared while map_layer_,
// the parent of the location and closed-area controls, still exists. Both layers are detached from
// the root before they are released.
GlobalMapScreen::~GlobalMapScreen() {
  hint_.reset();
  clear_content();
  navigator_.reset();
  closing_fade_.reset();
  star_layer_->detach();
  map_layer_->detach();
  star_layer_.reset();
  menu_button_.reset();
  message_.reset();
  start_location_.reset();
}

math::Point2<int> GlobalMapScreen::half_screen() const {
  const math::Dimensions2<int> root = control()->dimensions();
  return {root.width / 2, root.height / 2};
}

bool GlobalMapScreen::in_adventure() const {
  const GameState* game = session_->game_state();
  return game != nullptr && game->name() == kAdventureGame;
}

// Keeps the screen inside the map. For example, half (400, 300) on a 2000x1200 map turns (100,
// 1100) into (400, 900). When the map is narrower than the screen, the upper bound is checked last
// and wins, so x ends at map width minus half.x.
math::Point2<int> GlobalMapScreen::clamp_map_position(const math::Point2<int>& position) const {
  const math::Point2<int> half = half_screen();
  const math::Dimensions2<int> map = background_.image_dimensions();
  math::Point2<int> p = position;
  if (p.x < half.x) p.x = half.x;
  if (p.y < half.y) p.y = half.y;
  if (p.x > map.width - half.x) p.x = map.width - half.x;
  if (p.y > map.height - half.y) p.y = map.height - half.y;
  return p;
}

// shift maps map points to screen points. For example, centre (1000, 500) with half (400, 300)
// gives shift (-600, -200), so a location at (900, 450) lands at (300, 250). Covers follow their
// locations, talk icons sit centred on the picture's bottom edge, and level icons form a centred
// row at the bottom edge.
void GlobalMapScreen::set_map_position(const math::Point2<int>& position) {
  map_position_ = clamp_map_position(position);
  const math::Point2<int> half = half_screen();
  const math::Vector2<int> shift(half.x - map_position_.x, half.y - map_position_.y);
  for (size_t i = 0; i < locations_.size(); ++i) {
    LocationControl& location = *locations_[i];
    location.set_position(location_points_[i] + shift);
    covers_[i]->set_position(location.position());
    const math::Point2<int> at = location.position();
    const math::Dimensions2<int> size = location.dimensions();
    if (auto talk = talk_icons_.find(&location); talk != talk_icons_.end()) {
      for (const auto& icon : talk->second) {
        const math::Dimensions2<int> is = icon->dimensions();
        icon->set_position({at.x + size.width / 2 - is.width / 2, at.y + size.height - is.height});
      }
    }
    if (auto levels = level_icons_.find(&location);
        levels != level_icons_.end() && !levels->second.empty()) {
      const int n = static_cast<int>(levels->second.size());
      const math::Dimensions2<int> is = levels->second.front()->dimensions();
      // Every icon is taken to be as wide as the first. For example, at x 300 with width 100 and
      // three 20-wide icons, the row starts at 300 + 50 - 30 = 320.
      int x = at.x + size.width / 2 - is.width * n / 2;
      for (const auto& icon : levels->second) {
        icon->set_position({x, at.y + size.height - is.height});
        x += is.width;
      }
    }
  }
  for (size_t i = 0; i < closed_areas_.size(); ++i)
    closed_areas_[i]->set_position(closed_points_[i] + shift);
  background_.set_position({shift.x, shift.y});
  control()->mark_dirty();
}

void GlobalMapScreen::set_pending_location(const std::string& location, bool flag) {
  (void)flag;
  pending_location_ = location;
}

// Highlights are cleared first because they hold raw LocationControl pointers. locations_, covers_
// and location_points_ share indices, as do closed_areas_ and closed_points_, so each group is
// cleared together.
void GlobalMapScreen::clear_content() {
  star_layer_->highlights.clear();
  talk_icons_.clear();
  level_icons_.clear();
  covers_.clear();
  locations_.clear();
  location_points_.clear();
  closed_areas_.clear();
  closed_points_.clear();
}

// The navigator is made again on every rebuild; old keeps the previous one alive until this
// function returns.
void GlobalMapScreen::rebuild() {
  GameState* game = session_->game_state();
  const std::shared_ptr<MapNavigatorControl> old = navigator_;
  navigator_ = std::make_shared<MapNavigatorControl>(
      std::string(kPath) + "/map_navigator", &scroller_,
      [this](const std::string& location) { select_location(location); },
      game != nullptr ? &game->stat() : nullptr);
  clear_content();
  if (game == nullptr) return;

  tindra::Skin* main = tindra::skin();
  const LevelData& data = game->level_data();
  const std::string prefix = std::string(kPath) + "/locations/";
  for (const auto& [name, description] : data.locations()) {
    const std::string key = prefix + description.map;
    // A closed location shows only when its picture exists, as an area with a tooltip and no
    // click. The place the control takes right after it is made is stored as its map point.
    if (!game->is_location_open(name)) {
      Lark::Image* picture = main->find_image(key);
      if (picture == nullptr) continue;
      auto area =
          std::make_shared<tindra::Control>(map_layer_.get(), key, tindra::kLangPropertyManagerId);
      area->set_dimensions({picture->GetWidth(), picture->GetHeight()});
      boost::shared_ptr<tindra::TextTooltip> tip = tindra::create_text_tooltip(kTooltipStyle, L"");
      tip->set_text(main->get_text(kLocationTooltipPrefix + description.map));
      area->set_tooltip(tip);
      closed_points_.push_back(area->position());
      closed_areas_.push_back(std::move(area));
      continue;
    }
    // An open location gets a picture that selects it, a navigator point whose callbacks switch
    // its highlight, a finger-cursor cover over it and an entry in the star layer's highlights.
    const std::string location_name = name;
    auto location = std::make_shared<LocationControl>(
        map_layer_.get(), description.map, key,
        [this, location_name] { select_location(location_name); });
    LocationControl* raw = location.get();
    const math::Point2<int> map_point = location->position();
    navigator_->add_point(
        name, description.map, centre_of(map_point, *location), [raw] { raw->set_highlight(true); },
        [raw] { raw->set_highlight(false); });
    auto cover = std::make_shared<tindra::Control>(control(), "", tindra::kLangPropertyManagerId);
    cover->set_finger_cursor(true);
    cover->set_position(map_point);
    cover->set_dimensions(location->dimensions());
    covers_.push_back(std::move(cover));
    location_points_.push_back(map_point);
    star_layer_->highlights.add(raw);

    // A location without levels gets one talk icon. Otherwise it gets one level icon per level not
    // yet played, for example progress 2 of 5 gives 3 icons.
    const int levels = data.level_count(name);
    if (levels == 0) {
      auto icon = std::make_shared<tindra::StaticImage>(control());
      icon->set_image(main->image("root/talk_icon"));
      talk_icons_[raw].push_back(std::move(icon));
    } else {
      std::vector<std::shared_ptr<tindra::StaticImage>>& icons = level_icons_[raw];
      for (int i = game->location_progress(name); i < levels; ++i) {
        auto icon = std::make_shared<tindra::StaticImage>(control());
        icon->set_image(main->image("root/level_icon"));
        icons.push_back(std::move(icon));
      }
    }
    locations_.push_back(std::move(location));
  }
  // With exactly one open location, the scroller jumps straight to its centre.
  if (locations_.size() == 1)
    scroller_.jump_to(centre_of(location_points_.front(), *locations_.front()));
  control()->add_child(navigator_.get());
}

// A location without levels is completed at once and its start-location screen is pushed modally.
// Otherwise the level at the location's progress index starts, and its screen zooms in only during
// the adventure game.
void GlobalMapScreen::select_location(const std::string& location) {
  chosen_ = location;
  GameState* game = session_->game_state();
  if (game == nullptr) return;
  if (game->level_data().level_count(location) == 0) {
    game->complete_location(location);
    start_location_ = std::make_unique<StartLocationScreen>(
        *session_, location, game->location_progress(location), &page_memory_);
    screen_system().push_modal_screen(start_location_.get());
    return;
  }
  const int index = game->location_progress(location);
  if (!game->start_level(location, index)) {
    warn("The map cannot start level " + std::to_string(index) + " of \"" + location + "\"");
    return;
  }
  push_level_screen(in_adventure());
}

// Without makers or a level screen, the started level is dropped and the map stays visible.
// level_screen_ is kept so that on_show can ask it for its closing image later.
void GlobalMapScreen::push_level_screen(bool zoom) {
  MapScreens* makers = map_screens();
  std::shared_ptr<tindra::BasicScreen> level =
      makers != nullptr ? makers->make_level_screen(*session_) : nullptr;
  if (!level) {
    warn("The map has no level screen to open; the level is dropped");
    if (GameState* game = session_->game_state()) game->drop_level();
    control()->set_visible(true);
    return;
  }
  level_screen_ = level;
  if (zoom) {
    if (AdventureStartLevelPushScreenEffect* effect = makers->zoom_effect(*level))
      set_up_zoom(*effect);
  }
  screen_system().push_screen(level.get());
}

// The zoom starts from the screen centre unless a location's picture name matches the chosen
// location's map; then it starts from that picture's centre and the map is recentred there.
void GlobalMapScreen::set_up_zoom(AdventureStartLevelPushScreenEffect& effect) {
  effect.set_source_image(background_.image());
  effect.set_zoom_factor(kZoomFactor);
  effect.set_start_point(half_screen());
  const math::Point2<int> corner = background_.position();
  effect.set_view_offset({-corner.x, -corner.y});
  const std::string& map_name = session_->game_state()->level_data().location(chosen_).map;
  for (size_t i = 0; i < locations_.size(); ++i) {
    if (locations_[i]->get_name() != map_name) continue;
    const math::Point2<int> centre = centre_of(location_points_[i], *locations_[i]);
    effect.set_start_point(centre);
    set_map_position(centre);
    break;
  }
}

// menu_ is kept so that on_show can ask whether exit was chosen in it.
void GlobalMapScreen::open_game_menu() {
  MapScreens* makers = map_screens();
  std::shared_ptr<tindra::BasicScreen> menu =
      makers != nullptr ? makers->make_game_menu(*session_) : nullptr;
  if (!menu) {
    warn("The map has no game menu to open");
    return;
  }
  menu_ = menu;
  screen_system().push_modal_screen(menu_.get());
}

// Without an adventure-complete screen, the game ends here and the map pops itself.
void GlobalMapScreen::complete_adventure() {
  MapScreens* makers = map_screens();
  adventure_complete_ = makers != nullptr ? makers->make_adventure_complete(*session_) : nullptr;
  if (adventure_complete_) {
    screen_system().push_modal_screen(adventure_complete_.get());
    return;
  }
  warn("The map has no adventure-complete screen to open; the game ends");
  session_->end_game();
  screen_system().pop_screen();
}

// Survival is enabled once in the adventure game, when the user lacks it, no location is pending
// and total play time passes the level data's threshold.
void GlobalMapScreen::on_show() {
  BasicScreen::on_show();
  GameState* game = session_->game_state();
  const boost::shared_ptr<User>& user = session_->current_user();
  if (game != nullptr && game->name() == kAdventureGame && user && !user->is_survival_enabled() &&
      pending_location_.empty() &&
      app_->play_time_seconds() > game->level_data().survival_enable_time()) {
    session_->enable_mode(kSurvivalGame);
  }
  // A mode message returns early, so the checks below run when the map shows again after the
  // message closes.
  if (!map_event_.empty()) {
    message_ = std::make_unique<MessageScreen>(
        *app_, MessageScreen::ok_button,
        tindra::skin()->get_text("root/mode_enabled/@" + map_event_), nullptr);
    screen_system().push_modal_screen(message_.get());
    map_event_.clear();
    return;
  }
  message_.reset();
  MapScreens* makers = map_screens();
  // The checks run in this order: adventure complete, exit chosen in the menu, then no game or a
  // return to the menu; the first three pop the map.
  if (adventure_complete_) {
    adventure_complete_.reset();
    session_->end_game();
    screen_system().pop_screen();
    return;
  }
  if (menu_ && makers != nullptr && makers->exit_chosen(*menu_)) {
    session_->set_return_to_menu(true);
    screen_system().pop_screen();
    return;
  }
  if (!session_->has_game() || session_->return_to_menu()) return;
  // The map is hidden while a level is current, unless a start-location screen was the one shown;
  // while the fade runs, visibility is left alone.
  if (!fader_.is_running())
    control()->set_visible(!(session_->current_level() != nullptr && !start_location_));
  if (level_screen_) {
    closing_image_ = makers != nullptr ? makers->closing_image(*level_screen_) : nullptr;
    level_screen_.reset();
  }
  start_location_.reset();
  menu_.reset();

  rebuild();
  set_map_position(map_position_);
  game = session_->game_state();
  // With no open locations in the adventure, pending locations are opened and the map rebuilt;
  // when none open, the adventure is complete.
  if (game->open_locations().empty() && in_adventure()) {
    if (!game->open_pending_locations()) {
      complete_adventure();
      return;
    }
    rebuild();
    set_map_position(map_position_);
  }
  // A level that is still current is pushed again, zooming only in the adventure game after a
  // location was chosen. Otherwise a pending location waits for on_calculate.
  if (session_->current_level() != nullptr) {
    push_level_screen(in_adventure() && !chosen_.empty());
  } else if (!pending_location_.empty()) {
    start_pending_ = true;
  }
}

// Resets the hint's wait and drops the highlights; the next on_show rebuilds them.
void GlobalMapScreen::on_hide() {
  BasicScreen::on_hide();
  hint_->reset();
  star_layer_->highlights.clear();
}

void GlobalMapScreen::on_calculate() {
  BasicScreen::on_calculate();
  // The pending location starts only after the fade ends; the name is cleared before
  // select_location so that it never starts twice.
  if (start_pending_ && !fader_.is_running()) {
    start_pending_ = false;
    const std::string location = pending_location_;
    pending_location_.clear();
    select_location(location);
  }
  scroller_.update(step_seconds_);
  // The hint counts time only while the map is the top screen.
  if (screen_system().top_screen() == this) hint_->update(step_seconds_);
  star_layer_->highlights.update(step_seconds_);
  // The level's closing image turns into a fade control that starts opaque and fades out, and it
  // is dropped when finished.
  if (closing_image_) {
    closing_fade_ = std::make_shared<FadeImageControl>(control(), closing_image_);
    closing_fade_->set_alpha(1.0f);
    closing_fade_->set_speed(-1.0f);
    closing_image_.reset();
  }
  if (closing_fade_) {
    closing_fade_->update(step_seconds_);
    if (closing_fade_->is_finished()) closing_fade_.reset();
  }
}

// The map is rebuilt before the base effect starts so that the effect shows current content.
void GlobalMapScreen::start_push_effect() {
  rebuild();
  set_map_position(map_position_);
  BasicScreen::start_push_effect();
}

// No fade when a level is current, since its screen is pushed right away.
tindra::ScreenEffect* GlobalMapScreen::create_push_effect() {
  if (session_->current_level() != nullptr) return nullptr;
  return &fader_;
}

// Only the background is drawn here; locations, covers and icons are child controls.
void GlobalMapScreen::draw(Lark::Graphics* g) { background_.draw(g); }

boost::shared_ptr<tindra::Tooltip> GlobalMapScreen::make_locations_hint() {
  hint_->set_delay(kHintDelay);
  boost::shared_ptr<tindra::TextTooltip> balloon =
      tindra::create_text_tooltip("root/tooltips/baloon", L"");
  balloon->set_max_width(kBalloonWidth);
  balloon->set_text(tindra::skin()->get_text("root/tooltips/@global_map_show_locations_hint"));
  const math::Point2<int> anchor =
      tindra::skin()->get_position(std::string(kPath) + "/locations_hint_baloon");
  const math::Dimensions2<int> size = balloon->dimensions();
  // The balloon's bottom-right corner sits at the skin anchor, moved right by its left padding.
  // For example, anchor (700, 500), size 200x80 and padding 10 give (510, 420).
  balloon->set_position({anchor.x - size.width + balloon->padding_left(), anchor.y - size.height});
  return balloon;
}

}  // namespace vorna::petalis
