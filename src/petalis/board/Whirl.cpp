/*
 * Runs the whirl bonus. start builds a route from the release point through the walk path to the
 * screen corner. Each update removes nearby flowers, spawns and steps trail stars, then moves the
 * whirl on and speeds it up. The paths come from skin images and are shifted once in set_art;
 * route_ and mover_ exist only while a whirl runs.
 */
#include "petalis/board/Whirl.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "lark/Rect.h"
#include "lark/graphics/Graphics.h"
#include "lark/graphics/Image.h"
#include "petalis/board/BoardHost.h"
#include "petalis/board/BoardManager.h"
#include "petalis/board/CellGenerator.h"
#include "petalis/board/CellPictures.h"
#include "petalis/board/CellRules.h"
#include "petalis/board/GameEvents.h"
#include "vorna/stream_operators.h"
#include "vorna/tindra/gui/Skin.h"

namespace vorna::petalis {

namespace {
constexpr int kReach = 60;  // pixels around the whirl
constexpr int kStarsPerUpdate = 10;
constexpr float kStarSpeed = 400;     // pixels per second
constexpr float kAcceleration = 100;  // pixels per second, every second
constexpr float kTwoPi = 6.28318530718f;
const math::Point2<int> kScreenMiddle(400, 300);
const math::Point2<int> kScreenEnd(800, 600);

// The path moved so that its first position lies at the point.
tindra::PositionsPath moved_to(tindra::PositionsPath path, const math::Point2<int>& point) {
  // An empty path comes back unchanged; otherwise it shifts by the point minus its first position,
  // so a path starting at (10, 20) moved to (0, 0) shifts by (-10, -20).
  if (!path.is_empty()) {
    const math::Point2<int>& first = path.position(0);
    path.translate({point.x - first.x, point.y - first.y});
  }
  return path;
}

Lark::Image* required_image(tindra::Skin* skin, const std::string& key) {
  // Only a missing skin fails here; with a skin, the lookup and any failure belong to the skin.
  if (!skin) throw std::runtime_error("Image resource not found: " + key);
  return skin->image(key);
}
}  // namespace

WhirlArt whirl_art_from_skin() {
  tindra::Skin* skin = tindra::skin();
  WhirlArt art;
  art.star_path = required_image(skin, "root/bonuses/whirl_path");
  art.walk_path = required_image(skin, "root/bonuses/whirl_walk_path");
  art.star = required_image(skin, "root/bonuses/whirl_star");
  // skin is not null here, since required_image would have thrown.
  art.star_time = skin->get_float("root/bonuses/whirl_star", "play_time", 1.0f);
  art.star_loop = skin->get_bool("root/bonuses/whirl_star", "loop", false);
  return art;
}

Whirl::Whirl(BoardHost& level) : Whirl(level, whirl_art_from_skin()) {}

Whirl::Whirl(BoardHost& level, const WhirlArt& art) : level_(&level) { set_art(art); }

void Whirl::set_art(const WhirlArt& art) {
  art_ = art;
  // Starting at (0, 0) makes a star's path positions into offsets from the whirl.
  star_path_ = moved_to(tindra::PositionsPath(art.star_path), {0, 0});
  walk_path_ = moved_to(tindra::PositionsPath(art.walk_path), kScreenMiddle);
}

math::Dimensions2<int> Whirl::star_frame() const {
  if (!art_.star) return {0, 0};
  // The image holds its frames in a grid: a 256 x 64 sheet of 4 columns and 1 row gives 64 x 64
  // frames, and zero counts are read as 1.
  return {art_.star->GetWidth() / std::max(1, art_.star->mNumCols),
          art_.star->GetHeight() / std::max(1, art_.star->mNumRows)};
}

bool Whirl::star_playing(const WhirlStar& star) const {
  return art_.star_loop || star.time < art_.star_time;
}

void Whirl::start(const math::Point2<int>& point) {
  active_ = true;
  // The old mover goes before the route it walks.
  mover_.reset();
  route_ = std::make_unique<tindra::PositionsPath>(walk_path_);
  route_->insert_front(point);
  route_->add(kScreenEnd);
  mover_ = std::make_unique<tindra::PositionsPathController>(route_.get());
  // At speed 0 the whirl leaves from rest and gains speed only in update.
  mover_->set_speed(0);
  mover_->start(false);
}

void Whirl::update(float dt) {
  if (!active_) return;
  const math::Point2<float>& at = mover_->position();
  remove_flowers_near({int(at.x + 0.5f), int(at.y + 0.5f)});

  for (int i = 0; i < kStarsPerUpdate; ++i) {
    tindra::PositionsPath path = star_path_;
    // Each star's path is turned by a random share of a full turn about (0, 0), its start.
    path.rotate(kTwoPi * rand_float(), {0, 0});
    WhirlStar star(std::move(path));
    star.mover.set_speed(kStarSpeed);
    star.mover.start(false);
    stars_.push_back(std::move(star));
  }

  const math::Point2<float> from = mover_->position();
  const math::Dimensions2<int> frame = star_frame();
  for (WhirlStar& star : stars_) {
    star.time += dt;
    star.mover.update(dt);
    const math::Point2<float>& offset = star.mover.position();
    // Stars follow the whirl's position from before this update's move, each with its frame
    // centred on it.
    star.position = {from.x + offset.x - float(frame.width) / 2,
                     from.y + offset.y - float(frame.height) / 2};
  }
  stars_.erase(std::remove_if(stars_.begin(), stars_.end(),
                              [this](const WhirlStar& star) {
                                return star.mover.is_finished() || !star_playing(star);
                              }),
               stars_.end());

  mover_->update(dt);
  // The speed grows by 100 per second of dt: 50 updates of 0.02 s add 100 pixels per second.
  mover_->set_speed(mover_->speed() + kAcceleration * dt);
  if (mover_->is_finished()) {
    mover_.reset();
    route_.reset();
    active_ = false;
  }
}

void Whirl::remove_flowers_near(const math::Point2<int>& point) {
  if (!board_) return;
  const Board& board = board_->board();
  const CellPictures& skin = board_->pictures();
  const math::Point2<int> origin = skin.get_board_position();
  const math::Dimensions2<int>& cell = skin.get_cell_dimensions();
  const CellOperationRules& rules = level_->cell_rules();
  GameEventsListenerList& listeners = level_->board_listeners();
  for (int y = 0; y < board.height(); ++y) {
    for (int x = 0; x < board.width(); ++x) {
      // Kinds from kFlowerKindCount up are not flowers and are left in place.
      if (board.at(x, y).kind() >= kFlowerKindCount) continue;
      const math::Point2<int> p = skin.grid_to_pixel(x, y);
      const int centre_x = p.x + origin.x + cell.width / 2;
      const int centre_y = p.y + origin.y + cell.height / 2;
      const double dx = double(point.x) - double(centre_x);
      const double dy = double(point.y) - double(centre_y);
      // The distance is truncated: 59.9 pixels still counts as within reach, while 60 does not.
      if (int(std::sqrt(dx * dx + dy * dy)) >= kReach) continue;
      if (!rules.can_remove(board_->places(), {x, y})) continue;
      // Listeners hear of each cell as a one-cell combination before it is removed.
      listeners.combination(*board_, CellSet{{x, y}});
      board_->remove_cell(x, y, 0);
    }
  }
}

void Whirl::draw(Lark::Graphics& g) const {
  if (!active_ || !art_.star) return;
  const math::Dimensions2<int> frame = star_frame();
  const int frames = std::max(1, art_.star->mNumCols) * std::max(1, art_.star->mNumRows);
  for (const WhirlStar& star : stars_) {
    const float share =
        art_.star_time > 0 ? std::fmod(star.time, art_.star_time) / art_.star_time : 0;
    const int index = std::clamp(int(share * float(frames)), 0, frames - 1);
    const int column = index % std::max(1, art_.star->mNumCols);
    const int row = index / std::max(1, art_.star->mNumCols);
    g.DrawImage(art_.star, int(star.position.x), int(star.position.y),
                Lark::Rect(column * frame.width, row * frame.height, frame.width, frame.height));
  }
}

void Whirl::write(io::OStream& out) const { out << 0; }

void Whirl::read(io::IStream& in) {
  // The version is read only to keep the stream in step; it changes nothing.
  int version = 0;
  in >> version;
}

}  // namespace vorna::petalis
