#include "vorna/xml/ConfigAttribute.h"

#include <iomanip>
#include <limits>
#include <locale>
#include <sstream>

#include "vorna/Exception.h"

namespace vorna::tindra {
namespace {

// The whole text as one value of T, as a stream reads it without skipping spaces.
template <class T>
std::optional<T> Parse(const std::string& text) {
  std::istringstream in(text);
  in.imbue(std::locale::classic());
  T value{};
  in >> std::noskipws >> value;
  if (in.fail() || in.peek() != std::char_traits<char>::eof()) return std::nullopt;
  return value;
}

std::string IntText(int value) {
  std::ostringstream out;
  out.imbue(std::locale::classic());
  out << value;
  return out.str();
}

// Nine significant digits: enough for every float to read back exactly.
std::string FloatText(float value) {
  std::ostringstream out;
  out.imbue(std::locale::classic());
  out << std::setprecision(std::numeric_limits<float>::max_digits10) << value;
  return out.str();
}

}  // namespace

ConfigAttribute& ConfigAttribute::operator=(const std::string& text) {
  text_ = text;
  return *this;
}

ConfigAttribute& ConfigAttribute::operator=(const char* text) {
  text_ = text ? text : "";
  return *this;
}

ConfigAttribute& ConfigAttribute::operator=(bool value) {
  text_ = value ? "true" : "false";
  return *this;
}

ConfigAttribute& ConfigAttribute::operator=(int value) {
  text_ = IntText(value);
  return *this;
}

ConfigAttribute& ConfigAttribute::operator=(float value) {
  text_ = FloatText(value);
  return *this;
}

std::optional<int> ConfigAttribute::to_int() const { return Parse<int>(text_); }

std::optional<float> ConfigAttribute::to_float() const { return Parse<float>(text_); }

ConfigAttribute::operator int() const {
  const std::optional<int> value = to_int();
  if (!value)
    raise_domain_error(VORNA_SOURCE_POSITION_IN("vorna::tindra::ConfigAttribute::operator int"),
                       "Cannot convert value to Int");
  return *value;
}

ConfigAttribute::operator float() const {
  const std::optional<float> value = to_float();
  if (!value)
    raise_domain_error(
        VORNA_SOURCE_POSITION_IN("vorna::tindra::ConfigAttribute::operator float"),
        "Cannot convert value to float");
  return *value;
}

}  // namespace vorna::tindra
