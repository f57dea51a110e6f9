/*
 * Gathers the framework's small helpers: case mapping, UTF-8 widening and narrowing, printf-style
 * formatting into growing buffers, integer and decimal parsing, path joining and file queries over
 * the platform layer, and the live-tuning parsers for a trailing int pair, an int ended by ')' and
 * a quoted string with escapes. Every formatting entry point goes through FormatWithGrowth, which
 * tries a stack buffer and then doubling heap buffers; the wide ones first rewrite their format
 * with PortableWideFormat. The two ParseInt overloads share ParseIntChars and IntegerStep, while
 * ParseTunableInt has its own loop with range checks. FileExists and GetFileDate share FirstMatch
 * to resolve a wildcard in the last component of a path.
 */
#include "lark/Helpers.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <cwctype>
#include <filesystem>
#include <vector>

#include "platform/Debugger.h"
#include "platform/File.h"
#include "platform/Folders.h"
#include "platform/Text.h"

namespace Lark {

namespace {

// Both separators are accepted, so the path helpers work on mixed Windows and POSIX text.
bool IsSeparator(char c) { return c == '\\' || c == '/'; }

// The path as the file system takes it.
std::string SystemPath(const std::string& path) {
  std::string out = path;
  std::replace(out.begin(), out.end(), '\\', '/');
  return out;
}

// The formatting buffers: 160 characters on the stack, then doubling heap capacities while the
// text does not fit and the capacity is below this limit.
constexpr size_t kStackFormatChars = 160;
constexpr size_t kMaxFormatChars = 1000000;

// One attempt at a capacity: the text, or nothing when it does not fit. A narrow format that the
// library cannot convert at all gives an empty text.
template <class Char, class Format>
std::basic_string<Char> FormatWithGrowth(Format format_into) {
  // The extra element leaves room for the terminator, so up to 160 characters fit on the stack.
  Char stack[kStackFormatChars + 1];
  int length = format_into(stack, kStackFormatChars + 1);
  if (length >= 0 && size_t(length) <= kStackFormatChars)
    return std::basic_string<Char>(stack, length);
  size_t capacity = kStackFormatChars;
  std::vector<Char> heap;
  do {
    capacity *= 2;
    // A library that tells the length it needs saves the attempts that cannot fit.
    while (length > 0 && size_t(length) > capacity && capacity < kMaxFormatChars) capacity *= 2;
    heap.assign(capacity + 1, Char(0));
    length = format_into(heap.data(), capacity + 1);
    if (length >= 0 && size_t(length) <= capacity)
      return std::basic_string<Char>(heap.data(), length);
  } while (capacity < kMaxFormatChars);
  // Too long even for the largest buffer: what the library put into it, cut at its capacity.
  heap[capacity] = Char(0);
  size_t kept = 0;
  while (kept < capacity && heap[kept] != Char(0)) ++kept;
  return std::basic_string<Char>(heap.data(), kept);
}

// A wide format rewritten for the C library, where "%s" and "%c" in a wide format take narrow
// arguments: plain %s/%c become %ls/%lc, %hs/%hc and %S/%C become the narrow %s/%c.
std::wstring PortableWideFormat(const wchar_t* format) {
  std::wstring out;
  for (const wchar_t* p = format; *p;) {
    if (*p != L'%') {
      out += *p++;
      continue;
    }
    // Copies the '%' itself; a second '%' makes a literal percent sign, which has no conversion to
    // rewrite.
    out += *p++;
    if (*p == L'%') {
      out += *p++;
      continue;
    }
    while (*p && std::wcschr(L"-+ #0123456789.*", *p)) out += *p++;
    std::wstring length;
    while (*p && std::wcschr(L"hlLqjzt", *p)) length += *p++;
    // A directive cut off by the end of the format keeps its flags and length letters and ends the
    // output.
    if (!*p) {
      out += length;
      break;
    }
    const wchar_t conversion = *p++;
    // "%-5s" becomes "%-5ls", "%hs" becomes "%s", and any other length such as "%ls" is kept as it
    // is.
    if (conversion == L's' || conversion == L'c') {
      if (length == L"h")
        length.clear();
      else if (length.empty())
        length = L"l";
      out += length;
      out += conversion;
    } else if (conversion == L'S' || conversion == L'C') {
      // The length letters are dropped for %S and %C, so "%lS" also becomes the narrow "%s".
      out += conversion == L'S' ? L's' : L'c';
    } else {
      out += length;
      out += conversion;
    }
  }
  return out;
}

// One character of an integer as ParseInt reads it at index i: a digit of the radix joins the
// value; an x or X at index 1 while the value is 0 switches to radix 16. False for any other
// character.
template <class Char>
bool IntegerStep(Char c, size_t i, unsigned& radix, uint32_t& value) {
  // 99 marks a character that is no digit; in radix 10 the letters a to f never count as digits.
  unsigned digit = 99;
  if (c >= Char('0') && c <= Char('9'))
    digit = unsigned(c - Char('0'));
  else if (radix == 16 && c >= Char('a') && c <= Char('f'))
    digit = unsigned(c - Char('a')) + 10;
  else if (radix == 16 && c >= Char('A') && c <= Char('F'))
    digit = unsigned(c - Char('A')) + 10;
  if (digit < radix) {
    value = value * radix + digit;
    return true;
  }
  // Only a leading "0" followed by x or X switches to hex, so "0x1F" reads as 31, while an x
  // anywhere else fails.
  if ((c == Char('x') || c == Char('X')) && i == 1 && value == 0 && radix == 10) {
    radix = 16;
    return true;
  }
  return false;
}

template <class Char>
bool ParseIntChars(const std::basic_string<Char>& text, int* out) {
  *out = 0;
  if (text.empty()) return false;
  const bool negative = text[0] == Char('-');
  unsigned radix = 10;
  uint32_t value = 0;
  // A leading minus is skipped here and applied only after all the digits have been read.
  for (size_t i = negative ? 1 : 0; i < text.size(); ++i) {
    if (!IntegerStep(text[i], i, radix, value)) return false;
  }
  *out = int(negative ? 0u - value : value);
  return true;
}

}  // namespace

// ---- Text ----

std::string Upper(const std::string& text) {
  std::string out = text;
  // The cast to unsigned char keeps bytes above 0x7F within std::toupper's domain; the same holds
  // in Lower.
  for (char& c : out) c = char(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

std::wstring Upper(const std::wstring& text) {
  std::wstring out = text;
  for (wchar_t& c : out) c = wchar_t(std::towupper(wint_t(c)));
  return out;
}

std::string Lower(const std::string& text) {
  std::string out = text;
  for (char& c : out) c = char(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

std::wstring WidenString(const std::string& text) {
  std::wstring out;
  out.reserve(text.size());
  size_t i = 0;
  while (i < text.size()) {
    const auto lead = static_cast<unsigned char>(text[i]);
    // The lead byte gives the sequence length; a continuation byte (0x80 to 0xBF) gives 0 and is
    // taken as a single byte.
    const size_t length = lead < 0x80    ? 1
                          : lead >= 0xF0 ? 4
                          : lead >= 0xE0 ? 3
                          : lead >= 0xC0 ? 2
                                         : 0;
    // Only a whole sequence that decodes strictly to exactly one wide character is taken.
    // Otherwise, as with a lone Latin-1 0xE9 or a pair of surrogates on a 16-bit wchar_t, the lead
    // byte becomes a wide character of the same value and decoding resumes at the next byte.
    if (length > 1 && i + length <= text.size()) {
      const std::optional<std::wstring> one =
          platform::utf8_to_wide_strict(std::string_view(text).substr(i, length));
      if (one && one->size() == 1) {
        out += (*one)[0];
        i += length;
        continue;
      }
    }
    out += wchar_t(lead);
    ++i;
  }
  return out;
}

std::string NarrowString(const std::wstring& text) { return platform::wide_to_utf8(text); }

std::string VFormatString(const char* format, va_list args) {
  return FormatWithGrowth<char>([&](char* buffer, size_t size) {
    va_list copy;
    // Each attempt uses a fresh copy, because formatting consumes the va_list and FormatWithGrowth
    // may try several times.
    va_copy(copy, args);
    const int length = std::vsnprintf(buffer, size, format, copy);
    va_end(copy);
    // A format the library cannot apply at all gives an empty text, not a retry.
    if (length < 0) {
      buffer[0] = 0;
      return 0;
    }
    return length;
  });
}

std::string FormatString(const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::string text = VFormatString(format, args);
  va_end(args);
  return text;
}

std::wstring VFormatWide(const wchar_t* format, va_list args) {
  const std::wstring portable = PortableWideFormat(format);
  return FormatWithGrowth<wchar_t>([&](wchar_t* buffer, size_t size) {
    va_list copy;
    va_copy(copy, args);
    // vswprintf gives a negative length both when the output does not fit and on a format error,
    // so FormatWithGrowth treats every negative return as too small and keeps doubling.
    const int length = std::vswprintf(buffer, size, portable.c_str(), copy);
    va_end(copy);
    return length;
  });
}

std::wstring FormatWide(const wchar_t* format, ...) {
  va_list args;
  va_start(args, format);
  std::wstring text = VFormatWide(format, args);
  va_end(args);
  return text;
}

void DebugOutput(const wchar_t* format, ...) {
  va_list args;
  va_start(args, format);
  const std::wstring text = VFormatWide(format, args);
  va_end(args);
  // The text is formatted wide and handed to the platform as UTF-8.
  platform::debug_output(NarrowString(text));
}

std::wstring CommaSeparate(int value) {
  // Negative values give an empty string.
  if (value < 0) return std::wstring();
  const std::wstring digits = std::to_wstring(value);
  std::wstring out;
  for (size_t i = 0; i < digits.size(); ++i) {
    // A comma goes before each digit that begins a group of three counted from the right: 1234567
    // gets commas before indexes 1 and 4, giving "1,234,567".
    if (i > 0 && (digits.size() - i) % 3 == 0) out += L',';
    out += digits[i];
  }
  return out;
}

bool ParseInt(const std::string& text, int* out) { return ParseIntChars(text, out); }
bool ParseInt(const std::wstring& text, int* out) { return ParseIntChars(text, out); }

bool ParseDecimal(const std::wstring& text, double* out) {
  *out = 0.0;
  if (text.empty()) return false;
  size_t i = 0;
  const bool negative = text[0] == L'-';
  if (negative) i = 1;
  double value = 0.0;
  // Only digits and a single '.' are accepted, with no '+', exponent or spaces: "2.50" adds 2, 0.5
  // and 0.0.
  for (; i < text.size() && text[i] != L'.'; ++i) {
    if (text[i] < L'0' || text[i] > L'9') return false;
    value = value * 10.0 + (text[i] - L'0');
  }
  if (i < text.size()) {
    double weight = 0.1;
    for (++i; i < text.size(); ++i) {
      if (text[i] < L'0' || text[i] > L'9') return false;
      value += (text[i] - L'0') * weight;
      weight /= 10.0;
    }
  }
  *out = negative ? -value : value;
  return true;
}

// ---- Paths and files ----

std::string GetCurDir() {
  std::error_code error;
  const std::filesystem::path folder = std::filesystem::current_path(error);
  // A failure to read the current folder gives an empty string.
  return error ? std::string() : folder.string();
}

std::string GetPathFrom(const std::string& relative, const std::string& base) {
  // A relative path with a drive letter, such as "D:x", is returned unchanged.
  if (relative.size() >= 2 && relative[1] == ':') return relative;
  const char separator = relative.find('\\') != std::string::npos ? '\\'
                         : base.find('\\') != std::string::npos   ? '\\'
                                                                  : '/';
  std::string drive;
  std::string work = base;
  if (work.size() >= 2 && work[1] == ':') {
    drive = work.substr(0, 2);
    work.erase(0, 2);
  }
  // From here on the working path ends in a separator, which the ".." handling relies on.
  if (!work.empty() && !IsSeparator(work.back())) work += separator;
  std::string rest = relative;
  // Only components followed by a separator are consumed; the last one stays in rest and is
  // appended as it is. If ".." pops the working path empty, the loop ends and the rest is appended
  // unresolved.
  while (!work.empty()) {
    const size_t cut = rest.find_first_of("\\/");
    if (cut == std::string::npos) break;
    const std::string component = rest.substr(0, cut);
    rest.erase(0, cut + 1);
    if (component == "..") {
      // The working path ends in a separator; its last component lies before that.
      const size_t end = work.size() - 1;
      const size_t before = end == 0 ? std::string::npos : work.find_last_of("\\/", end - 1);
      const size_t start = before == std::string::npos ? 0 : before + 1;
      // A working path that already ends in ".." cannot be popped, so the new ".." is added to it.
      if (work.compare(start, end - start, "..") == 0) {
        work += "..";
        work += separator;
      } else {
        work.erase(start);
      }
    } else if (component.empty()) {
      work = std::string(1, separator);
      break;
    } else if (component != ".") {
      work += component;
      work += separator;
    }
  }
  // Base "C:\games\lark" with "..\data\x.cfg": drive "C:", work "\games\lark\", ".." pops it to
  // "\games\", "data" gives "\games\data\", and the result is "C:\games\data\x.cfg".
  std::string result = drive + work + rest;
  // Every separator in the result becomes the one chosen above.
  if (separator == '/')
    std::replace(result.begin(), result.end(), '\\', '/');
  else
    std::replace(result.begin(), result.end(), '/', '\\');
  return result;
}

std::string GetFullPath(const std::string& relative) { return GetPathFrom(relative, GetCurDir()); }

std::string FileNameOf(const std::string& path, bool withoutExtension) {
  const size_t slash = path.find_last_of("\\/");
  const size_t start = slash == std::string::npos ? 0 : slash + 1;
  if (withoutExtension) {
    const size_t point = path.rfind('.');
    // The dot only counts if it lies in the file name, so "a.b/c" without its extension is still
    // "c".
    if (point != std::string::npos && point >= start) return path.substr(start, point - start);
  }
  return path.substr(start);
}

std::string DirectoryOf(const std::string& path, bool withSeparator) {
  const size_t slash = path.find_last_of("\\/");
  // A path with no separator has no folder and gives an empty string.
  if (slash == std::string::npos) return std::string();
  return path.substr(0, withSeparator ? slash + 1 : slash);
}

std::string RemoveTrailingSlash(const std::string& path) {
  // Only one trailing separator is removed.
  if (!path.empty() && IsSeparator(path.back())) return path.substr(0, path.size() - 1);
  return path;
}

bool DeleteTree(const std::string& folder) {
  // A path of fewer than two characters, such as "/" alone, is refused.
  if (folder.size() < 2) return false;
  const std::string system = SystemPath(RemoveTrailingSlash(folder));
  // Only an existing folder is removed; a file or a missing path gives false.
  if (system.empty() || !platform::is_folder(system)) return false;
  return platform::remove_tree(system);
}

namespace {
// The path of the first entry that a path names: itself, or for a wildcard in its last
// component the first match in its folder. Empty when nothing matches.
std::string FirstMatch(const std::string& path) {
  const std::string system = SystemPath(path);
  const size_t slash = system.rfind('/');
  const std::string name = system.substr(slash == std::string::npos ? 0 : slash + 1);
  if (name.find_first_of("*?") == std::string::npos)
    return platform::path_exists(system) ? system : std::string();
  const std::optional<std::vector<platform::FolderEntry>> entries = platform::list_folder(system);
  if (!entries || entries->empty()) return std::string();
  // The first entry of the platform's listing is joined to the folder part of the path.
  return system.substr(0, slash == std::string::npos ? 0 : slash + 1) + entries->front().name;
}
}  // namespace

bool FileExists(const std::string& path) { return !path.empty() && !FirstMatch(path).empty(); }

int64_t GetFileDate(const std::string& path) {
  if (path.empty()) return 0;
  const std::string match = FirstMatch(path);
  if (match.empty()) return 0;
  const std::optional<int64_t> ticks = platform::last_write_ticks(match);
  // The result is 0 for an empty path, a path with no match, or a missing write time.
  return ticks ? *ticks / 10000000 : 0;
}

// ---- System ----

bool IsWin9x() { return false; }
// Both answers are fixed on this platform.
bool IsVistaOrLater() { return true; }

// ---- Live tuning ----

const char* FindInBlock(const char* text, const char* blockStart, size_t blockLength,
                        const char* searchStart) {
  const size_t length = std::strlen(text);
  const char* end = blockStart + blockLength;
  // searchStart must lie between the start and the end of the block, and the text must fit in what
  // remains after it.
  if (searchStart < blockStart || searchStart > end || length > size_t(end - searchStart))
    return nullptr;
  // An empty text matches right at searchStart.
  if (length == 0) return searchStart;
  for (const char* p = searchStart; size_t(end - p) >= length; ++p) {
    // memchr scans only the positions where a whole match still fits, end - p - length + 1 of
    // them; after a failed memcmp the loop resumes one byte later.
    p = static_cast<const char*>(std::memchr(p, text[0], size_t(end - p) - length + 1));
    if (p == nullptr) return nullptr;
    if (std::memcmp(p, text, length) == 0) return p;
  }
  return nullptr;
}

bool ParseTrailingIntPair(std::string& text, int* first, int* second) {
  if (text.size() < 2) return false;
  size_t i = text.size() - 1;
  bool comma = false;
  // The backward scan crosses digits and at most one comma, stopping at the first other character
  // or at index 0.
  for (; i > 0; --i) {
    const char c = text[i];
    if (c >= '0' && c <= '9') continue;
    if (c == ',' && !comma) {
      comma = true;
      continue;
    }
    break;
  }
  // At least one character must come before the pair, so "1,2" alone fails while "speed12,34"
  // gives 12 and 34 and leaves "speed".
  if (i == text.size() - 1 || i == 0) return false;
  // Two runs of digits around the comma, each within the int range.
  int numbers[2] = {0, 0};
  size_t at = i + 1;
  for (int& number : numbers) {
    int64_t value = 0;
    const size_t begin = at;
    for (; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at) {
      value = value * 10 + (text[at] - '0');
      if (value > INT32_MAX) return false;
    }
    if (at == begin) return false;
    number = int(value);
    if (&number == &numbers[0]) {
      // The first run must be followed by a comma, so a single trailing number such as "x12"
      // fails.
      if (at >= text.size() || text[at] != ',') return false;
      ++at;
    }
  }
  // The text is cut only on success; a failure leaves it and the outputs unchanged.
  text.erase(i + 1);
  if (first) *first = numbers[0];
  if (second) *second = numbers[1];
  return true;
}

bool ParseTunableInt(const char* chars, int* out) {
  *out = 0;
  const bool negative = chars[0] == '-';
  bool hex = false;
  int64_t value = 0;
  size_t i = negative ? 1 : 0;
  for (; chars[i] != 0; ++i) {
    const char c = chars[i];
    int digit = -1;
    if (c >= '0' && c <= '9')
      digit = c - '0';
    else if (hex && c >= 'a' && c <= 'f')
      digit = c - 'a' + 10;
    else if (hex && c >= 'A' && c <= 'F')
      digit = c - 'A' + 10;
    if (digit >= 0) {
      value = value * (hex ? 16 : 10) + digit;
      // Decimal within the int range; hexadecimal up to 32 bits, read as their bit pattern.
      if (value > (hex ? int64_t(UINT32_MAX) : int64_t(INT32_MAX) + (negative ? 1 : 0)))
        return false;
      continue;
    }
    if ((c == 'x' || c == 'X') && i == 1 && value == 0 && !hex) {
      hex = true;
      continue;
    }
    break;
  }
  // The digits must be followed directly by ')': "12 )" fails.
  if (chars[i] != ')') return false;
  const uint32_t bits = uint32_t(value);
  *out = int(negative ? 0u - bits : bits);
  return true;
}

bool ParseQuotedString(const char* chars, std::string& out) {
  if (chars[0] != '"') return false;
  // out is cleared only once the opening quote is found; after a later failure it holds the text
  // read so far.
  out.clear();
  for (const char* p = chars + 1;; ++p) {
    if (*p == 0) return false;
    // Anything after the closing quote is ignored.
    if (*p == '"') return true;
    if (*p != '\\') {
      out += *p;
      continue;
    }
    ++p;
    switch (*p) {
      case '"':
      case '\\': out += *p; break;
      case 'n': out += '\n'; break;
      case 't': out += '\t'; break;
      // Only the escapes \", \\, \n and \t are known; any other escape fails.
      default: return false;
    }
  }
}

}  // namespace Lark
