// Reads any bytes as a sound list: the stream header, then the list in any of its forms and
// the loop byte. The reading must end in a failed stream (or a vorna::io::Failure under the
// mask) or give whole sounds: no crash and no allocation beyond the input's size.
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include "FuzzLog.h"
#include "vorna/Log.h"
#include "vorna/stream.h"
#include "vorna/tindra/a3d/Animation.h"

namespace {

void read(const std::string& bytes, int mask) {
  std::stringbuf buffer(bytes, std::ios::in);
  vorna::io::IStream in(&buffer);
  in.set_exceptions(mask);
  vorna::tindra::a3d::Animation a;
  try {
    in.read_header();
    a.read_sounds(in);
  } catch (const vorna::io::Failure&) {
  }
  size_t total = 0;
  for (const auto& sound : a.sounds) total += sound->name.size() + size_t(sound->loop);
  volatile size_t sink = total;
  (void)sink;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz_support::keep_log_closed();
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  read(bytes, 0);
  read(bytes, vorna::io::Stream::kSavedDataMask);
  return 0;
}
