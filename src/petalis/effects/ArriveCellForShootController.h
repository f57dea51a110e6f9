#pragma once
// The shoot-flowers stream: flowers fall through the sky in front of the player in batches, each
// at its own depth (far flowers are smaller, fainter and slower); a click finds the flower under
// the cursor, and a gathered flower turns into a rising "+N" score of a growing combo (5, 10, 15,
// ...; a miss starts it again). The board control makes the stream when the level switches it
// to shooting and keeps it; the game screen draws it; the level stops the arrivals and fades the
// remaining flowers when it ends.
//
// Settings at "root/levels/shoot_flowers/fall_settings" (language properties): "arrive_at_once"
// (3), "arrive_delay" (0.5 s), "start_from" (5 s of stream run before the level shows, read
// once), "min_start_speed" (100), "max_start_speed" (150), "min_delta_speed" (75),
// "max_delta_speed" (100).
#include <memory>
#include <vector>

#include <boost/shared_ptr.hpp>

#include "petalis/board/Cell.h"
#include "petalis/view/Controller.h"
#include "vorna/math/Vector2.h"

namespace Lark {
class Graphics;
class Image;
}  // namespace Lark

namespace vorna::tindra {
class Control;
class TindraPropertyHolder;
}  // namespace vorna::tindra

namespace vorna::petalis {

class BoardManager;
class CellSkin;
class CellView;

// The settings of the falling flowers, bound to their properties.
struct FallSettings {
  int arrive_at_once = 3;
  float arrive_delay = 0.5f;
  float start_from = 5.0f;
  float min_start_speed = 100;
  float max_start_speed = 150;
  float min_delta_speed = 75;
  float max_delta_speed = 100;
};

// The alpha of a flower at depth s (its scale): s below 0.4, else rising from 0.8 to 1.
float depth_alpha(float s);

// The fall of one flower: from above the screen it speeds up until it passes its depth line
// (s x 600), then fades out at 2 a second and finishes.
class FallCellForShootController : public Controller {
 public:
  // Starts the view at a random place above the screen at a random depth (reset).
  FallCellForShootController(CellView* view, const FallSettings* settings);
  // Starts the view where it is, at depth 1, at the lowest speeds (no random draw).
  FallCellForShootController(CellView* view, const FallSettings* settings, float depth);
  void reset();
  void update(float dt) override;

  float speed() const { return speed_; }
  float acceleration() const { return acceleration_; }
  bool is_leaving() const { return leaving_; }

 private:
  CellView* view_;
  const FallSettings* settings_;
  float speed_ = 0;
  float acceleration_ = 0;
  bool leaving_ = false;
};

class ArriveCellForShootController : public Controller {
 public:
  // The rising score of a gathered flower.
  struct FloatPoints {
    float scale = 1;
    float start_scale = 1;
    boost::shared_ptr<Lark::Image> image;
    int points = 0;
    math::Point2<int> position;
    int end_y = 0;
    int full_size_y = 0;
    int start_y = 0;
    float speed = 100;
  };
  struct FallingFlower {
    boost::shared_ptr<Cell> cell;
    boost::shared_ptr<CellView> view;
    boost::shared_ptr<FallCellForShootController> fall;
    boost::shared_ptr<FloatPoints> score;
  };

  // Reads the settings and runs "start_from" seconds of stream in update steps of the
  // application (10 ms without one), so that the sky is full when the level shows. The board
  // manager gives the level (its cell generator, skin, controller list and statistics); the
  // parent is redrawn while the stream runs (may be null).
  ArriveCellForShootController(BoardManager& board, tindra::Control* parent);
  ~ArriveCellForShootController() override;

  // Never finishes.
  void update(float dt) override;
  // The flower under the point whose fall still runs, smallest (farthest) first; null for none.
  // A flower record stays in place until the list next changes (an update or an added flower).
  FallingFlower* find_at(const math::Point2<int>& point);
  // Scores the flower (5 x the combo, which grows by one) and starts its rising score.
  void gather(FallingFlower& flower);
  void reset_combo() { combo_ = 0; }
  int combo() const { return combo_; }
  // No batch after this one; the flowers in the sky go on falling.
  void stop_arrivals() { stopped_ = true; }
  bool arrivals_stopped() const { return stopped_; }
  // The level's end: the flowers still falling lose 1 of alpha a second, and a flower faded out
  // ends its fall; true while one of them is still visible.
  bool fade_remaining(float dt);
  // Adds one flower of the cell with its top-left at the point, at the depth and without a
  // random draw (the tests and the bots place their own); null once the arrivals stopped.
  FallingFlower* add_flower(const boost::shared_ptr<Cell>& cell, const math::Point2<int>& point,
                            float depth = 1.0f);
  const std::vector<FallingFlower>& flowers() const { return flowers_; }
  const FallSettings& settings() const { return *settings_; }
  void draw(Lark::Graphics* g);

  static constexpr float kEndFadeSpeed = 1.0f;

 private:
  void spawn_batch();
  void sort_by_depth();
  FallingFlower& add(const boost::shared_ptr<Cell>& cell,
                     const boost::shared_ptr<FallCellForShootController>& fall,
                     const boost::shared_ptr<CellView>& view);
  // The flower's rectangle: its image (the skin's cell size without one) scaled and centred.
  bool contains(const FallingFlower& flower, const math::Point2<int>& point) const;
  math::Dimensions2<int> image_size(const CellView& view) const;

  BoardManager* board_;
  tindra::Control* parent_;
  std::unique_ptr<FallSettings> settings_;
  boost::shared_ptr<tindra::TindraPropertyHolder> holder_;
  float spawn_timer_ = 0;
  bool stopped_ = false;
  int combo_ = 0;
  std::vector<FallingFlower> flowers_;
};

}  // namespace vorna::petalis
