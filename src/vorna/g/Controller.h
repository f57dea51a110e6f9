#pragma once
// Controllers and the scene objects that carry them.
//
// A controller maps the animation time to its own time (speed, offset, a range that clamps,
// loops or ping-pongs), asks its tracks for values there and applies them to its target, the
// controlled object whose list holds it. Controller record (every controller's begins with it):
//
//     uint16 marker 0xFF02, uint8 enabled, uint8 finished, int32 target reference (0, an empty
//     object reference), int32 mode, float32 start, end, offset, speed
//
// Older forms: 0xFF01 has no finished byte; 0xFF00 is an int32 enabled and the reference
// only; a first word below 0xFF00 is the 0xFF00 form without its marker; markers above 0xFF02
// read as 0xFF02.
//
// A controlled object's list record is an int32 count and one object record per controller,
// under the controller's own class name. Every controller read gets a count of its own.
#include <cstdint>
#include <limits>
#include <vector>

#include "vorna/Ptr.h"
#include "vorna/g/Interpolator.h"
#include "vorna/math/Matrix4.h"
#include "vorna/math/Quaternion.h"
#include "vorna/math/Vector3.h"
#include "vorna/stream.h"
#include "vorna/stream_ptr.h"

namespace vorna::g {

class ControlledObj;

class Controller : public io::Object {
 public:
  void save(io::OStream& out) const override;
  void load(io::IStream& in) override;
  // Advances the controller to the animation time t.
  virtual void update(float t) = 0;
  // Whether the controller drives something beyond its target; no controller does.
  virtual bool drives_more() const { return false; }

  // The controller's time for the animation time t, which also becomes current_time. A
  // disabled controller answers current_time unchanged.
  float local_time(float t);

  // The object acted on, set by the owning list; never stored.
  ControlledObj* target = nullptr;
  bool enabled = true;
  // The owning list drops a finished controller at its next update.
  bool finished = false;
  // 0 clamps to the range, 1 loops over it, anything else ping-pongs.
  int mode = 1;
  float start_time = 0;
  // +infinity: no end; the range then only clamps from below.
  float end_time = std::numeric_limits<float>::infinity();
  float time_offset = 0;
  float speed = 1;
  float current_time = 0;
};

// The list of controllers of a scene object.
class ControlledObjMixin {
 public:
  virtual ~ControlledObjMixin() = default;
  // Removes the first entry holding the controller; nothing when none does.
  virtual void remove_controller(const Controller* controller);

  const std::vector<Ptr<Controller>>& controllers() const { return controllers_; }

 protected:
  void read_controllers(io::IStream& in);
  void write_controllers(io::OStream& out) const;

  std::vector<Ptr<Controller>> controllers_;
};

class ControlledObj : public io::Object, public ControlledObjMixin {
 public:
  // The controller list record.
  void save(io::OStream& out) const override;
  void load(io::IStream& in) override;
  // Makes this object the controller's target and appends it to the list.
  virtual void add_controller(const Ptr<Controller>& controller);
  // Updates the list in order: empty entries are skipped, finished controllers leave the list,
  // the others get this object as target and are updated with t.
  virtual void update(float t);
};

// A controller of one value of type T from a linear track, or a fixed value without one.
//
// Record: the controller record, a lead byte (0, ignored), the track as a shared pointer, the
// default value. After reading, the range is the track's span (0 to 0 without a track).
template <class T>
class LinearController : public Controller {
 public:
  using Track = LinearInterpolator<LinearKey<T>>;

  void update(float t) override {
    if (!enabled) return;
    const float u = local_time(t);
    apply(interpolator ? interpolator->value(u) : default_value);
  }
  virtual void apply(T value) = 0;

  void save(io::OStream& out) const override {
    Controller::save(out);
    out.write_raw("", 1);
    out << interpolator << default_value;
  }
  void load(io::IStream& in) override {
    Controller::load(in);
    char lead = 0;
    in.read_raw(&lead, 1);
    in >> interpolator >> default_value;
    float s = std::numeric_limits<float>::max();
    float e = 0;
    if (interpolator) {
      if (interpolator->start_time() < s) s = interpolator->start_time();
      if (interpolator->end_time() > e) e = interpolator->end_time();
    }
    start_time = s;
    end_time = e;
  }

  Ptr<Track> interpolator;
  T default_value{};
};

// A linear controller that calls one setter of its target, which must be a C; a target of
// another class is left alone.
template <class C, class T, void (C::*Setter)(T)>
class MethodLinearController final : public LinearController<T> {
 public:
  void apply(T value) override {
    if (C* object = dynamic_cast<C*>(this->target)) (object->*Setter)(value);
  }
};

// What the two transformation controllers share: the tracks of translation, rotation and
// scale with the values used without them, the pivot, and the matrix of the last update.
template <class Vector3Track, class QuaternionTrack, bool kTrailingPivot>
class TransformationBase : public Controller {
 public:
  void update(float t) override {
    if (enabled) matrix = matrix_at(local_time(t));
  }

  // pivot⁻¹ × S × R × T at controller time u (× pivot for the discrete kind). R comes from the
  // conjugate of the rotation, so a rotation q turns row vectors the opposite way to
  // rotation_from_quaternion(q). A track's rotation is normalised; the base rotation is not.
  math::Matrix4 matrix_at(float u) const {
    const math::Vector3<float> p = translation ? translation->value(u) : base_translation;
    math::Quaternion<float> q = base_rotation;
    if (rotation) {
      q = rotation->value(u);
      q.normalize();
    }
    const math::Vector3<float> s = scale ? scale->value(u) : base_scale;
    math::Matrix4 m;
    m.post_multiply(pivot_inverse);
    m.scale(math::Vector4(s.x, s.y, s.z, 1));
    m.multiply_3x3(math::rotation_from_quaternion(q.conjugate()));
    m.translate(p);
    if constexpr (kTrailingPivot) m.post_multiply(pivot);
    return m;
  }

  void set_translation(const math::Vector3<float>& v) { base_translation = v; }
  void set_rotation(const math::Quaternion<float>& q) { base_rotation = q; }
  void set_scale(const math::Vector3<float>& v) { base_scale = v; }
  void set_pivot(const math::Matrix4& m) {
    pivot = m;
    pivot_inverse = math::inverse(m);
  }

  Ptr<Vector3Track> translation;
  Ptr<QuaternionTrack> rotation;
  Ptr<Vector3Track> scale;
  math::Vector3<float> base_translation;
  math::Quaternion<float> base_rotation;
  math::Vector3<float> base_scale{1, 1, 1};
  math::Matrix4 matrix;
  math::Matrix4 pivot;
  math::Matrix4 pivot_inverse;

 protected:
  void write_bases(io::OStream& out) const {
    out << base_translation << base_rotation << base_scale << pivot;
  }
  void read_bases(io::IStream& in) {
    in >> base_translation >> base_rotation >> base_scale >> pivot;
    pivot_inverse = math::inverse(pivot);
    float s = 100000.0f;
    float e = 0;
    auto span = [&s, &e](const auto& track) {
      if (!track) return;
      if (track->start_time() < s) s = track->start_time();
      if (track->end_time() > e) e = track->end_time();
    };
    span(translation);
    span(rotation);
    span(scale);
    start_time = s;
    end_time = e;
  }
};

// Record: the controller record; int32 marker 0xFFFFFF02 (0xFFFFFF00, 0xFFFFFF01 and no marker
// are read too); the translation, rotation and scale tracks as shared pointers; in the
// 0xFFFFFF01 form three discrete tracks more, read and dropped; base translation (3 float32),
// base rotation (x, y, z, w), base scale, pivot (16 float32 row by row).
class TransformationController final
    : public TransformationBase<LinearInterpolator<LinearKey<math::Vector3<float>>>,
                                LinearInterpolator<LinearKey<math::Quaternion<float>>>, false> {
 public:
  void save(io::OStream& out) const override;
  void load(io::IStream& in) override;
};

// Record: the controller record; an int32 (0, ignored); the three discrete tracks; the bases
// and the pivot as above.
class DiscreteTransformationController final
    : public TransformationBase<DiscreteInterpolator<DiscreteKey<math::Vector3<float>>>,
                                DiscreteInterpolator<DiscreteKey<math::Quaternion<float>>>, true> {
 public:
  void save(io::OStream& out) const override;
  void load(io::IStream& in) override;
};

// Hands a pointer that a reader drops to the stream, so that later records of the stream
// that refer to its object still find it alive.
void keep_for_stream(io::IStream& in, const Ptr<io::Object>& pointer);

}  // namespace vorna::g
