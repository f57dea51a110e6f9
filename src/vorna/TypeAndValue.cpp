/*
 * Turns one crash-stack parameter into its declaration text and value texts. The constructor
 * builds text_ and, for a known place, calls add_values, which follows pointer levels one read at
 * a time. Each read goes through read(), taking bytes from the crashed process or from the held
 * register value, and the texts are appended to values_ outermost first. base_value and
 * record_value format the value at depth 0, and string_at reads strings in page-bounded pieces, so
 * an unreadable page ends a string instead of faulting.
 */
#include "vorna/TypeAndValue.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <locale>
#include <sstream>

#include "platform/Crash.h"
#include "vorna/Path.h"

namespace vorna {
namespace {

using platform::TypeKind;

constexpr const char* kBadPointer = "<bad ptr>";
constexpr const char* kBadString = "<bad string>";
// The names the debug information gives the types with short names.
constexpr const char* kStringType =
    "std::__cxx11::basic_string<char, std::char_traits<char>, std::allocator<char> >";
constexpr const char* kVector3F = "vorna::math::Vector3<float>";
constexpr const char* kVector3I = "vorna::math::Vector3<int>";
constexpr const char* kPoint3F = "vorna::math::Point3<float>";
constexpr const char* kPoint3I = "vorna::math::Point3<int>";
// Strings are read a piece at a time, never across a page: a piece is read whole or not at all.
constexpr uint64_t kTextPage = 4096;
constexpr uint64_t kTextPiece = 256;

// True only when every byte was copied; a partial copy counts as failure.
bool read_memory(void* to, uint64_t from, size_t size) {
  return platform::copy_process_memory(to, from, size) == size;
}

std::string pointer_text(uint64_t pointer) {
  char text[32];
  // Example: 0x601040 prints as 0x00601040; wider addresses show all their digits.
  std::snprintf(text, sizeof text, "0x%08llX", static_cast<unsigned long long>(pointer));
  return text;
}

template <class T>
std::string stream_text(T value) {
  std::ostringstream out;
  // The classic locale keeps floats as 2.5 whatever the global locale.
  out.imbue(std::locale::classic());
  out << value;
  return out.str();
}

// The string at an address, of characters of one to four bytes, in double quotes.
std::string string_at(uint64_t address, size_t unit) {
  char first[4];
  // The first character is read alone, so an unreadable start gives <bad ptr> and a later failure
  // gives <bad string>; a unit of 0 or above 4 also gives <bad ptr>.
  if (unit == 0 || unit > sizeof first || !read_memory(first, address, unit)) return kBadPointer;
  std::string bytes;
  bool ended = false;
  char piece[kTextPiece];
  uint64_t at = address;
  while (!ended && bytes.size() < kMaxCrashText * unit) {
    // To the page's end, whole characters; one character where it straddles the page's end.
    size_t size = size_t(std::min(kTextPiece, kTextPage - at % kTextPage));
    // Example: at 0x1FFE with 4-byte units, 2 bytes remain in the page; size becomes 0 and then 4,
    // one character read across the page boundary.
    size -= size % unit;
    if (size == 0) size = unit;
    if (!read_memory(piece, at, size)) return kBadString;
    for (size_t i = 0; i + unit <= size && !ended && bytes.size() < kMaxCrashText * unit;
         i += unit) {
      // Only a character whose bytes are all zero ends the string, so a zero byte inside a wide
      // character does not.
      ended = std::all_of(piece + i, piece + i + unit, [](char c) { return c == '\0'; });
      if (!ended) bytes.append(piece + i, unit);
    }
    at += size;
  }
  std::string text;
  if (unit == 1) {
    text = bytes;
  } else {
    std::wstring wide;
    for (size_t i = 0; i < bytes.size(); i += unit) {
      uint32_t code = 0;
      // A 2-byte character fills two bytes of code; the others stay zero.
      std::memcpy(&code, bytes.data() + i, unit);
      wide.push_back(wchar_t(code));
    }
    to_narrow(wide.c_str(), int(wide.size()), text);
  }
  // The dots mark only a text cut at kMaxCrashText characters before its terminator.
  return "\"" + text + "\"" + (ended ? "" : "...");
}

}  // namespace

const TypeAliases& crash_type_aliases() {
  static const TypeAliases aliases = {{kStringType, "string"},
                                      {kVector3F, "Vector3F"},
                                      {kVector3I, "Vector3I"},
                                      {kPoint3F, "Point3F"},
                                      {kPoint3I, "Point3I"}};
  return aliases;
}

TypeAndValue::TypeAndValue(const platform::FrameParameter& parameter, const TypeAliases& aliases)
    : parameter_(parameter) {
  const auto alias = aliases.find(parameter.type_name);
  // Example: type vorna::math::Vector3<float>, declarators & and name v give Vector3F& v.
  text_ = (alias == aliases.end() ? parameter.type_name : alias->second) + parameter.declarators;
  if (!parameter.name.empty()) text_ += (text_.empty() ? "" : " ") + parameter.name;
  switch (parameter.place) {
    case platform::ValuePlace::memory:
      add_values(Place{false, parameter.address}, parameter.depth);
      break;
    case platform::ValuePlace::held:
      add_values(Place{true, parameter.held}, parameter.depth);
      break;
    case platform::ValuePlace::unknown: break;
  }
}

std::string TypeAndValue::written() const {
  std::string out = text_;
  auto value = values_.begin();
  if (value == values_.end()) return out;
  out += " = " + *value;
  if (++value != values_.end()) out += "(" + *value + ")";
  return out;
}

bool TypeAndValue::read(const Place& place, void* to, size_t size) const {
  if (!place.held) return read_memory(to, place.at, size);
  // A held value has 8 bytes; a wider read fails, and a narrower one takes its first bytes.
  if (size > sizeof place.at) return false;
  std::memcpy(to, &place.at, size);
  return true;
}

// depth counts the pointer levels still to follow. Example: int** pp at depth 2 reads a pointer
// from the parameter's place, then one at that address, then the int, giving three texts.
void TypeAndValue::add_values(const Place& place, int depth) {
  const TypeKind kind = parameter_.kind;
  if (depth == 0) {
    std::string value = kind == TypeKind::record ? record_value(place) : base_value(place);
    if (!value.empty()) values_.push_back(std::move(value));
    return;
  }
  uint64_t pointer = 0;
  if (!read(place, &pointer, sizeof pointer)) {
    values_.emplace_back(kBadPointer);
    return;
  }
  // Here the parameter's size is the character's size, passed to string_at as its unit.
  if (depth == 1 && (kind == TypeKind::character || kind == TypeKind::wide_character)) {
    values_.push_back(string_at(pointer, size_t(parameter_.size)));
    return;
  }
  values_.push_back(pointer_text(pointer));
  add_values(Place{false, pointer}, depth - 1);
}

std::string TypeAndValue::base_value(const Place& place) const {
  const TypeKind kind = parameter_.kind;
  const size_t size = size_t(parameter_.size);
  // Wider values do not fit the 8 bytes of bits.
  if (kind == TypeKind::other || kind == TypeKind::record || size == 0 || size > 8) return {};
  uint64_t bits = 0;
  if (!read(place, &bits, size)) return kBadPointer;
  switch (kind) {
    case TypeKind::boolean: return bits != 0 ? "true" : "false";
    case TypeKind::character: return std::string{'\'', char(bits), '\''};
    case TypeKind::wide_character:
    case TypeKind::unsigned_integer: return std::to_string(bits);
    case TypeKind::signed_integer: {
      // Sign-extended from its own width.
      const unsigned shift = unsigned(64 - 8 * size);
      // Example: size 2 with bits 0xFFFD shifts left by 48 and back, giving -3.
      return std::to_string(int64_t(bits << shift) >> shift);
    }
    case TypeKind::floating:
      if (size == sizeof(float)) {
        float value = 0;
        std::memcpy(&value, &bits, sizeof value);
        return stream_text(value);
      }
      if (size == sizeof(double)) {
        double value = 0;
        std::memcpy(&value, &bits, sizeof value);
        return stream_text(value);
      }
      // Only 4- and 8-byte floats are formatted.
      return {};
    default: return {};
  }
}

std::string TypeAndValue::record_value(const Place& place) const {
  const std::string& type = parameter_.type_name;
  if (type == kStringType) {
    // The string's first word points to its characters.
    uint64_t characters = 0;
    if (!read(place, &characters, sizeof characters)) return kBadPointer;
    // Read as narrow text up to its terminator, not by a stored length.
    return string_at(characters, 1);
  }
  const bool floats = type == kVector3F || type == kPoint3F;
  if (!floats && type != kVector3I && type != kPoint3I) return {};
  // Three components of 4 bytes each, printed as {1, 2, 3}.
  char bytes[12];
  if (!read(place, bytes, sizeof bytes)) return kBadPointer;
  std::string out = "{";
  for (int i = 0; i < 3; ++i) {
    if (floats) {
      float value = 0;
      std::memcpy(&value, bytes + 4 * i, sizeof value);
      out += stream_text(value);
    } else {
      int32_t value = 0;
      std::memcpy(&value, bytes + 4 * i, sizeof value);
      out += std::to_string(value);
    }
    out += i < 2 ? ", " : "}";
  }
  return out;
}

}  // namespace vorna
