#pragma once
// The assertion report and the error message box.
#include "vorna/ErrorInfo.h"

namespace v {

// Answers of show_assertion_message.
enum AssertionAnswer { assertion_debug = 0, assertion_continue = 1, assertion_stop = 2 };

// Shows the "Assertion failed!" box with Abort, Retry and Ignore for a failure at a position
// and answers 0 (Retry: debug), 1 (Ignore: continue) or 2 (Abort, or the box was closed).
// One report at a time: other threads wait while the box is open, and a report started again
// on the same thread while its box is open only writes a "Nested failed assertion" line on the
// "assertion" channel and answers 1. Never throws.
int show_assertion_message(const vorna::SourcePosition& where, const char* message);

// Shows an error box with the stop icon, on top of other windows. The text is the message, a
// blank line, the last lines of the main log file (when the log has a file) and the details.
// buttons: 3 Retry and Cancel; 7 Abort, Retry and Ignore (Retry is the default); anything
// else OK alone (bit 1 is dropped unless bit 2 or 4 is set). Answers 1 (Cancel or Abort),
// 2 (Retry), 4 (Ignore) or 0 (any other answer); 1 when the box itself fails, which is logged
// on the main log's unnamed error channel. Never throws.
int report_error(const char* message, const char* caption, int buttons, const void* owner,
                 const char* details);

}  // namespace v
