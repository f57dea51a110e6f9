#pragma once
// The exception type of the vorna libraries and the game, the exception reporter and the
// raise functions.
//
// Every raise first hands the exception to report_exception, which writes one entry on the
// "exception" log channel (and shows the assertion dialog when assertion_dialogs_enabled is
// on), and then throws. A report that asks for the debugger breaks into it only when one is
// attached, so a run without a debugger simply throws.
#include <exception>
#include <string>
#include <typeinfo>

#include "vorna/ErrorInfo.h"

namespace vorna {

class Exception : public std::exception {
 public:
  static constexpr int kMessageSize = 2048;

  // Empty message.
  Exception() noexcept;
  // The text, cut to 2047 characters; null or empty gives an empty message.
  explicit Exception(const char* message) noexcept;
  // The formatted chain.
  explicit Exception(const ErrorInfo& info) noexcept;
  ~Exception() override;

  // The message; an empty message is first replaced by the type name, so the text is never
  // empty.
  const char* what() const noexcept override;
  // Writes the name of the dynamic type into a buffer of kMessageSize characters.
  virtual void type_name(char* buffer) const;

 private:
  mutable char message_[kMessageSize];  // building an exception allocates nothing
};

// The readable name of a type (demangled).
std::string demangle(const std::type_info& type);

// Process-wide switch for the assertion dialog in the reporter; off unless a developer sets it.
extern bool assertion_dialogs_enabled;

// Throws an Exception with the message without reporting it (the reserved "NOT IMPLEMENTED"
// paths).
[[noreturn]] void throw_exception(const char* message);

// Writes the report of an exception that is about to be thrown. True asks the caller to break
// into the debugger before throwing. An answer "stop" from the assertion dialog ends the
// process at once.
bool report_exception(const SourcePosition& where, const std::exception& e);

// Breaks into the debugger when one is attached; otherwise does nothing.
void break_into_debugger();

// Reports the exception, breaks into the debugger when asked, and throws it.
template <class E>
[[noreturn]] void raise(const SourcePosition& where, const E& e) {
  if (report_exception(where, e)) break_into_debugger();
  throw e;
}

[[noreturn]] void raise_logic_error(const SourcePosition& where, const char* message);
[[noreturn]] void raise_domain_error(const SourcePosition& where, const char* message);
[[noreturn]] void raise_runtime_error(const SourcePosition& where, const char* message);

}  // namespace vorna
