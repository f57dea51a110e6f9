/*
 * Three effect controllers that a parent control updates and draws. FlyCombController moves comb
 * images along the skin's comb path, speeding up as they go and shrinking toward an end size.
 * GatherEffectController moves images in a straight line at a steady speed and spawns a star at
 * each step that follows the star path. Both mark the parent dirty while active, and both run the
 * completion callbacks only after the finished flights are out of the list, so a callback can
 * start or clear flights without touching the loop. GetGoldEffectController loads the gold and
 * star paths.
 */
#include "petalis/controls/GatherEffectController.h"

#include <algorithm>
#include <cmath>

#include <boost/make_shared.hpp>

#include "lark/graphics/Graphics.h"
#include "lark/graphics/Image.h"
#include "petalis/controls/ControlSkin.h"
#include "vorna/Random.h"
#include "vorna/tindra/gui/AnimationSpot.h"
#include "vorna/tindra/gui/Control.h"

namespace vorna::petalis {

namespace {

constexpr const char* kCombPath = "root/buyers/comb_path";
constexpr const char* kGoldPath = "root/buyers/gold_path";
constexpr const char* kStarPath = "root/gathered_flowers_control/star_path";
constexpr const char* kStarAnimation = "root/gather_effect/t";

// A path from a skin picture; empty without a skin.
void load_path(tindra::PositionsPath& path, const char* key) {
  // Without a skin or the picture, the path is left as it was, usually empty.
  if (Lark::Image* image = control_image(key)) path.load(image);
}

// The picture stretched from its own size to the final size as p runs from 0 to 1.
void draw_shrinking(Lark::Graphics& g, Lark::Image* image, const math::Point2<float>& at,
                    const math::Dimensions2<int>& size, const math::Dimensions2<int>& end,
                    float p) {
  if (image == nullptr) return;
  // The size moves linearly from the image's own size to the end size: own width 100, end 40 and p
  // = 0.5 give 40 + 60 * 0.5 = 70.
  const float rest = 1 - p;
  // The point is the top-left corner; adding 0.5 rounds the non-negative coordinates and sizes to
  // the nearest pixel.
  g.DrawImage(image, int(at.x + 0.5f), int(at.y + 0.5f),
              int(float(end.width) + float(size.width - end.width) * rest + 0.5f),
              int(float(end.height) + float(size.height - end.height) * rest + 0.5f));
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Combs

FlyCombController::FlyCombController(tindra::Control* parent) : parent_(parent) {
  load_path(comb_path_, kCombPath);
}

FlyCombController::~FlyCombController() = default;

void FlyCombController::fly(const boost::shared_ptr<Lark::Image>& image,
                            const math::Dimensions2<int>& image_size,
                            const math::Point2<int>& start, const math::Point2<int>& target,
                            const math::Dimensions2<int>& end_size, Done done) {
  Flight flight;
  flight.done = std::move(done);
  flight.image = image;
  flight.position = {float(start.x), float(start.y)};
  flight.start = start;
  flight.target = target;
  flight.image_size = image_size;
  flight.end_size = end_size;
  // Each flight runs on its own copy of the comb path, so the point appended below changes that
  // flight alone.
  flight.path = boost::make_shared<tindra::PositionsPath>(comb_path_);
  const math::Point2<int> first =
      comb_path_.is_empty() ? math::Point2<int>(0, 0) : comb_path_.position(0);
  if (comb_path_.is_empty()) flight.path->add(first);
  // The appended point lies the start-to-target offset away from the path's first point: start
  // (10, 20), target (110, 70) and first (0, 0) append (100, 50); an empty comb path becomes just
  // (0, 0) then that point.
  flight.path->add({first.x + target.x - start.x, first.y + target.y - start.y});
  flight.controller = boost::make_shared<tindra::PositionsPathController>(flight.path.get());
  // Starting at speed 0, the flight gains kAcceleration units of speed per second in update.
  flight.controller->set_speed(0);
  flight.controller->start(false);
  flights_.push_back(std::move(flight));
}

void FlyCombController::complete_all() {
  std::list<Flight> flights;
  // Swapping first leaves the live list empty while the callbacks run, so a flight a callback
  // starts survives; the pending flights end without finishing their motion.
  flights.swap(flights_);
  for (Flight& flight : flights)
    if (flight.done) flight.done();
}

void FlyCombController::update(float dt) {
  if (!flights_.empty() && parent_ != nullptr) parent_->mark_dirty();
  // A callback may start flights: the ended ones are taken out first.
  std::vector<Done> ended;
  for (auto it = flights_.begin(); it != flights_.end();) {
    tindra::PositionsPathController& controller = *it->controller;
    // Finishing is checked before advancing, so a flight that reaches its end is drawn there once
    // more and leaves on the next update.
    if (controller.is_finished()) {
      ended.push_back(std::move(it->done));
      it = flights_.erase(it);
      continue;
    }
    controller.update(dt);
    controller.set_speed(controller.speed() + kAcceleration * dt);
    const math::Point2<int>& first = it->path->position(0);
    // The path serves as offsets from its first point: the image sits at start plus the
    // controller's distance from that point.
    it->position = {float(it->start.x) + controller.position().x - float(first.x),
                    float(it->start.y) + controller.position().y - float(first.y)};
    ++it;
  }
  for (Done& done : ended)
    if (done) done();
}

void FlyCombController::draw(Lark::Graphics& g) {
  for (const Flight& flight : flights_)
    draw_shrinking(g, flight.image.get(), flight.position, flight.image_size, flight.end_size,
                   flight.controller->progress());
}

// ---------------------------------------------------------------------------------------------
// Gathered flowers

GatherEffectController::GatherEffectController(tindra::Control* parent) : parent_(parent) {
  load_path(star_path_, kStarPath);
}

GatherEffectController::~GatherEffectController() = default;

void GatherEffectController::redraw() {
  if (parent_ != nullptr) parent_->mark_dirty();
}

void GatherEffectController::fly(Lark::Image* image, const math::Point2<int>& from,
                                 const math::Point2<int>& to, const math::Dimensions2<int>& size,
                                 Done done) {
  Flight flight;
  flight.done = std::move(done);
  flight.image = image;
  flight.position = {float(from.x), float(from.y)};
  flight.from = from;
  flight.to = to;
  flight.travel = {float(to.x - from.x), float(to.y - from.y)};
  const float length =
      std::sqrt(flight.travel.x * flight.travel.x + flight.travel.y * flight.travel.y);
  // A flight of no length has arrived at once.
  flight.speed = length > 0 ? kSpeed / length : 0;
  flight.progress = length > 0 ? 0 : 1;
  flight.size = size;
  flights_.push_back(std::move(flight));
}

void GatherEffectController::clear() {
  // Flights are dropped without calling their callbacks.
  flights_.clear();
  stars_.clear();
  redraw();
}

bool GatherEffectController::step(Flight& flight, float dt) {
  // A flight arrives on the update after its progress reaches 1; one of no length arrives on the
  // first update without spawning a star.
  if (flight.progress >= 1) return true;
  flight.progress = std::min(1.0f, flight.progress + flight.speed * dt);
  flight.position = {float(flight.from.x) + flight.travel.x * flight.progress,
                     float(flight.from.y) + flight.travel.y * flight.progress};
  const int w = flight.image != nullptr ? flight.image->GetWidth() : 0;
  const int h = flight.image != nullptr ? flight.image->GetHeight() : 0;
  // Each step spawns a star at the image's centre; a null image counts as size 0, so the star
  // comes at the top-left point.
  spawn_star({int(flight.position.x) + w / 2, int(flight.position.y) + h / 2});
  return false;
}

void GatherEffectController::update(float dt) {
  if (!flights_.empty()) redraw();
  // Stars are advanced before the flights, so the stars the flights spawn now first move on the
  // next update.
  update_stars(dt);
  // A callback may start or clear flights: the arrivals are taken out first.
  std::vector<Done> arrived;
  for (auto it = flights_.begin(); it != flights_.end();) {
    if (step(*it, dt)) {
      arrived.push_back(std::move(it->done));
      it = flights_.erase(it);
    } else {
      ++it;
    }
  }
  for (Done& done : arrived)
    if (done) done();
}

void GatherEffectController::update_stars(float dt) {
  if (stars_.empty()) return;
  redraw();
  for (auto it = stars_.begin(); it != stars_.end();) {
    // A star leaves as soon as its animation stops playing.
    if (!it->animation->is_playing()) {
      it = stars_.erase(it);
      continue;
    }
    it->animation->update(dt);
    it->controller->update(dt);
    it->animation->set_position_f(it->controller->position().x, it->controller->position().y);
    ++it;
  }
}

void GatherEffectController::spawn_star(const math::Point2<int>& point) {
  // Stars are pictures of the skin: none without one.
  if (!has_control_skin()) return;
  Star star;
  star.animation = boost::make_shared<tindra::AnimationSpot>();
  // One of four star animations is chosen at random by appending 0 to 3 to the key.
  tindra::load_animation_spot(*star.animation, kStarAnimation + std::to_string(vorna::rand() % 4));
  star.animation->set_position(point);
  star.animation->play();
  star.path = boost::make_shared<tindra::PositionsPath>(star_path_);
  if (!star_path_.is_empty()) {
    const math::Dimensions2<int> frame = star.animation->frame_size();
    const math::Point2<int>& first = star_path_.position(0);
    // The star path is moved so its first point is the top-left of a frame centred on the point,
    // keeping the star centred where it was spawned.
    star.path->translate(
        {point.x - frame.width / 2 - first.x, point.y - frame.height / 2 - first.y});
  }
  star.controller = boost::make_shared<tindra::PositionsPathController>(star.path.get());
  star.controller->set_speed(kStarSpeed);
  star.controller->start(false);
  stars_.push_back(std::move(star));
}

void GatherEffectController::draw(Lark::Graphics& g) {
  // Stars are drawn first, beneath the flying images.
  for (const Star& star : stars_) star.animation->draw(&g);
  for (const Flight& flight : flights_) {
    const math::Dimensions2<int> own =
        flight.image != nullptr
            ? math::Dimensions2<int>(flight.image->GetWidth(), flight.image->GetHeight())
            : math::Dimensions2<int>(0, 0);
    // Gathered images shrink from their own size toward the size given to fly as progress runs to
    // 1.
    draw_shrinking(g, flight.image, flight.position, own, flight.size, flight.progress);
  }
}

// ---------------------------------------------------------------------------------------------
// Gold

GetGoldEffectController::GetGoldEffectController() {
  // Both paths stay empty without a skin.
  load_path(gold_path_, kGoldPath);
  load_path(star_path_, kStarPath);
}

GetGoldEffectController::~GetGoldEffectController() = default;

void GetGoldEffectController::update(float /*dt*/) {}

void GetGoldEffectController::draw(Lark::Graphics& /*g*/) {}

}  // namespace vorna::petalis
