// The game's entry point: the crash report is in place before it runs; the game's start-up,
// main loop and shutdown give the exit status.
#include "petalis/GameStart.h"
#include "vorna/CrashReport.h"

static const bool crash_filter_installed = vorna::install_crash_filter();

int main(int argc, char** argv) {
  (void)crash_filter_installed;
  return vorna::petalis::run_game(argc, argv);
}
