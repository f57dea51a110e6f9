#include "vorna/xml/ConfigAttribute.h"

#include <cmath>
#include <type_traits>

#include <boost/lexical_cast.hpp>

#include "vorna/Exception.h"

namespace vorna::tindra {
namespace {

// The whole text as one value of T: no space before or after, an optional sign. A float
// takes the stream's number syntax, which has no infinity or NaN.
template <class T>
std::optional<T> parse(const std::string& text) {
  T value{};
  if (!boost::conversion::try_lexical_convert(text, value)) return std::nullopt;
  if constexpr (std::is_floating_point_v<T>) {
    if (!std::isfinite(value)) return std::nullopt;
  }
  return value;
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
  text_ = boost::lexical_cast<std::string>(value);
  return *this;
}

ConfigAttribute& ConfigAttribute::operator=(float value) {
  // Nine significant digits: enough for every float to read back exactly.
  text_ = boost::lexical_cast<std::string>(value);
  return *this;
}

std::optional<int> ConfigAttribute::to_int() const { return parse<int>(text_); }

std::optional<float> ConfigAttribute::to_float() const { return parse<float>(text_); }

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
    raise_domain_error(VORNA_SOURCE_POSITION_IN("vorna::tindra::ConfigAttribute::operator float"),
                       "Cannot convert value to float");
  return *value;
}

}  // namespace vorna::tindra
