#pragma once
// As in the game, the log stays closed while a fuzz target runs: damaged input writes no lines.
#include "vorna/Log.h"

namespace fuzz_support {

// Closes every log channel, once per process.
inline void keep_log_closed() {
  static const bool closed = (vorna::log_close_all_levels(), true);
  (void)closed;
}

}  // namespace fuzz_support
