/*
 * Turns property texts into the values that updaters hand to setters and variables, and formats
 * ints and floats back into text. Ints and floats take the leading number and ignore whatever
 * follows it. Colours and integer pairs are split with split_ints and then accepted or rejected by
 * how many numbers they hold. A rejected text leaves the output untouched, and the updaters use
 * that to skip their call.
 */
#include "vorna/properties/ValueUpdater.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cstdlib>

#include "vorna/Path.h"
#include "vorna/properties/PropertyText.h"

namespace vorna::properties {

int leading_int(const std::string& text) {
  // Text with no leading number gives 0. A value past the int range is clamped: "3000000000" reads
  // as INT_MAX where long is 64 bits, since strtol keeps it whole.
  const long value = std::strtol(text.c_str(), nullptr, 10);
  return int(std::clamp<long>(value, INT_MIN, INT_MAX));
}

float leading_float(const std::string& text) { return float(std::strtod(text.c_str(), nullptr)); }

std::string int_text(int value) { return std::to_string(value); }

std::string float_text(float value) {
  // The stream's default form is printf's %g with six significant digits.
  char digits[32];
  const auto result =
      std::to_chars(digits, digits + sizeof digits, value, std::chars_format::general, 6);
  return std::string(digits, result.ptr);
}

bool convert_property_text(const std::string& text, int& out, UpdateTarget) {
  out = leading_int(text);
  return true;
}

bool convert_property_text(const std::string& text, float& out, UpdateTarget) {
  out = leading_float(text);
  return true;
}

bool convert_property_text(const std::string& text, bool& out, UpdateTarget) {
  out = text_is_true(text);
  return true;
}

bool convert_property_text(const std::string& text, std::string& out, UpdateTarget) {
  out = text;
  return true;
}

bool convert_property_text(const std::string& text, Lark::Color& out, UpdateTarget target) {
  std::vector<int> numbers;
  split_ints(numbers, text.c_str());
  const size_t n = numbers.size();
  // A setter takes "1; 2; 3; 4; 5" and ignores the fifth number, while a variable refuses that
  // text.
  const bool accepted = target == UpdateTarget::setter ? n >= 3 : n == 3 || n == 4;
  if (!accepted) return false;
  // Only the low byte of each number is kept, so 300 becomes 44 and -1 becomes 255.
  out = Lark::Color(numbers[0] & 0xFF, numbers[1] & 0xFF, numbers[2] & 0xFF,
                    n >= 4 ? numbers[3] & 0xFF : 255);
  return true;
}

namespace {

bool two_ints(const std::string& text, int& first, int& second) {
  std::vector<int> numbers;
  split_ints(numbers, text.c_str());
  // Both "3; 4; 5" and a lone "3" are refused, and first and second keep their values.
  if (numbers.size() != 2) return false;
  first = numbers[0];
  second = numbers[1];
  return true;
}

}  // namespace

bool convert_property_text(const std::string& text, math::Point2<int>& out, UpdateTarget) {
  return two_ints(text, out.x, out.y);
}

bool convert_property_text(const std::string& text, math::Vector2<int>& out, UpdateTarget) {
  return two_ints(text, out.x, out.y);
}

bool convert_property_text(const std::string& text, math::Dimensions2<int>& out, UpdateTarget) {
  return two_ints(text, out.width, out.height);
}

}  // namespace vorna::properties
