/*
 * Plays the level-complete sequence through repeated update calls after start. update advances
 * several timers: the done span, the veil, the delay before the texts slide, and two alternating
 * salute delays that form a loop, a side pair arming a single in 1 s and the single arming the
 * next pair in 1 s. Each Salute owns its own particle manager, and the control drops a salute once
 * its manager has no active system. on_draw paints the veil, then the two texts, then the salutes.
 */
#include "petalis/effects/LevelCompleteEffectControl.h"

#include <algorithm>

#include <boost/make_shared.hpp>

#include "lark/Color.h"
#include "lark/graphics/Graphics.h"
#include "petalis/board/GameSound.h"
#include "petalis/effects/FlyFlowersEffectLayer.h"
#include "vorna/Random.h"
#include "vorna/tindra/gui/ParticleSystem.h"
#include "vorna/tindra/gui/Skin.h"

namespace vorna::petalis {

namespace {
// Null when there is no skin.
Lark::Image* skin_image(const char* id) {
  tindra::Skin* skin = tindra::skin();
  return skin ? skin->image(id) : nullptr;
}

// A particle system of the file with the sprite at the point; none when the file cannot be read.
tindra::ParticleSystem* spawn(tindra::ParticleManager& particles, const char* file,
                              const char* sprite, const math::Point2<float>& at) {
  tindra::ParticleSystemInfo info;
  Lark::Image* image = skin_image(sprite);
  // A file that cannot be read gives null; the sprite image may itself be null.
  if (!tindra::load_particle_info_with_sprite(info, file, image)) return nullptr;
  return particles.spawn(image, info, at.x, at.y);
}
}  // namespace

// ---- a salute ----

LevelCompleteEffectControl::Salute::Salute(const math::Point2<int>& start,
                                           const math::Point2<int>& target)
    : start_(start),
      direction_(float(target.x - start.x), float(target.y - start.y)),
      position_(float(start.x), float(start.y)),
      particles_(std::make_unique<tindra::ParticleManager>(0.0f)) {
  // trail_ stays null when the file cannot be read; update checks it before moving the trail.
  trail_ = spawn(*particles_, "data/particles/salute_shoot.psi",
                 "particles/level_complete_salute/shoot", position_);
}

LevelCompleteEffectControl::Salute::~Salute() = default;

// The explosion system is not kept; it lives in the manager and keeps the salute active until it
// burns out.
void LevelCompleteEffectControl::Salute::explode() {
  exploded_ = true;
  spawn(*particles_, "data/particles/salute_explosion.psi", "particles/level_complete_salute",
        position_);
  play_game_sound("/level_complete/salute_explosion");
}

bool LevelCompleteEffectControl::Salute::update(float dt) {
  if (progress_ < 1) {
    // Progress reaches 1 after 1/1.5 ≈ 0.67 s of flight.
    progress_ = std::min(1.0f, progress_ + 1.5f * dt);
    // Growing the vertical component bends the path downward, so the rocket ends about 200 x 0.67
    // ≈ 133 pixels below its target.
    direction_.y += 200 * dt;
    position_ = {float(start_.x) + direction_.x * progress_,
                 float(start_.y) + direction_.y * progress_};
    // is_alive guards against moving a trail system the manager has already ended.
    if (trail_ && particles_->is_alive(trail_)) trail_->move_to(position_.x, position_.y, false);
    // The progress_ < 1 guard makes the burst happen exactly once.
    if (progress_ >= 1) explode();
  }
  particles_->update(dt);
  // False once no system is active, which makes the control erase the salute.
  return particles_->is_active();
}

void LevelCompleteEffectControl::Salute::draw(Lark::Graphics* g) { particles_->render(g); }

// ---- the effect ----

LevelCompleteEffectControl::LevelCompleteEffectControl(tindra::Control* parent) {
  cover_parent(*this, parent);
  // Without a skin the texts stay empty and the meeting point keeps its default.
  if (tindra::Skin* skin = tindra::skin()) {
    meeting_ = skin->get_position("root/level_complete_text");
    Lark::Font* font = skin->font("root/level_complete_text/font");
    // Both texts get the same font and colour, each sized to its own text.
    const struct {
      tindra::StringSpot* spot;
      const char* text;
    } texts[] = {{&text_1_, "root/level_complete/@text_1"},
                 {&text_2_, "root/level_complete/@text_2"}};
    for (const auto& t : texts) {
      t.spot->set_font(font);
      t.spot->set_color(Lark::Color(255, 255, 255));
      t.spot->set_text(skin->get_text(t.text));
      t.spot->set_dimensions(t.spot->text_dimensions());
    }
  }
  // The first text starts just off the left edge, the second at the right edge of the control's
  // own size.
  text_1_.set_position({-text_1_.dimensions().width, meeting_.y});
  text_2_.set_position({dimensions().width, meeting_.y});
  // Hidden until start, which also makes the control active.
  hide();
}

LevelCompleteEffectControl::~LevelCompleteEffectControl() = default;

void LevelCompleteEffectControl::start() {
  active_ = true;
  // The veil and the fireworks cover every control the level made after this one.
  if (tindra::Control* owner = parent()) owner->add_child(this);
  set_visible(true);
  launch_side_salutes();
}

void LevelCompleteEffectControl::launch(const math::Point2<int>& from,
                                        const math::Point2<int>& to) {
  salutes_.push_back(boost::make_shared<Salute>(from, to));
  ++launched_;
}

void LevelCompleteEffectControl::launch_side_salutes() {
  // Targets sit 50 to 149 pixels down; the rocket from the right aims at x 150 to 249 and the one
  // from the left at 550 to 649, so their paths cross.
  int y = 50 + vorna::rand() % 100;
  launch({800, 300}, {150 + vorna::rand() % 100, y});
  y = 50 + vorna::rand() % 100;
  launch({0, 300}, {550 + vorna::rand() % 100, y});
  play_game_sound("/level_complete/salute_shoot");
  // The single rocket follows one second after each pair.
  single_delay_ = 1.0f;
}

void LevelCompleteEffectControl::update(float dt) {
  if (!active_) return;
  // Counts down from 2 s once active; is_done turns true when it reaches zero.
  if (done_span_ > 0) done_span_ -= dt;
  mark_dirty();
  // The veil reaches full strength after one second.
  veil_ = std::min(1.0f, veil_ + dt);
  if (moving_) {
    // The step grows by 5 each update, so the texts slide 5, 10, 15 ... pixels per update,
    // speeding up per frame rather than per second.
    step_ += 5;
    text_1_.set_position({text_1_.position().x + step_, meeting_.y});
    text_2_.set_position({text_2_.position().x - step_, meeting_.y});
    const int width_1 = text_1_.dimensions().width;
    // Each text is stopped exactly at the meeting point, the first's right edge and the second's
    // left edge both on meeting_.x, so they cannot overshoot.
    const bool first_met = text_1_.position().x + width_1 >= meeting_.x;
    const bool second_met = meeting_.x >= text_2_.position().x;
    if (first_met) text_1_.set_position({meeting_.x - width_1, meeting_.y});
    if (second_met) text_2_.set_position(meeting_);
    if (first_met && second_met) {
      moving_ = false;
      play_game_sound("/level_complete/move_text_fin");
    }
  }
  // Checked after the slide block, so sliding begins on the update after the delay runs out.
  if (text_delay_ > 0) {
    text_delay_ -= dt;
    if (text_delay_ <= 0) {
      moving_ = true;
      play_game_sound("/level_complete/move_text_start");
    }
  }
  if (single_delay_ > 0) {
    single_delay_ -= dt;
    if (single_delay_ <= 0) {
      pair_delay_ = 1.0f;
      // Straight up from the bottom centre to just above the top.
      launch({400, 600}, {400, -50});
      play_game_sound("/level_complete/salute_shoot");
    }
  }
  if (pair_delay_ > 0) {
    pair_delay_ -= dt;
    // Starts the next pair, which re-arms the single delay and so keeps the loop going.
    if (pair_delay_ <= 0) launch_side_salutes();
  }
  // Steps every salute once per update and drops those whose particles have all ended.
  std::erase_if(salutes_, [dt](const boost::shared_ptr<Salute>& s) { return !s->update(dt); });
}

void LevelCompleteEffectControl::on_draw(Lark::Graphics* g) {
  // Saved and restored so the veil colour does not carry over to the texts.
  g->SaveState();
  // At most 150 of 255: a half-grown veil gives int(75.5) = 75.
  g->SetColor(Lark::Color(0, 0, 0, int(veil_ * 150 + 0.5f)));
  g->FillRect(0, 0, dimensions().width, dimensions().height);
  g->RestoreState();
  text_1_.draw(g);
  text_2_.draw(g);
  for (const boost::shared_ptr<Salute>& salute : salutes_) salute->draw(g);
}

}  // namespace vorna::petalis
