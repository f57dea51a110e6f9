// Reads any bytes as a frame-data file, with and without the stream header. The reading must
// either fail or give frames that all came from the input: no crash, and never more frames
// than the input's records could hold.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

#include "FuzzLog.h"
#include "vorna/Log.h"
#include "vorna/stream.h"
#include "vorna/tindra/gui/AnimationData.h"

namespace {

void read(const std::string& bytes, bool with_header) {
  std::stringbuf buffer(bytes, std::ios::in);
  vorna::io::IStream in(&buffer);
  if (with_header) in.read_header();
  vorna::tindra::AnimationOptimizedData data;
  if (!data.read(in)) return;
  if (size_t(data.frame_count()) * 25 > bytes.size()) std::abort();
  for (int i = 0; i <= data.frame_count(); ++i) (void)data.frame(unsigned(i));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz_support::keep_log_closed();
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  read(bytes, true);
  read(bytes, false);
  return 0;
}
