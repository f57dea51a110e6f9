/*
 * Shows assertion failures and error boxes. show_assertion_message builds the details text and
 * passes it to report_error with the Abort, Retry and Ignore buttons. A process-wide recursive
 * mutex and a nesting counter let one report run at a time. report_error assembles the message,
 * the tail of the main log file and the details, shows a platform message box and turns its answer
 * into a number. show_assertion_message then turns that number into an AssertionAnswer.
 */
#include "vorna/Assertion.h"

#include <fstream>
#include <mutex>
#include <sstream>
#include <string>

#include "platform/MessageBox.h"
#include "vorna/Log.h"

namespace v {
namespace {

struct AssertionState {
  std::recursive_mutex lock;
  // Starts at -1, so the first report raises it to 0. Any value above 0 means the same thread is
  // already showing a box, since the recursive mutex lets only that thread past the lock.
  int nesting = -1;
};

AssertionState& state() {
  static AssertionState s;
  return s;
}

// Writes the last lines of the log file: a ring of ten lines of at most 258 characters is
// filled until a read fails, then written from the slot after the failed one round to it.
void append_recent_lines(std::ostream& out, const std::string& path) {
  constexpr int kSlots = 10;
  constexpr int kSlotSize = 260;
  char slots[kSlots][kSlotSize] = {};
  std::ifstream in(path, std::ios::in);
  int failed = 0;
  for (;; failed = (failed + 1) % kSlots) {
    slots[failed][0] = '\0';
    // A line longer than 258 characters also fails the read and ends the scan there.
    if (!in.is_open() || !in.getline(slots[failed], kSlotSize - 1)) break;
  }
  for (int k = 1; k <= kSlots; ++k) {
    const char* line = slots[(failed + k) % kSlots];
    // Empty slots are skipped, so blank log lines are dropped too.
    if (*line) out << line << "\n";
  }
}

}  // namespace

int show_assertion_message(const vorna::SourcePosition& where, const char* message) {
  AssertionState& s = state();
  std::lock_guard<std::recursive_mutex> lock(s.lock);
  if (++s.nesting > 0) {
    // Undoes the increment at once, so the outer report's count is left as it was.
    --s.nesting;
    vorna::channel::assertion().line()
        << "Nested failed assertion: \n"
        << "    " << vorna::position_text(where) << (message ? message : "") << "\n"
        << std::flush;
    return assertion_continue;
  }
  try {
    std::string details;
    if (where.file && *where.file) details += std::string("File:     ") + where.file + "\n";
    if (where.line != 0) details += "Line:     " + std::to_string(where.line) + "\n";
    if (where.function) details += std::string("Function: ") + where.function + "\n";
    details +=
        "\nPress 'Abort'  to stop program execution\nPress 'Retry'  to debug program\n"
        "Press 'Ignore' to continue program execution\n";
    // Answer 4 (Ignore) continues and 2 (Retry) debugs. Everything else stops, including 1 from
    // Abort, a closed box or a failed box.
    int answer = report_error(message, "Assertion failed!", 7, nullptr, details.c_str());
    --s.nesting;
    return answer == 4 ? assertion_continue : answer == 2 ? assertion_debug : assertion_stop;
  } catch (...) {
    // Restores the count so that later failures still get a box.
    --s.nesting;
    vorna::channel::assertion().line()
        << "\n"
        << "    " << vorna::position_text(where) << std::endl
        << "    "
        << "Unexpected exception within v::show_assertion_message()" << std::endl;
    return assertion_stop;
  }
}

int report_error(const char* message, const char* caption, int buttons, const void* owner,
                 const char* details) {
  try {
    // For example, 1 becomes 0 and gives an OK box, while 3 keeps its value.
    if (!(buttons & 2) && !(buttons & 4)) buttons &= ~1;
    std::ostringstream text;
    if (message) text << message << "\n\n";
    vorna::LogFileBuf& log = *vorna::main_log_stream().buffer();
    std::string name, path;
    {
      // Only the names are copied under the log's lock; the file is read after the lock is
      // released.
      std::lock_guard<std::recursive_mutex> lock(log.lock());
      name = log.file_name();
      path = log.opened_path();
    }
    if (!name.empty()) {
      text << "Recent log entries (\"" << name << "\"):\n";
      // The opened path is preferred; the bare file name is used when no file has been opened.
      append_recent_lines(text, path.empty() ? name : path);
      text << "\n";
    }
    if (details) text << details;

    platform::MessageBoxRequest request;
    request.caption = caption ? caption : "";
    request.text = text.str();
    request.icon = platform::MessageIcon::stop;
    request.topmost = true;
    request.owner = owner;
    if (buttons == 3) {
      request.buttons = platform::MessageButtons::retry_cancel;
    } else if (buttons == 7) {
      request.buttons = platform::MessageButtons::abort_retry_ignore;
      request.default_button = platform::MessageAnswer::retry;
    } else {
      request.buttons = platform::MessageButtons::ok;
    }
    switch (platform::show_message_box(request)) {
      case platform::MessageAnswer::cancel:
      case platform::MessageAnswer::abort: return 1;
      case platform::MessageAnswer::retry: return 2;
      case platform::MessageAnswer::ignore: return 4;
      default: return 0;
    }
  } catch (const std::exception& e) {
    vorna::channel::error().line()
        << "v::report_error() failed with std::exception: " << e.what() << std::endl;
  } catch (...) {
    vorna::channel::error().line() << "v::report_error() failed" << std::endl;
  }
  return 1;
}

}  // namespace v
