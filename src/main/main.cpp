// The game's entry point: the crash report is in place before it runs; the game's start-up,
// main loop and shutdown give the exit status.
#include <string>

#include "lark/CrashHandler.h"
#include "petalis/GameStart.h"
#include "platform/Termination.h"
#include "vorna/CrashReport.h"

namespace {
// SIGTERM, SIGINT and SIGHUP are handled from the program's first instruction on: the
// executable's pre-initialisation list runs before every library's and every static object's
// initialiser. Until the start-up hands them over to the main loop they end the process at once.
void handle_termination_first(int, char**, char**) { platform::install_termination_handler(); }
[[gnu::used, gnu::section(".preinit_array")]] void (*const termination_first)(int, char**, char**) =
    handle_termination_first;
}  // namespace

static const bool crash_filter_installed = vorna::install_crash_filter();
// After the core's report, the framework's hands the crash to a fresh process of the program,
// which writes crash.txt and shows the report windows.
static const bool crash_handler_installed = Lark::CrashHandler::Install();

int main(int argc, char** argv) {
  (void)crash_filter_installed;
  (void)crash_handler_installed;
  // The fresh process of a crash: the report and its windows, nothing else.
  if (const std::string state = Lark::CrashHandler::ReportArgument(argc, argv); !state.empty())
    return Lark::CrashHandler::RunReportProcess(state);
  return vorna::petalis::run_game(argc, argv);
}
