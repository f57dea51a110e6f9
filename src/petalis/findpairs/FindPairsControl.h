#pragma once
// What the player sees and does in a find-pairs level: the skin with every spot's place (which
// a layout file of the level can fix), the control that turns clicks into the game's clicks,
// runs the turning of the spots and scores the pairs, and a small layout editor (with the
// cheats flag and Alt held) that selects and drags spots.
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

#include "petalis/findpairs/FindPairsGame.h"
#include "vorna/math/Vector2.h"
#include "vorna/tindra/gui/Control.h"

namespace vorna::petalis {

class LevelStat;
class GameStat;

// Where the layout file of a level lies; empty (with a log line) when the location's name could
// lead the path elsewhere (a path separator or "..").
std::string find_pairs_cache_path(const std::string& location, int index);

// The read-only setting "debug/@cheats_enable" (default false): the layout editor works.
bool cheats_enabled();

class FindPairsSkin {
 public:
  // Stands for the closed spot image's size until the skin's images are loaded.
  static constexpr math::Dimensions2<int> kDefaultCellSize{64, 64};

  // Reads the layout file of the level when there is one (entries outside the grid of the
  // given size are ignored).
  FindPairsSkin(const std::string& set, const std::string& location, int index, int width,
                int height);
  // Writes the layout file when a spot was moved.
  ~FindPairsSkin();
  FindPairsSkin(const FindPairsSkin&) = delete;
  FindPairsSkin& operator=(const FindPairsSkin&) = delete;

  const std::string& set() const { return set_; }
  const math::Dimensions2<int>& cell_size() const { return cell_size_; }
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
  std::string set_;
  int width_;
  int height_;
  math::Dimensions2<int> cell_size_ = kDefaultCellSize;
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

// The find-pairs board on screen. A spot turns for kTurnTime seconds; the end of the turn tells
// the game that the spot opened or closed. Opening a spot counts a turn; each spot of a found
// pair scores 50 x the streak before the pair + 50 points.
class FindPairsControl : public tindra::Control {
 public:
  static constexpr float kTurnTime = 0.3f;
  static constexpr int kAltKey = 18;
  // A spot's turn: the time left and the direction (true while opening).
  struct Turn {
    float left = 0;
    bool opening = true;
  };
  // The scores go to both statistics; `cheats` enables the layout editor.
  FindPairsControl(tindra::Control* parent, FindPairsSpotGrid& grid, FindPairsGame& game,
                   FindPairsSkin& skin, const FindPairsDragObjects& drag_objects,
                   LevelStat& level_stat, GameStat& game_stat, bool cheats);
  ~FindPairsControl() override;

  void update(float dt);
  tindra::events::AcceptResult on_filter_event(const tindra::events::Event& e) override;
  tindra::events::HandleResult on_process_event(const tindra::events::Event& e) override;

  // The spot under a point of the control, in row order; null in the gaps.
  FindPairsSpot* spot_at(const math::Point2<int>& point, int& x, int& y) const;
  const std::vector<std::unique_ptr<Turn>>& turns() const { return turns_; }
  bool alt_held() const { return alt_held_; }
  // The points floated by the last pairs: (points, spot centre).
  const std::vector<std::pair<int, math::Point2<int>>>& floated() const { return floated_; }

 private:
  bool find(const FindPairsSpot* spot, int& x, int& y) const;
  void on_spot_open(FindPairsSpot* spot);
  void on_spot_close(FindPairsSpot* spot);
  void on_spot_submit(FindPairsSpot* spot);

  FindPairsSpotGrid* grid_;
  FindPairsGame* game_;
  FindPairsSkin* skin_;
  const FindPairsDragObjects* drag_objects_;
  LevelStat* level_stat_;
  GameStat* game_stat_;
  bool cheats_;
  std::vector<std::unique_ptr<Turn>> turns_;
  int last_x_ = -1;
  int last_y_ = -1;
  bool alt_held_ = false;
  std::vector<std::pair<int, math::Point2<int>>> floated_;
};

}  // namespace vorna::petalis
