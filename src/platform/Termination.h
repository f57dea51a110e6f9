#pragma once
// The termination signals: SIGTERM (the end of the session), SIGINT (Ctrl+C) and SIGHUP (the
// terminal went away).
//
// The program installs their handler as the first thing it does. What a signal does then depends
// on how far the program has come:
//   - until the program hands them over, the process ends at once with status 0: nothing has
//     been loaded yet that would need saving;
//   - after hand_over_termination, a signal only sets a flag (termination_requested), which the
//     main loop answers with its orderly shutdown, and the process ends when that is done;
//   - while a TerminationExit lives (a fatal error's message box is up), the process ends at once
//     with its status, and the processes that the TerminationExit's thread started meanwhile (the
//     window system's message box may run in one) end with it.
// The same call makes SIGPIPE harmless: a write to a pipe whose reader has gone (standard error
// piped into a program that ended) fails with EPIPE instead of ending the process.
// Without install_termination_handler the signals keep their default actions; the other
// functions then change nothing that anyone sees.
namespace platform {

// Installs the handler for the three signals and SIGPIPE (once; later calls answer the first
// result). A signal that the process was started with ignored stays ignored (nohup, a background
// job of a shell). The programs this one starts get SIGPIPE at its default action.
// Async-signal-safe and independent of every static object: it may run before any of them.
bool install_termination_handler();

// From now on a termination signal asks the main loop to end instead of ending the process.
void hand_over_termination();

// Whether a termination signal came since hand_over_termination.
bool termination_requested();

// While it lives, a termination signal ends the process at once with the status given. Scopes
// nest; the innermost one holds.
class TerminationExit {
 public:
  explicit TerminationExit(int status);
  ~TerminationExit();
  TerminationExit(const TerminationExit&) = delete;
  TerminationExit& operator=(const TerminationExit&) = delete;

 private:
  int previous_status_;
  int previous_thread_;
  int previous_depth_;
};

}  // namespace platform
