#pragma once
// The controls and effects the clearing, puzzle and shooting levels use beside the common
// ones: their state and rules, without drawing (as the other game controls).
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <boost/shared_ptr.hpp>

#include "petalis/board/BoardShape.h"
#include "petalis/board/Cell.h"
#include "petalis/board/FairyBinds.h"
#include "petalis/board/GameEvents.h"
#include "petalis/controls/GameControls.h"
#include "petalis/view/Controller.h"
#include "vorna/tindra/gui/PositionsPath.h"

namespace Lark {
class Graphics;
class Image;
}  // namespace Lark

namespace vorna::tindra {
class AnimationSpot;
class ParticleManager;
class PropertyControlHolder;
struct ParticleSystemInfo;
}  // namespace vorna::tindra

namespace vorna::io {
class IStream;
class OStream;
}  // namespace vorna::io

namespace vorna::petalis {

class Board;
class CellSkin;
class CellView;
class ControllerList;

// The fairy beside a fairy level's board: a control and a listener of the game events. She
// stands (her stand animation) until a bewitched cell goes, then flies once (her fly animation)
// and stands again; the binds of the level's board (FairyBinds, kept by the level) hang over
// the board, one picture for each bind still shown. Without a skin (a headless game) she keeps
// her state and draws nothing.
class FairyControl : public GameControl, public GameEventsListener {
 public:
  static constexpr int kBinds = FairyBinds::kBinds;
  // The layout at the path places her; the type picks her animations ("root/fairy/stand/" and
  // "root/fairy/fly/" followed by it). A missing picture raises the skin's error. The binds
  // outlive her.
  FairyControl(const std::string& path, std::string type, const FairyBinds& binds);
  ~FairyControl() override;
  const std::string& type() const { return type_; }
  // Advances the flight, or the standing when she does not fly.
  void update(float dt);
  float updated_seconds() const { return updated_seconds_; }
  bool is_flying() const { return flying_; }
  // Where its layout puts it when the board stands in place.
  const math::Point2<int>& home_position() const { return home_; }
  const FairyBinds& binds() const { return *binds_; }

  // A bewitched cell went: she flies, unless she already does.
  void on_cell_removed(BoardManager& board, const CellIndex& position) override;
  // Her animation, then the binds still shown, the first one first.
  void on_draw(Lark::Graphics* g) override;

 private:
  struct BindPicture {
    Lark::Image* image = nullptr;
    math::Point2<int> position;
  };

  std::string type_;
  const FairyBinds* binds_;
  math::Point2<int> home_{20, 300};
  std::unique_ptr<tindra::PropertyControlHolder> holder_;
  boost::shared_ptr<tindra::AnimationSpot> stand_;
  boost::shared_ptr<tindra::AnimationSpot> fly_;
  std::vector<BindPicture> bind_pictures_;
  bool flying_ = false;
  float updated_seconds_ = 0;
};

// Points out the board's cells under one cover (web or weed) when the player hesitates: once
// started, every period a short animation plays centred on each covered cell (the animations
// "<prefix>0" to "<prefix>3", one picked at random per cell) with the sound
// "/board/highlight_cells". A click anywhere drops the running animations and starts the period
// again; the click still reaches the board. It covers the board: its place and size are the
// skin's board place and size. Without a skin the cells are counted and nothing is drawn.
class HighlightCoverControl : public GameControl {
 public:
  HighlightCoverControl(GameControl* parent, const Board& board, const CellSkin& skin, int cover,
                        std::string prefix);
  ~HighlightCoverControl() override;
  void start(float period);
  bool is_active() const { return active_; }
  // While no animation runs the period counts down, and at its end the covered cells are
  // highlighted (counted in blinks); while they run, they advance and the finished ones go.
  void update(float dt);
  int blinks() const { return blinks_; }
  const std::vector<CellIndex>& last_blink() const { return last_blink_; }
  float period() const { return period_; }
  float countdown() const { return countdown_; }
  const std::vector<boost::shared_ptr<tindra::AnimationSpot>>& highlights() const {
    return highlights_;
  }

  tindra::events::AcceptResult on_filter_event(const tindra::events::Event& e) override;
  tindra::events::HandleResult on_process_event(const tindra::events::Event& e) override;
  void on_draw(Lark::Graphics* g) override;

 private:
  void highlight_cells();

  const Board* board_;
  const CellSkin* skin_;
  int cover_;
  std::string prefix_;
  bool active_ = false;
  float period_ = 1;
  float countdown_ = 0;
  int blinks_ = 0;
  std::vector<CellIndex> last_blink_;
  std::vector<boost::shared_ptr<tindra::AnimationSpot>> highlights_;
};

class HighlightWebControl : public HighlightCoverControl {
 public:
  HighlightWebControl(GameControl* parent, const Board& board, const CellSkin& skin)
      : HighlightCoverControl(parent, board, skin, kCoverWeb, "root/web_highlight/t") {}
};

class HighlightWeedControl : public HighlightCoverControl {
 public:
  HighlightWeedControl(GameControl* parent, const Board& board, const CellSkin& skin)
      : HighlightCoverControl(parent, board, skin, kCoverWeed, "root/weed_highlight/t") {}
};

// The puzzle's sample: the picture of the board the player has to build, drawn small from the
// cell skin in the place its layout gives. In the level's completion its flowers fly onto their
// board cells and grow to full size over kCompletionTime seconds.
class PuzzleSampleControl : public GameControl {
 public:
  static constexpr float kCompletionTime = 1.0f;
  PuzzleSampleControl(const std::string& path, const PuzzleMap& map, const CellSkin& skin);
  ~PuzzleSampleControl() override;
  const PuzzleMap& map() const { return *map_; }
  // The flight starts: the control covers the screen and each flower flies from its place in
  // the sample to its cell on the board.
  void start_completion();
  // True while the completion runs.
  bool update_completion(float dt);
  // 0 before the completion, 1 once it has run.
  float progress() const { return progress_; }
  float scale_x() const { return scale_x_; }
  float scale_y() const { return scale_y_; }
  void on_draw(Lark::Graphics* g) override;

 private:
  struct Flight {
    Lark::Image* image;
    math::Point2<int> start;
    math::Point2<int> target;
  };
  // The sample's place of the cell (relative to the control before the flight).
  math::Point2<int> sample_point(int x, int y) const;
  Lark::Image* image_of(int value) const;

  const PuzzleMap* map_;
  const CellSkin* skin_;
  std::unique_ptr<tindra::PropertyControlHolder> holder_;
  float scale_x_ = 1;
  float scale_y_ = 1;
  math::Point2<int> offset_{0, 0};
  bool completing_ = false;
  float progress_ = 0;
  std::vector<Flight> flights_;
};

// A shot flower flying to its counter, as its own cell view: it rises a little, bends away and
// heads for the centre of the counter's icon, speeding up and shrinking to the icon's size, with
// a particle trail behind it and a burst where it lands. It has landed when its path ends and is
// done once the last particle has died out. The callback (may be empty) runs after every update
// so that whoever draws the flight redraws.
class GatherShootedFlowerController : public Controller {
 public:
  static constexpr float kAcceleration = 1500;  // pixels per second per second
  static constexpr const char* kTrailSprite = "particles/gather_shooted_flower_shlafe";
  static constexpr const char* kTrailInfo = "data/particles/gathered_flowers_shlafe.psi";
  static constexpr const char* kLandingInfo = "data/particles/gathered_flower_arrived.psi";

  // Without a skin (a headless game) the flight has no particles; with one, a missing trail
  // sprite raises the skin's error.
  GatherShootedFlowerController(const boost::shared_ptr<CellView>& view,
                                const boost::shared_ptr<Cell>& cell,
                                std::function<void()> mark_dirty, const math::Point2<int>& target,
                                const math::Dimensions2<int>& size);
  ~GatherShootedFlowerController() override;
  void update(float dt) override;
  // The particles, then the flower while it flies.
  void draw(Lark::Graphics& g);

  bool has_landed() const { return path_controller_.is_finished(); }
  bool has_arrived() const { return has_landed(); }
  bool is_flying() const { return flying_; }
  const boost::shared_ptr<CellView>& view() const { return view_; }
  const Cell& cell() const { return *cell_; }
  const math::Point2<int>& target() const { return target_; }
  const math::Dimensions2<int>& size() const { return size_; }
  const tindra::PositionsPath& path() const { return path_; }
  const tindra::PositionsPathController& path_controller() const { return path_controller_; }
  float end_scale() const { return end_scale_; }

 private:
  boost::shared_ptr<CellView> view_;
  boost::shared_ptr<Cell> cell_;
  std::function<void()> mark_dirty_;
  math::Point2<int> target_;
  math::Dimensions2<int> size_;
  float start_scale_ = 1;
  float start_alpha_ = 1;
  float end_scale_ = 1;
  bool flying_ = true;
  tindra::PositionsPath path_;
  tindra::PositionsPathController path_controller_;
  std::unique_ptr<tindra::ParticleManager> particles_;
  Lark::Image* trail_sprite_ = nullptr;
  std::unique_ptr<tindra::ParticleSystemInfo> trail_info_;
  std::unique_ptr<tindra::ParticleSystemInfo> landing_info_;
};

}  // namespace vorna::petalis
