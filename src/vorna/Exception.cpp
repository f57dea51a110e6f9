/*
 * Builds the library's exception type around a fixed message array inside the object, and routes
 * raised standard exceptions through a reporter before they are thrown. Each constructor fills
 * message_ by copying or by formatting an ErrorInfo. what() fills an empty message on demand with
 * the demangled dynamic type name. report_exception logs the type, position and message and may
 * ask the assertion dialog. Its answer chooses between breaking into the debugger, a plain throw
 * and ending the process.
 */
#include "vorna/Exception.h"

#include <cxxabi.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <stdexcept>

#include "platform/Debugger.h"
#include "vorna/Assertion.h"
#include "vorna/Log.h"

namespace vorna {

bool assertion_dialogs_enabled = false;

namespace {

// Copies at most kMessageSize-1 bytes and always terminates, so the target must hold kMessageSize
// characters; a null source gives an empty string. A 3000-character text keeps its first 2047
// characters, with the terminator at index 2047.
void copy_message(char* to, const char* from) {
  size_t n = from ? std::strlen(from) : 0;
  if (n > size_t(Exception::kMessageSize - 1)) n = Exception::kMessageSize - 1;
  if (n) std::memcpy(to, from, n);
  to[n] = '\0';
}

}  // namespace

Exception::Exception() noexcept { message_[0] = '\0'; }

Exception::Exception(const char* message) noexcept { copy_message(message_, message); }

Exception::Exception(const ErrorInfo& info) noexcept {
  message_[0] = '\0';
  info.format(message_, kMessageSize);
}

Exception::~Exception() = default;

const char* Exception::what() const noexcept {
  // Filled only on the first call; message_ is mutable so a const what() can store the name, and
  // later calls return the stored text.
  if (message_[0] == '\0') {
    try {
      type_name(message_);
    } catch (...) {
      // Demangling builds a std::string and may throw; the raw typeid name is stored instead so
      // that what() stays noexcept.
      copy_message(message_, typeid(*this).name());
    }
  }
  return message_;
}

void Exception::type_name(char* buffer) const {
  copy_message(buffer, demangle(typeid(*this)).c_str());
}

std::string demangle(const std::type_info& type) {
  int status = 0;
  // __cxa_demangle returns malloc'ed memory, hence std::free as the deleter; a nonzero status or a
  // null result falls back to the mangled name.
  std::unique_ptr<char, void (*)(void*)> name(
      abi::__cxa_demangle(type.name(), nullptr, nullptr, &status), std::free);
  return status == 0 && name ? std::string(name.get()) : std::string(type.name());
}

void throw_exception(const char* message) { throw Exception(message); }

bool report_exception(const SourcePosition& where, const std::exception& e) {
  // With dialogs off the answer stays 1, meaning throw without breaking.
  int answer = 1;
  if (assertion_dialogs_enabled) answer = v::show_assertion_message(where, e.what());

  if (LogLine line = channel::exception().line()) {
    line << demangle(typeid(e)) << "\n"
         << "    " << position_text(where) << "\n"
         << "    " << e.what() << "\n"
         << std::flush;
  }
  // 0 asks the caller to break into the debugger and 1 to just throw; any other dialog answer
  // aborts, after the log entry has been flushed.
  if (answer == 0) return true;
  if (answer == 1) return false;
  std::abort();
}

void break_into_debugger() { platform::debug_break(); }

void raise_logic_error(const SourcePosition& where, const char* message) {
  raise(where, std::logic_error(message ? message : ""));
}

void raise_domain_error(const SourcePosition& where, const char* message) {
  raise(where, std::domain_error(message ? message : ""));
}

void raise_runtime_error(const SourcePosition& where, const char* message) {
  raise(where, std::runtime_error(message ? message : ""));
}

}  // namespace vorna
