#pragma once
// The system error code: the stand-in for the Windows "last error" and its message text.
//
// Codes are errno values. Every function of the platform layer that fails stores its code as
// the calling thread's last error (set_last_error); the code stays until the next failure of
// the platform layer on that thread, so unrelated library calls do not overwrite it. 0 means
// no error.
#include <string>

namespace platform {

// The calling thread's last error code of the platform layer.
int last_error();
void set_last_error(int code);
// Stores errno as the last error and returns it.
int capture_errno();

// The system's text for a code, without a trailing line break; empty for a code the system
// has no text for.
std::string error_text(int code);

}  // namespace platform
