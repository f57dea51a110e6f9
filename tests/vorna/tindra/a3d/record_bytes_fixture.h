#pragma once
// Builds the bytes of animation records field by field, the way the record tables lay them
// out, on top of the stream tests' byte builder. Object records carry their keys and factory
// references as a current (sized) stream numbers them.
#include <bit>
#include <cstdint>
#include <limits>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "vorna/stream_bytes_fixture.h"

namespace anim_test {

using stream_test::Bytes;

class Record {
 public:
  Record& i32(int64_t v) {
    b.i32(v);
    return *this;
  }
  Record& u8(int v) {
    b.u8(v);
    return *this;
  }
  Record& u16(int v) {
    b.u8(v & 0xFF).u8((v >> 8) & 0xFF);
    return *this;
  }
  Record& f32(float v) {
    b.i32(std::bit_cast<uint32_t>(v));
    return *this;
  }
  Record& floats(std::initializer_list<float> values) {
    for (float v : values) f32(v);
    return *this;
  }
  Record& text(const std::string& t) {
    b.text(t);
    return *this;
  }
  Record& header() {
    b.header();
    return *this;
  }

  // The controller record: marker 0xFF02 with every field.
  Record& controller(bool enabled = true, bool finished = false, int mode = 1, float start = 0,
                     float end = std::numeric_limits<float>::infinity(), float offset = 0,
                     float speed = 1) {
    return u16(0xFF02).u8(enabled).u8(finished).i32(0).i32(mode).floats(
        {start, end, offset, speed});
  }

  // An object record: a new key with the class's factory reference, the body length and the
  // body that fn writes. Answers the key.
  template <class F>
  uint32_t object(const std::string& name, F fn) {
    const uint32_t key = next_key_++;
    b.head(key);
    return body(name, fn), key;
  }
  // An unshared object record (key 1): what a controller list holds.
  template <class F>
  void unshared(const std::string& name, F fn) {
    b.head(1);
    body(name, fn);
  }
  // A pointer record: the object, then its count block.
  template <class F>
  std::pair<uint32_t, uint32_t> ptr(const std::string& name, F fn) {
    const uint32_t key = object(name, fn);
    const uint32_t block = next_key_++;
    b.head(block);
    factory("long");
    b.i32(4).i32(0);
    return {key, block};
  }
  // A pointer to an object written before.
  Record& ref(std::pair<uint32_t, uint32_t> keys) {
    b.head(keys.first).head(keys.second);
    return *this;
  }
  Record& null_ptr() {
    b.head(0).head(0);
    return *this;
  }

  // A linear track record in the 0xFFFFFF01 form (marker as given; none for 0).
  Record& linear(uint32_t marker, float start, float end,
                 const std::vector<std::pair<float, float>>& float_keys) {
    if (marker) i32(marker);
    floats({start, end}).i32(int64_t(float_keys.size()));
    for (auto [value, time] : float_keys) floats({value, time});
    return *this;
  }
  Record& discrete(int lead, float start, float end,
                   const std::vector<std::pair<float, float>>& float_keys) {
    u8(lead).floats({start, end}).i32(int64_t(float_keys.size()));
    for (auto [value, time] : float_keys) floats({value, time});
    return *this;
  }

  std::string str() const { return b.str(); }
  size_t size() const { return b.size(); }

  Bytes b;

 private:
  void factory(const std::string& name) {
    const auto it = ids_.find(name);
    if (it != ids_.end()) {
      b.i32(it->second);
      return;
    }
    const int id = int(ids_.size()) + 1;
    ids_[name] = id;
    b.new_factory(name);
  }
  template <class F>
  void body(const std::string& name, F fn) {
    factory(name);
    Bytes outer = std::move(b);
    b = Bytes();
    fn(*this);
    Bytes inner = std::move(b);
    b = std::move(outer);
    b.i32(int64_t(inner.size())).append(inner);
  }

  uint32_t next_key_ = 2;
  std::map<std::string, int> ids_;
};

}  // namespace anim_test
