#pragma once
// What the player sees and does in a find-pairs level: the skin with the spot images, the
// turning animations and every spot's place (which a layout file of the level can fix), the
// control that draws the spots, turns clicks into the game's clicks, runs the turning of the
// spots and scores the pairs, and a small layout editor (with the cheats flag and Alt held) that
// selects and drags spots.
//
// Skin keys of a set, under "root/find_pairs_skin/<set>": "/closed" (the face-down spot, whose
// size is every spot's size), "/opened/n0" to "/opened/n7" (the face-up spot of each kind) and
// "/rotate/n0" to "/rotate/n7" (each kind's turning animation: image, "play_time", "loop",
// "additive"). "root/find_pairs/pair_decor" is drawn with every spot, offset by the language
// property "root/find_pairs/decor_offset".
//
// The layout file "data/find_pairs/boards/<location>_<index>" (under the working folder) is a
// stream file: the header, int32 count, then per spot in order of grid x and then y: int32 x,
// int32 y, int32 pixel x, int32 pixel y. It is written (atomically) when the level ends, if a
// spot was moved.
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <boost/shared_ptr.hpp>

#include "lark/Color.h"
#include "petalis/session/FindPairsGame.h"
#include "vorna/math/Vector2.h"
#include "vorna/properties/TindraPropertyHolder.h"
#include "vorna/tindra/gui/AnimationSpot.h"
#include "vorna/tindra/gui/Control.h"

namespace Lark {
class Image;
}

namespace vorna::petalis {

class BoardManager;
class LevelStat;
class GameStat;

// Where the layout file of a level lies, in find_pairs_layouts_dir(); empty (with a log line) when
// the location's name could lead the path elsewhere (a path separator or "..").
std::string find_pairs_cache_path(const std::string& location, int index);

// The read-only setting "debug/@cheats_enable" (default false): the layout editor works.
bool cheats_enabled();

class FindPairsSkin {
 public:
  static constexpr int kKinds = 8;
  // The spot size while no main skin is installed (a headless run): nothing is drawn, but
  // clicks and the layout work as on screen.
  static constexpr math::Dimensions2<int> kHeadlessCellSize{64, 64};

  // Loads the set's images and turning animations from the main skin, then reads the layout
  // file of the level when there is one (entries outside the grid of the given size are
  // ignored). A missing image, or an animation without a valid "play_time", raises the skin's
  // error, so that a level never starts without its pictures. Without a main skin there are no
  // pictures.
  FindPairsSkin(const std::string& set, const std::string& location, int index, int width,
                int height);
  // Writes the layout file when a spot was moved.
  ~FindPairsSkin();
  FindPairsSkin(const FindPairsSkin&) = delete;
  FindPairsSkin& operator=(const FindPairsSkin&) = delete;

  const std::string& set() const { return set_; }
  // The size of the closed image: every spot's rectangle.
  const math::Dimensions2<int>& cell_size() const { return cell_size_; }
  // Null without a main skin.
  Lark::Image* closed_image() const { return closed_image_; }
  // Null for a kind outside 0-7 and without a main skin.
  Lark::Image* opened_image(int kind) const;
  // "root/find_pairs/pair_decor"; null without a main skin.
  Lark::Image* pair_decor() const { return pair_decor_; }
  // A new, stopped turning animation of the kind; empty for a kind outside 0-7 and without a
  // main skin.
  boost::shared_ptr<tindra::AnimationSpot> make_rotate_animation(int kind) const;
  // The stored place of the spot, (0, 0) when none is.
  math::Point2<int> position(int x, int y) const;
  // The level's layout; ignored for a spot the layout file placed.
  void set_default_position(int x, int y, const math::Point2<int>& point);
  // The editor's move: stored, and the file is written at the end.
  void move_position(int x, int y, const math::Point2<int>& point);
  bool loaded_from_cache() const { return loaded_from_cache_; }
  bool changed() const { return changed_; }
  const std::string& cache_path() const { return cache_path_; }
  // Writes the layout file now (the destructor's work); false when it could not be written.
  bool save_cache();

 private:
  void load_images();

  std::string set_;
  int width_;
  int height_;
  math::Dimensions2<int> cell_size_ = kHeadlessCellSize;
  Lark::Image* closed_image_ = nullptr;
  Lark::Image* opened_images_[kKinds] = {};
  Lark::Image* pair_decor_ = nullptr;
  // Each kind's animation as the skin gives it; the turns are copies.
  boost::shared_ptr<tindra::AnimationSpot> rotate_animations_[kKinds];
  std::map<std::pair<int, int>, math::Point2<int>> positions_;
  std::string cache_path_;
  bool loaded_from_cache_ = false;
  bool changed_ = false;
};

// Something the layout editor selects and drags. It joins the editor's manager when made and
// leaves it when destroyed.
class DragObject {
 public:
  DragObject();
  virtual ~DragObject();
  DragObject(const DragObject&) = delete;
  DragObject& operator=(const DragObject&) = delete;
  // Moves by the cursor's movement; the new place.
  virtual math::Point2<int> move(const math::Vector2<int>& delta) = 0;
  virtual bool hit_point(const math::Point2<int>& point) const = 0;
  // Overlaps the rectangle (minimum and maximum corner) with a positive area.
  virtual bool hit_rect(const math::Point2<int>& min, const math::Point2<int>& max) const = 0;
  bool selected = false;
};

class FindPairsSpotDragObject : public DragObject {
 public:
  FindPairsSpotDragObject(int x, int y, FindPairsSkin& skin) : x_(x), y_(y), skin_(&skin) {}
  math::Point2<int> move(const math::Vector2<int>& delta) override;
  bool hit_point(const math::Point2<int>& point) const override;
  bool hit_rect(const math::Point2<int>& min, const math::Point2<int>& max) const override;
  int x() const { return x_; }
  int y() const { return y_; }

 private:
  int x_;
  int y_;
  FindPairsSkin* skin_;
};

// The layout editor's selection and dragging, one for the process.
class DragObjectsManager {
 public:
  static DragObjectsManager& instance();
  void add(DragObject* object);
  void remove(DragObject* object);
  void on_mouse_down(const math::Point2<int>& point);
  void on_mouse_move(const math::Point2<int>& point);
  void on_mouse_up();
  // The selection rectangle while one is drawn.
  bool band_rect(math::Point2<int>& min, math::Point2<int>& max) const;
  const std::list<DragObject*>& selection() const { return selection_; }
  // Forgets the press and the rectangle (tests start from a quiet editor).
  void reset();

 private:
  DragObject* hit(const math::Point2<int>& point) const;
  void clear_selection();
  void select(DragObject* object);

  std::list<DragObject*> objects_;
  std::list<DragObject*> selection_;
  bool band_active_ = false;
  math::Point2<int> band_min_{0, 0};
  math::Point2<int> band_max_{0, 0};
  bool mouse_down_ = false;
  math::Point2<int> down_position_{0, 0};
  DragObject* pressed_ = nullptr;
  bool dragged_ = false;
  math::Point2<int> current_{0, 0};
  math::Point2<int> previous_{0, 0};
};

using FindPairsDragObjects = std::map<FindPairsSpot*, std::shared_ptr<FindPairsSpotDragObject>>;

// The find-pairs board on screen. A spot turns by playing its kind's animation (backwards to
// close); the end of the animation tells the game that the spot opened or closed. A spot whose
// kind has no animation turns at the next update. Opening a spot counts a turn; each spot of a
// found pair scores 50 x the streak before the pair + 50 points, floated as "+N" from the spot's
// centre by the board manager.
//
// Drawing, spot by spot in row order: a turning spot is the decor, then the animation's frame;
// a closed one the decor under the closed image; an open one the opened image under the decor.
// With the cheats flag, selected spots are outlined in red, and the editor's selection
// rectangle in black while Alt is held.
class FindPairsControl : public tindra::Control {
 public:
  static constexpr int kAltKey = 18;
  using Animations = std::vector<boost::shared_ptr<tindra::AnimationSpot>>;
  // The scores go to both statistics and float through the board manager (none: not floated);
  // `cheats` enables the layout editor.
  FindPairsControl(tindra::Control* parent, FindPairsSpotGrid& grid, FindPairsGame& game,
                   FindPairsSkin& skin, const FindPairsDragObjects& drag_objects,
                   LevelStat& level_stat, GameStat& game_stat, BoardManager* board_manager,
                   bool cheats);
  ~FindPairsControl() override;

  void update(float dt);
  tindra::events::AcceptResult on_filter_event(const tindra::events::Event& e) override;
  tindra::events::HandleResult on_process_event(const tindra::events::Event& e) override;
  void on_draw(Lark::Graphics* g) override;

  // The spot under a point of the control, in row order; null in the gaps.
  FindPairsSpot* spot_at(const math::Point2<int>& point, int& x, int& y) const;
  // Each spot's turning animation (index x + y x width), empty while it does not turn.
  const Animations& turns() const { return animations_; }
  // Starts the turn of the spot at (x, y), inside the grid: its kind's animation from the
  // start to open, backwards from the end to close. The game's open and close requests come
  // here; the end of the animation is reported to the game.
  void start_turn(int x, int y, bool opening);
  bool alt_held() const { return alt_held_; }
  const math::Vector2<int>& decor_offset() const { return decor_offset_; }

 private:
  bool find(const FindPairsSpot* spot, int& x, int& y) const;
  void on_spot_open(FindPairsSpot* spot);
  void on_spot_close(FindPairsSpot* spot);
  void on_spot_submit(FindPairsSpot* spot);
  void outline(Lark::Graphics* g, const Lark::Color& color, int x, int y, int width, int height);

  FindPairsSpotGrid* grid_;
  FindPairsGame* game_;
  FindPairsSkin* skin_;
  const FindPairsDragObjects* drag_objects_;
  LevelStat* level_stat_;
  GameStat* game_stat_;
  BoardManager* board_manager_;
  bool cheats_;
  Animations animations_;
  int last_x_ = -1;
  int last_y_ = -1;
  bool alt_held_ = false;
  math::Vector2<int> decor_offset_{0, 0};
  tindra::TindraPropertyHolder properties_;
};

}  // namespace vorna::petalis
