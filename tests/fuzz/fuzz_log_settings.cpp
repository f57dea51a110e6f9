// The log settings reader over arbitrary text: it must end, never throw, and leave the level
// tables in a state the level test can use.
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include "vorna/Log.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  vorna::log_reset_levels();
  vorna::log_close_all_levels();
  std::stringbuf text(std::string(reinterpret_cast<const char*>(data), size));
  vorna::parse_log_settings(text);
  vorna::LogChannel probe("vorna.io", vorna::kLogInformation, 0);
  (void)vorna::log_test_global(vorna::LogSeverity::error, 0);
  (void)vorna::log_levels("*");
  (void)probe;
  return 0;
}
