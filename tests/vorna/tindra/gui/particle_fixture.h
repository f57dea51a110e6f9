#pragma once
// Particle descriptions for the tests: a record by named fields and its 128 bytes as a ".psi"
// file holds them (the speed and acceleration fields 100 times larger, little-endian).
#include <bit>
#include <cstdint>
#include <string>

#include "vorna/tindra/gui/ParticleSystem.h"

namespace vorna::tindra::testing {

inline std::string psi_bytes(const ParticleSystemInfo& info) {
  std::string out;
  auto word = [&out](uint32_t w) {
    for (int i = 0; i < 4; ++i) out += char((w >> (8 * i)) & 0xFF);
  };
  auto number = [&word](float f) { word(std::bit_cast<uint32_t>(f)); };
  word(info.blend);
  word(uint32_t(info.emission));
  for (float f :
       {info.lifetime, info.particle_life_min, info.particle_life_max, info.direction, info.spread})
    number(f);
  word(info.relative ? 1u : 0u);
  for (float f :
       {info.speed_min, info.speed_max, info.gravity_min, info.gravity_max, info.radial_accel_min,
        info.radial_accel_max, info.tangential_accel_min, info.tangential_accel_max})
    number(f * 100.0f);
  for (float f : {info.size_start, info.size_end, info.size_var, info.spin_start, info.spin_end,
                  info.spin_var})
    number(f);
  for (const ParticleColor& c : {info.color_start, info.color_end})
    for (float f : {c.red, c.green, c.blue, c.alpha}) number(f);
  number(info.color_var);
  number(info.alpha_var);
  return out;
}

// A sparkle: 40 particles a second for 0.5 s, each living 0.3 to 0.6 s, thrown upwards within a
// quarter turn at 60 to 120 pixels a second, falling, shrinking and fading from yellow to red.
inline ParticleSystemInfo sparkle_info() {
  ParticleSystemInfo info;
  info.blend = 1u << 17;  // normal drawing
  info.emission = 40;
  info.lifetime = 0.5f;
  info.particle_life_min = 0.3f;
  info.particle_life_max = 0.6f;
  info.direction = 0.0f;
  info.spread = 1.5f;
  info.speed_min = 0.6f;
  info.speed_max = 1.2f;
  info.gravity_min = 2.0f;
  info.gravity_max = 3.0f;
  info.size_start = 1.0f;
  info.size_end = 0.5f;
  info.spin_start = 1.0f;
  info.spin_end = 2.0f;
  info.color_start = {1.0f, 0.9f, 0.2f, 1.0f};
  info.color_end = {1.0f, 0.1f, 0.0f, 0.0f};
  info.color_var = 0.5f;
  info.alpha_var = 0.25f;
  return info;
}

}  // namespace vorna::tindra::testing
