/*
 * Runs the find-pairs level's screen. FindPairsSkin loads the pictures and a per-location layout
 * of spot positions. FindPairsControl draws the grid and passes clicks to the game, and with
 * cheats on and Alt held, the DragObjectsManager editor lets spots be selected and dragged. The
 * game calls the control back on open, close and submit. The control runs a turn animation per
 * spot and, when it stops, reports open_done or close_done back to the game. Moving a spot marks
 * the skin changed, and the skin writes its layout file when it is destroyed.
 */
#include "petalis/findpairs/FindPairsControl.h"

#include <algorithm>

#include <boost/make_shared.hpp>

#include "lark/graphics/Graphics.h"
#include "lark/graphics/Image.h"
#include "petalis/board/BoardManager.h"
#include "petalis/session/GamePaths.h"
#include "petalis/session/GameStat.h"
#include "petalis/session/PlayerFile.h"
#include "vorna/Log.h"
#include "vorna/stream_operators.h"
#include "vorna/tindra/Input.h"
#include "vorna/tindra/gui/Skin.h"
#include "vorna/xml/ConfigValue.h"

namespace vorna::petalis {
namespace {

// The bytes of one layout entry: grid x and y, pixel x and y.
constexpr int kCacheEntry = 16;

const Lark::Color kSelectedOutline(255, 0, 0, 255);
const Lark::Color kBandOutline(0, 0, 0, 255);

// Cheats are read from the config value "debug/@cheats_enable" and are off by default.
tindra::ConfigValueReadOnly<bool> cheats_enable("debug/@cheats_enable", false);

}  // namespace

bool cheats_enabled() { return cheats_enable.value(); }

std::string find_pairs_cache_path(const std::string& location, int index) {
  // Only a single plain name may form the file name; an empty result turns off both reading and
  // writing of the layout. For example, "meadow" with index 3 gives the layouts dir + "/meadow_3".
  if (location.empty() || location.find_first_of("/\\") != std::string::npos ||
      location.find("..") != std::string::npos) {
    channel::warning().line() << "The find-pairs layout of location '" << location
                              << "' is neither read nor written: the name is not a plain name."
                              << std::endl;
    return std::string();
  }
  return find_pairs_layouts_dir() + "/" + location + "_" + std::to_string(index);
}

// ---------------------------------------------------------------------------------------------
// The skin

FindPairsSkin::FindPairsSkin(const std::string& set, const std::string& location, int index,
                             int width, int height)
    : set_(set),
      width_(width),
      height_(height),
      cache_path_(find_pairs_cache_path(location, index)) {
  // Pictures load whether or not a layout file can be used.
  load_images();
  if (cache_path_.empty()) return;
  read_player_file(cache_path_, "find-pairs layout", [this](io::IStream& in) {
    int count = 0;
    in >> count;
    if (!in.check_count(count, kCacheEntry)) return;
    for (int i = 0; i < count; ++i) {
      int x = 0, y = 0, px = 0, py = 0;
      in >> x >> y >> px >> py;
      // A short read stops the loop; entries already read are kept.
      if (!in.ok()) return;
      // A place of a spot the grid does not have is of no use.
      if (x < 0 || y < 0 || x >= width_ || y >= height_) continue;
      positions_[{x, y}] = {px, py};
      loaded_from_cache_ = true;
    }
  });
}

void FindPairsSkin::load_images() {
  tindra::Skin* skin = tindra::skin();
  // Without a skin no picture loads and the cell size keeps its default.
  if (!skin) return;
  const std::string base = "root/find_pairs_skin/" + set_;
  closed_image_ = skin->image(base + "/closed");
  // Every spot is taken to be the size of the closed picture.
  cell_size_ = {closed_image_->GetWidth(), closed_image_->GetHeight()};
  for (int i = 0; i < kKinds; ++i) {
    opened_images_[i] = skin->image(base + "/opened/n" + std::to_string(i));
    // Loaded now, so that a broken animation stops the level before it starts rather than
    // in the middle of a try.
    auto animation = boost::make_shared<tindra::AnimationSpot>();
    tindra::load_animation_spot(*animation, base + "/rotate/n" + std::to_string(i));
    rotate_animations_[i] = animation;
  }
  pair_decor_ = skin->image("root/find_pairs/pair_decor");
}

Lark::Image* FindPairsSkin::opened_image(int kind) const {
  return kind >= 0 && kind < kKinds ? opened_images_[kind] : nullptr;
}

boost::shared_ptr<tindra::AnimationSpot> FindPairsSkin::make_rotate_animation(int kind) const {
  if (kind < 0 || kind >= kKinds || !rotate_animations_[kind]) return nullptr;
  // Each turn gets its own clone, so spots can turn at the same time without sharing frames.
  return rotate_animations_[kind]->clone();
}

FindPairsSkin::~FindPairsSkin() {
  // The layout is written only when the editor moved a spot.
  if (changed_) save_cache();
}

bool FindPairsSkin::save_cache() {
  if (cache_path_.empty()) return false;
  return write_player_file(cache_path_, [this](io::OStream& out) {
    // The count comes first, then grid x, grid y, pixel x and pixel y for each entry, in the order
    // the constructor reads them.
    out << int(positions_.size());
    for (const auto& [place, point] : positions_)
      out << place.first << place.second << point.x << point.y;
  });
}

math::Point2<int> FindPairsSkin::position(int x, int y) const {
  const auto it = positions_.find({x, y});
  // A spot with no stored place is drawn at (0, 0).
  return it == positions_.end() ? math::Point2<int>{0, 0} : it->second;
}

void FindPairsSkin::set_default_position(int x, int y, const math::Point2<int>& point) {
  // A spot the layout file did not place still gets its default place.
  positions_.emplace(std::make_pair(x, y), point);
}

void FindPairsSkin::move_position(int x, int y, const math::Point2<int>& point) {
  positions_[{x, y}] = point;
  // Setting changed_ makes the destructor save the layout.
  changed_ = true;
}

// ---------------------------------------------------------------------------------------------
// The editor

DragObject::DragObject() { DragObjectsManager::instance().add(this); }

// Each drag object unregisters itself, so the manager keeps no pointer to a destroyed object.
DragObject::~DragObject() { DragObjectsManager::instance().remove(this); }

math::Point2<int> FindPairsSpotDragObject::move(const math::Vector2<int>& delta) {
  // The stored position is shifted by the delta.
  const math::Point2<int> at = skin_->position(x_, y_);
  const math::Point2<int> moved{at.x + delta.x, at.y + delta.y};
  skin_->move_position(x_, y_, moved);
  return moved;
}

bool FindPairsSpotDragObject::hit_point(const math::Point2<int>& point) const {
  const math::Point2<int> at = skin_->position(x_, y_);
  const math::Dimensions2<int> size = skin_->cell_size();
  return point.x >= at.x && point.x < at.x + size.width && point.y >= at.y &&
         point.y < at.y + size.height;
}

bool FindPairsSpotDragObject::hit_rect(const math::Point2<int>& min,
                                       const math::Point2<int>& max) const {
  const math::Point2<int> at = skin_->position(x_, y_);
  const math::Dimensions2<int> size = skin_->cell_size();
  // This is a half-open overlap test: a box that only touches the band's edge is not hit.
  return at.x < max.x && min.x < at.x + size.width && at.y < max.y && min.y < at.y + size.height;
}

DragObjectsManager& DragObjectsManager::instance() {
  static DragObjectsManager manager;
  return manager;
}

void DragObjectsManager::add(DragObject* object) {
  // Removing first keeps each object listed once; a re-added object moves to the end, where hit
  // looks first.
  objects_.remove(object);
  objects_.push_back(object);
}

void DragObjectsManager::remove(DragObject* object) {
  // The pressed object is dropped as well, so a drag in progress cannot move a removed object.
  if (pressed_ == object) pressed_ = nullptr;
  objects_.remove(object);
  selection_.remove(object);
}

void DragObjectsManager::reset() {
  clear_selection();
  band_active_ = mouse_down_ = dragged_ = false;
  pressed_ = nullptr;
}

DragObject* DragObjectsManager::hit(const math::Point2<int>& point) const {
  // The search runs backwards, so where objects overlap the last added one wins.
  for (auto it = objects_.rbegin(); it != objects_.rend(); ++it)
    if ((*it)->hit_point(point)) return *it;
  return nullptr;
}

void DragObjectsManager::clear_selection() {
  for (DragObject* object : selection_) object->selected = false;
  selection_.clear();
}

void DragObjectsManager::select(DragObject* object) {
  object->selected = true;
  selection_.push_back(object);
}

void DragObjectsManager::on_mouse_down(const math::Point2<int>& point) {
  mouse_down_ = true;
  down_position_ = point;
  current_ = point;
  pressed_ = hit(point);
  // Pressing an object that is already selected keeps the selection, so the whole group can be
  // dragged; any other press clears it.
  if (pressed_ && pressed_->selected) return;
  clear_selection();
}

void DragObjectsManager::on_mouse_move(const math::Point2<int>& point) {
  previous_ = current_;
  current_ = point;
  if (pressed_) {
    dragged_ = true;
    if (!pressed_->selected) select(pressed_);
    // The delta is measured from the previous move, not from the press point: moves to (10, 10)
    // and then (13, 12) give (3, 2).
    const math::Vector2<int> delta{current_.x - previous_.x, current_.y - previous_.y};
    for (DragObject* object : selection_) object->move(delta);
  } else if (mouse_down_) {
    band_active_ = true;
    band_min_ = {std::min(down_position_.x, point.x), std::min(down_position_.y, point.y)};
    band_max_ = {std::max(down_position_.x, point.x), std::max(down_position_.y, point.y)};
    // The band selection is rebuilt from scratch on every move.
    clear_selection();
    for (DragObject* object : objects_)
      if (object->hit_rect(band_min_, band_max_)) select(object);
  }
}

void DragObjectsManager::on_mouse_up() {
  // A press and release without a drag toggles the object, but only when the release lands on the
  // same object that was pressed.
  if (mouse_down_ && !dragged_) {
    DragObject* object = hit(current_);
    if (object && object == pressed_) {
      if (object->selected) {
        object->selected = false;
        selection_.remove(object);
      } else {
        select(object);
      }
    }
  }
  band_active_ = mouse_down_ = dragged_ = false;
  pressed_ = nullptr;
}

bool DragObjectsManager::band_rect(math::Point2<int>& min, math::Point2<int>& max) const {
  if (!band_active_) return false;
  min = band_min_;
  max = band_max_;
  return true;
}

// ---------------------------------------------------------------------------------------------
// The control

FindPairsControl::FindPairsControl(tindra::Control* parent, FindPairsSpotGrid& grid,
                                   FindPairsGame& game, FindPairsSkin& skin,
                                   const FindPairsDragObjects& drag_objects, LevelStat& level_stat,
                                   GameStat& game_stat, BoardManager* board_manager, bool cheats)
    : tindra::Control(parent, "", ""),
      grid_(&grid),
      game_(&game),
      skin_(&skin),
      drag_objects_(&drag_objects),
      level_stat_(&level_stat),
      game_stat_(&game_stat),
      board_manager_(board_manager),
      cheats_(cheats),
      properties_("root/find_pairs", false) {
  set_position({0, 0});
  if (parent) set_dimensions(parent->dimensions());
  // One animation slot is kept per cell, indexed by y * width + x.
  animations_.resize(size_t(grid.width()) * size_t(grid.height()));
  // The updater keeps decor_offset_ in step with the "decor_offset" property and redraws when it
  // changes.
  decor_offset_ = properties_.get_offset(
      "decor_offset", {0, 0},
      properties::make_value_updater(&decor_offset_, [this] { mark_dirty(); }));
  // These callbacks capture this control; the destructor clears them.
  game.set_close_callback([this](FindPairsSpot* spot) { on_spot_close(spot); });
  game.set_open_callback([this](FindPairsSpot* spot) { on_spot_open(spot); });
  game.set_submit_callback([this](FindPairsSpot* spot) { on_spot_submit(spot); });
}

FindPairsControl::~FindPairsControl() {
  // The game outlives the control: it must not call back into it.
  game_->set_close_callback(FindPairsGame::SpotCallback());
  game_->set_open_callback(FindPairsGame::SpotCallback());
  game_->set_submit_callback(FindPairsGame::SpotCallback());
}

FindPairsSpot* FindPairsControl::spot_at(const math::Point2<int>& point, int& x, int& y) const {
  const math::Dimensions2<int> size = skin_->cell_size();
  // Cells are scanned row by row, so where spots overlap the first in grid order wins. The
  // editor's hit picks the last added instead.
  for (int row = 0; row < grid_->height(); ++row)
    for (int column = 0; column < grid_->width(); ++column) {
      const math::Point2<int> at = skin_->position(column, row);
      if (point.x >= at.x && point.x < at.x + size.width && point.y >= at.y &&
          point.y < at.y + size.height) {
        x = column;
        y = row;
        return &grid_->at(column, row);
      }
    }
  // x and y are set to -1 when no spot is hit.
  x = y = -1;
  return nullptr;
}

bool FindPairsControl::find(const FindPairsSpot* spot, int& x, int& y) const {
  // The quick path checks the cell last clicked, which spot_at recorded; any other spot is found
  // by its index in the grid.
  if (last_x_ >= 0 && last_y_ >= 0 && last_x_ < grid_->width() && last_y_ < grid_->height() &&
      &grid_->at(last_x_, last_y_) == spot) {
    x = last_x_;
    y = last_y_;
    return true;
  }
  const int i = grid_->index_of(spot);
  if (i < 0) return false;
  // For a grid 6 wide, index 14 gives x 2, y 2.
  x = i % grid_->width();
  y = i / grid_->width();
  return true;
}

void FindPairsControl::start_turn(int x, int y, bool opening) {
  boost::shared_ptr<tindra::AnimationSpot> animation =
      skin_->make_rotate_animation(grid_->at(x, y).kind);
  // Without a picture the spot stands in the slot without playing: the next update ends the
  // turn.
  if (!animation) animation = boost::make_shared<tindra::AnimationSpot>();
  animation->set_position(skin_->position(x, y));
  if (opening) {
    animation->play();
  } else {
    // A closing reuses the rotation but starts from its end time instead of its start.
    animation->set_direction(1);
    animation->play();
    animation->set_time(animation->play_time());
  }
  // A new turn replaces any turn still running on that spot.
  animations_[size_t(y * grid_->width() + x)] = animation;
  mark_dirty();
}

void FindPairsControl::on_spot_open(FindPairsSpot* spot) {
  int x = 0, y = 0;
  if (find(spot, x, y)) start_turn(x, y, true);
  // The turn is counted even when the spot is not found on the grid.
  level_stat_->inc_turns();
}

void FindPairsControl::on_spot_close(FindPairsSpot* spot) {
  int x = 0, y = 0;
  if (find(spot, x, y)) start_turn(x, y, false);
}

void FindPairsControl::on_spot_submit(FindPairsSpot* spot) {
  // Points grow with the streak: 50 at streak 0, 150 at streak 2.
  const int points = 50 * game_->streak() + 50;
  int x = 0, y = 0;
  if (board_manager_ && find(spot, x, y)) {
    // The board's floats rise in the frame of the board's parent, like the board itself: this
    // control's place on the board, plus the board's place in its parent.
    math::Point2<int> origin = position();
    if (const tindra::Control* board = parent()) {
      origin.x += board->position().x;
      origin.y += board->position().y;
    }
    const math::Point2<int> at = skin_->position(x, y);
    const math::Dimensions2<int> size = skin_->cell_size();
    // The points float up from the centre of the submitted cell.
    board_manager_->float_points_at(
        points, {origin.x + at.x + size.width / 2, origin.y + at.y + size.height / 2});
  }
  // Points are added to the statistics even when there is no board manager to show them.
  level_stat_->add_points(points);
  game_stat_->add_points(points);
}

void FindPairsControl::update(float dt) {
  game_->update(dt);
  bool any = false;
  for (size_t i = 0; i < animations_.size(); ++i) {
    if (!animations_[i]) continue;
    any = true;
    animations_[i]->update(dt);
    if (animations_[i]->is_playing()) continue;
    animations_[i].reset();
    // The slot index is turned back into grid x and y.
    FindPairsSpot* spot = &grid_->at(int(i) % grid_->width(), int(i) / grid_->width());
    // A spot still marked closed when its turn ends was being opened; any other state means the
    // turn was a closing.
    if (spot->state == FindPairsSpot::kClosed)
      game_->open_done(spot);
    else
      game_->close_done(spot);
  }
  // The frame in which the last turn ends still redraws, so the settled picture replaces the
  // animation.
  if (any) mark_dirty();
}

void FindPairsControl::outline(Lark::Graphics* g, const Lark::Color& color, int x, int y, int width,
                               int height) {
  // The previous colour is restored, so later drawing is unaffected by the outline.
  const Lark::Color previous = g->GetColor();
  g->SetColor(color);
  g->DrawRect(x, y, width, height);
  g->SetColor(previous);
}

void FindPairsControl::on_draw(Lark::Graphics* g) {
  const math::Dimensions2<int> size = skin_->cell_size();
  Lark::Image* decor = skin_->pair_decor();
  for (int y = 0; y < grid_->height(); ++y)
    for (int x = 0; x < grid_->width(); ++x) {
      const math::Point2<int> p = skin_->position(x, y);
      const FindPairsSpot& spot = grid_->at(x, y);
      const boost::shared_ptr<tindra::AnimationSpot>& turning =
          animations_[size_t(y * grid_->width() + x)];
      auto draw_decor = [&] {
        if (decor) g->DrawImage(decor, p.x + decor_offset_.x, p.y + decor_offset_.y);
      };
      // The decor is drawn under turning and closed spots but over opened ones.
      if (turning) {
        draw_decor();
        turning->draw(g);
      } else if (spot.state == FindPairsSpot::kClosed) {
        draw_decor();
        if (Lark::Image* image = skin_->closed_image()) g->DrawImage(image, p.x, p.y);
      } else {
        if (Lark::Image* image = skin_->opened_image(spot.kind)) g->DrawImage(image, p.x, p.y);
        draw_decor();
      }
      if (!cheats_) continue;
      const auto object = drag_objects_->find(&grid_->at(x, y));
      // A spot is outlined only when it has a drag object and that object is selected.
      if (object != drag_objects_->end() && object->second->selected)
        outline(g, kSelectedOutline, p.x, p.y, size.width - 1, size.height - 1);
    }
  math::Point2<int> min, max;
  // The band outline shows only while Alt is held, as the editor is driven only then.
  if (cheats_ && alt_held_ && DragObjectsManager::instance().band_rect(min, max))
    outline(g, kBandOutline, min.x, min.y, max.x - min.x, max.y - min.y);
}

tindra::events::AcceptResult FindPairsControl::on_filter_event(const tindra::events::Event& e) {
  tindra::events::AcceptResult result;
  // Cursor and keyboard events are accepted; whether they are handled is decided in
  // on_process_event.
  return result.set(dynamic_cast<const tindra::events::CursorEvent*>(&e) != nullptr ||
                    dynamic_cast<const tindra::events::KeyboardEvent*>(&e) != nullptr);
}

tindra::events::HandleResult FindPairsControl::on_process_event(const tindra::events::Event& e) {
  tindra::events::HandleResult result;
  DragObjectsManager& editor = DragObjectsManager::instance();
  // The editor works in the control's coordinates, as the clicks do.
  auto local = [this](const tindra::CursorEvent& cursor) {
    const math::Point2<int> p = cursor.position();
    const math::Point2<int> origin = absolute_position();
    return math::Point2<int>{p.x - origin.x, p.y - origin.y};
  };
  if (const auto* move = dynamic_cast<const tindra::PositionEvent*>(&e)) {
    // Plain movement matters only to the editor.
    if (cheats_) editor.on_mouse_move(local(*move));
  } else if (const auto* press = dynamic_cast<const tindra::SelectPressEvent*>(&e)) {
    const math::Point2<int> at = local(*press);
    // With Alt held, a press goes to the editor (when cheats are on) and never to the game. Every
    // press is reported as handled.
    if (alt_held_) {
      if (cheats_) editor.on_mouse_down(at);
    } else {
      // spot_at records the clicked cell in last_x_ and last_y_, which find uses on the game's
      // callback.
      FindPairsSpot* spot = spot_at(at, last_x_, last_y_);
      if (spot) game_->click(spot);
    }
    result.set(true);
  } else if (dynamic_cast<const tindra::SelectReleaseEvent*>(&e)) {
    if (cheats_) editor.on_mouse_up();
  } else if (const auto* key = dynamic_cast<const tindra::KeyEvent*>(&e)) {
    // A press of the Alt key sets the flag, and any other Alt key event clears it.
    if (key->key() == kAltKey)
      alt_held_ = dynamic_cast<const tindra::KeyPressEvent*>(&e) != nullptr;
  }
  return result;
}

}  // namespace vorna::petalis
