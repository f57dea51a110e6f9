/*
 * Drives one placed instance of a shared animation. update advances the clock and starts or stops
 * sounds whose times fall in the span just passed. render pushes the texture overrides into the
 * animation before drawing it at this clock, and get_transformation walks the parent chain through
 * node_matrix. The playing list pairs weak references to the animation's sound entries with their
 * handles: update prunes and extends it, and the destructor fades out whatever remains.
 */
#include "vorna/tindra/a3d/AnimationRender.h"

#include <algorithm>
#include <cmath>

#include "vorna/Profiler.h"
#include "vorna/Random.h"
#include "vorna/tindra/a3d/Sounds.h"

namespace vorna::tindra::a3d {
namespace {

// One rate for every fade in and every fade out this file starts.
constexpr float kFadeSpeed = 0.008f;

struct Window {
  float from;
  float to;
  // Half-open, so a start time equal to a window's end fires on the next update, not twice.
  bool holds(float t) const { return from <= t && t < to; }
};

}  // namespace

AnimationRender::~AnimationRender() { stop_all_sounds(); }

void AnimationRender::stop_all_sounds() {
  if (SoundService* sounds = sound_service())
    for (const auto& entry : playing) sounds->fade_out_sound(entry.second, true, kFadeSpeed);
  playing.clear();
}

void AnimationRender::update(float dt) {
  ProfileScope scope("AnimationRender::update()");
  const float old_time = time;
  const float new_time = old_time + dt;
  time = new_time;
  if (!animation) return;
  Window a{old_time, new_time};
  Window b{old_time, new_time};
  if (animation->loop) {
    // A play length of 0 has nothing to wrap around.
    const float length = animation->play_time();
    // The windows are wrapped only once the clock has passed one length. With length 2, old 1.5
    // and dt 1, a is [1.5, 2.5) and b is [-0.5, 0.5), so times just before the end and just after
    // the start both fire.
    if (length > 0 && length < new_time) {
      const float o = std::fmod(old_time, length);
      const float n = std::fmod(new_time, length);
      a = {o, o + dt};
      b = {n - dt, n};
    }
  }
  SoundService* sounds = sound_service();

  // Entries whose sound has ended no longer need remembering, unless they loop.
  if (sounds) {
    playing.erase(std::remove_if(playing.begin(), playing.end(),
                                 [sounds](const auto& entry) {
                                   const auto info = entry.first.lock();
                                   // Entries whose weak pointer has expired stay. Looping entries
                                   // also stay, so the duplicate check below can still find them.
                                   return info && !info->loop && !sounds->is_playing(entry.second);
                                 }),
                  playing.end());
  }

  for (const auto& s : animation->sounds) {
    if (!a.holds(s->start_time) && !b.holds(s->start_time)) continue;
    const bool already = std::any_of(playing.begin(), playing.end(), [&s](const auto& entry) {
      const auto info = entry.first.lock();
      // Only a looping sound that is still listed is skipped; a one-shot may start again on each
      // pass of a loop.
      return info && info->name == s->name && info->start_time == s->start_time && info->loop;
    });
    if (already || s->variants.empty()) continue;
    const int id = s->variants[size_t(vorna::rand()) % s->variants.size()];
    // One variant is picked at random for each start. Without a sound service the handle is 0, but
    // the entry is still recorded.
    const int handle = sounds ? sounds->play_sound_id(id, s->loop) : 0;
    if (s->fade_in && sounds) sounds->fade_in_sound(handle, kFadeSpeed);
    playing.emplace_back(s, handle);
  }
  if (!sounds) return;
  for (const auto& entry : playing) {
    const auto info = entry.first.lock();
    // A stop time of 0 means the sound has no stop.
    if (!info || info->stop_time == 0) continue;
    if (a.holds(info->stop_time) || b.holds(info->stop_time)) sounds->stop_sound(entry.second);
  }
}

void AnimationRender::render(Lark::Graphics& g) {
  if (!animation) return;
  for (const auto& [name, image] : texture_replacements) animation->set_texture(name, image);
  animation->render(g, get_transformation(), time, colour, mode_override, filter);
}

math::Matrix4 node_matrix(Animation& animation, const std::string& name, float t) {
  const auto found = animation.nodes.find(name);
  if (found == animation.nodes.end()) return math::Matrix4();
  g::TransformationController& node = found->second;
  math::Matrix4 m = math::multiply(node.pivot, node.matrix_at(node.local_time(t)));
  m.scale_columns(1, -1, 1, 1);
  if (animation.current_camera) m.post_multiply(animation.current_camera->view);
  return m;
}

math::Matrix4 AnimationRender::get_transformation() const {
  ProfileScope scope("AnimationRender::get_transformation");
  math::Matrix4 m = math::make_scaling(math::Vector4(mirrored ? -scale : scale, scale, scale, 1));
  m.translate(math::Vector3<float>(x, y, 0));
  std::string name = node_name;
  for (const AnimationRender* p = parent; p; p = p->parent) {
    if (p->animation) m.post_multiply(node_matrix(*p->animation, name, p->time));
    m.post_multiply(math::make_scaling(math::Vector4(p->scale, p->scale, p->scale, 1)));
    m.translate(math::Vector3<float>(p->x, p->y, 0));
    name = p->node_name;
  }
  return m;
}

uint32_t AnimationRender::get_pixel(int px, int py) const {
  if (!animation) return 0;
  const float fx = mirrored ? -float(px) : float(px);
  return animation->get_pixel(fx, float(py), time, true, 1.0f);
}

}  // namespace vorna::tindra::a3d
