#pragma once
// Builds expected stream bytes by hand, in the stream's own terms, and runs streams over
// memory.
#include <cstdint>
#include <cstring>
#include <memory>
#include <sstream>
#include <string>

#include "support/platform/TempDir.h"
#include "vorna/stream.h"

namespace stream_test {

class Bytes {
 public:
  Bytes& i32(int64_t v) {
    const uint32_t u = uint32_t(v);
    for (int i = 0; i < 4; ++i) data_ += char((u >> (8 * i)) & 0xFF);
    return *this;
  }
  Bytes& u8(int v) {
    data_ += char(v);
    return *this;
  }
  Bytes& raw(const std::string& text) {
    data_ += text;
    return *this;
  }
  // An int32 count, then the bytes.
  Bytes& text(const std::string& t) { return i32(int64_t(t.size())).raw(t); }
  Bytes& header(int flags = 2) { return raw("vorna::io::Stream").i32(flags); }
  // A record head: marker, key, reserved.
  Bytes& head(uint32_t key) { return i32(0xFFFFFF01u).i32(key).i32(0); }
  // A new factory reference of a current stream.
  Bytes& new_factory(const std::string& name) { return i32(0).text(name); }
  Bytes& append(const Bytes& other) {
    data_ += other.data_;
    return *this;
  }

  const std::string& str() const { return data_; }
  size_t size() const { return data_.size(); }

 private:
  std::string data_;
};

// A writing stream over memory; bytes() is what reached the buffer.
struct MemoryOut {
  std::stringbuf buffer{std::ios::out};
  vorna::io::OStream stream{&buffer};
  std::string bytes() const { return buffer.str(); }
};

// A reading stream over a copy of the bytes.
struct MemoryIn {
  explicit MemoryIn(const std::string& bytes, int mask = 0) : buffer(bytes, std::ios::in) {
    stream.set_exceptions(mask);
  }
  std::stringbuf buffer;
  vorna::io::IStream stream{&buffer};
};

// A golden stream file of tests/data/streams.
inline std::string read_golden(const std::string& name) {
  return testing_support::TempDir::read(testing_support::test_data("streams/" + name));
}

}  // namespace stream_test
