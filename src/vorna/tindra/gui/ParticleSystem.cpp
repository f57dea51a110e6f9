/*
 * Runs 2-D particle effects described by a fixed-size binary record. The loaders turn the record's
 * little-endian words into a ParticleSystemInfo; a ParticleSystem emits particles along its
 * emitter's movement and moves, ages and draws them; and a ParticleManager owns a fixed array of
 * systems that it advances in fixed steps. Each system keeps its particles packed in the first
 * count_ slots and removes one by copying the last into its place; the manager does the same with
 * its systems, so removal changes their order.
 */
#include "vorna/tindra/gui/ParticleSystem.h"

#include <algorithm>
#include <bit>
#include <climits>
#include <cmath>
#include <numbers>

#include "lark/LarkAppBase.h"
#include "lark/Matrix3.h"
#include "lark/data/PakFile.h"
#include "lark/graphics/Graphics.h"
#include "lark/graphics/Image.h"
#include "vorna/Log.h"
#include "vorna/Random.h"

namespace vorna::tindra {

namespace {

// Steps of 0.01 s do not add up exactly in floats; a step, a lifetime or an emitted particle
// counts as reached within this much.
constexpr float kTolerance = 1e-5f;

// A sum of 100 steps of 0.01 may come out just below 1 and still reaches a limit of 1.
bool reached(float value, float limit) { return value + kTolerance >= limit; }

// Assembles four bytes low byte first, so a record reads the same on any host byte order.
uint32_t word_at(const uint8_t* bytes) {
  return uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 |
         uint32_t(bytes[3]) << 24;
}

// The unit vector of (x, y) through the fast inverse square root; (0, 0) stays (0, 0).
void normalise(float& x, float& y) {
  const float length_squared = x * x + y * y;
  const uint32_t guess = 0x5F3759DFu - (std::bit_cast<uint32_t>(length_squared) >> 1);
  float inverse = std::bit_cast<float>(guess);
  // One Newton step refines the bit-level guess of 1 / sqrt(length_squared), giving a length close
  // to 1 but not exactly 1.
  inverse = inverse * (1.5f - 0.4999f * length_squared * inverse * inverse);
  x *= inverse;
  y *= inverse;
}

// The channel's byte, the channel kept within 0..1 so it cannot spill into its neighbour.
int channel_byte(float value) { return int(std::clamp(value, 0.0f, 1.0f) * 255.0f); }

// Whether a float truncates to an int without overflow.
bool fits_int(float value) {
  return value > float(INT_MIN) && value < float(INT_MAX);  // false for NaN as well
}

}  // namespace

float random_float(float min, float max) {
  // Scales vorna::rand() by 1 / 32767, so a draw of 0 gives min and 32767 gives max; a min greater
  // than max simply reverses the range.
  return min + (max - min) * (float(vorna::rand()) / 32767.0f);
}

// Both ends are included: random_int(1, 6) takes rand() % 6 and adds 1.
int random_int(int min, int max) { return min + vorna::rand() % (max - min + 1); }

bool read_particle_info(ParticleSystemInfo& info, const uint8_t (&bytes)[kParticleInfoSize]) {
  float floats[kParticleInfoSize / 4];
  // Everything is decoded and checked before info is touched, so a record with a non-finite number
  // leaves info as it was.
  for (size_t i = 0; i < kParticleInfoSize / 4; ++i) {
    floats[i] = std::bit_cast<float>(word_at(bytes + 4 * i));
    const bool is_float = i >= 2 && i != 7;  // the blend word, the emission, the flag word
    if (is_float && !std::isfinite(floats[i])) return false;
  }
  ParticleSystemInfo read;
  // The sprite is not part of the record; it carries over from info.
  read.sprite = info.sprite;
  read.blend = word_at(bytes);
  read.emission = int(word_at(bytes + 4));
  read.lifetime = floats[2];
  read.particle_life_min = floats[3];
  read.particle_life_max = floats[4];
  read.direction = floats[5];
  read.spread = floats[6];
  // relative is byte 28, the low byte of word 7, which is why word 7 is not checked as a float.
  read.relative = bytes[28] != 0;
  float* scaled[] = {&read.speed_min,
                     &read.speed_max,
                     &read.gravity_min,
                     &read.gravity_max,
                     &read.radial_accel_min,
                     &read.radial_accel_max,
                     &read.tangential_accel_min,
                     &read.tangential_accel_max};
  // Words 8 to 15 are stored a hundred times larger than they are used: a stored 250 becomes a
  // speed of 2.5.
  for (size_t i = 0; i < 8; ++i) *scaled[i] = floats[8 + i] / 100.0f;
  read.size_start = floats[16];
  read.size_end = floats[17];
  read.size_var = floats[18];
  read.spin_start = floats[19];
  read.spin_end = floats[20];
  read.spin_var = floats[21];
  read.color_start = {floats[22], floats[23], floats[24], floats[25]};
  read.color_end = {floats[26], floats[27], floats[28], floats[29]};
  read.color_var = floats[30];
  read.alpha_var = floats[31];
  info = read;
  return true;
}

bool load_particle_info(ParticleSystemInfo& info, const std::string& path) {
  // The colours are cleared before anything can fail, so a missing or damaged file leaves info
  // with zero colours and its other fields unchanged.
  info.color_start = {};
  info.color_end = {};
  ArchiveFile* file = PakFileOpen(path.c_str(), "rb");
  if (file == nullptr) {
    channel::warning().line() << "Particle file '" << path << "' is missing" << std::endl;
    return false;
  }
  uint8_t bytes[kParticleInfoSize] = {};
  const size_t read = PakFileRead(bytes, 1, kParticleInfoSize, file);
  PakFileClose(file);
  if (read != kParticleInfoSize || !read_particle_info(info, bytes)) {
    channel::error().line() << "Particle file '" << path << "' is damaged ("
                            << (read != kParticleInfoSize ? "shorter than 128 bytes"
                                                          : "a number is not finite")
                            << "); its particles are not shown" << std::endl;
    return false;
  }
  return true;
}

bool load_particle_info_with_sprite(ParticleSystemInfo& info, const std::string& path,
                                    Lark::Image* sprite) {
  // The sprite is set even when loading fails, so the caller gets it back either way.
  const bool loaded = load_particle_info(info, path);
  info.sprite = sprite;
  return loaded;
}

void ParticleBounds::extend(float x, float y) {
  if (empty) {
    x1 = x2 = x;
    y1 = y2 = y;
    empty = false;
    return;
  }
  x1 = std::min(x1, x);
  y1 = std::min(y1, y);
  x2 = std::max(x2, x);
  y2 = std::max(y2, y);
}

bool ParticleBounds::contains(float x, float y) const {
  // The box is half-open: a point on the right or bottom edge is outside.
  return x1 <= x && x < x2 && y1 <= y && y < y2;
}

bool ParticleBounds::intersects(const ParticleBounds& other) const {
  const float dx = std::fabs((x1 + x2) - (other.x1 + other.x2)) / 2;
  const float dy = std::fabs((y1 + y2) - (other.y1 + other.y2)) / 2;
  // Compares the distance between the centres with the sum of the half sizes, strictly. Boxes from
  // 0 to 10 and from 10 to 20 give 10 < 10, which is false, so boxes that only touch do not
  // intersect.
  return dx < ((x2 - x1) + (other.x2 - other.x1)) / 2 &&
         dy < ((y2 - y1) + (other.y2 - other.y1)) / 2;
}

namespace {
ParticleSystemInfo info_from_file(const std::string& path, Lark::Image* sprite) {
  ParticleSystemInfo info;
  load_particle_info_with_sprite(info, path, sprite);
  return info;
}
}  // namespace

// A frame rate of 0 or less leaves step_ at 0, which makes update step by each dt as given instead
// of in fixed steps. additive_ is not set here; spawn sets it.
ParticleSystem::ParticleSystem(const ParticleSystemInfo& info, float frames_per_second)
    : info_(info), step_(frames_per_second > 0 ? 1.0f / frames_per_second : 0.0f) {}

ParticleSystem::ParticleSystem(const std::string& path, Lark::Image* sprite,
                               float frames_per_second)
    : ParticleSystem(info_from_file(path, sprite), frames_per_second) {
  // Only this constructor takes additive_ from the record's info.
  additive_ = info_.additive();
}

void ParticleSystem::fire_at(float x, float y) {
  // Stopping without killing keeps the particles already in the air. Setting the previous and
  // current positions equal makes the first emissions start at the new point, not along a line
  // from the old one.
  stop(false);
  previous_x_ = x_ = x;
  previous_y_ = y_ = y;
  fire();
}

void ParticleSystem::fire() {
  age_ = info_.lifetime == kEndless ? kEndless : 0.0f;
  // The accumulator restarts, so the first fixed step comes a full step after firing.
  step_accumulator_ = 0;
}

void ParticleSystem::stop(bool kill_particles) {
  age_ = kStopped;
  if (kill_particles) count_ = 0;
}

void ParticleSystem::set_offset(float x, float y) {
  offset_x_ = x;
  offset_y_ = y;
}

void ParticleSystem::move_to(float x, float y, bool move_particles) {
  // There are three cases for the segment the next emissions spread over. Moving the particles
  // shifts them and the previous position by the same delta, so nothing trails; a stopped system
  // jumps without a segment; a running system spreads its next emissions from the old position to
  // the new one.
  if (move_particles) {
    const float dx = x - x_;
    const float dy = y - y_;
    for (int i = 0; i < count_; ++i) {
      particles_[size_t(i)].x += dx;
      particles_[size_t(i)].y += dy;
    }
    previous_x_ += dx;
    previous_y_ += dy;
  } else if (age_ == kStopped) {
    previous_x_ = x;
    previous_y_ = y;
  } else {
    previous_x_ = x_;
    previous_y_ = y_;
  }
  x_ = x;
  y_ = y;
}

void ParticleSystem::update(float dt) {
  if (step_ == 0) {
    step(dt);
    return;
  }
  step_accumulator_ += dt;
  if (!reached(step_accumulator_, step_)) return;
  // At most one step runs per call: with step_ 0.01 and dt 0.025, one step runs and the loop drops
  // the accumulator to 0.005, so extra whole steps are discarded rather than caught up.
  step(step_);
  while (reached(step_accumulator_, step_)) step_accumulator_ -= step_;
  // The tolerance can leave the accumulator slightly negative, so it is clamped to 0.
  step_accumulator_ = std::max(step_accumulator_, 0.0f);
}

void ParticleSystem::step(float dt) {
  // Only a non-negative age advances. When the age reaches lifetime, the system stops emitting but
  // its particles live on.
  if (age_ >= 0) {
    age_ += dt;
    if (reached(age_, info_.lifetime)) age_ = kStopped;
  }
  for (int i = 0; i < count_;) {
    Particle& p = particles_[size_t(i)];
    p.age += dt;
    if (reached(p.age, p.life)) {
      // The last particle takes this slot and i is not advanced, so the moved particle is aged in
      // this same step.
      p = particles_[size_t(--count_)];
      continue;
    }
    float rx = p.x - x_;
    float ry = p.y - y_;
    normalise(rx, ry);
    // (rx, ry) points from the emitter to the particle, and (-ry, rx) is perpendicular to it; that
    // is the direction of tangential acceleration.
    const float tx = -ry;
    const float ty = rx;
    p.velocity_x += (rx * p.radial_accel + tx * p.tangential_accel) * dt;
    p.velocity_y += (ry * p.radial_accel + ty * p.tangential_accel) * dt;
    p.velocity_y += p.gravity * dt;
    // Velocity is per step: it is added to the position without dt, while the accelerations are
    // scaled by dt.
    p.x += p.velocity_x;
    p.y += p.velocity_y;
    p.spin += p.spin_delta * dt;
    p.size += p.size_delta * dt;
    p.red += p.red_delta * dt;
    p.green += p.green_delta * dt;
    p.blue += p.blue_delta * dt;
    p.alpha += p.alpha_delta * dt;
    ++i;
  }
  if (age_ != kStopped) {
    // Fractional particles carry over. With emission 150 and dt 0.01, due is 1.5, so one particle
    // is emitted and 0.5 is kept; the next step gives 2.0 and emits two. The tolerance lets
    // 1.99999 count as 2.
    const float due = dt * float(info_.emission) + emission_residue_;
    const int n = int(due + kTolerance);
    emission_residue_ = std::max(due - float(n), 0.0f);
    emit(n);
  }
  if (bounds_tracked_) {
    bounds_.clear();
    for (int i = 0; i < count_; ++i)
      bounds_.extend(particles_[size_t(i)].x, particles_[size_t(i)].y);
  }
  // The next step's emissions spread from here, so their segment covers only the movement since
  // this step.
  previous_x_ = x_;
  previous_y_ = y_;
}

void ParticleSystem::emit(int n) {
  const ParticleSystemInfo& in = info_;
  // Particles beyond kMaxParticles are not emitted, and the residue for them has already been
  // spent.
  for (int k = 0; k < n && count_ < kMaxParticles; ++k) {
    Particle& p = particles_[size_t(count_++)];
    p.age = 0;
    p.life = random_float(in.particle_life_min, in.particle_life_max);
    const float f = random_float(0, 1);
    // Picks a random point on the segment from the previous to the current emitter position, then
    // adds up to 2 units of jitter each way.
    p.x = previous_x_ + (x_ - previous_x_) * f;
    p.y = previous_y_ + (y_ - previous_y_) * f;
    p.x += random_float(-2, 2);
    p.y += random_float(-2, 2);
    // Subtracting the quarter turn makes direction 0 give angle −pi/2, a velocity of (0, −speed);
    // the spread is centred on the direction.
    float angle =
        in.direction - std::numbers::pi_v<float> / 2 + random_float(0, in.spread) - in.spread / 2;
    // Relative emission adds the angle from the current toward the previous position and cancels
    // the quarter turn, so direction 0 shoots back along the emitter's path. An emitter that has
    // not moved adds atan2(0, 0) = 0, so direction 0 then points along +x.
    if (in.relative)
      angle += std::atan2(previous_y_ - y_, previous_x_ - x_) + std::numbers::pi_v<float> / 2;
    const float speed = random_float(in.speed_min, in.speed_max);
    p.velocity_x = std::cos(angle) * speed;
    p.velocity_y = std::sin(angle) * speed;
    p.gravity = random_float(in.gravity_min, in.gravity_max);
    p.radial_accel = random_float(in.radial_accel_min, in.radial_accel_max);
    p.tangential_accel = random_float(in.tangential_accel_min, in.tangential_accel_max);
    p.spin =
        random_float(in.spin_start, in.spin_start + (in.spin_end - in.spin_start) * in.spin_var);
    // Each start value is drawn between the start and a var fraction of the way to the end. Its
    // delta is chosen so the value reaches the end exactly when the particle's life ends; the same
    // holds for size and colour below.
    p.spin_delta = (in.spin_end - p.spin) / p.life;
    p.size =
        random_float(in.size_start, in.size_start + (in.size_end - in.size_start) * in.size_var);
    p.size_delta = (in.size_end - p.size) / p.life;
    const ParticleColor& a = in.color_start;
    const ParticleColor& b = in.color_end;
    p.red = random_float(a.red, a.red + (b.red - a.red) * in.color_var);
    p.green = random_float(a.green, a.green + (b.green - a.green) * in.color_var);
    p.blue = random_float(a.blue, a.blue + (b.blue - a.blue) * in.color_var);
    p.alpha = random_float(a.alpha, a.alpha + (b.alpha - a.alpha) * in.alpha_var);
    p.red_delta = (b.red - p.red) / p.life;
    p.green_delta = (b.green - p.green) / p.life;
    p.blue_delta = (b.blue - p.blue) / p.life;
    p.alpha_delta = (b.alpha - p.alpha) / p.life;
  }
}

void ParticleSystem::render(Lark::Graphics* g) {
  Lark::Image* sprite = info_.sprite;
  if (sprite == nullptr || count_ == 0) return;
  const int old_mode = g->GetDrawMode();
  // The draw mode is switched only between normal and additive; any other current mode is kept,
  // and the mode is restored afterwards.
  if (additive_ && old_mode == Lark::Graphics::DRAWMODE_NORMAL)
    g->SetDrawMode(Lark::Graphics::DRAWMODE_ADDITIVE);
  if (!additive_ && old_mode == Lark::Graphics::DRAWMODE_ADDITIVE)
    g->SetDrawMode(Lark::Graphics::DRAWMODE_NORMAL);
  const bool old_tint = g->GetTintImages();
  const Lark::Color old_color = g->GetColor();
  g->SetTintImages(true);
  const bool hardware = Lark::gAppBase != nullptr && Lark::gAppBase->IsHardwareDrawing();
  const float half = float(sprite->GetWidth()) / 2.0f;
  for (int i = 0; i < count_; ++i) {
    const Particle& p = particles_[size_t(i)];
    g->SetColor(Lark::Color(channel_byte(p.red), channel_byte(p.green), channel_byte(p.blue),
                            channel_byte(p.alpha)));
    const float x = p.x + offset_x_;
    const float y = p.y + offset_y_;
    // The hardware path rotates and scales the sprite at its float position. The software path
    // rotates about the sprite's centre, uses half the width for both axes, does not scale, and
    // skips particles whose corner falls outside int range.
    if (hardware) {
      Lark::Transform2D t;
      t.RotateRadians(p.spin * p.age);
      t.Scale(p.size, p.size);
      g->DrawImageWithTransformAtFloat(sprite, t, x, y);
    } else if (fits_int(x - half) && fits_int(y - half)) {
      g->DrawImageWithRotation(sprite, int(x - half), int(y - half), p.spin * p.age, int(half),
                               int(half));
    }
  }
  g->SetColor(old_color);
  g->SetTintImages(old_tint);
  g->SetDrawMode(old_mode);
}

ParticleManager::ParticleManager(float frames_per_second) : frames_per_second_(frames_per_second) {}

ParticleManager::~ParticleManager() = default;

void ParticleManager::update(float dt) {
  accumulator_ += dt;
  // After a long pause, at most one second's worth of steps runs; below one step, nothing happens.
  if (accumulator_ > 1.0f)
    accumulator_ = 1.0f;
  else if (!reached(accumulator_, kStep))
    return;
  while (reached(accumulator_, kStep)) {
    accumulator_ -= kStep;
    for (int i = 0; i < count_;) {
      ParticleSystem& system = *systems_[size_t(i)];
      system.update(kStep);
      // A system is dropped once it has stopped emitting and its last particle has died. remove_at
      // moves the last system into slot i, which is then examined without advancing i.
      if (system.age() == ParticleSystem::kStopped && system.particle_count() == 0) {
        remove_at(i);
        continue;
      }
      ++i;
    }
  }
  accumulator_ = std::max(accumulator_, 0.0f);
}

void ParticleManager::remove_at(int index) {
  // The removed system is destroyed here, so a pointer that spawn returned for it dangles;
  // is_alive lets a holder check first.
  systems_[size_t(index)].reset();
  --count_;
  if (index != count_) systems_[size_t(index)] = std::move(systems_[size_t(count_)]);
}

void ParticleManager::render(Lark::Graphics* g) {
  for (int i = 0; i < count_; ++i) systems_[size_t(i)]->render(g);
}

ParticleSystem* ParticleManager::spawn(Lark::Image* sprite, ParticleSystemInfo info, float x,
                                       float y) {
  // Returns null when all kMaxParticleSystems slots are in use. The system stays owned by the
  // manager, and update may remove it once it has finished.
  if (count_ >= kMaxParticleSystems) return nullptr;
  // Additivity is read from the info before the sprite is set, and the new system takes the
  // manager's current offset.
  const bool additive = info.additive();
  info.sprite = sprite;
  auto system = std::make_unique<ParticleSystem>(info, frames_per_second_);
  system->set_additive(additive);
  system->fire_at(x, y);
  system->set_offset(offset_x_, offset_y_);
  systems_[size_t(count_++)] = std::move(system);
  return systems_[size_t(count_ - 1)].get();
}

bool ParticleManager::is_alive(const ParticleSystem* system) const {
  for (int i = 0; i < count_; ++i)
    if (systems_[size_t(i)].get() == system) return true;
  return false;
}

void ParticleManager::transpose(float dx, float dy) {
  // The offset replaces the previous one rather than adding to it and reaches every live system;
  // spawn gives it to systems created later.
  offset_x_ = dx;
  offset_y_ = dy;
  for (int i = 0; i < count_; ++i) systems_[size_t(i)]->set_offset(dx, dy);
}

// Does nothing for a system that is not in the array.
void ParticleManager::kill(ParticleSystem* system) {
  for (int i = 0; i < count_; ++i) {
    if (systems_[size_t(i)].get() == system) {
      remove_at(i);
      return;
    }
  }
}

void ParticleManager::kill_all() {
  for (int i = 0; i < count_; ++i) systems_[size_t(i)].reset();
  count_ = 0;
}

}  // namespace vorna::tindra
