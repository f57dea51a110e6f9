// The game's entry point. Start-up grows with the framework; today the program
// initialises what exists and exits cleanly.
#include <cstdio>

#include "vorna/CrashReport.h"

// The crash report is in place before the entry point runs.
static const bool crash_filter_installed = vorna::install_crash_filter();

int main(int /*argc*/, char** /*argv*/) {
  (void)crash_filter_installed;
  std::puts("Petalis: the engine starts; the playable game is not built yet.");
  return 0;
}
