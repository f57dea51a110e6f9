#pragma once
// The framework's common helpers: text (case, narrow and wide conversion, printf-style
// formatting, number parsing and formatting), paths and files, the system questions, and the
// small parsers of the live tuning of constants.
//
// Narrow text is UTF-8. Paths take both '\' and '/' as separators; the file calls turn '\' into
// '/' before they reach the file system.
#include <cstdarg>
#include <cstdint>
#include <mutex>
#include <string>

#include "lark/AppFolders.h"  // MakeDirectory

namespace Lark {

// ---- Text ----

// Each character through toupper / towupper / tolower (the C locale).
std::string Upper(const std::string& text);
std::wstring Upper(const std::wstring& text);
std::string Lower(const std::string& text);

// UTF-8 -> wide. Each byte that does not start a valid sequence is zero-extended to one
// character, so ASCII and Latin-1 bytes come through unchanged.
std::wstring WidenString(const std::string& text);
// Wide -> UTF-8. A value that is not a code point becomes U+FFFD, so the result is never empty
// for a non-empty text.
std::string NarrowString(const std::wstring& text);

// printf-style formatting. Texts up to 160 characters are formatted on the stack; longer ones
// in a heap buffer whose capacity doubles up to 1,000,000 characters, beyond which the text is
// cut to that length. In the wide forms "%s" and "%c" take wide arguments ("%hs" and "%hc"
// narrow ones), "%S" and "%C" narrow ones.
std::string FormatString(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string VFormatString(const char* format, va_list args);
std::wstring FormatWide(const wchar_t* format, ...);
std::wstring VFormatWide(const wchar_t* format, va_list args);
// Formats like FormatWide and passes the text to the debugger's output.
void DebugOutput(const wchar_t* format, ...);

// The decimal digits with a comma between groups of three from the right; empty for a
// negative value.
std::wstring CommaSeparate(int value);

// Decimal, or hexadecimal after an x or X at index 1 while the value is still 0 ("0x1F",
// "-x1F"); an optional leading '-'. A lone '-' gives 0 and true. False, with 0, on any other
// character or an empty text. Values beyond the int range wrap modulo 2^32.
bool ParseInt(const std::string& text, int* out);
bool ParseInt(const std::wstring& text, int* out);
// An optional '-', digits, optionally '.' and more digits. False, with 0.0, otherwise.
bool ParseDecimal(const std::wstring& text, double* out);

// ---- Paths and files ----

// The process's current folder.
std::string GetCurDir();
// The relative path resolved against the base folder: "." and ".." steps are taken while the
// base lasts, a leading separator goes to the root of the base's drive, and a path with a drive
// letter comes back unchanged. The result uses '\' when either path holds one, else '/'.
std::string GetPathFrom(const std::string& relative, const std::string& base);
std::string GetFullPath(const std::string& relative);
// The name after the last separator (the whole path when there is none); without extension,
// cut at the last point after that separator.
std::string FileNameOf(const std::string& path, bool withoutExtension);
// The path before the last separator, with the separator when asked; empty without one.
std::string DirectoryOf(const std::string& path, bool withSeparator);
std::string RemoveTrailingSlash(const std::string& path);
// Deletes the folder with everything in it, never following a symbolic link. False when the
// path is shorter than 2 characters, is not a folder, or anything could not be removed.
bool DeleteTree(const std::string& folder);
// Something exists under the path; a path whose last component holds '*' or '?' counts when
// any entry of its folder matches.
bool FileExists(const std::string& path);
// The last-write time of what FileExists finds, in whole seconds since 1970-01-01 UTC; 0 when
// nothing matches.
int64_t GetFileDate(const std::string& path);

// ---- System ----

bool IsWin9x();
bool IsVistaOrLater();

// The lock that the framework's shared objects embed; entering and leaving are the owners'.
class CriticalSectionLock {
 public:
  std::recursive_mutex mCriticalSection;
};

// ---- Live tuning ----

// The first occurrence of text's characters at or after searchStart that lies wholly before
// blockStart + blockLength; null when there is none.
const char* FindInBlock(const char* text, const char* blockStart, size_t blockLength,
                        const char* searchStart);
// Splits "name 12,34" into "name " and the two numbers (either pointer may be null). False,
// with the text unchanged, when the text does not end in two numbers separated by a comma, or
// when a number lies beyond the int range.
bool ParseTrailingIntPair(std::string& text, int* first, int* second);
// An integer as ParseInt reads it, followed by ')'. False, with 0, otherwise (identifiers
// included), and for a value out of range: decimal beyond the int range, hexadecimal beyond 32
// bits (up to 32 bits it is the value's bit pattern).
bool ParseTunableInt(const char* chars, int* out);
// A double-quoted text with the escapes \" \\ \n \t. False for any other escape, or when the
// characters end before the closing quote.
bool ParseQuotedString(const char* chars, std::string& out);

}  // namespace Lark
