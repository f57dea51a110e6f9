#pragma once
// Text conversion between the three forms the program uses:
//  - narrow text (std::string): UTF-8, the program's "code page";
//  - wide text (std::wstring): one wchar_t per code point (32-bit on Linux);
//  - 16-bit units (std::u16string): UTF-16, the form wide text takes in files, streams and
//    demo records.
//
// Every conversion is lossless for every value a wide string can carry:
//  - characters outside the Basic Multilingual Plane become surrogate pairs in 16-bit form and
//    four-byte sequences in UTF-8, and come back as one wchar_t;
//  - a lone surrogate (an unpaired 0xD800..0xDFFF unit read from a 16-bit file) is kept as it
//    is in wide text and written to UTF-8 as its three-byte form, which the UTF-8 reader
//    accepts again, so wide -> UTF-8 -> wide and 16-bit -> wide -> 16-bit are identities.
// Only malformed UTF-8 (a stray continuation byte, a truncated or over-long sequence, a value
// above 0x10FFFF) cannot be represented; the lenient readers replace each malformed byte by
// U+FFFD, the strict reader reports it.
#include <optional>
#include <string>
#include <string_view>

namespace platform {

// The replacement character used for malformed input.
inline constexpr wchar_t kReplacementCharacter = 0xFFFD;

// UTF-8 -> wide. Each malformed byte becomes U+FFFD.
std::wstring utf8_to_wide(std::string_view utf8);
// UTF-8 -> wide, or nothing when the text holds a malformed sequence.
std::optional<std::wstring> utf8_to_wide_strict(std::string_view utf8);
// Wide -> UTF-8. A value above 0x10FFFF (not a code point) becomes U+FFFD.
std::string wide_to_utf8(std::wstring_view wide);

// Wide -> 16-bit units. A value above 0x10FFFF becomes U+FFFD.
std::u16string wide_to_utf16(std::wstring_view wide);
// 16-bit units -> wide. A high surrogate followed by a low one makes one character; any other
// surrogate is kept as it is.
std::wstring utf16_to_wide(std::u16string_view utf16);

// Shorthands through wide text.
std::u16string utf8_to_utf16(std::string_view utf8);
std::string utf16_to_utf8(std::u16string_view utf16);

}  // namespace platform
