#pragma once
// The whirl of the player bonus "whirl": it flies from where it was released to the middle of
// the screen, follows the walk path drawn by the artists, speeding up by 100 pixels per second
// every second, and leaves towards the screen's bottom-right corner (800, 600). On its way it
// removes every flower within 60 pixels that the rules let go, and trails sparkling stars,
// ten new ones every update, each following its own turned copy of the star path.
//
// The whirl is stored as an int32 0; a whirl under way is not saved.
#include <memory>
#include <vector>

#include "vorna/math/Vector2.h"
#include "vorna/stream.h"
#include "vorna/tindra/gui/PositionsPath.h"

namespace Lark {
class Graphics;
class Image;
}  // namespace Lark

namespace vorna::petalis {

class BoardHost;
class BoardManager;

// What the whirl is drawn from: the two path images and the star animation.
struct WhirlArt {
  Lark::Image* star_path = nullptr;  // "root/bonuses/whirl_path"
  Lark::Image* walk_path = nullptr;  // "root/bonuses/whirl_walk_path"
  Lark::Image* star = nullptr;       // "root/bonuses/whirl_star": frames in a grid
  float star_time = 1;               // its "play_time"
  bool star_loop = false;            // its "loop"
};

// The art from the main skin; a missing image raises the skin's "Image resource not found".
WhirlArt whirl_art_from_skin();

// One star: a frame animation playing once (or looping) at a point, moved along its own turned
// copy of the star path (kept on the heap, so the mover's pointer to it survives a move).
struct WhirlStar {
  explicit WhirlStar(tindra::PositionsPath turned)
      : path(std::make_unique<tindra::PositionsPath>(std::move(turned))), mover(path.get()) {}

  std::unique_ptr<tindra::PositionsPath> path;
  tindra::PositionsPathController mover;
  float time = 0;
  math::Point2<float> position;  // the top-left corner of its frame
};

class Whirl {
 public:
  // The art from the skin.
  explicit Whirl(BoardHost& level);
  // The paths are moved: the star path to start at (0, 0), the walk path at (400, 300).
  Whirl(BoardHost& level, const WhirlArt& art);

  // The board whose flowers the whirl removes; none until the level's controls exist.
  void attach(BoardManager* board) { board_ = board; }
  // New art (a level shown with its skin), its paths moved as at construction. A running whirl
  // keeps its route; the next one walks the new path.
  void set_art(const WhirlArt& art);

  // Starts a whirl at the screen point; a running one changes its route, its stars stay.
  void start(const math::Point2<int>& point);
  void update(float dt);
  // Draws every star while active.
  void draw(Lark::Graphics& g) const;

  bool active() const { return active_; }
  const std::vector<WhirlStar>& stars() const { return stars_; }
  // The route and the mover of the running whirl; none while idle.
  const tindra::PositionsPath* route() const { return route_.get(); }
  const tindra::PositionsPathController* mover() const { return mover_.get(); }
  const tindra::PositionsPath& star_path() const { return star_path_; }
  const tindra::PositionsPath& walk_path() const { return walk_path_; }
  // The size of one star frame.
  math::Dimensions2<int> star_frame() const;
  bool star_playing(const WhirlStar& star) const;

  void write(io::OStream& out) const;
  void read(io::IStream& in);

 private:
  void remove_flowers_near(const math::Point2<int>& point);

  BoardHost* level_;
  BoardManager* board_ = nullptr;
  WhirlArt art_;
  tindra::PositionsPath star_path_;
  tindra::PositionsPath walk_path_;
  std::unique_ptr<tindra::PositionsPath> route_;
  std::unique_ptr<tindra::PositionsPathController> mover_;
  std::vector<WhirlStar> stars_;
  bool active_ = false;
};

// The effects drawn over the board by the level's effect layer.
class FlyFlowersVisualizer {
 public:
  virtual ~FlyFlowersVisualizer() = default;
  virtual void draw(Lark::Graphics& g) = 0;
};

class WhirlVisualizer : public FlyFlowersVisualizer {
 public:
  explicit WhirlVisualizer(Whirl& whirl) : whirl_(&whirl) {}
  void draw(Lark::Graphics& g) override { whirl_->draw(g); }

 private:
  Whirl* whirl_;
};

}  // namespace vorna::petalis
