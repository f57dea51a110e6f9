#pragma once
// Tracks of keys: an animated value as pairs of a time in seconds and a value.
//
// LinearInterpolator blends between the two keys around a time; DiscreteInterpolator holds the
// value of the last key reached. Before the first key both give the first key's value, after
// the last key the last key's value. A track without keys gives the value type's zero (an
// empty text).
//
// Records (all little-endian):
//
//     linear      int32 marker 0xFFFFFF01 (0xFFFFFF00 and no marker are read too), float32
//                 start time, float32 end time, int32 count, the keys
//     discrete    one lead byte (written 0, ignored), float32 start time, float32 end time,
//                 int32 count, the keys
//
// A key is its value (float32, int32, 3 or 4 float32, or a string record) followed by its
// float32 time. Keys are kept in time order, one per time: of keys with the same time the one
// stored first stays. A key whose time is not a number fails the stream. The start and end
// times are kept as stored; the controllers read them to set their ranges.
#include <cmath>
#include <iterator>
#include <limits>
#include <set>
#include <string>

#include "vorna/g/Record.h"
#include "vorna/math/Matrix4.h"
#include "vorna/math/Quaternion.h"
#include "vorna/math/Vector3.h"
#include "vorna/stream.h"
#include "vorna/stream_operators.h"
#include "vorna/tindra/a3d/ClassNames.h"
#include "vorna/tindra/a3d/RgbaF.h"

namespace vorna::g {

template <class T>
struct KeyOf {
  using value_type = T;  // NOLINT(readability-identifier-naming): the standard's name

  KeyOf() = default;
  KeyOf(const T& v, float t) : value(v), time(t) {}

  T value{};
  float time = 0;
};

template <class T>
struct LinearKey : KeyOf<T> {
  using KeyOf<T>::KeyOf;
};
struct LinearFloatKey : KeyOf<float> {
  using KeyOf<float>::KeyOf;
};
template <class T>
struct DiscreteKey : KeyOf<T> {
  using KeyOf<T>::KeyOf;
};
struct DiscreteFloatKey : KeyOf<float> {
  using KeyOf<float>::KeyOf;
};

// Orders keys by time; also compares a key with a bare time.
struct KeyTimeLess {
  // NOLINTNEXTLINE(readability-identifier-naming): the standard's name
  using is_transparent = void;
  template <class A, class B>
  bool operator()(const A& a, const B& b) const {
    return time_of(a) < time_of(b);
  }
  static float time_of(float t) { return t; }
  template <class T>
  static float time_of(const KeyOf<T>& k) {
    return k.time;
  }
};

// The linear blend of two values at fraction f, in single precision.
inline float blend(float a, float b, float f) { return a + (b - a) * f; }
inline math::Vector3<float> blend(const math::Vector3<float>& a, const math::Vector3<float>& b,
                                  float f) {
  return math::Vector3<float>(blend(a.x, b.x, f), blend(a.y, b.y, f), blend(a.z, b.z, f));
}
inline tindra::a3d::RgbaF blend(const tindra::a3d::RgbaF& a, const tindra::a3d::RgbaF& b, float f) {
  return tindra::a3d::RgbaF(blend(a.red, b.red, f), blend(a.green, b.green, f),
                            blend(a.blue, b.blue, f), blend(a.alpha, b.alpha, f));
}
inline math::Quaternion<float> blend(const math::Quaternion<float>& a,
                                     const math::Quaternion<float>& b, float f) {
  return math::slerp(a, b, f);
}

// What the two track kinds share: the times, the keys and their reading.
template <class K>
class TrackBase : public io::Object {
 public:
  using Key = K;
  using Value = typename K::value_type;
  using Keys = std::set<K, KeyTimeLess>;

  float start_time() const { return start_time_; }
  float end_time() const { return end_time_; }
  int key_count() const { return int(keys_.size()); }
  const Keys& keys() const { return keys_; }

  // Adds a key unless one with its time is there already; true when it was added.
  bool add_key(const Value& value, float time) { return keys_.insert(K(value, time)).second; }
  void set_times(float start, float end) {
    start_time_ = start;
    end_time_ = end;
  }

  // The keys around t: the key at or before t and the one after it. Before the first key the
  // lower is the first key and there is no upper; after the last, the lower is the last key.
  // Both are null for a track without keys.
  struct Around {
    const K* lower = nullptr;
    const K* upper = nullptr;
  };
  Around around(float t) const {
    if (keys_.empty()) return {};
    const auto next = keys_.upper_bound(t);
    if (next == keys_.begin()) return {&*next, nullptr};
    if (next == keys_.end()) return {&*std::prev(next), nullptr};
    return {&*std::prev(next), &*next};
  }

 protected:
  // Reads start, end, count and keys; stops at the first failure.
  void read_body(io::IStream& in) {
    in >> start_time_ >> end_time_;
    int count = 0;
    if (!in.read_int(count) || !in.check_count(count, io::wire_size_of<Value> + 4)) return;
    for (int i = 0; i < count; ++i) {
      K key;
      in >> key.value >> key.time;
      if (!in.ok()) return;
      if (std::isnan(key.time)) {
        fail_record(in, "Key time is not a number.");
        return;
      }
      keys_.insert(key);
    }
  }
  void write_body(io::OStream& out) const {
    out << start_time_ << end_time_ << int(keys_.size());
    for (const K& key : keys_) {
      out << key.value << key.time;
      if (!out.ok()) return;
    }
  }

  float start_time_ = std::numeric_limits<float>::max();
  float end_time_ = std::numeric_limits<float>::min();
  Keys keys_;
};

template <class K>
class LinearInterpolator : public TrackBase<K> {
 public:
  using typename TrackBase<K>::Value;

  // The value at t: the blend of the keys around t.
  Value value(float t) const {
    const typename TrackBase<K>::Around a = this->around(t);
    if (!a.lower) return Value{};
    if (!a.upper) return a.lower->value;
    const float f = (t - a.lower->time) / (a.upper->time - a.lower->time);
    return blend(a.lower->value, a.upper->value, f);
  }

  typename TrackBase<K>::Around keys_around(float t) const { return this->around(t); }

  void save(io::OStream& out) const override {
    out << kMarker1;
    this->write_body(out);
  }
  void load(io::IStream& in) override {
    int marker = 0;
    if (!in.read_int(marker)) return;
    if (marker != kMarker0 && marker != kMarker1) step_back(in, 4);
    this->read_body(in);
  }
};

template <class K>
class DiscreteInterpolator : public TrackBase<K> {
 public:
  using typename TrackBase<K>::Value;

  // The value of the last key at or before t (the first key's before it).
  Value value(float t) const {
    const typename TrackBase<K>::Around a = this->around(t);
    return a.lower ? a.lower->value : Value{};
  }

  void save(io::OStream& out) const override {
    out.write_raw("", 1);
    this->write_body(out);
  }
  void load(io::IStream& in) override {
    char lead = 0;
    if (!in.read_raw(&lead, 1)) return;
    this->read_body(in);
  }
};

}  // namespace vorna::g
