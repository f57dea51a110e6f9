#include "platform/SystemError.h"

#include <cerrno>
#include <cstring>

namespace platform {
namespace {
thread_local int t_last_error = 0;
}

int last_error() { return t_last_error; }

void set_last_error(int code) { t_last_error = code; }

int capture_errno() {
  t_last_error = errno;
  return t_last_error;
}

std::string error_text(int code) {
  // strerror_l with the C locale is thread-safe and independent of the global locale. It
  // answers "Unknown error N" for codes without a text; those get an empty text.
  static locale_t c_locale = newlocale(LC_ALL_MASK, "C", locale_t(0));
  const char* text = strerror_l(code, c_locale);
  if (text == nullptr || std::strncmp(text, "Unknown error", 13) == 0) return {};
  return text;
}

}  // namespace platform
