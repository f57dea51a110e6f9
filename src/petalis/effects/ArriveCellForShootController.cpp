/*
 * Runs the shoot-flowers sky. The stream spawns a batch of falling flowers whenever its timer runs
 * out, keeps them sorted far to near, and registers each flower's fall with the level's controller
 * list. Its own update only drops finished flowers and moves the rising scores of gathered ones.
 * Hit tests and drawing both scale a flower's image box about its centre by the view's scale, so
 * what is drawn matches what can be clicked. The constructor pre-runs the stream so the sky is
 * already full.
 */
#include "petalis/effects/ArriveCellForShootController.h"

#include <algorithm>

#include <boost/make_shared.hpp>

#include "lark/Color.h"
#include "lark/Rect.h"
#include "lark/graphics/Graphics.h"
#include "lark/graphics/Image.h"
#include "petalis/board/BoardManager.h"
#include "petalis/board/CellGenerator.h"
#include "petalis/effects/FloatPointsRenderer.h"
#include "petalis/session/GameStat.h"
#include "petalis/session/GameState.h"
#include "petalis/session/Level.h"
#include "petalis/view/BoardPresentation.h"
#include "petalis/view/CellSkin.h"
#include "petalis/view/CellView.h"
#include "vorna/Random.h"
#include "vorna/properties/TindraPropertyHolder.h"
#include "vorna/tindra/App.h"
#include "vorna/tindra/gui/Control.h"

namespace vorna::petalis {

namespace {
const char* const kSettingsPath = "root/levels/shoot_flowers/fall_settings";
// Every stretched blit is clipped to this 800 by 600 rectangle at the origin.
const Lark::Rect kArriveCellForShootControllerScreenClip(0, 0, 800, 600);

// Draws the image stretched to size, centred on the point, white with the alpha (0 to 1).
void draw_stretched(Lark::Graphics* g, Lark::Image* image, int cx, int cy, int width, int height,
                    float alpha) {
  // Nothing is drawn for a missing image or an empty size.
  if (!image || width <= 0 || height <= 0) return;
  // Alpha is rounded to 0..255, so 0.5 gives 128. Below about 0.002 it rounds to 0 and the draw is
  // skipped.
  const int a = std::clamp(int(alpha * 255 + 0.5f), 0, 255);
  if (a == 0) return;
  // The blit writes straight to the destination image, so the graphics translation is added by
  // hand. A 60 by 40 size centred at (100, 100) covers (70, 80) to (130, 120) before translation.
  const Lark::Rect dest(cx - width / 2 + int(g->mTransX), cy - height / 2 + int(g->mTransY), width,
                        height);
  g->GetDestImage()->StretchBlt(
      image, dest, Lark::Rect(0, 0, image->GetWidth(), image->GetHeight()),
      kArriveCellForShootControllerScreenClip, Lark::Color(255, 255, 255, a),
      Lark::Graphics::DRAWMODE_NORMAL, false);
}
}  // namespace

// Example: s = 0.3 gives 0.3, s = 0.7 gives 0.8 + 0.3 x 0.2 / 0.6 = 0.9, and s = 1 gives 1.
float depth_alpha(float s) { return s < 0.4f ? s : 0.8f + (s - 0.4f) * 0.2f / 0.6f; }

// ---- one fall ----

FallCellForShootController::FallCellForShootController(CellView* view, const FallSettings* settings)
    : view_(view), settings_(settings) {
  reset();
}

FallCellForShootController::FallCellForShootController(CellView* view, const FallSettings* settings,
                                                       float depth)
    : view_(view),
      settings_(settings),
      speed_(settings->min_start_speed),
      acceleration_(settings->min_delta_speed) {
  // Unlike reset, this keeps the lowest settings unscaled by depth and leaves the view where the
  // caller put it.
  view_->set_scale(depth);
  view_->set_alpha(depth_alpha(depth));
}

void FallCellForShootController::reset() {
  leaving_ = false;
  // x runs from 50 to 749, and y -75 puts the flower above the top edge.
  view_->set_position(vorna::rand() % 700 + 50, -75);
  const FallSettings& s = *settings_;
  speed_ = s.min_start_speed + rand_float() * (s.max_start_speed - s.min_start_speed);
  acceleration_ = s.min_delta_speed + rand_float() * (s.max_delta_speed - s.min_delta_speed);
  // A draw of r gives depth 1 - 0.8 r, so r = 0.5 gives 0.6.
  const float depth = 1 - rand_float() * 0.8f;
  view_->set_scale(depth);
  view_->set_alpha(depth_alpha(depth));
  // Speeds scale with the cube of depth: depth 0.6 gives 0.216, so a start speed of 125 becomes 27
  // and far flowers fall much slower.
  const float far = depth * depth * depth;
  speed_ *= far;
  acceleration_ *= far;
}

void FallCellForShootController::update(float dt) {
  if (is_done()) return;
  // The move uses the speed from before this step's acceleration.
  const float v = speed_;
  speed_ += acceleration_ * dt;
  // The y comes from the view's float position when it keeps one, so small steps are not lost to
  // integer rounding.
  const math::Point2<float> p(float(view_->get_x()), view_->uses_float_position()
                                                         ? view_->get_float_position().y
                                                         : float(view_->get_y()));
  const float y = p.y + v * dt;
  view_->set_position_f(view_->uses_float_position() ? view_->get_float_position().x : p.x, y);
  // The depth line is scale x 600, so a flower at depth 0.5 starts leaving below y 300. leaving_
  // stays set, so the fade goes on every later step.
  if (y > view_->get_scale() * 600) leaving_ = true;
  if (!leaving_) return;
  // Fading at 2 a second, an alpha of 0.9 reaches 0 in 0.45 s. Alpha is set to exactly 0 before
  // finishing.
  const float alpha = view_->get_alpha() - 2 * dt;
  if (alpha <= 0) {
    view_->set_alpha(0);
    finish();
    return;
  }
  view_->set_alpha(alpha);
}

// ---- the stream ----

ArriveCellForShootController::ArriveCellForShootController(BoardManager& board,
                                                           tindra::Control* parent)
    : board_(&board),
      parent_(parent),
      settings_(std::make_unique<FallSettings>()),
      holder_(boost::make_shared<tindra::TindraPropertyHolder>(kSettingsPath, false)) {
  FallSettings& s = *settings_;
  // Each setting read with an updater follows later changes of its property. start_from has none
  // because only the pre-run below uses it.
  s.arrive_at_once = holder_->get_int("arrive_at_once", s.arrive_at_once,
                                      properties::make_value_updater(&s.arrive_at_once));
  s.arrive_delay = holder_->get_float("arrive_delay", s.arrive_delay,
                                      properties::make_value_updater(&s.arrive_delay));
  s.start_from = holder_->get_float("start_from", s.start_from);
  s.min_start_speed = holder_->get_float("min_start_speed", s.min_start_speed,
                                         properties::make_value_updater(&s.min_start_speed));
  s.max_start_speed = holder_->get_float("max_start_speed", s.max_start_speed,
                                         properties::make_value_updater(&s.max_start_speed));
  s.min_delta_speed = holder_->get_float("min_delta_speed", s.min_delta_speed,
                                         properties::make_value_updater(&s.min_delta_speed));
  s.max_delta_speed = holder_->get_float("max_delta_speed", s.max_delta_speed,
                                         properties::make_value_updater(&s.max_delta_speed));
  const tindra::App* app = tindra::App::instance();
  // Without an app or a positive step time, 10 ms steps are used.
  const float step = app && app->step_time_ms() > 0 ? float(app->step_time_ms()) / 1000 : 0.01f;
  // 5 s at 10 ms steps is about 500 steps. Each step spawns and prunes through update and advances
  // each running fall directly.
  for (float left = s.start_from; left > 0; left -= step) {
    update(step);
    for (const FallingFlower& flower : flowers_)
      if (!flower.fall->is_done()) flower.fall->update(step);
  }
}

ArriveCellForShootController::~ArriveCellForShootController() = default;

ArriveCellForShootController::FallingFlower& ArriveCellForShootController::add(
    const boost::shared_ptr<Cell>& cell, const boost::shared_ptr<FallCellForShootController>& fall,
    const boost::shared_ptr<CellView>& view) {
  // The level's controller list shares ownership of the fall with the record.
  presentation_of(*board_)->level().controllers().add(fall);
  // The score starts null. The returned reference holds only until flowers_ next grows or is
  // sorted.
  flowers_.push_back({cell, view, fall, nullptr});
  return flowers_.back();
}

void ArriveCellForShootController::spawn_batch() {
  Level& level = presentation_of(*board_)->level();
  // Each batch spawns arrive_at_once flowers, and a value of 0 or less spawns none.
  for (int i = 0; i < settings_->arrive_at_once; ++i) {
    auto cell = boost::make_shared<Cell>(level.cell_generator().generate());
    cell->set_state(kStateNormal);
    auto view = boost::make_shared<CellView>(cell.get(), &level.cell_skin());
    add(cell, boost::make_shared<FallCellForShootController>(view.get(), settings_.get()), view);
  }
  sort_by_depth();
}

void ArriveCellForShootController::sort_by_depth() {
  // Ascending scale puts the farthest flowers first. draw then paints them under the near ones,
  // and find_at tries them first. The sort is stable, so equal depths keep their order.
  std::stable_sort(flowers_.begin(), flowers_.end(),
                   [](const FallingFlower& a, const FallingFlower& b) {
                     return a.view->get_scale() < b.view->get_scale();
                   });
}

ArriveCellForShootController::FallingFlower* ArriveCellForShootController::add_flower(
    const boost::shared_ptr<Cell>& cell, const math::Point2<int>& point, float depth) {
  if (stopped_) return nullptr;
  auto view =
      boost::make_shared<CellView>(cell.get(), &presentation_of(*board_)->level().cell_skin());
  view->set_position(point);
  const FallCellForShootController* fall =
      add(cell, boost::make_shared<FallCellForShootController>(view.get(), settings_.get(), depth),
          view)
          .fall.get();
  // Sorting can move the new record, so it is found again by its fall pointer.
  sort_by_depth();
  for (FallingFlower& flower : flowers_)
    if (flower.fall.get() == fall) return &flower;
  return nullptr;
}

void ArriveCellForShootController::update(float dt) {
  if (!stopped_) {
    // The timer starts at 0, so the first update spawns a batch, and after that one batch comes
    // every arrive_delay seconds.
    spawn_timer_ -= dt;
    if (spawn_timer_ <= 0) {
      spawn_timer_ = settings_->arrive_delay;
      spawn_batch();
    }
  }
  // A record stays while its fall runs. A finished fall without a score leaves at once, and a
  // gathered one leaves once its rising score reaches end_y.
  std::erase_if(flowers_, [dt](FallingFlower& flower) {
    if (!flower.fall->is_done()) return false;
    if (!flower.score) return true;
    FloatPoints& score = *flower.score;
    // The rise is rounded to whole pixels each step: at speed 100 and dt 0.016, 1.6 + 0.5 gives 2
    // pixels.
    score.position.y -= int(dt * score.speed + 0.5f);
    if (score.scale < 1) {
      // The score grows linearly to full size over the first span pixels of its rise. A start
      // scale of 0.5 gives a span of 50, so the scale is 0.75 after 25 pixels. A span of 0 or less
      // jumps straight to 1.
      const int span = score.start_y - score.full_size_y;
      score.scale =
          span > 0 ? std::min(1.0f, score.start_scale +
                                        (1 - score.start_scale) *
                                            float(score.start_y - score.position.y) / float(span))
                   : 1.0f;
    }
    return score.position.y <= score.end_y;
  });
  // The parent is redrawn on every update, even with no flowers left.
  if (parent_) parent_->mark_dirty();
}

math::Dimensions2<int> ArriveCellForShootController::image_size(const CellView& view) const {
  if (const Lark::Image* image = view.get_image()) return {image->GetWidth(), image->GetHeight()};
  return presentation_of(*board_)->level().cell_skin().get_cell_dimensions();
}

bool ArriveCellForShootController::contains(const FallingFlower& flower,
                                            const math::Point2<int>& point) const {
  const math::Dimensions2<int> size = image_size(*flower.view);
  const float s = flower.view->get_scale();
  const int width = int(float(size.width) * s + 0.5f);
  const int height = int(float(size.height) * s + 0.5f);
  // The scaled rectangle keeps the centre of the unscaled box whose top-left is the view's
  // position. A 60-wide image at scale 0.5 is 30 wide and starts 15 to the right. Right and bottom
  // edges are excluded.
  const int x = flower.view->get_x() + (size.width - width) / 2;
  const int y = flower.view->get_y() + (size.height - height) / 2;
  return point.x >= x && point.x < x + width && point.y >= y && point.y < y + height;
}

ArriveCellForShootController::FallingFlower* ArriveCellForShootController::find_at(
    const math::Point2<int>& point) {
  for (FallingFlower& flower : flowers_)
    if (!flower.fall->is_done() && contains(flower, point)) return &flower;
  return nullptr;
}

void ArriveCellForShootController::gather(FallingFlower& flower) {
  auto score = boost::make_shared<FloatPoints>();
  const math::Dimensions2<int> size = image_size(*flower.view);
  score->scale = score->start_scale = flower.view->get_scale();
  // The score starts at the centre of the unscaled box, the same centre the flower is drawn
  // around.
  score->start_y = flower.view->get_y() + size.height / 2;
  score->position = {flower.view->get_x() + size.width / 2, score->start_y};
  score->end_y = score->start_y - 100;
  // The score reaches full size after start_scale x 100 pixels of its 100-pixel rise, so a
  // scale-0.5 flower's score is full at 50.
  score->full_size_y = score->start_y - int(score->start_scale * 100 + 0.5f);
  score->speed = 100;
  // combo_ rises first, so the first gather scores 5 and the second 10.
  ++combo_;
  score->points = 5 * combo_;
  Level& level = presentation_of(*board_)->level();
  // The points count in both the game state's statistics and the level's.
  level.game_state().stat().add_points(score->points);
  level.stat().add_points(score->points);
  score->image = FloatPointsRenderer().render(score->points);
  // The score only starts rising once the fall is done. Until then, update keeps the record as a
  // running fall.
  flower.score = score;
}

bool ArriveCellForShootController::fade_remaining(float dt) {
  bool visible = false;
  for (const FallingFlower& flower : flowers_) {
    if (flower.fall->is_done()) continue;
    // At kEndFadeSpeed 1, a flower at alpha 0.6 is gone after 0.6 s.
    flower.view->set_alpha(flower.view->get_alpha() - kEndFadeSpeed * dt);
    // A flower faded out is over: it leaves the sky at the next update.
    if (flower.view->get_alpha() <= 0)
      flower.fall->finish();
    else
      visible = true;
  }
  // Returns false once every running flower has reached 0, or when none runs.
  return visible;
}

void ArriveCellForShootController::draw(Lark::Graphics* g) {
  for (const FallingFlower& flower : flowers_) {
    // Finished falls are not drawn, so a gathered flower shows only its score.
    if (!flower.fall->is_done()) {
      const CellView& view = *flower.view;
      const math::Dimensions2<int> size = image_size(view);
      const float s = view.get_scale();
      draw_stretched(g, view.get_image(), view.get_x() + size.width / 2,
                     view.get_y() + size.height / 2, int(float(size.width) * s + 0.5f),
                     int(float(size.height) * s + 0.5f), view.get_alpha());
    }
    if (flower.score && flower.score->image) {
      const FloatPoints& score = *flower.score;
      // Scores draw at full opacity at their current scale, in the same depth order as the
      // flowers.
      draw_stretched(g, score.image.get(), score.position.x, score.position.y,
                     int(float(score.image->GetWidth()) * score.scale + 0.5f),
                     int(float(score.image->GetHeight()) * score.scale + 0.5f), 1.0f);
    }
  }
}

}  // namespace vorna::petalis
