#pragma once
// Error descriptions that travel with a failure, and the source position of a raise site.
//
// An ErrorInfo is one link of a chain: a context text (what was being worked on, usually a
// file name) and the description of its cause. Raise sites build the chain from local objects
// and hand it to an exception (vorna/Exception.h), which formats it into its message at once;
// nothing in the chain is owned or kept.
#include <string>

namespace vorna {

// Where a failure was raised. The texts are the raise site's compile-time texts.
struct SourcePosition {
  const char* file = nullptr;      // source file; may be null or empty
  int line = 0;                    // 0: no line given
  const char* function = nullptr;  // qualified function name; may be null
};

// The position of the code that uses it.
#define VORNA_SOURCE_POSITION \
  ::vorna::SourcePosition { __FILE__, __LINE__, __PRETTY_FUNCTION__ }
// The same with a function name chosen by the raise site (e.g. "vorna::Allocator::allocate").
#define VORNA_SOURCE_POSITION_IN(function_name) \
  ::vorna::SourcePosition { __FILE__, __LINE__, function_name }

// The position text of reports: "file(line) : " when there is a file, followed by
// "function : " when there is a function; either part may be missing.
std::string position_text(const SourcePosition& where);

class ErrorInfo {
 public:
  explicit ErrorInfo(const char* context = nullptr, const ErrorInfo* cause = nullptr)
      : context(context), cause(cause) {}
  virtual ~ErrorInfo() = default;

  // Writes this description and its causes into the buffer (at most size characters with the
  // terminating NUL) and answers the number of characters written. A null buffer or a size of
  // 0 writes nothing. The base text is the cause's text followed by " ('" context "')" when
  // the context is not empty; longer texts are cut.
  virtual int format(char* buffer, int size) const;

  const char* context;     // may be null or empty
  const ErrorInfo* cause;  // may be null; the chain ends there

 protected:
  // The base part: the cause's text, then the bracketed context.
  int format_base(char* buffer, int size) const;
};

// A description with a fixed text, written before the base part.
class TextualErrorInfo : public ErrorInfo {
 public:
  explicit TextualErrorInfo(const char* message, const char* context = nullptr,
                            const ErrorInfo* cause = nullptr)
      : ErrorInfo(context, cause), message(message) {}
  int format(char* buffer, int size) const override;

  const char* message;  // not owned; may be null
};

// A description of a system error code, whose system text is written before the base part.
class SystemErrorInfo : public ErrorInfo {
 public:
  // A code of 0 takes the calling thread's last system error (platform::last_error).
  explicit SystemErrorInfo(int code = 0);
  int format(char* buffer, int size) const override;

  int code;
};

// The whole chain as a text (formatted into a buffer of 4096 characters).
std::string format_error(const ErrorInfo& info);

}  // namespace vorna
