// The game's entry point. Start-up grows with the framework; today the program initialises
// what exists and exits cleanly.
#include <cstdio>

#include "vorna/CrashReport.h"
#include "vorna/Log.h"

// The crash report is in place before the entry point runs.
static const bool crash_filter_installed = vorna::install_crash_filter();

int main(int /*argc*/, char** /*argv*/) {
  (void)crash_filter_installed;
  // The start-up's first step: every log channel is silent unless the log settings file
  // (petalis.log.ini beside the program) raises it. The first line reads that file.
  vorna::log_close_all_levels();
  vorna::channel::info().line() << "Petalis: start-up" << std::endl;

  std::puts("Petalis: the engine starts; the playable game is not built yet.");
  return 0;
}
