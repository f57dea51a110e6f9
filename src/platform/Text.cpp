/*
 * Converts text between UTF-8, wide strings holding one code point per wchar_t, and 16-bit UTF-16
 * units, with wide text in the middle of every path. decode_one reads one UTF-8 sequence and
 * decode loops over it in lenient or strict mode, while append_utf8 writes one code point. The
 * UTF-16 pair splits and joins surrogate pairs. Neither side checks for surrogates, so lone
 * surrogates survive the trip.
 */
#include "platform/Text.h"

#include <cstdint>

namespace platform {
namespace {

constexpr char32_t kMaxCodePoint = 0x10FFFF;

void append_utf8(std::string& out, char32_t c) {
  if (c > kMaxCodePoint) c = kReplacementCharacter;
  // Example: U+00E9 takes the two-byte branch, giving 0xC3 (0xC0 | 0xE9 >> 6) and 0xA9 (0x80 |
  // 0x29).
  if (c < 0x80) {
    out += char(c);
  } else if (c < 0x800) {
    out += char(0xC0 | (c >> 6));
    out += char(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += char(0xE0 | (c >> 12));
    out += char(0x80 | ((c >> 6) & 0x3F));
    out += char(0x80 | (c & 0x3F));
  } else {
    out += char(0xF0 | (c >> 18));
    out += char(0x80 | ((c >> 12) & 0x3F));
    out += char(0x80 | ((c >> 6) & 0x3F));
    out += char(0x80 | (c & 0x3F));
  }
}

// Decodes one sequence at text[i]; returns its length, or 0 when it is malformed.
// Three-byte forms of surrogates are accepted (see the header).
size_t decode_one(std::string_view text, size_t i, char32_t& c) {
  const auto b0 = uint8_t(text[i]);
  if (b0 < 0x80) {
    c = b0;
    return 1;
  }
  size_t length;
  char32_t min;
  if ((b0 & 0xE0) == 0xC0) {
    length = 2;
    c = b0 & 0x1F;
    min = 0x80;
  } else if ((b0 & 0xF0) == 0xE0) {
    length = 3;
    c = b0 & 0x0F;
    min = 0x800;
  } else if ((b0 & 0xF8) == 0xF0) {
    length = 4;
    c = b0 & 0x07;
    min = 0x10000;
  } else {
    return 0;
  }
  // A lead byte near the end without all its continuation bytes counts as malformed.
  if (text.size() - i < length) return 0;
  for (size_t k = 1; k < length; ++k) {
    const auto b = uint8_t(text[i + k]);
    if ((b & 0xC0) != 0x80) return 0;
    c = (c << 6) | (b & 0x3F);
  }
  // The minimum rejects over-long forms: C0 80 decodes to 0, below 0x80, and yields 0.
  if (c < min || c > kMaxCodePoint) return 0;
  return length;
}

template <bool Strict>
bool decode(std::string_view utf8, std::wstring& out) {
  // Each character takes at least one byte, so the wide text never outgrows the byte count.
  out.reserve(utf8.size());
  for (size_t i = 0; i < utf8.size();) {
    char32_t c;
    size_t n = decode_one(utf8, i, c);
    if (n == 0) {
      if (Strict) return false;
      out += kReplacementCharacter;
      // Only the bad lead byte is skipped, so each stray byte becomes its own U+FFFD and decoding
      // resumes at the next one.
      ++i;
    } else {
      out += wchar_t(c);
      i += n;
    }
  }
  return true;
}

}  // namespace

std::wstring utf8_to_wide(std::string_view utf8) {
  std::wstring out;
  decode<false>(utf8, out);
  return out;
}

std::optional<std::wstring> utf8_to_wide_strict(std::string_view utf8) {
  std::wstring out;
  if (!decode<true>(utf8, out)) return std::nullopt;
  return out;
}

std::string wide_to_utf8(std::wstring_view wide) {
  std::string out;
  out.reserve(wide.size());
  for (wchar_t w : wide) append_utf8(out, char32_t(w));
  return out;
}

std::u16string wide_to_utf16(std::wstring_view wide) {
  std::u16string out;
  out.reserve(wide.size());
  for (wchar_t w : wide) {
    auto c = char32_t(w);
    if (c > kMaxCodePoint) c = kReplacementCharacter;
    if (c < 0x10000) {
      out += char16_t(c);
    } else {
      // Example: U+1F600 minus 0x10000 is 0xF600, giving 0xD83D (0xD800 + 0x3D) and 0xDE00 (0xDC00
      // + 0x200).
      c -= 0x10000;
      out += char16_t(0xD800 + (c >> 10));
      out += char16_t(0xDC00 + (c & 0x3FF));
    }
  }
  return out;
}

std::wstring utf16_to_wide(std::u16string_view utf16) {
  std::wstring out;
  out.reserve(utf16.size());
  for (size_t i = 0; i < utf16.size(); ++i) {
    char32_t c = utf16[i];
    // Only a high unit directly followed by a low one joins; this reverses the split above, so
    // D83D DE00 gives back 0x1F600.
    if (c >= 0xD800 && c < 0xDC00 && i + 1 < utf16.size() && utf16[i + 1] >= 0xDC00 &&
        utf16[i + 1] < 0xE000) {
      c = 0x10000 + ((c - 0xD800) << 10) + (char32_t(utf16[i + 1]) - 0xDC00);
      ++i;
    }
    out += wchar_t(c);
  }
  return out;
}

std::u16string utf8_to_utf16(std::string_view utf8) { return wide_to_utf16(utf8_to_wide(utf8)); }

std::string utf16_to_utf8(std::u16string_view utf16) { return wide_to_utf8(utf16_to_wide(utf16)); }

}  // namespace platform
