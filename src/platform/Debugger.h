#pragma once
// Debugger services: whether a debugger is attached, breaking into it, and the debug output
// channel (the stand-in for OutputDebugString).
#include <string_view>

namespace platform {

// True when a tracer (a debugger) is attached to the process: the TracerPid of
// /proc/self/status is not 0.
bool debugger_attached();

// Stops in the attached debugger (SIGTRAP). Does nothing when no debugger is attached, so a
// break request can never end the program.
void debug_break();

// Receives the text that the program sends to the debugger.
class DebugOutputSink {
 public:
  virtual ~DebugOutputSink() = default;
  virtual void write(std::string_view text) = 0;
};

// Sends text to the debugger output: the installed sink, else the standard error stream.
void debug_output(std::string_view text);
// Installs a sink (not owned); null restores the standard error stream.
void set_debug_output_sink(DebugOutputSink* sink);
// The installed sink; null when the text goes to the standard error stream.
DebugOutputSink* debug_output_sink();

}  // namespace platform
