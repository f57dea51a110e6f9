// The log settings file read from the disk, whatever its bytes: the reading ends, never throws,
// and leaves the level tables in a state the level tests can use.
#include <cstddef>
#include <cstdint>

#include "vorna/Log.h"

#include "FuzzFiles.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static fuzz_support::FuzzFiles files("logini");
  if (!files.write(".log.ini", data, size)) return 0;
  vorna::log_reset_levels();
  vorna::log_close_all_levels();
  vorna::read_log_settings(files.path(".log.ini"));
  vorna::LogChannel probe("vorna.io", vorna::kLogInformation, 0);
  (void)vorna::log_test_global(vorna::LogSeverity::error, 0);
  (void)vorna::log_levels("*");
  (void)probe;
  vorna::log_reset_levels();
  vorna::log_close_all_levels();
  return 0;
}
