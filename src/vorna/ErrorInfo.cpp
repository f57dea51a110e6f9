/*
 * Formats chains of error descriptions into fixed buffers. Each derived format writes its own text
 * first, then calls format_base. format_base recurses into the cause and appends the bracketed
 * context. Every step clips to the space that is left and keeps the NUL.
 */
#include "vorna/ErrorInfo.h"

#include <cstdio>
#include <cstring>

#include "platform/SystemError.h"

namespace vorna {
namespace {

// Copies text, cut to what fits before the NUL; answers the characters written.
int copy_cut(char* buffer, int size, const char* text, size_t length) {
  if (size <= 0) return 0;
  // With size 5 and length 10, four characters are copied and buffer[4] becomes the NUL.
  size_t n = length < size_t(size - 1) ? length : size_t(size - 1);
  std::memcpy(buffer, text, n);
  buffer[n] = '\0';
  return int(n);
}

}  // namespace

std::string position_text(const SourcePosition& where) {
  std::string text;
  if (where.file && *where.file) {
    text += where.file;
    text += '(';
    text += std::to_string(where.line);
    text += ") : ";
  }
  if (where.function && *where.function) {
    text += where.function;
    text += " : ";
  }
  return text;
}

int ErrorInfo::format(char* buffer, int size) const {
  if (!buffer || size <= 0) return 0;
  return format_base(buffer, size);
}

int ErrorInfo::format_base(char* buffer, int size) const {
  buffer[0] = '\0';
  int n = cause ? cause->format(buffer, size) : 0;
  if (context && *context) {
    // The cause's text ends at buffer+n, and n is at most size-1, so at least the NUL fits.
    int w = std::snprintf(buffer + n, size_t(size - n), " ('%s')", context);
    // snprintf answers the untruncated length. When the text is cut, n advances only to the last
    // character before the NUL: with 6 bytes left and w of 12, n grows by 5.
    if (w > 0) n += w < size - n ? w : size - n - 1;
  }
  return n;
}

int TextualErrorInfo::format(char* buffer, int size) const {
  if (!buffer || size <= 0) return 0;
  const char* text = message ? message : "";
  int n = copy_cut(buffer, size, text, std::strlen(text));
  // copy_cut leaves n at most size-1, so format_base always gets room for its NUL.
  return n + format_base(buffer + n, size - n);
}

SystemErrorInfo::SystemErrorInfo(int code) : code(code ? code : platform::last_error()) {}

int SystemErrorInfo::format(char* buffer, int size) const {
  if (!buffer || size <= 0) return 0;
  std::string text = platform::error_text(code);
  // Trailing CR and LF are stripped only from texts longer than one character.
  if (text.size() > 1) {
    while (!text.empty() && (text.back() == '\r' || text.back() == '\n')) text.pop_back();
  }
  int n = copy_cut(buffer, size, text.data(), text.size());
  return n + format_base(buffer + n, size - n);
}

std::string format_error(const ErrorInfo& info) {
  char buffer[4096];
  int n = info.format(buffer, int(sizeof buffer));
  return std::string(buffer, size_t(n));
}

}  // namespace vorna
