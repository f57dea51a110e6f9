#include "lark/Helpers.h"

#include <cstdint>
#include <cstdlib>

namespace Lark {

bool ParseInt(const std::wstring& text, int& value) {
  value = 0;
  size_t i = 0;
  const bool negative = !text.empty() && text[0] == L'-';
  if (negative) ++i;
  int base = 10;
  if (i + 1 < text.size() && text[i] == L'0' && (text[i + 1] == L'x' || text[i + 1] == L'X')) {
    base = 16;
    i += 2;
  }
  if (i >= text.size()) return false;
  int64_t result = 0;
  for (; i < text.size(); ++i) {
    const wchar_t c = text[i];
    int digit;
    if (c >= L'0' && c <= L'9')
      digit = c - L'0';
    else if (base == 16 && c >= L'a' && c <= L'f')
      digit = c - L'a' + 10;
    else if (base == 16 && c >= L'A' && c <= L'F')
      digit = c - L'A' + 10;
    else
      return false;
    result = result * base + digit;
    if (result > int64_t(INT32_MAX) + 1) return false;
  }
  if (negative) result = -result;
  if (result > INT32_MAX) return false;
  value = int(result);
  return true;
}

bool ParseDouble(const std::wstring& text, double& value) {
  value = 0;
  size_t i = 0;
  if (i < text.size() && text[i] == L'-') ++i;
  const size_t digits = i;
  while (i < text.size() && text[i] >= L'0' && text[i] <= L'9') ++i;
  if (i == digits) return false;
  if (i < text.size() && text[i] == L'.') {
    ++i;
    while (i < text.size() && text[i] >= L'0' && text[i] <= L'9') ++i;
  }
  if (i != text.size()) return false;
  value = std::wcstod(text.c_str(), nullptr);
  return true;
}

std::string PathFromDirectory(const std::string& path, const std::string& directory) {
  if (path.size() > 1 && path[1] == ':') return path;
  const bool backslash =
      path.find('\\') != std::string::npos || directory.find('\\') != std::string::npos;
  const char separator = backslash ? '\\' : '/';
  std::string dir = directory;
  while (!dir.empty() && (dir.back() == '/' || dir.back() == '\\')) dir.pop_back();
  std::string rest = path;
  while (rest.size() >= 3 && rest.compare(0, 2, "..") == 0 && (rest[2] == '/' || rest[2] == '\\')) {
    rest.erase(0, 3);
    const size_t cut = dir.find_last_of("/\\");
    dir.erase(cut == std::string::npos ? 0 : cut);
  }
  if (dir.empty()) return rest;
  return dir + separator + rest;
}

}  // namespace Lark
