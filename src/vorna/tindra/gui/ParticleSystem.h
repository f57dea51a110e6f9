#pragma once
// Particle effects. A ".psi" file describes one emitter in 128 little-endian bytes (no header):
//
//   0 uint32 blend word: bit 17 clear = additive drawing   64 float size at birth
//   4 int32  particles emitted per second                  68 float size at death
//   8 float  system lifetime, seconds (-1 endless)         72 float size variation 0..1
//  12 float  particle life minimum, seconds                76 float spin at birth, rad/s
//  16 float  particle life maximum                         80 float spin at death
//  20 float  direction, radians                            84 float spin variation 0..1
//  24 float  spread, radians                               88 4 floats colour at birth (r g b a)
//  28 byte   relative: the direction follows the movement 104 4 floats colour at death
//  32..63    8 floats speed, gravity, radial and          120 float colour variation 0..1
//            tangential acceleration (min, max each),     124 float alpha variation 0..1
//            stored 100 times larger than used
//
// A ParticleManager runs up to 100 systems in fixed steps of 0.01 s; each system emits, moves,
// ages and draws up to 500 particles with one sprite. No memory is allocated while they run.
#include <array>
#include <cstdint>
#include <memory>
#include <string>

namespace Lark {
class Graphics;
class Image;
}  // namespace Lark

namespace vorna::tindra {

struct ParticleColor {
  float red = 0;
  float green = 0;
  float blue = 0;
  float alpha = 0;
};

// The emitter description, field by field; the sprite is set when a system is spawned.
struct ParticleSystemInfo {
  Lark::Image* sprite = nullptr;
  uint32_t blend = 0;
  int emission = 0;
  float lifetime = 0;
  float particle_life_min = 0;
  float particle_life_max = 0;
  float direction = 0;
  float spread = 0;
  bool relative = false;
  float speed_min = 0;
  float speed_max = 0;
  float gravity_min = 0;
  float gravity_max = 0;
  float radial_accel_min = 0;
  float radial_accel_max = 0;
  float tangential_accel_min = 0;
  float tangential_accel_max = 0;
  float size_start = 0;
  float size_end = 0;
  float size_var = 0;
  float spin_start = 0;
  float spin_end = 0;
  float spin_var = 0;
  ParticleColor color_start;
  ParticleColor color_end;
  float color_var = 0;
  float alpha_var = 0;

  // Bit 17 of the blend word clear.
  bool additive() const { return (blend & (1u << 17)) == 0; }
};

inline constexpr size_t kParticleInfoSize = 128;
inline constexpr int kMaxParticles = 500;
inline constexpr int kMaxParticleSystems = 100;

// Reads the 128 bytes of a ".psi" file into the record, the eight speed and acceleration fields
// divided by 100. False (and the record untouched) when a number is not finite.
bool read_particle_info(ParticleSystemInfo& info, const uint8_t (&bytes)[kParticleInfoSize]);
// Clears both colours, then reads the file (the archives first, then the disk). A missing,
// short or damaged file is logged and leaves the rest of the record untouched: its particles
// draw transparent.
bool load_particle_info(ParticleSystemInfo& info, const std::string& path);
// load_particle_info, then the sprite goes into the record (also when the file failed).
bool load_particle_info_with_sprite(ParticleSystemInfo& info, const std::string& path,
                                    Lark::Image* sprite);

// min + (max - min) * (rand() / 32767) with the game's 15-bit generator.
float random_float(float min, float max);
int random_int(int min, int max);

struct Particle {
  float x, y;
  float velocity_x, velocity_y;
  float gravity;
  float radial_accel;
  float tangential_accel;
  float spin, spin_delta;
  float size, size_delta;
  float red, green, blue, alpha;
  float red_delta, green_delta, blue_delta, alpha_delta;
  float age;
  float life;
};

// The box around particles: x1 <= x < x2, y1 <= y < y2. The first point of an empty box sets
// both corners.
struct ParticleBounds {
  float x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  bool empty = true;

  void clear() { *this = ParticleBounds(); }
  void extend(float x, float y);
  bool contains(float x, float y) const;
  // Strictly: the centres are nearer than half the summed sizes on both axes.
  bool intersects(const ParticleBounds& other) const;
  bool operator==(const ParticleBounds&) const = default;
};

class ParticleSystem {
 public:
  // Stopped; `frames_per_second` 0 steps with every update.
  ParticleSystem(const ParticleSystemInfo& info, float frames_per_second);
  // The description read from a ".psi" file (load_particle_info_with_sprite), drawn additive
  // or normal as its blend word says.
  ParticleSystem(const std::string& path, Lark::Image* sprite, float frames_per_second);

  // Steps at the system's own rate (at most one step per call), or by dt at rate 0.
  void update(float dt);
  // One step of dt seconds: ages the system, moves and ages the particles, emits new ones.
  void step(float dt);
  void render(Lark::Graphics* g);
  // Starts emitting at (x, y).
  void fire_at(float x, float y);
  void fire();
  // Stops emitting; with kill_particles the particles go too.
  void stop(bool kill_particles);
  bool is_running() const { return age_ != kStopped; }
  // With move_particles the whole cloud moves along; without, new particles spread along the way.
  void move_to(float x, float y, bool move_particles);
  void set_offset(float x, float y);
  void set_additive(bool additive) { additive_ = additive; }
  bool is_additive() const { return additive_; }

  int particle_count() const { return count_; }
  const Particle& particle(int index) const { return particles_[size_t(index)]; }
  float age() const { return age_; }
  const ParticleSystemInfo& info() const { return info_; }
  // While tracked, each step makes the box anew around the live particles; off at start.
  void set_bounding_box_tracked(bool tracked) { bounds_tracked_ = tracked; }
  bool is_bounding_box_tracked() const { return bounds_tracked_; }
  const ParticleBounds& bounding_box() const { return bounds_; }

  static constexpr float kStopped = -2;
  static constexpr float kEndless = -1;

 private:
  void emit(int count);

  ParticleSystemInfo info_;
  bool additive_ = false;
  float step_;
  float step_accumulator_ = 0;
  float age_ = kStopped;
  float emission_residue_ = 0;
  float previous_x_ = 0, previous_y_ = 0;
  float x_ = 0, y_ = 0;
  float offset_x_ = 0, offset_y_ = 0;
  int count_ = 0;
  ParticleBounds bounds_;
  bool bounds_tracked_ = false;
  std::array<Particle, kMaxParticles> particles_{};
};

class ParticleManager {
 public:
  // The rate handed to new systems; 0 steps them with every step of the manager.
  explicit ParticleManager(float frames_per_second);
  ~ParticleManager();
  ParticleManager(const ParticleManager&) = delete;
  ParticleManager& operator=(const ParticleManager&) = delete;

  // Runs whole steps of 0.01 s (at most 100 per call; less than a step waits for the next call)
  // and deletes the systems that stopped and have no particles left.
  void update(float dt);
  void render(Lark::Graphics* g);
  // A new system fired at (x, y); null when 100 systems run.
  ParticleSystem* spawn(Lark::Image* sprite, ParticleSystemInfo info, float x, float y);
  bool is_active() const { return count_ > 0; }
  bool is_alive(const ParticleSystem* system) const;
  int system_count() const { return count_; }
  // Moves the manager and every system by setting their drawing offset.
  void transpose(float dx, float dy);
  void kill(ParticleSystem* system);
  void kill_all();

  static constexpr float kStep = 0.01f;

 private:
  // Deletes the system and moves the last one into its slot.
  void remove_at(int index);

  float accumulator_ = 0;
  float frames_per_second_;
  int count_ = 0;
  float offset_x_ = 0, offset_y_ = 0;
  std::array<std::unique_ptr<ParticleSystem>, kMaxParticleSystems> systems_;
};

}  // namespace vorna::tindra
